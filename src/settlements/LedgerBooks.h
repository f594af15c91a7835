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

// The texts of the refused editors.
QString OperTypeEditorDeniedText();
QString OperTypeRowEditorDeniedText();

// A money edit's text: two decimals, empty for Null or 0; and back: Null for empty or 0.
QString LedgerMoneyText(const Variant &Value);
Variant LedgerMoneyValue(const QString &Text);
