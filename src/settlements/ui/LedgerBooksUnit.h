#pragma once
// The lists and edit forms of the ledger's reference books: synthetic accounts, analytic
// accounts (with the tree of synthetic accounts and the code filter), groups of operation
// types and operation types (with the group tree and the template rows below).
#include "Currency.h"
#include "LedgerBooks.h"
#include "RefCardForm.h"
#include "p2RefUnit.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TzvComboEdit;

// ---- edit forms

class TEditAccountsGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditAccountsGroupsForm(QWidget *parent = nullptr);
};

class TEditAccountsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditAccountsForm(QWidget *parent = nullptr);
};

class TEditOperTypesGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOperTypesGroupsForm(QWidget *parent = nullptr);
};

class TEditOperTypesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOperTypesForm(QWidget *parent = nullptr);
};

class TEditOperTypesRowForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOperTypesRowForm(QWidget *parent = nullptr);
};

// "Исходный остаток на счете": "Принять" refuses, with a warning, a card without account, date
// or a positive sum.
class TEditAccountsBalancesInitForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditAccountsBalancesInitForm(QWidget *parent = nullptr);

protected:
    bool AcceptCard() override;
};

class TEditAccountsCollectsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditAccountsCollectsForm(QWidget *parent = nullptr);
};

class TEditAccountsCollectsRowForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditAccountsCollectsRowForm(QWidget *parent = nullptr);
};

// ---- lists

class tp2RefAccountsGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefAccountsGroupsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementAccountsGroups>(); }
    void TableAfterOpen() override;
};

class tp2RefAccountsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefAccountsForm(QObject *aOwner = nullptr);
    ~tp2RefAccountsForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementAccounts>(); }
    void TableBeforeOpen() override;
    void TableAfterOpen() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;

    // Re-reads the tree of synthetic accounts.
    void LoadTree();

    QSplitter *SplitterLeft = nullptr;
    QTreeWidget *TreeViewCodes = nullptr;
    TzvComboEdit *EditAccountGroup = nullptr;
    QLineEdit *EditAccountGroupCode = nullptr;

private:
    bool FQuiet = false;
    void treeNodeFocused(QTreeWidgetItem *Item);
    void groupChosen();
    void codeEdited();
};

class tp2RefOperTypesGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefOperTypesGroupsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOperTypesGroups>(); }
    void TableAfterOpen() override;
};

// A book whose records have rows (the detail table): the rows grid GridRows in the panel
// PanelGridRows below a vertical splitter (its height kept under "splitter", the grid's layout
// under the variant "grid_rows"); Add, Update and Delete act on the rows while GridRows has the
// focus and on the records otherwise; all three follow the book's EDIT key.
class TLedgerRowsRefForm : public Tp2RefForm, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    TLedgerRowsRefForm(QObject *aOwner, const QString &EditKey);
    ~TLedgerRowsRefForm() override;
    void TableAfterOpen() override;

    // ---- IzvRefControlInterfaceDetail
    QString GetIDdetail() override;
    void SetIDdetail(const QString &Value) override;
    qint64 GetIDIntDetail() override;
    void SetIDIntDetail(qint64 Value) override;
    void OpenDetail() override { ActionRefreshExecute(); }
    bool FindRecdetail(const QString &ID) override;
    void CheckSetIDEventDetail() override {}
    QString GetElementClassName() override { return Tp2RefForm::GetElementClassName(); }

    // The actions: on the rows when the rows grid has the focus, else the framework's.
    void AddClick();
    void UpdateClick();
    void DeleteClick();

    QSplitter *SplitterRows = nullptr;
    QWidget *PanelGridRows = nullptr;
    TzvDBGrid *GridRows = nullptr;

protected:
    struct RowColumn
    {
        const char *field, *title;
    };
    // Builds the splitter: the returned widget (above the rows) takes the records' grid and
    // whatever the book puts beside it; the caller places SplitterRows in the form.
    QWidget *BuildRows(std::initializer_list<RowColumn> Columns);
    // After placing: the saved sizes and layout, the rights and the actions' handlers.
    void FinishRows();
    void setRecordActions();

private:
    QString FEditKey;
    bool rowsFocused() const;
};

class tP2RefOperTypesForm : public TLedgerRowsRefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOperTypesForm(QObject *aOwner = nullptr);
    ~tP2RefOperTypesForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOperTypes>(); }
    void TableAfterOpen() override;
    void LoadTree();

    QSplitter *SplitterLeft = nullptr;
    QTreeWidget *TreeViewCodes = nullptr;
    TzvComboEdit *EditOperTypesGroups = nullptr;

private:
    void groupChanged();
};

// "Наборы счетов": the sets with their rows below.
class tP2RefAccountsCollectsForm : public TLedgerRowsRefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefAccountsCollectsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementAccountsCollects>(); }
    void TableAfterOpen() override;
};

// "Счета - исходные остатки": the balances with the debit, credit and "+/-" totals under the grid.
class tp2RefAccountsBalancesInitForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefAccountsBalancesInitForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementAccountsBalancesInit>(); }
    void TableAfterOpen() override;
    void GridGetCellParams(QObject *Sender, Field *AField, CellFont &AFont, TColor &Background, bool Highlight) override;
    // Sums SUMMARY_DEBET and SUMMARY_KREDIT of every row into the labels, in one pass.
    void CalcTotals();

    QLabel *LabDebet = nullptr, *LabKredit = nullptr, *LabBalance = nullptr;
    Currency Debet, Kredit;
};

// Registers the books' list and edit forms.
void RegisterLedgerBooks();
