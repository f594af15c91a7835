#pragma once
// The lists and edit forms of the ledger's reference books: synthetic accounts, analytic
// accounts (with the tree of synthetic accounts and the code filter), groups of operation
// types and operation types (with the group tree and the template rows below).
#include "LedgerBooks.h"
#include "RefCardForm.h"
#include "p2RefUnit.h"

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

class tP2RefOperTypesForm : public Tp2RefForm, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOperTypesForm(QObject *aOwner = nullptr);
    ~tP2RefOperTypesForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOperTypes>(); }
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

    // The actions: on the template rows when the rows grid has the focus, else the framework's.
    void AddClick();
    void UpdateClick();
    void DeleteClick();
    void LoadTree();

    QSplitter *SplitterLeft = nullptr;
    QSplitter *SplitterRows = nullptr;
    QTreeWidget *TreeViewCodes = nullptr;
    TzvComboEdit *EditOperTypesGroups = nullptr;
    QWidget *PanelGridRows = nullptr;
    TzvDBGrid *GridRows = nullptr;

private:
    bool rowsFocused() const;
    void groupChanged();
    void setRecordActions();
};

// Registers the books' list and edit forms.
void RegisterLedgerBooks();
