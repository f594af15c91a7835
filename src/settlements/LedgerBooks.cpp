/*
 * Describes each reference book to the card framework by its list SQL and a table pairing columns
 * with form controls. Plain fields travel through those tables: MakeRefCard fills a card for
 * ShowCard, and ReadCard's values go back through StoreRefCard. Overrides add what a table can't
 * express, such as rights, money and fraction texts, signs and upper-case codes, and they do so
 * after the plain fields are handled. A form that RefCardForm does not recognise is left to the
 * base class.
 */
#include "LedgerBooks.h"

#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "LedgerAccounts.h"
#include "Rational.h"

namespace {

// Goes into a select list whose main table has the alias a and a column id_db_users. The column
// name is added by the caller, because some books call it name_user and others name_db_users.
const QString kUserName = QStringLiteral(" (select name from db_users where id = a.id_db_users)");

// The length flag comes before listCount here but last in TCardField, so the arguments are
// reordered. Names pass through fromLatin1 and must stay within that character set.
TCardField F(const char *column, const char *control, TCardKind kind, bool length = false, int listCount = 0)
{
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), kind, listCount, nullptr, length};
}

// Writes the upper-cased code back (Null stays Null).
void UpperCode(TzvRefElement &e, const QString &column)
{
    const Variant v = e.GetValue(column);
    // An empty code is left as it was stored, so clearing the edit is not turned into some other
    // value here.
    if (!v.isNullOrEmpty())
        e.SetValue(column, Variant(TAccountsChart::NormCode(v.toString())));
}

// The card's fields plus text fields read back by the book itself.
TCardFields WithTexts(const TCardFields &fields, std::initializer_list<const char *> controls)
{
    // Works on a copy, since the tables returned by CardFields are shared statics. The added
    // entries have an empty column name: they only make ReadCard return the control's text, and
    // the book stores it itself.
    TCardFields all = fields;
    for (const char *c : controls)
        all.push_back(F("", c, TCardKind::Text));
    return all;
}

// Refuses by throwing, so the caller is left before it builds or shows a card; call it first in
// the override.
void CheckRight(const char *key, const QString &denied)
{
    if (!UserProgram()->CheckPolicy(QString::fromLatin1(key)))
        throw Exception(denied);
}

} // namespace

QString OperTypeEditorDeniedText() { return QStringLiteral("Нет доступа к редактору типовой операции"); }
QString OperTypeRowEditorDeniedText() { return QStringLiteral("Нет доступа к редактору состава типовой операции"); }

QString AccountsCollectsEditorDeniedText() { return QStringLiteral("Нет доступа к редактору набора счетов "); }
QString AccountsCollectsRowEditorDeniedText() { return QStringLiteral("Нет доступа к редактору состава набора счетов "); }

// The test is on the exact value, so an amount that is not zero but rounds to zero still shows as
// 0.00 instead of an empty text.
QString LedgerMoneyText(const Variant &Value)
{
    if (Value.isNullOrEmpty())
        return QString();
    const Currency c = Value.toCurrency();
    return c.raw() == 0 ? QString() : FormatCurr(QStringLiteral("0.00"), c);
}

// Text that can't be parsed is treated like an empty one and gives Null without an error, so a
// book that must refuse bad input has to check the text beforehand, as CheckCard does.
Variant LedgerMoneyValue(const QString &Text)
{
    Currency c;
    if (Text.trimmed().isEmpty() || !TryStrToCurr(Text.trimmed(), c) || c.raw() == 0)
        return Variant::null();
    return Variant(c);
}

// ---- synthetic accounts

QString tp2RefElementAccountsGroups::SQLText() const { return TAccountsChart::AccountsGroupsListSQL; }

const TCardFields &tp2RefElementAccountsGroups::CardFields() const
{
    // The list count 3 covers the account types 0, 1 and 2. A new type would also need the case
    // texts in the list SQL and the rule in AccountSides changed. ISDISABLED is inverted because
    // the column says "disabled" while the check box says "enabled".
    static const TCardFields fields{
        F("NAME", "EditName", TCardKind::TextTyped, true),
        F("ID", "EditID", TCardKind::Text),
        F("CODE", "EditCode", TCardKind::TextTrim, true),
        F("ACCOUNT_TYPE", "EditAccountType", TCardKind::ListValue, false, 3),
        F("COMMENTS", "EditComments", TCardKind::Text, true),
        F("SHOW_INDEX", "EditShowIndex", TCardKind::IntNullZero),
        F("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

// The base class stores the card first and the code is then rewritten in place; in the other order
// the raw text from the form would overwrite the upper-case code. Prefix matching on codes in
// BuildTree is case-sensitive, so a lower-case code would end up under the wrong parent.
void tp2RefElementAccountsGroups::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    UpperCode(*this, QStringLiteral("CODE"));
}

// ---- analytic accounts

QString tp2RefElementAccounts::SQLText() const
{
    // AccountsListSQL ends in "where 1=1", which is what allows a further "and" here. The text 1=1
    // inside the macro is a condition that every row meets.
    return TAccountsChart::AccountsListSQL + QStringLiteral(" and (@@group_filter%1=1@)");
}

const TCardFields &tp2RefElementAccounts::CardFields() const
{
    static const TCardFields fields{
        F("NAME", "EditName", TCardKind::TextTyped, true),
        F("ID", "EditID", TCardKind::Text),
        F("NAME_ADV", "EditNameAdv", TCardKind::Text, true),
        F("CODE", "EditCode", TCardKind::TextTrim, true),
        F("ACCOUNT_TYPE", "EditAccountType", TCardKind::ListValue, false, 3),
        F("COMMENTS", "EditComments", TCardKind::Text, true),
        F("CODE_EXTERN", "EditCode_Extern", TCardKind::TextTrim, true),
        F("UNITS", "EditUnits", TCardKind::TextTrim, true),
        F("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

// PRICE is left out of CardFields because it needs the money format, so its text is added to the
// finished card under the control's name. A new field with its own format needs the same step here
// and its counterpart in OnSetValues.
void tp2RefElementAccounts::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    card.Values.insert(QStringLiteral("EditPrice"), Variant(LedgerMoneyText(GetValue(QStringLiteral("PRICE")))));
    f->ShowCard(card);
}

void tp2RefElementAccounts::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    // EditPrice has to be requested explicitly, as ReadCard is given a list of the controls to
    // read and CardFields does not contain it.
    const TCardValues v = f->ReadCard(WithTexts(CardFields(), {"EditPrice"}));
    // Stores with the plain table, not the extended one, because EditPrice has no column to go to;
    // the next statement converts it and writes PRICE.
    StoreRefCard(CardFields(), v, *this);
    SetValue(QStringLiteral("PRICE"), LedgerMoneyValue(v.value(QStringLiteral("EditPrice")).toString()));
    // Both codes are normalised after StoreRefCard has put them into the element, since UpperCode
    // reads the stored value and not the form.
    UpperCode(*this, QStringLiteral("CODE"));
    UpperCode(*this, QStringLiteral("CODE_EXTERN"));
}

// ---- groups of operation types

QString tp2RefElementOperTypesGroups::SQLText() const
{
    return QStringLiteral("select a.*,") + kUserName + QStringLiteral(" as name_db_users from oper_types_groups a");
}

const TCardFields &tp2RefElementOperTypesGroups::CardFields() const
{
    static const TCardFields fields{
        F("NAME", "EditName", TCardKind::TextTyped, true),
        F("ID", "EditID", TCardKind::Text),
        F("COMMENTS", "EditComments", TCardKind::Text, true),
        F("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

// ---- operation types

QString tp2RefElementOperTypes::SQLText() const
{
    // The four named summary types match the count 4 given to EditSummaryType in CardFields. For a
    // Null type the "else" branch also yields Null, because joining text with Null gives Null.
    return QStringLiteral(
        "select a.*,") + kUserName + QStringLiteral(" as name_user,"
        " (select name from oper_types_groups where id = a.id_oper_types_groups) as name_oper_types_groups,"
        " (select name from accounts where id = a.id_summary_account) as name_summary_account,"
        " case a.summary_type when 0 then 'Сумма первой проводки' when 1 then 'Сумма всех проводок'"
        " when 2 then 'Сумма всех проводок с дебетом' when 3 then 'Сумма всех проводок с кредитом'"
        " else 'Неизвестный тип: ' || a.summary_type end as name_summary_type"
        " from oper_types a where 1=1 and (@@group_filter%1=1@)");
}

QString tp2RefElementOperTypes::SQLTextDetail() const
{
    // Sorting by show_index and then by id keeps rows with the same or no index in a stable order.
    // The account names come from subselects, so a row with no debit or credit account is still
    // listed.
    return QStringLiteral(
        "select a.*, get_rational_norm_string(a.quantity, a.quantity_dnmr) as quantity_string,") + kUserName
        + QStringLiteral(" as name_user,"
                         " (select name from oper_types where id = a.id_oper_types) as name_oper_types,"
                         " (select name from accounts where id = a.id_accounts_debet) as name_accounts_debet,"
                         " (select name from accounts where id = a.id_accounts_kredit) as name_accounts_kredit"
                         " from oper_types_rows a where a.id_oper_types=@@id_master%0@ order by a.show_index, a.id");
}

const TCardFields &tp2RefElementOperTypes::CardFields() const
{
    static const TCardFields fields{
        F("NAME", "EditName", TCardKind::TextTyped, true),
        F("ID", "EditID", TCardKind::Text),
        F("COMMENTS", "EditComments", TCardKind::Text, true),
        F("ID_OPER_TYPES_GROUPS", "EditOperTypesGroups", TCardKind::Ref),
        F("SUMMARY_TYPE", "EditSummaryType", TCardKind::ListValue, false, 4),
        F("ID_SUMMARY_ACCOUNT", "EditIDSummaryAccount", TCardKind::Ref),
        F("CODE_SUMMARY_ACCOUNT", "EditCODESummaryAccount", TCardKind::Text, true),
        F("ISDISABLED", "EditEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

const TCardFields &tp2RefElementOperTypes::RowCardFields()
{
    // SUMMARY, PRICE and QUANTITY are absent on purpose of format: OnGetValuesDetail and
    // OnSetValuesDetail convert them. Adding them here as well would store their raw text too.
    static const TCardFields fields{
        F("ID_ACCOUNTS_DEBET", "EditAccountDebet", TCardKind::Ref),
        F("CODE_ACCOUNTS_DEBET", "EditCODEAccountDebet", TCardKind::Text),
        F("ID_ACCOUNTS_KREDIT", "EditAccountKredit", TCardKind::Ref),
        F("CODE_ACCOUNTS_KREDIT", "EditCodeAccountKredit", TCardKind::Text),
        F("SHOW_INDEX", "EditShowIndex", TCardKind::IntNullZero),
    };
    return fields;
}

void tp2RefElementOperTypes::OnGetValues(QObject *Form)
{
    // The check comes before the base call, which is the step that fills the form.
    CheckRight("ACCOUNTS:OPER_TYPES:EDIT", OperTypeEditorDeniedText());
    TRefCardElement::OnGetValues(Form);
}

void tp2RefElementOperTypes::OnGetValuesDetail(QObject *Form)
{
    CheckRight("ACCOUNTS:OPER_TYPES:EDITROW", OperTypeRowEditorDeniedText());
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValuesDetail(Form);
    // The last argument selects the detail row as the source instead of the master record, in line
    // with the GetValueDetail calls below.
    TRefCard card = MakeRefCard(RowCardFields(), *this, true);
    card.Values.insert(QStringLiteral("EditSummary"), Variant(LedgerMoneyText(GetValueDetail(QStringLiteral("SUMMARY")))));
    card.Values.insert(QStringLiteral("EditPrice"), Variant(LedgerMoneyText(GetValueDetail(QStringLiteral("PRICE")))));
    TRational q;
    const Variant num = GetValueDetail(QStringLiteral("QUANTITY"));
    const Variant den = GetValueDetail(QStringLiteral("QUANTITY_DNMR"));
    // A Null numerator counts as 0 and a Null denominator as 1, so a whole quantity stored as 5
    // and Null is shown as 5 over 1. This mirrors the way OnSetValuesDetail leaves out a
    // denominator of 1.
    q.Numerator = num.isNullOrEmpty() ? 0 : num.toInt64();
    q.Denominator = den.isNullOrEmpty() ? 1 : den.toInt();
    card.Values.insert(QStringLiteral("EditQuantity"), Variant(RationalToStringOrBlank(q, false)));
    f->ShowCard(card);
}

void tp2RefElementOperTypes::OnSetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValuesDetail(Form);
    const TCardValues v = f->ReadCard(WithTexts(RowCardFields(), {"EditSummary", "EditPrice", "EditQuantity"}));
    // The three converted texts are in v as well, but RowCardFields does not list them, so they
    // are written only by the statements that follow.
    StoreRefCard(RowCardFields(), v, *this, true);
    SetValueDetail(QStringLiteral("SUMMARY"), LedgerMoneyValue(v.value(QStringLiteral("EditSummary")).toString()));
    SetValueDetail(QStringLiteral("PRICE"), LedgerMoneyValue(v.value(QStringLiteral("EditPrice")).toString()));
    const TRational q = ParseStringToRational(v.value(QStringLiteral("EditQuantity")).toString());
    // Numerator and denominator are stored in separate columns: 3 over 4 becomes 3 and 4, 5 over 1
    // becomes 5 and Null, and an empty quantity leaves QUANTITY Null.
    SetValueDetail(QStringLiteral("QUANTITY"), q.Numerator == 0 ? Variant::null() : Variant(qint64(q.Numerator)));
    SetValueDetail(QStringLiteral("QUANTITY_DNMR"), (q.Denominator == 0 || q.Denominator == 1) ? Variant::null() : Variant(qint32(q.Denominator)));
}

// ---- opening balances

QString tp2RefElementAccountsBalancesInit::SQLText() const
{
    // The side rule over SUMMARY and QUANTITY; "none" is Null.
    return QStringLiteral(
        "select a.*, b.code, b.name, b.account_type,") + kUserName + QStringLiteral(" as name_db_users,"
        " (select name from orgs where id = a.id_storage) as name_storage,"
        " case b.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end as account_type_name,"
        " case when a.summary>0 and b.account_type in (0,1) or a.summary<0 and b.account_type=1 then a.summary end as summary_debet,"
        " case when a.summary>0 and b.account_type=2 or a.summary<0 and b.account_type in (0,2) then -a.summary end as summary_kredit,"
        " case when a.quantity>0 and b.account_type in (0,1) or a.quantity<0 and b.account_type=1 then a.quantity end as quantity_debet,"
        " case when a.quantity>0 and b.account_type=2 or a.quantity<0 and b.account_type in (0,2) then -a.quantity end as quantity_kredit,"
        " case when a.quantity>0 and b.account_type in (0,1) or a.quantity<0 and b.account_type=1"
        "   then get_rational_norm_string(a.quantity, a.quantity_dnmr) end as quantity_debet_string,"
        " case when a.quantity>0 and b.account_type=2 or a.quantity<0 and b.account_type in (0,2)"
        "   then get_rational_norm_string(-a.quantity, a.quantity_dnmr) end as quantity_kredit_string"
        " from accounts_balances_init a left join accounts b on a.id_accounts = b.id where 1=1");
}

const TCardFields &tp2RefElementAccountsBalancesInit::CardFields() const
{
    // The sum and the quantity are not listed because the card shows them without a sign and keeps
    // the sign in the two check boxes, which takes both values together to convert.
    static const TCardFields fields{
        F("DATE_DOC", "EditDateDoc", TCardKind::Date),
        F("ID_ACCOUNTS", "EditAccount", TCardKind::Ref),
        F("ID_STORAGE", "EditStorage", TCardKind::Ref),
        F("COMMENTS", "EditComments", TCardKind::Text, true),
    };
    return fields;
}

// Splits the signed sum into an absolute amount and a side. SUMMARY -150 shows as 150.00 with
// CheckIsKredit on, while a Null or zero sum counts as debit. The side is taken from the sum
// alone; the quantity just loses its sign.
void tp2RefElementAccountsBalancesInit::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    const Variant sum = GetValue(QStringLiteral("SUMMARY"));
    const Currency c = sum.isNullOrEmpty() ? Currency() : sum.toCurrency();
    const bool kredit = c < Currency();
    card.Values.insert(QStringLiteral("EditSummary"), Variant(LedgerMoneyText(Variant(kredit ? -c : c))));
    card.Values.insert(QStringLiteral("CheckIsDebet"), Variant(!kredit));
    card.Values.insert(QStringLiteral("CheckIsKredit"), Variant(kredit));
    const Variant num = GetValue(QStringLiteral("QUANTITY"));
    const Variant den = GetValue(QStringLiteral("QUANTITY_DNMR"));
    TRational q;
    q.Numerator = num.isNullOrEmpty() ? 0 : qAbs(num.toInt64());
    // A denominator of 0 is read as 1, the same as Null, so the fraction text is never built with
    // a zero below the line.
    q.Denominator = den.isNullOrEmpty() || den.toInt() == 0 ? 1 : den.toInt();
    card.Values.insert(QStringLiteral("EditQuantity"), Variant(RationalToStringOrBlank(q, false)));
    f->ShowCard(card);
}

// Rebuilds the signed values from the card: 150 with a quantity of 3 over 4 and CheckIsKredit on
// is written as SUMMARY -150, QUANTITY -3 and QUANTITY_DNMR 4.
void tp2RefElementAccountsBalancesInit::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    TCardFields read = WithTexts(CardFields(), {"EditSummary", "EditQuantity"});
    // The check boxes have no column of their own, so they are added with an empty name and the
    // kind Flag, which WithTexts can't give them.
    read.push_back(F("", "CheckIsDebet", TCardKind::Flag));
    read.push_back(F("", "CheckIsKredit", TCardKind::Flag));
    const TCardValues v = f->ReadCard(read);
    StoreRefCard(CardFields(), v, *this);
    const bool kredit = v.value(QStringLiteral("CheckIsKredit")).toBool();
    Currency sum;
    TryStrToCurr(v.value(QStringLiteral("EditSummary")).toString().trimmed(), sum);
    // Any typed minus is dropped before the side is applied, so the check box alone decides the
    // sign and a minus can't cancel it out.
    if (sum < Currency())
        sum = -sum;
    SetValue(QStringLiteral("SUMMARY"), Variant(kredit ? -sum : sum));
    const TRational q = ParseStringToRational(v.value(QStringLiteral("EditQuantity")).toString());
    const qint64 n = qAbs(qint64(q.Numerator));
    // The quantity follows the side of the sum, with the sign carried by the numerator. Unlike in
    // a template row, a zero is written here as 0 and not as Null.
    SetValue(QStringLiteral("QUANTITY"), Variant(kredit ? -n : n));
    SetValue(QStringLiteral("QUANTITY_DNMR"), (q.Denominator == 0 || q.Denominator == 1) ? Variant::null() : Variant(qint32(q.Denominator)));
}

// Works on the card's raw values and touches neither the form nor the record. An account ID of 0
// and a date of 0 count as not filled in. The sum must parse and be above 0, so a negative text is
// refused: the side is chosen by the check box, not by a minus.
QString tp2RefElementAccountsBalancesInit::CheckCard(const TCardValues &Values)
{
    if (Values.value(QStringLiteral("EditAccount")).isNullOrEmpty() || Values.value(QStringLiteral("EditAccount")).toInt64() == 0)
        return QStringLiteral("Необходимо указать счет");
    const Variant date = Values.value(QStringLiteral("EditDateDoc"));
    if (date.isNullOrEmpty() || date.toDateTime() == 0)
        return QStringLiteral("Необходимо указать дату");
    Currency sum;
    // The comparison runs only after the text has parsed, so the sum is not examined when parsing
    // fails.
    if (!TryStrToCurr(Values.value(QStringLiteral("EditSummary")).toString().trimmed(), sum) || !(sum > Currency()))
        return QStringLiteral("Необходимо указать сумму");
    return QString();
}

// ---- account sets

QString tp2RefElementAccountsCollects::SQLText() const
{
    return QStringLiteral("select a.*  ,(select name  from db_users where id = a.id_db_users) as name_user from ") + TableName()
        + QStringLiteral(" a ");
}

QString tp2RefElementAccountsCollects::SQLTextDetail() const
{
    // A row may name an account, a group or just a code. Subselects leave the unused names Null
    // and keep the row in the list, where inner joins would drop it.
    return QStringLiteral(
        "select a.*  ,(select name  from db_users where id = a.id_db_users) as name_user"
        "  ,(select name  from accounts where id = a.id_accounts) as name_accounts"
        "  ,(select name  from accounts_groups where id = a.id_accounts_groups) as name_accounts_groups"
        " from accounts_collects_rows a where a.id_accounts_collects=@@id_master%0@");
}

const TCardFields &tp2RefElementAccountsCollects::CardFields() const
{
    static const TCardFields fields{
        F("NAME", "EditName", TCardKind::TextTyped, true),
        F("ID", "EditID", TCardKind::Text),
        F("ISDISABLED", "EditEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

const TCardFields &tp2RefElementAccountsCollects::RowCardFields()
{
    // The three fields are the three ways of AccountsCollectsCondition to match an account. They
    // are joined there by "or", so a row with more than one filled selects the accounts of each.
    static const TCardFields fields{
        F("ID_ACCOUNTS", "EditAccount", TCardKind::Ref),
        F("ID_ACCOUNTS_GROUPS", "EditAccountGroup", TCardKind::Ref),
        F("CODE_ACCOUNTS", "EditCodeAccount", TCardKind::Text, true),
    };
    return fields;
}

void tp2RefElementAccountsCollects::OnGetValues(QObject *Form)
{
    // Throws before the base class fills the form, so a refused user sees the text and no card.
    CheckRight("ACCOUNTS:ACCOUNTS_COLLECTS:EDIT", AccountsCollectsEditorDeniedText());
    TRefCardElement::OnGetValues(Form);
}

void tp2RefElementAccountsCollects::OnGetValuesDetail(QObject *Form)
{
    CheckRight("ACCOUNTS:ACCOUNTS_COLLECTS:EDITROW", AccountsCollectsRowEditorDeniedText());
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValuesDetail(Form);
    // No values are added to the card, as the three fields of a set row need no conversion.
    f->ShowCard(MakeRefCard(RowCardFields(), *this, true));
}

void tp2RefElementAccountsCollects::OnSetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValuesDetail(Form);
    // The same table serves for reading and storing because each of its controls has a column; the
    // last argument directs the values to the detail row.
    StoreRefCard(RowCardFields(), f->ReadCard(RowCardFields()), *this, true);
}
