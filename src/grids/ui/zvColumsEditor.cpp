/*
 * Edits the columns and look of a grid in a dialog that works on copies until OK. FormCreate fills
 * the pages from the saver: a table row per column and, at the same index in FRows, an object with
 * that row's fonts and colours. Editing handlers change these copies and the sample; BitBtnOkClick
 * checks the widths, writes everything to the saver and rebuilds the grid's layout. Table rows and
 * FRows must be added and removed together, and FFilling marks changes made by the code itself.
 * The table's own column widths are stored when the dialog is destroyed, accepted or not.
 */
#include "zvColumsEditor.h"
#include "zvColumsEditorTable.h"

#include "AppDataFolderUnit.h"
#include "ColorBox.h"
#include "DataSource.h"
#include "Formatting.h"
#include "GridColors.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "QtColors.h"
#include "zvColorDialogForm.h"
#include "zvDBGridControl.h"
#include "zvFontDialogForm.h"
#include "zvFormSaver.h"
#include "zvIniUnit.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString TColEditForm::WidthsSection = QStringLiteral("ColumnsEditor");

using namespace colums_editor;

namespace {

// Widths typed into the table: a whole number, any blanks around it.
bool widthNumber(const QString &text, int &out) { return TryStrToInt(text.trimmed(), out); }

// One point larger or smaller; sizes never go below 1 point.
void stepFont(QFont &f, int delta)
{
    // A font sized in pixels reports -1 here and is left as it is. Otherwise 8 with delta -1
    // becomes 7, while 1 with delta -1 stays 1.
    const int size = f.pointSize();
    if (size <= 0)
        return;
    f.setPointSize(qMax(1, size + delta));
}
} // namespace

QString AlignmentToText(int alignment)
{
    // Values other than 1 and 2 read as left, so a cell gets one of three texts that
    // TextToAlignment can turn back.
    switch (alignment) {
    case 1:
        return QStringLiteral("Правое");
    case 2:
        return QStringLiteral("По центру");
    default:
        return QStringLiteral("Левое");
    }
}

int TextToAlignment(const QString &text)
{
    // The inverse of AlignmentToText for the texts it makes. Text that is neither left nor centre,
    // an empty one included, counts as right (1).
    if (text == QStringLiteral("Левое"))
        return 0;
    if (text == QStringLiteral("По центру"))
        return 2;
    return 1;
}

// ---------------------------------------------------------------------------------------------

TEditorColorBox::TEditorColorBox(TColor defaultColor, QWidget *parent) : QComboBox(parent), FDefault(defaultColor)
{
    addColor(clNone, QStringLiteral("Нет"));
    addColor(clDefault, QStringLiteral("По умолчанию"));
    // the standard colours of the program's colour box, then the system colours of grids
    ColorBox standard;
    for (int i = 0; i < standard.count(); ++i)
        addColor(TColor(standard.itemData(i).toInt()), standard.itemText(i));
    addColor(clWindow, QStringLiteral("Окно"));
    addColor(clWindowText, QStringLiteral("Текст окна"));
    addColor(clBtnFace, QStringLiteral("Кнопка"));
    addColor(clBtnShadow, QStringLiteral("Тень кнопки"));
    addColor(clHighlight, QStringLiteral("Выделение"));
    addColor(clHighlightText, QStringLiteral("Текст выделения"));
    addColor(clInfoBk, QStringLiteral("Фон подсказки"));
}

void TEditorColorBox::addColor(TColor color, const QString &name)
{
    QPixmap swatch(16, 16);
    // The "default" entry is drawn in the colour it stands for, but its item data stays clDefault.
    // Lookups and Selected go by the item data, so the swatch and the name are for display only.
    QColor q = ColorToQColor(color == clDefault ? FDefault : color);
    swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
    addItem(QIcon(swatch), name, int(color));
}

TColor TEditorColorBox::Selected() const { return currentIndex() < 0 ? clNone : TColor(currentData().toInt()); }

void TEditorColorBox::SetSelected(TColor color)
{
    // A colour missing from the list gets an entry of its own at the end, named by its hex value
    // or, when it has no valid QColor, by its number. This way a stored colour outside the
    // standard list can still be shown and saved back. A colour listed twice selects its first
    // entry.
    int i = findData(int(color));
    if (i < 0) {
        const QColor q = ColorToQColor(color);
        addColor(color, q.isValid() ? q.name().toUpper() : QString::number(color));
        i = count() - 1;
    }
    setCurrentIndex(i);
}

TColor TEditorColorBox::Chosen(bool noneAsDefault) const
{
    return TColor(GetColorBoxColor(quint32(Selected()), quint32(FDefault), noneAsDefault));
}

// ---------------------------------------------------------------------------------------------

TColEditForm::TColEditForm(TDBGridSaver *saver, QWidget *parent) : QDialog(parent), FSaver(saver), FGrid(saver->ThisGrid())
{
    setObjectName(QStringLiteral("ColEditForm"));
    setWindowTitle(QStringLiteral("Редактор таблицы"));
    setMinimumSize(700, 550);
    // FormCreate writes straight into the controls, so the pages have to be built before it runs.
    buildPages();
    FormCreate();
    new TzvFormSaver(this);
}

TColEditForm::~TColEditForm() { FormDestroy(); }

TMyOBJ *TColEditForm::RowObject(int row) const
{
    // Row -1 or a row past the end gives null, which the popup menu handlers take as nothing to
    // do.
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)].get() : nullptr;
}

void TColEditForm::appendRow(const QStringList &cells, std::unique_ptr<TMyOBJ> obj)
{
    // The former flag is put back rather than cleared: FormCreate adds its rows with filling
    // already on and must stay in that state, while BitBtnInsertClick comes here with it off.
    const bool filling = FFilling;
    FFilling = true;
    const int row = SGFields->rowCount();
    SGFields->insertRow(row);
    FRows.push_back(std::move(obj));
    for (int c = 0; c < colCount; ++c) {
        auto *item = new QTableWidgetItem(cells.value(c));
        // Only the title and the width are typed. The other cells change through clicks and popup
        // menus, whose handlers write known texts, or do not change at all.
        if (c != colTitle && c != colWidth)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        SGFields->setItem(row, c, item);
    }
    FFilling = filling;
}

void TColEditForm::fillRows()
{
    TzvDBGrid *g = FGrid;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        TzvColumn *c = g->Columns()[i];
        auto obj = std::make_unique<TMyOBJ>();
        // A column without a font or colour of its own takes the grid's, so the row object holds
        // the look actually seen. Equality with the grid's colour is later what EditColorSelect
        // uses to tell which rows follow the grid.
        obj->Font = c->Font().value_or(g->font());
        obj->TitleFont = c->Title().Font.value_or(g->TitleFont());
        obj->FontX = FSaver->ColumnFontX(c);
        obj->TitleFontX = FSaver->ColumnTitleFontX(c);
        obj->Color = c->Color() == clNone ? g->Color() : c->Color();
        obj->TitleColor = c->Title().Color == clNone ? g->FixedColor() : c->Title().Color;
        const QString fontName = obj->Font.family();
        const QString titleFontName = obj->TitleFont.family();
        // A negative column ID is shown as 0, because the text "-1" is reserved for rows added in
        // this dialog and would make the column deletable. The order of the cells must match the
        // col constants, since appendRow places them by index.
        appendRow({QString::number(qMax(0, c->ID())), c->FieldName().trimmed(), c->Title().Caption.trimmed(),
                   QString::number(c->Width()), yesNo(c->Visible()), AlignmentToText(c->Alignment()), yesNo(c->ReadOnly()),
                   AlignmentToText(c->Title().Alignment), fontName, titleFontName},
                  std::move(obj));
    }
}

void TColEditForm::FormCreate()
{
    FFilling = true;
    TzvDBGrid *g = FGrid;
    const GlobalGridLook &gl = GridLook();
    auto val = [this](const char *p) { return FSaver->OptionValue(QString::fromLatin1(p)); };
    // 1. the rows
    if (g)
        fillRows();
    // 2. options
    const int fixed = val("FixedCols");
    // A negative value shows as 0 and disables the box, and BitBtnOkClick then leaves the stored
    // FixedCols alone instead of replacing it with 0.
    EditFixedCols->setValue(fixed < 0 ? 0 : fixed);
    EditFixedCols->setEnabled(fixed >= 0);
    LabelFixedCols->setEnabled(fixed >= 0);
    EditGridLineWidth->setValue(qMax(1, val("GridLineWidth")));
    CheckIndicator->setChecked(val("Indicator") != 0);
    CheckTitleHotTrack->setChecked(val("TitleHotTrack") != 0);
    // An option set in the shared grid look can't be changed for one grid. The box is disabled
    // here, and BitBtnOkClick skips it when disabled.
    CheckTitleHotTrack->setEnabled(gl.GlobalTitleHotTrack == 0);
    CheckTabStop->setChecked(val("TabStop") != 0);
    CheckAlwaysShowEditor->setChecked(val("AlwaysShowEditor") != 0);
    CheckAlwaysShowSelection->setChecked(val("AlwaysShowSelection") != 0);
    CheckAlwaysShowSelection->setEnabled(gl.GlobalAlwaysShowSelection == 0);
    CheckTitles->setChecked(val("CheckTitle") != 0);
    CheckSelectRows->setChecked(val("SelectRows") != 0);
    CheckMultiSelect->setChecked(val("MultiSelect") != 0);
    // 3. colour boxes
    EditColor->SetSelected(val("Color"));
    EditFixedColor->SetSelected(val("FixedColor"));
    EditGradientStartColor->SetSelected(val("GradientStartColor"));
    EditGradientEndColor->SetSelected(val("GradientEndColor"));
    EditGradientHighlightStartColor->SetSelected(val("GradientHighlightStartColor"));
    EditGradientHighlightEndColor->SetSelected(val("GradientHighlightEndColor"));
    EditStrippedColor->SetSelected(val("StrippedColor"));
    EditColorLine->SetSelected(val("ColorLine"));
    EditHighlightColor->SetSelected(val("HighlightColor"));
    EditHighlightTextColor->SetSelected(val("HighlightTextColor"));
    EditFullRowSelectionColor->SetSelected(val("FullRowSelectionColor"));
    // The starting colours are remembered only after the boxes have been set; EditColorSelect and
    // EditFixedColorSelect compare the rows with them.
    FOldColor = EditColor->Chosen();
    FOldFixedColor = EditFixedColor->Chosen();
    // A stored value outside the list is pulled to its nearest end, so 5 selects entry 2 and -1
    // selects entry 0.
    EditDrawingStyle->setCurrentIndex(qBound(0, val("DrawingStyle"), 2));
    EditDrawingStyle->setEnabled(!gl.IsGlobalDrawingStyle);
    const int stripped = val("StrippedRows");
    CheckStrippedRows->setChecked(stripped > 0);
    // With stripes off the box offers 3 as a starting number; it is not saved while the check box
    // stays clear.
    EditStrippedRows->setValue(stripped > 0 ? stripped : 3);
    CheckStrippedRows->setEnabled(gl.GlobalStrippedRows == 0);
    EditStrippedRows->setEnabled(gl.GlobalStrippedRows == 0 && stripped > 0);
    EditStrippedColor->setEnabled(!gl.IsGlobalStrippedColor);
    EditFullRowSelectionColor->setEnabled(!gl.IsGlobalFullRowSelectionColor);
    EditHighlightTextColor->setEnabled(gl.GlobalHighlightTextColor == clNone);
    LabelHighlightTextColor->setEnabled(EditHighlightTextColor->isEnabled());
    // 5. fonts
    FGridFont = FSaver->Font();
    FGridFontX = FSaver->FontX();
    FTitleFont = FSaver->TitleFont();
    FTitleFontX = FSaver->TitleFontX();
    // 4. the style rules, the sample
    FFilling = false;
    // EditDrawingStyleChange returns at once while filling is on, so the flag is lowered for this
    // one call. The fonts are loaded before it because it ends in applySample, which uses them.
    EditDrawingStyleChange();
    FFilling = true;
    rowFontsChanged();
    const int widths[colCount] = {0, 90, 120, 55, 60, 100, 100, 85, 100, 100};
    // These are starting widths, never narrower than the caption: a column set to 55 whose caption
    // needs 80 gets 80. readWidths may replace them at the end.
    for (int c = colField; c < colCount; ++c)
        SGFields->setColumnWidth(c, std::max(widths[c], captionWidth(c)));
    // The ID column is sized for three digits plus 12 pixels instead of its caption, which is why
    // the loop above starts at colField.
    SGFields->setColumnWidth(colID, QFontMetrics(SGFields->font()).horizontalAdvance(QStringLiteral("000")) + 4 + 8);
    // 6. read-only
    CheckReadOnly->setChecked(val("ReadOnly") != 0);
    CheckReadOnly->setEnabled(!FSaver->DefaultReadOnly());
    // 7. the options of the library grid
    const bool library = g != nullptr;
    // Without a grid these controls keep their initial values and are disabled below;
    // BitBtnOkClick skips the same group when FGrid is null.
    if (library) {
        EditTitleMinHeight->setValue(val("TitleMinHeight"));
        EditMaxColumnWidth->setValue(val("MaxColumnWidth"));
        EditCellHeights->setValue(val("CELLROWS"));
        CheckEnter2Tab->setChecked(val("Enter2Tab") != 0);
        CheckRowSizing->setChecked(val("RowSizing") != 0);
        CheckColSizing->setChecked(val("ColSizing") != 0);
        CheckColMoving->setChecked(val("ColMoving") != 0);
        CheckAutoSizeColumns->setChecked(val("AutoSizeColumns") != 0);
        // The division drops the remainder: a stored 2500 shows as 2, and accepting the dialog
        // with the box enabled writes 2000.
        EditHintInterval->setValue(val("HintInterval") / 1000);
        CheckCellHint->setChecked(val("CellHint") != 0);
        EditLines3dV->setCurrentIndex(qBound(0, val("Lines3dV"), 2));
        EditLines3dH->setCurrentIndex(qBound(0, val("Lines3dH"), 2));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             EditTitleMinHeight, LabelTitleMinHeight, EditMaxColumnWidth, LabelMaxColumnWidth, EditCellHeights,
             LabelCellHeights, CheckEnter2Tab, CheckRowSizing, CheckColSizing, CheckColMoving, CheckAutoSizeColumns,
             LabelHintInterval, CheckCellHint, EditLines3dV, LabelLines3dV, EditLines3dH, LabelLines3dH, EditCellLayout,
             LabelCellLayout, EditTitleLayout, LabelTitleLayout})
        w->setEnabled(library);
    // Set after the loop because the interval also depends on the cell hint box, not only on there
    // being a grid.
    EditHintInterval->setEnabled(library && CheckCellHint->isChecked());
    // 8. first page, the vertical layouts
    PageControl->setCurrentIndex(0);
    EditCellLayout->setCurrentIndex(qBound(0, val("CellLayout"), 2));
    EditTitleLayout->setCurrentIndex(qBound(0, val("TitleLayout"), 2));
    FFilling = false;
    // 9. the Delete button for the first row
    if (SGFields->rowCount() > 0)
        SGFields->setCurrentCell(0, colField);
    // In an empty table currentRow is -1, which leaves the button disabled.
    UpdateDeleteButton(SGFields->currentRow());
    // 10. the table's own column widths
    readWidths();
}

void TColEditForm::FormDestroy()
{
    // Called from the destructor's body, when the table still exists and can be asked for its
    // column widths; child widgets are deleted later, by the base class.
    FRows.clear();
    writeWidths();
}

namespace {
// The ini of the editor's own table widths: the program's default ini, else "GridSaver.ini" in
// the local data folder.
template <class F>
void withWidthsIni(F &&f)
{
    // The second argument tells the callback whether the ini was opened here and so has to be
    // flushed by it. The callback must finish with the reference before returning, as the local
    // ini ends with this function.
    if (TzvIniFile *ini = DefaultIniFile()) {
        f(*ini, false);
        return;
    }
    IniFile ini(GetAppLocalDataFolder() + QStringLiteral("GridSaver.ini"));
    f(ini, true);
}
} // namespace

void TColEditForm::readWidths()
{
    withWidthsIni([this](CustomIniFile &ini, bool) {
        for (int c = 0; c < colCount; ++c) {
            // The present width serves as the default, so a column without an entry keeps what
            // FormCreate gave it. Stored zeros and negative values are passed over, because a
            // column of no width could not be seen.
            const int w = ini.ReadInteger(WidthsSection, QStringLiteral("ColWidth%1").arg(c), SGFields->columnWidth(c));
            if (w > 0)
                SGFields->setColumnWidth(c, w);
        }
    });
}

// The width at which a column's caption shows whole (its text and the header's margins).
int TColEditForm::captionWidth(int Column) const { return SGFields->horizontalHeader()->sectionSizeHint(Column); }

void TColEditForm::writeWidths()
{
    withWidthsIni([this](CustomIniFile &ini, bool own) {
        for (int c = 0; c < colCount; ++c)
            ini.WriteInteger(WidthsSection, QStringLiteral("ColWidth%1").arg(c), SGFields->columnWidth(c));
        // Only an ini opened just for this call is flushed; the program's default ini is written
        // to but not flushed here.
        if (own)
            ini.UpdateFile();
    });
}

void TColEditForm::showFontButtons()
{
    EditFont->setText(FGridFont.family());
    EditFont->setFont(FGridFont);
    EditTitleFont->setText(FTitleFont.family());
    EditTitleFont->setFont(FTitleFont);
}

// The sample table and the font buttons follow the editor's fonts; the rows' height follows the
// grid font.
void TColEditForm::rowFontsChanged()
{
    showFontButtons();
    applySample();
    // The row height is the font's height plus 4 pixels, so a font 16 pixels high gives rows of
    // 20. The header's minimum is lowered first, since it would otherwise set a floor under the
    // rows of a small font.
    const int h = QFontMetrics(FGridFont).height() + 4;
    SGFields->verticalHeader()->setMinimumSectionSize(1);
    SGFields->verticalHeader()->setDefaultSectionSize(h);
    // Rows already in the table are sized one by one, and the default above serves those added
    // later.
    for (int r = 0; r < SGFields->rowCount(); ++r)
        SGFields->setRowHeight(r, h);
    SGFields->viewport()->update();
}

void TColEditForm::applySample()
{
    // Everything comes from the controls and the editor's own fonts, not from the saver, so the
    // sample shows choices that have not been accepted yet.
    SampleGrid->SetColor(EditColor->Chosen());
    SampleGrid->SetFixedColor(EditFixedColor->Chosen());
    SampleGrid->SetDrawingStyle(TGridDrawingStyle(qBound(0, EditDrawingStyle->currentIndex(), 2)));
    SampleGrid->SetGradientStartColor(EditGradientStartColor->Chosen());
    SampleGrid->SetGradientEndColor(EditGradientEndColor->Chosen());
    SampleGrid->setFont(FGridFont);
    SampleGrid->SetTitleFont(FTitleFont);
}

void TColEditForm::EditDrawingStyleChange()
{
    if (FFilling)
        return;
    const GlobalGridLook &gl = GridLook();
    // The gradient controls and the classic ones exclude each other, and the remaining drawing
    // style disables both groups. Within the active group a colour box also stays disabled when
    // the shared grid look gives that colour. The enabled state matters beyond display:
    // BitBtnOkClick does not save the colours of boxes in these groups that are disabled.
    const bool gradient = EditDrawingStyle->currentIndex() == int(gdsGradient);
    const bool classic = EditDrawingStyle->currentIndex() == int(gdsClassic);
    for (QLabel *l : {LabelGradientFixed, LabelGradientStart, LabelGradientEnd, LabelGradientHighlight,
                      LabelGradientHighlightStart, LabelGradientHighlightEnd})
        l->setEnabled(gradient);
    EditGradientStartColor->setEnabled(gradient && gl.GlobalGradientStartColor == clNone);
    EditGradientEndColor->setEnabled(gradient && gl.GlobalGradientEndColor == clNone);
    EditGradientHighlightStartColor->setEnabled(gradient && gl.GlobalGradientHighlightStartColor == clNone);
    EditGradientHighlightEndColor->setEnabled(gradient && gl.GlobalGradientHighlightEndColor == clNone);
    LabelClassic->setEnabled(classic);
    EditFixedColor->setEnabled(classic);
    LabelFixedColor->setEnabled(classic);
    EditColorLine->setEnabled(classic && gl.GlobalLineColor == clNone);
    LabelColorLine->setEnabled(EditColorLine->isEnabled());
    EditHighlightColor->setEnabled(classic && gl.GlobalHighlightColor == clNone);
    LabelHighlightColor->setEnabled(EditHighlightColor->isEnabled());
    applySample();
}

void TColEditForm::UpdateDeleteButton(int row)
{
    bool deletable = false;
    if (row >= 0 && row < SGFields->rowCount()) {
        // A row can be deleted when it was added in this dialog (ID text "-1") or when the saver
        // knows its column as an inserted one. For the grid's other columns the button stays off.
        const QString id = SGFields->item(row, colID)->text();
        deletable = id == QLatin1String("-1") || FSaver->IsInserted(StrToIntDef(id, 0));
    }
    BitBtnDelete->setEnabled(deletable);
}

void TColEditForm::SGFieldsSelectCell(int row) { UpdateDeleteButton(row); }

void TColEditForm::SGFieldsClick(int row, int col)
{
    if (row < 0 || row >= SGFields->rowCount())
        return;
    QTableWidgetItem *item = SGFields->item(row, col);
    // The yes/no cells flip on a click and need no menu; a text other than Yes becomes Yes.
    if (col == colVisible || col == colReadOnly) {
        item->setText(item->text() == Yes ? No : Yes);
        return;
    }
    // popup returns at once and the chosen action arrives later, so the clicked cell is remembered
    // for the menu handlers.
    FMenuRow = row;
    FMenuCol = col;
    if (col == colAlign || col == colTitleAlign)
        PopupAlignment->popup(QCursor::pos());
    else if (col == colFont || col == colTitleFont)
        PopupParams->popup(QCursor::pos());
}

void TColEditForm::SGFieldsSetEditText(int row, int col)
{
    // Filling is excluded because appendRow writes widths too. A bad number only brings up a hint
    // here and stays in the cell; BitBtnOkClick is where it stops the dialog from being accepted.
    if (FFilling || col != colWidth || row < 0)
        return;
    int w = 0;
    if (!widthNumber(SGFields->item(row, col)->text(), w))
        CreateHintE(QStringLiteral("Что это за число?"));
}

void TColEditForm::NAlignmentLeftJustifyClick(int alignment)
{
    // Works on the cell remembered by SGFieldsClick. The column test keeps an alignment text from
    // landing in a cell of another kind.
    if (FMenuRow < 0 || FMenuRow >= SGFields->rowCount() || (FMenuCol != colAlign && FMenuCol != colTitleAlign))
        return;
    SGFields->item(FMenuRow, FMenuCol)->setText(AlignmentToText(alignment));
}

bool TColEditForm::editFont(QFont &font, FontExtras &x)
{
    TzvFontDialogForm dlg(this);
    // A QFont has no colour, so the colour travels beside it in the extras. A cancelled dialog
    // returns before the chosen font and colour are read back.
    TColor color = x.Color;
    dlg.SetSelectedFont(&font, &color);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.GetSelectedFont(&font, &color);
    x.Color = color;
    return true;
}

void TColEditForm::N1Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    // One handler serves both font columns: a remembered column other than colFont means the
    // title. The reference lets editFont change the row's object directly, and the cell then only
    // has to show the new family name.
    const bool data = FMenuCol == colFont;
    QFont &f = data ? obj->Font : obj->TitleFont;
    if (editFont(f, data ? obj->FontX : obj->TitleFontX))
        SGFields->item(FMenuRow, data ? colFont : colTitleFont)->setText(f.family());
    SGFields->viewport()->update();
}

void TColEditForm::N2Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    // The dialog works on a copy, so the row's colour changes only when a choice is confirmed.
    TColor &c = FMenuCol == colFont ? obj->Color : obj->TitleColor;
    TColor chosen = c;
    if (ExecuteColorDialog(chosen))
        c = chosen;
    SGFields->viewport()->update();
}

void TColEditForm::N3Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    // Gives the row the editor's present grid font and colour, not the ones the dialog opened
    // with. As the row's colour then equals the grid's, it follows later choices in
    // EditColorSelect again.
    if (FMenuCol == colFont) {
        obj->Color = EditColor->Chosen();
        obj->Font = FGridFont;
        obj->FontX = FGridFontX;
        SGFields->item(FMenuRow, colFont)->setText(obj->Font.family());
    } else {
        obj->TitleColor = EditFixedColor->Chosen();
        obj->TitleFont = FTitleFont;
        obj->TitleFontX = FTitleFontX;
        SGFields->item(FMenuRow, colTitleFont)->setText(obj->TitleFont.family());
    }
    SGFields->viewport()->update();
}

void TColEditForm::EditFontClick()
{
    // Only the grid's font changes here; rows keep their own fonts, unlike with the larger and
    // smaller buttons, which step the rows as well.
    if (editFont(FGridFont, FGridFontX))
        rowFontsChanged();
}

void TColEditForm::EditTitleFontClick()
{
    if (editFont(FTitleFont, FTitleFontX))
        rowFontsChanged();
}

void TColEditForm::SpeedButtonIncFontClick()
{
    // Each font grows from its own size, so the differences between rows remain: 8 and 10 become 9
    // and 11.
    stepFont(FGridFont, 1);
    stepFont(FTitleFont, 1);
    for (auto &o : FRows) {
        stepFont(o->Font, 1);
        stepFont(o->TitleFont, 1);
    }
    rowFontsChanged();
}

void TColEditForm::SpeedButtonDecFontClick()
{
    // Fonts at 1 point stay there while larger ones still shrink, so differences can be lost: 2
    // and 1 both become 1, and one step up then makes both 2.
    if (FGridFont.pointSize() > 1)
        stepFont(FGridFont, -1);
    if (FTitleFont.pointSize() > 1)
        stepFont(FTitleFont, -1);
    // the rows' fonts stop at 1 point as well
    for (auto &o : FRows) {
        stepFont(o->Font, -1);
        stepFont(o->TitleFont, -1);
    }
    rowFontsChanged();
}

void TColEditForm::EditColorSelect()
{
    const TColor now = EditColor->Chosen();
    // Rows whose colour equals the previous grid colour follow the new one, and the others keep
    // theirs. With a white grid and rows in white and yellow, choosing grey gives grey and yellow.
    // A row given the grid's colour by hand also counts as following.
    for (auto &o : FRows)
        if (o->Color == FOldColor)
            o->Color = now;
    // Moved on only after the loop, so that the next choice is compared with this colour and finds
    // the rows just changed.
    FOldColor = now;
    applySample();
    SGFields->viewport()->update();
}

void TColEditForm::EditFixedColorSelect()
{
    const TColor now = EditFixedColor->Chosen();
    // The same rule as in EditColorSelect, applied to the titles and the fixed colour.
    for (auto &o : FRows)
        if (o->TitleColor == FOldFixedColor)
            o->TitleColor = now;
    FOldFixedColor = now;
    applySample();
    SGFields->viewport()->update();
}

void TColEditForm::BitBtnDeleteClick()
{
    const int row = SGFields->currentRow();
    if (!BitBtnDelete->isEnabled() || row < 0 || row >= SGFields->rowCount())
        return;
    // The object goes at the same index as the table row; if only one of them went, the rows after
    // it would be paired with their neighbours' fonts and colours.
    FRows.erase(FRows.begin() + row);
    SGFields->removeRow(row);
    // The current row may have moved or become -1 after the removal, so the button is worked out
    // anew.
    UpdateDeleteButton(SGFields->currentRow());
}

void TColEditForm::BitBtnInsertClick()
{
    if (!BitBtnInsert->isEnabled())
        return;
    QStringList fields, captions;
    // Without a grid or a dataset the lists stay empty, and an accepted dialog with no field
    // selected ends at the index test below. Fields and captions are filled in step, since the
    // title is looked up by the field's position.
    if (DataSet *ds = FGrid ? FGrid->DataSetOf() : nullptr)
        for (int i = 0; i < ds->FieldCount(); ++i) {
            fields << ds->Fields(i)->FieldName();
            captions << ds->Fields(i)->DisplayLabel();
        }
    TNewFieldForm dlg(fields, this, captions);
    if (dlg.exec() != QDialog::Accepted || dlg.ComboBoxFields->currentIndex() < 0)
        return;
    const QString field = dlg.ComboBoxFields->currentData().toString();
    // The new column's title is the field's caption where it has one.
    const QString title = captions.value(fields.indexOf(field), field);
    // A new column starts with the editor's present fonts and colours, including choices not
    // accepted yet.
    auto obj = std::make_unique<TMyOBJ>();
    obj->Font = FGridFont;
    obj->FontX = FGridFontX;
    obj->TitleFont = FTitleFont;
    obj->TitleFontX = FTitleFontX;
    obj->Color = EditColor->Chosen();
    obj->TitleColor = EditFixedColor->Chosen();
    const QString fontName = obj->Font.family(), titleFontName = obj->TitleFont.family();
    // The ID text "-1" marks the row as new: UpdateDeleteButton lets it be deleted, and
    // BitBtnOkClick reports it to the saver as inserted. An empty caption falls back to the field
    // name.
    appendRow({QStringLiteral("-1"), field, title.isEmpty() ? field : title, QStringLiteral("50"), Yes, AlignmentToText(0), No,
               AlignmentToText(0),
               fontName, titleFontName},
              std::move(obj));
    // The height is set for this row alone, as rowFontsChanged does not run after an insertion.
    SGFields->setRowHeight(SGFields->rowCount() - 1, QFontMetrics(FGridFont).height() + 4);
    SGFields->setCurrentCell(SGFields->rowCount() - 1, colField);
    UpdateDeleteButton(SGFields->currentRow());
}

void TColEditForm::BitBtnOkClick()
{
    // Every width is checked before anything is applied: a width that is not a number changes
    // nothing and keeps the dialog open.
    std::vector<int> widths;
    // Blanks are trimmed and negative widths become 0, so " 120 " gives 120 and "-5" gives 0. The
    // results are kept by row index for the column loop below, so the rows must not change in
    // between.
    for (int r = 0; r < SGFields->rowCount(); ++r) {
        int w = 0;
        if (!widthNumber(SGFields->item(r, colWidth)->text(), w)) {
            SGFields->setCurrentCell(r, colWidth);
            CreateHintE(QStringLiteral("Что это за число?"));
            return;
        }
        widths.push_back(qMax(0, w));
    }
    TDBGridSaver *s = FSaver;
    auto set = [s](const char *p, int v) { s->SetOptionValue(QString::fromLatin1(p), v); };
    // 1.
    if (EditFixedCols->isEnabled())
        set("FixedCols", EditFixedCols->value());
    set("GridLineWidth", EditGridLineWidth->value());
    set("Indicator", CheckIndicator->isChecked());
    // Skipping a disabled box keeps the grid's stored value, which would otherwise be overwritten
    // by a setting the user could not reach.
    if (CheckTitleHotTrack->isEnabled())
        set("TitleHotTrack", CheckTitleHotTrack->isChecked());
    set("TabStop", CheckTabStop->isChecked());
    set("AlwaysShowEditor", CheckAlwaysShowEditor->isChecked());
    if (CheckAlwaysShowSelection->isEnabled())
        set("AlwaysShowSelection", CheckAlwaysShowSelection->isChecked());
    set("MultiSelect", CheckMultiSelect->isChecked());
    set("CheckTitle", CheckTitles->isChecked());
    set("SelectRows", CheckSelectRows->isChecked());
    // 2.
    if (EditFixedColor->isEnabled())
        set("FixedColor", EditFixedColor->Chosen());
    set("Color", EditColor->Chosen());
    s->SetFont(FGridFont, FGridFontX);
    s->SetTitleFont(FTitleFont, FTitleFontX);
    // Clearing the check box saves 0 and drops the number: 5 with the box cleared is stored as 0,
    // and the next opening offers 3 again.
    if (CheckStrippedRows->isEnabled())
        set("StrippedRows", CheckStrippedRows->isChecked() ? EditStrippedRows->value() : 0);
    if (EditDrawingStyle->isEnabled())
        set("DrawingStyle", EditDrawingStyle->currentIndex());
    const std::pair<TEditorColorBox *, const char *> colours[] = {
        {EditGradientStartColor, "GradientStartColor"},
        {EditGradientHighlightStartColor, "GradientHighlightStartColor"},
        {EditGradientEndColor, "GradientEndColor"},
        {EditGradientHighlightEndColor, "GradientHighlightEndColor"},
        {EditStrippedColor, "StrippedColor"},
        {EditFullRowSelectionColor, "FullRowSelectionColor"},
        {EditColorLine, "ColorLine"},
        {EditHighlightColor, "HighlightColor"},
    };
    // Colours in disabled boxes are left as stored. The stripe and row selection colours are read
    // with noneAsDefault off, the others with it on.
    for (const auto &[box, prop] : colours)
        if (box->isEnabled())
            set(prop, box->Chosen(box != EditStrippedColor && box != EditFullRowSelectionColor));
    set("HighlightTextColor", EditHighlightTextColor->Chosen());
    // 3. options of the library grid
    if (FGrid) {
        set("TitleMinHeight", EditTitleMinHeight->value());
        set("MaxColumnWidth", EditMaxColumnWidth->value());
        set("CELLROWS", EditCellHeights->value());
        set("Enter2Tab", CheckEnter2Tab->isChecked());
        if (EditCellLayout->isEnabled())
            set("CellLayout", EditCellLayout->currentIndex());
        if (EditTitleLayout->isEnabled())
            set("TitleLayout", EditTitleLayout->currentIndex());
        if (CheckCellHint->isEnabled())
            set("CellHint", CheckCellHint->isChecked());
        set("Lines3dV", EditLines3dV->currentIndex());
        set("Lines3dH", EditLines3dH->currentIndex());
        set("RowSizing", CheckRowSizing->isChecked());
        set("ColSizing", CheckColSizing->isChecked());
        set("ColMoving", CheckColMoving->isChecked());
        set("AutoSizeColumns", CheckAutoSizeColumns->isChecked());
        // The box is disabled while cell hints are off, and the stored interval is then kept.
        if (EditHintInterval->isEnabled())
            set("HintInterval", EditHintInterval->value() * 1000);
    }
    // 4.
    if (CheckReadOnly->isEnabled())
        set("ReadOnly", CheckReadOnly->isChecked());
    // 5. the columns
    const TColor parentColor = EditColor->Chosen();
    // Both grid-wide colours are read even if their box is disabled, because each column's own
    // colours are handed over together with them.
    const TColor parentTitleColor = EditFixedColor->Chosen();
    for (int r = 0; r < SGFields->rowCount(); ++r) {
        auto text = [this, r](int c) { return SGFields->item(r, c)->text(); };
        const QString idText = text(colID);
        // The clamp turns both "-1" and "0" into ID 0, so whether the column is inserted has to be
        // decided from the text. For "-1" the saver gets ID 0 with inserted true; for "7" it gets
        // ID 7 and the saver's own answer.
        const int id = qMax(0, StrToIntDef(idText, 0));
        const bool inserted = idText == QLatin1String("-1") || s->IsInserted(StrToIntDef(idText, 0));
        const TMyOBJ *o = FRows[size_t(r)].get();
        // A column counts as visible unless its cell says No, but as read-only only when its cell
        // says Yes. The width comes from the checked list instead of being parsed again.
        s->SetValues(id, r, text(colField), text(colTitle), widths[size_t(r)], text(colVisible) != No,
                     TextToAlignment(text(colAlign)), text(colReadOnly) == Yes, TextToAlignment(text(colTitleAlign)),
                     o->Color, parentColor, o->Font, o->FontX, o->TitleColor, parentTitleColor, o->TitleFont,
                     o->TitleFontX, inserted);
    }
    // 6.
    s->EndValues(SGFields->rowCount());
    // 7. the columns the saver made are rebuilt from the stored layout; the layout is applied
    // also when the saver's own restoring is switched off, so that accepted columns never
    // silently stay as they were
    if (TzvDBGrid *g = FGrid) {
        // Runs backwards because a deletion moves the later columns down by one: after deleting 2,
        // the former 3 becomes 2, and a forward loop would step over it.
        for (int i = g->Columns().Count() - 1; i >= 0; --i)
            if (s->IsInserted(g->Columns()[i]->ID()))
                g->Columns().Delete(i);
        // The list of inserted columns may be cleared only after the loop that asks IsInserted.
        // The layout is then loaded from the stored values before it is applied, which brings the
        // deleted columns back in their accepted form.
        s->ClearInserted();
        s->LoadLayoutValues();
        s->ApplyLayoutValues();
    }
    // Reached only when all widths were numbers; the early return above leaves the dialog open.
    accept();
}

void TColEditForm::BBDefaultClick()
{
    // The reset goes to the saver at once and is not undone by the reject below, which only closes
    // the dialog without writing the edits made in it.
    FSaver->SetDefault();
    zvMessage(QStringLiteral("Данные изменения придут в действие только после перезагрузки формы"), QStringLiteral("!"));
    reject();
}
