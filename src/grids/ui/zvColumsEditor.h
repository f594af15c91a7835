#pragma once
// The run-time column editor of a grid ("Редактор таблицы"): the columns (field, title, width,
// visibility, alignments, read-only, colours and fonts), columns added for further dataset
// fields, and the grid's look and behaviour options. It works through the grid's layout saver:
// "Принять" pushes the options through the saver's option setters and the columns through
// SetValues / EndValues, then lets the saver restore the grid from the stored layout.
#include "WinColors.h"
#include "zvdbGridSaver.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <memory>
#include <vector>

class MemDataSet;
class DataSource;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QAction;
class TzvDBGrid;

// The colours and fonts of one row of the column table while the editor is open.
class TMyOBJ
{
public:
    QFont Font;
    QFont TitleFont;
    FontExtras FontX;
    FontExtras TitleFontX;
    TColor Color = clNone;
    TColor TitleColor = clNone;
};

// A colour box of the editor: the standard colours plus a none entry and a default entry; the
// default entry stands for the box's default colour.
class TEditorColorBox : public QComboBox
{
    Q_OBJECT
public:
    TEditorColorBox(TColor defaultColor, QWidget *parent);
    TColor DefaultColor() const { return FDefault; }
    // The entry as selected (clNone, clDefault or a colour).
    TColor Selected() const;
    void SetSelected(TColor color);
    // The colour the selection stands for: the default colour for the default entry, and for
    // the none entry too when noneAsDefault.
    TColor Chosen(bool noneAsDefault = true) const;

private:
    TColor FDefault;
    void addColor(TColor color, const QString &name);
};

// "Новая колонка": the field of a new column.
class TNewFieldForm : public QDialog
{
    Q_OBJECT
public:
    // The list shows a field by its caption and name ("Серия (SERIA)"), or by its name alone
    // when it has no caption of its own; each item's data is the field name.
    explicit TNewFieldForm(const QStringList &fields, QWidget *parent = nullptr, const QStringList &captions = {});
    QComboBox *ComboBoxFields = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;
};

class TColEditForm : public QDialog
{
    Q_OBJECT
public:
    // The editor over the saver's grid; the saver must serve a grid.
    explicit TColEditForm(TDBGridSaver *saver, QWidget *parent = nullptr);
    ~TColEditForm() override;

    TDBGridSaver *Saver() const { return FSaver; }

    // Pages and the column table.
    QTabWidget *PageControl = nullptr;
    QTableWidget *SGFields = nullptr;
    QPushButton *BitBtnDelete = nullptr;
    QPushButton *BitBtnInsert = nullptr;
    QToolButton *SpeedButtonIncFont = nullptr;
    QToolButton *SpeedButtonDecFont = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BBDefault = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    // Menus of the column table and the two actions bound to no control.
    QMenu *PopupAlignment = nullptr;
    QMenu *PopupParams = nullptr;
    QAction *NAlignmentLeftJustify = nullptr, *NAlignmentCenter = nullptr, *NAlignmentRightJustify = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;
    QAction *NInsert = nullptr, *NDelete = nullptr;

    // Style page.
    QComboBox *EditDrawingStyle = nullptr;
    TEditorColorBox *EditGradientStartColor = nullptr, *EditGradientEndColor = nullptr;
    TEditorColorBox *EditGradientHighlightStartColor = nullptr, *EditGradientHighlightEndColor = nullptr;
    TEditorColorBox *EditColorLine = nullptr, *EditFixedColor = nullptr;
    TEditorColorBox *EditHighlightColor = nullptr, *EditHighlightTextColor = nullptr;
    QLabel *LabelGradientFixed = nullptr, *LabelGradientStart = nullptr, *LabelGradientEnd = nullptr;
    QLabel *LabelGradientHighlight = nullptr, *LabelGradientHighlightStart = nullptr,
           *LabelGradientHighlightEnd = nullptr;
    QLabel *LabelClassic = nullptr, *LabelFixedColor = nullptr, *LabelColorLine = nullptr,
           *LabelHighlightColor = nullptr, *LabelHighlightTextColor = nullptr;
    TzvDBGrid *SampleGrid = nullptr;

    // Miscellaneous page.
    QCheckBox *CheckReadOnly = nullptr;
    QPushButton *EditTitleFont = nullptr, *EditFont = nullptr;
    TEditorColorBox *EditColor = nullptr;
    QComboBox *EditCellLayout = nullptr, *EditTitleLayout = nullptr;
    QCheckBox *CheckColMoving = nullptr, *CheckRowSizing = nullptr, *CheckColSizing = nullptr;
    QCheckBox *CheckTabStop = nullptr, *CheckAlwaysShowEditor = nullptr, *CheckEnter2Tab = nullptr;
    QComboBox *EditLines3dH = nullptr, *EditLines3dV = nullptr;
    QSpinBox *EditGridLineWidth = nullptr;
    QCheckBox *CheckTitles = nullptr, *CheckTitleHotTrack = nullptr, *CheckIndicator = nullptr;
    QCheckBox *CheckAutoSizeColumns = nullptr;
    QSpinBox *EditFixedCols = nullptr, *EditTitleMinHeight = nullptr, *EditCellHeights = nullptr;
    QSpinBox *EditMaxColumnWidth = nullptr, *EditHintInterval = nullptr;
    QCheckBox *CheckCellHint = nullptr;
    QLabel *LabelFixedCols = nullptr, *LabelTitleMinHeight = nullptr, *LabelCellHeights = nullptr,
           *LabelMaxColumnWidth = nullptr, *LabelHintInterval = nullptr, *LabelCellLayout = nullptr,
           *LabelTitleLayout = nullptr, *LabelLines3dH = nullptr, *LabelLines3dV = nullptr;

    // Row selection page.
    QCheckBox *CheckStrippedRows = nullptr;
    QSpinBox *EditStrippedRows = nullptr;
    TEditorColorBox *EditStrippedColor = nullptr;
    QCheckBox *CheckSelectRows = nullptr, *CheckAlwaysShowSelection = nullptr, *CheckMultiSelect = nullptr;
    TEditorColorBox *EditFullRowSelectionColor = nullptr;

    // The rows' colours and fonts (one per table row) and the editor's own fonts.
    TMyOBJ *RowObject(int row) const;
    QFont GridFont() const { return FGridFont; }
    QFont TitleFontValue() const { return FTitleFont; }

    // Handlers.
    void BitBtnOkClick();
    void BBDefaultClick();
    void BitBtnDeleteClick();
    void BitBtnInsertClick();
    void SGFieldsClick(int row, int col);
    void SGFieldsSelectCell(int row);
    void SGFieldsSetEditText(int row, int col);
    void EditFontClick();
    void EditTitleFontClick();
    void N1Click();
    void N2Click();
    void N3Click();
    void NAlignmentLeftJustifyClick(int alignment);
    void SpeedButtonIncFontClick();
    void SpeedButtonDecFontClick();
    void EditColorSelect();
    void EditFixedColorSelect();
    void EditDrawingStyleChange();
    void Check3dvInnerClick() {}
    void UpdateDeleteButton(int row);

    // The ini section and keys of the table's column widths.
    static const QString WidthsSection; // "ColumnsEditor"

private:
    TDBGridSaver *FSaver;
    QPointer<TzvDBGrid> FGrid;
    std::vector<std::unique_ptr<TMyOBJ>> FRows;
    QFont FGridFont, FTitleFont;
    FontExtras FGridFontX, FTitleFontX;
    TColor FOldColor = clNone, FOldFixedColor = clNone;
    int FMenuRow = -1, FMenuCol = -1;
    bool FFilling = false;
    std::unique_ptr<MemDataSet> FSampleData;
    std::unique_ptr<DataSource> FSampleSource;

    void buildPages();
    void FormCreate();
    void FormDestroy();
    void fillRows();
    void appendRow(const QStringList &cells, std::unique_ptr<TMyOBJ> obj);
    void applySample();
    void showFontButtons();
    void rowFontsChanged();
    void readWidths();
    int captionWidth(int Column) const;
    void writeWidths();
    bool editFont(QFont &font, FontExtras &x);
};

// The alignment texts of the table: 0 "Левое", 1 "Правое", 2 "По центру"; reading back
// "Левое" 0, "По центру" 2, any other text 1.
QString AlignmentToText(int alignment);
int TextToAlignment(const QString &text);
