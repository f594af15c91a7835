#pragma once
// The rows editor of a goods set that report windows embed on a filter page: one entry per row
// — a goods ID, a code or a name (setting one clears the other two; codes and names are kept
// upper-case) — with the name found for the row shown beside it. Report windows read the rows
// through GetNNVarsDataset and turn them into a condition with GetSQLFilter. The panel above
// the rows lists the stored sets ("Вариант:"): choosing one loads its rows, and the four
// buttons create, restore, save and delete a set (TGoodsSetStore). Unsaved edits are dropped
// without asking when another set is chosen.
#include <QWidget>

class DataSource;
class MemDataSet;
class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class TzvDBGrid;

class TNNVariantsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TNNVariantsForm(QWidget *parent = nullptr);
    ~TNNVariantsForm() override;

    MemDataSet *CDS() const { return FCDS; }
    TzvDBGrid *Grid = nullptr;
    QAction *NAddGoods = nullptr, *NDelete = nullptr, *NClear = nullptr;

    // "Добавить код из справочника товаров": a goods item picked in the goods book as a new row.
    void NAddGoodsClick();
    // The ellipsis of "ID товара" and "Наименование по справочнику": a goods item picked in the book
    // becomes the current row's entry.
    void GridEditButtonClick();
    // Appends a row naming that goods item (what the picker does once a goods item is chosen).
    void AddGoods(qint64 IDGoods);
    void NDeleteClick();
    void NClearClick();

    // ---- the stored sets
    QComboBox *EditNNVariants = nullptr;
    QToolButton *BtnNewNNVars = nullptr, *BtnRestoreNNVars = nullptr, *BtnSaveNNVars = nullptr, *BtnDelNNVars = nullptr;
    QLabel *LabelHint = nullptr;
    // Reloads the list of sets and selects the set of that ID (0: the empty item).
    void LoadVariants(qint64 SelectID = 0);
    // The selected set's ID (0 for the empty item or a set not yet saved).
    qint64 CurrentSetID() const;
    // "Новый вариант", "Восстановить…", "Сохранить…", "Удалить вариант".
    void BtnNewNNVarsClick();
    void BtnRestoreNNVarsClick();
    void BtnSaveNNVarsClick();
    void BtnDelNNVarsClick();

private:
    void variantChanged();
    void loadRows();
    void fieldChanged(const QString &name);
    MemDataSet *FCDS = nullptr;
    DataSource *FDS = nullptr;
    bool FChanging = false;
};

// The editor on a report window's tab page, owned by that page.
TNNVariantsForm *EmbedNNVariantsForm(QWidget *Tab);
// The rows of the first editor inside the form; raises "Не найден компонент TNNVariantsForm в
// функции GetNNVarsDataset" when it has none.
MemDataSet *GetNNVarsDataset(QWidget *Form);
// The one stand-alone editor (main window's "ActionEditNNVariants"), created on first use.
TNNVariantsForm *ShowNNVariantsForm();
