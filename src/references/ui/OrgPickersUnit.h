#pragma once
// The modal pickers of an organisation's contract and bank account, each created for one call
// and freed afterwards:
//   GetContractOut - "Договоры с покупателями" and GetContractIn - "Договоры с поставщиками":
//     one contract chooser with the outgoing and the incoming profile. The chosen contract's
//     ID, 0 for "Без выбора", ContractID unchanged for "Отмена" or a closed window; "Выбрать"
//     on an empty list warns "Таблица договоров пуста" and keeps the window open. OrgEditable
//     lets the user change the organisation (0: every contract).
//   GetOrgAccount - "Счета организации": the same for the organisation's bank accounts, the
//     organisation fixed, the warning "Таблица счетов пуста".
#include "OrgPickerLists.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class TzvComboEdit;
class TzvRefElement;

qint64 GetContractOut(bool OrgEditable, qint64 ContractID, qint64 OrgID);
qint64 GetContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID);
qint64 GetOrgAccount(qint64 AccountID, qint64 OrgID);

// The common frame: the organisation field on top, the list, the three buttons. exec()
// gives Accepted with Chosen set, NoChoice for "Без выбора", Rejected for "Отмена".
class TOrgPickerForm : public QDialog
{
    Q_OBJECT
public:
    enum { NoChoice = 2 };
    // Reloads the list for the organisation field's ID.
    void CheckDAta();
    // Makes the row of the ID current (the first row when absent).
    void Locate(qint64 ID);
    TzvComboEdit *EditOrg = nullptr;
    TzvRefElement *FOrg = nullptr;
    QTableWidget *Grid = nullptr;
    QPushButton *BtnOK = nullptr, *BtnNone = nullptr, *BtnCancel = nullptr;
    qint64 Chosen = 0;

protected:
    TOrgPickerForm(QWidget *parent, const QString &caption, const QString &orgLabel, const QString &filter,
                   const QStringList &columns, const QString &okText, const QString &emptyText);
    virtual PickerRows Load(qint64 OrgID) = 0;
    // Cell texts: which columns hold dates and money.
    virtual bool IsDate(int) const { return false; }
    virtual bool IsMoney(int) const { return false; }
    virtual Qt::Alignment Align(int c) const { return IsMoney(c) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter; }
    virtual bool IsGrey(int) const { return false; }

private:
    QString FEmptyText;
};

// The contract chooser: the contracts with customers (Incoming false) or with suppliers.
class TGetContractsForm : public TOrgPickerForm
{
    Q_OBJECT
public:
    // Sets the organisation and reloads the list (also when it is the same organisation).
    void SetOrg(qint64 OrgID);

protected:
    TGetContractsForm(QWidget *parent, bool Incoming);
    PickerRows Load(qint64 OrgID) override;
    bool IsDate(int c) const override { return c == 1 || c == 4 || c == 5; }
    bool IsMoney(int c) const override { return c == 3; }

private:
    bool FIncoming;
};

// The outgoing profile: customers' contracts, the window's size kept.
class TGetContractsOutForm : public TGetContractsForm
{
    Q_OBJECT
public:
    explicit TGetContractsOutForm(QWidget *parent = nullptr);
};

// The incoming profile: suppliers' contracts, the choice button named BtnChoose.
class TGetContractsInForm : public TGetContractsForm
{
    Q_OBJECT
public:
    explicit TGetContractsInForm(QWidget *parent = nullptr);
};

class TGetOrgAccountForm : public TOrgPickerForm
{
    Q_OBJECT
public:
    explicit TGetOrgAccountForm(QWidget *parent = nullptr);

protected:
    PickerRows Load(qint64 OrgID) override;
    Qt::Alignment Align(int c) const override
    {
        return c >= 2 && c <= 4 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    }
    bool IsGrey(int c) const override { return c == 5; }
};
