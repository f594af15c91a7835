#pragma once
// The reference books of the ledger: synthetic accounts (ACCOUNTS_GROUPS), analytic accounts
// (ACCOUNTS), groups of operation types (OPER_TYPES_GROUPS) and operation types (OPER_TYPES with
// their template rows OPER_TYPES_ROWS as the detail table).
//
// Card rules beyond the framework's: codes are taken upper case (CODE, CODE_EXTERN); money
// edits (PRICE, SUMMARY) show two decimals and an empty text for 0 and write Null for 0 or
// empty; the quantity of a template row is a fraction text (numerator 0 and denominator 0 or 1
// written as Null). The type editor needs "ACCOUNTS:OPER_TYPES:EDIT" and the row editor
// "ACCOUNTS:OPER_TYPES:EDITROW": without them the dialog does not open and nothing is written.
#include "RefCardValues.h"

class tp2RefElementAccountsGroups : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementAccountsGroups(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ACCOUNTS_GROUPS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditAccountsGroupsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefAccountsGroupsForm"); }
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;
};

class tp2RefElementAccounts : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementAccounts(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ACCOUNTS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditAccountsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefAccountsForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
};

class tp2RefElementOperTypesGroups : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOperTypesGroups(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("OPER_TYPES_GROUPS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOperTypesGroupsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefOperTypesGroupsForm"); }
    const TCardFields &CardFields() const override;
};

class tp2RefElementOperTypes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOperTypes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("OPER_TYPES"); }
    QString TableNameDetail() const override { return QStringLiteral("OPER_TYPES_ROWS"); }
    QString SQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOperTypesForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditOperTypesRowForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOperTypesForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    // The controls of the template-row card.
    static const TCardFields &RowCardFields();
};

// Opening balances of analytic accounts (ACCOUNTS_BALANCES_INIT). The list shows each balance on
// the side its account's type gives it (SUMMARY_DEBET / SUMMARY_KREDIT, the quantities and
// their texts likewise). The card shows the absolute sum and quantity with "Дебет" or "Кредит"
// ("Кредит" when SUMMARY is below 0) and writes them signed; QUANTITY_DNMR is Null for 0 or 1.
class tp2RefElementAccountsBalancesInit : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementAccountsBalancesInit(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ACCOUNTS_BALANCES_INIT"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditAccountsBalancesInitForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefAccountsBalancesInitForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;

    // The checks of "Принять" in their order: the first failing one's text, empty when all pass.
    static QString CheckCard(const TCardValues &Values);
};

// Account sets (ACCOUNTS_COLLECTS) with their rows (ACCOUNTS_COLLECTS_ROWS) as the detail table.
// The set editor needs "ACCOUNTS:ACCOUNTS_COLLECTS:EDIT" and the row editor
// "ACCOUNTS:ACCOUNTS_COLLECTS:EDITROW": without them no dialog opens and nothing is written.
class tp2RefElementAccountsCollects : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementAccountsCollects(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ACCOUNTS_COLLECTS"); }
    QString TableNameDetail() const override { return QStringLiteral("ACCOUNTS_COLLECTS_ROWS"); }
    QString SQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditAccountsCollectsForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditAccountsCollectsRowForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefAccountsCollectsForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    static const TCardFields &RowCardFields();
};

// The texts of the refused editors.
QString OperTypeEditorDeniedText();
QString OperTypeRowEditorDeniedText();
QString AccountsCollectsEditorDeniedText();
QString AccountsCollectsRowEditorDeniedText();

// A money edit's text: two decimals, empty for Null or 0; and back: Null for empty or 0.
QString LedgerMoneyText(const Variant &Value);
Variant LedgerMoneyValue(const QString &Text);
