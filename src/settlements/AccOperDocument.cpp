/*
 * Holds one accounting operation in memory, as header fields plus a table of postings, and moves
 * it to and from the database. OpenDoc or ApplyOperType fills TaThis; edits then run through field
 * handlers that keep quantity text, fraction, price and row sum in step and end in ShowSummary,
 * which recomputes the header total. SaveDoc checks the rows, writes header and postings in one
 * transaction and reloads the result. Two states hold the handlers back: FInChange above zero
 * while the code itself writes fields, and disabled controls during a bulk load or fill.
 */
#include "AccOperDocument.h"

#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "MyFastScript.h"
#include "Rational.h"
#include "Rounding.h"
#include "Variant.h"
#include "WorkScope.h"

#include <memory>

namespace {

// One column of the in-memory posting table, in the form createRows passes to CreateField. Size is
// set for strings and stays 0 for the other types.
struct RowField
{
    const char *Name;
    DataType Type;
    int Size;
    // A calculated column gets its value in OnCalcFields; OpenDoc copies only fkData columns, so a
    // select cannot fill it.
    bool Calculated;
};

// The names are also the contract with kRowsSQL: OpenDoc matches select aliases to these columns
// and drops an alias that has none, such as ID_OPER. A quantity is the fraction QUANTITY over
// QUANTITY_DNMR, so one and a half is 3 and 2, with QUANTITY_STRING as its text. IDPRIMARY numbers
// the rows in memory, unsaved ones included, while ID is the stored posting's key and is empty for
// a row not yet saved.
const RowField kRowFields[] = {
    {"IDPRIMARY", ftAutoInc, 0, false},
    {"ID", ftLargeint, 0, false},
    {"ID_ACCOUNTS_DEBET", ftLargeint, 0, false},
    {"ID_ACCOUNTS_KREDIT", ftLargeint, 0, false},
    {"CODE_ACCOUNTS_DEBET", ftString, 30, false},
    {"CODE_ACCOUNTS_KREDIT", ftString, 30, false},
    {"NAME_ACCOUNTS_DEBET", ftString, 300, false},
    {"NAME_ACCOUNTS_KREDIT", ftString, 300, false},
    {"NAME_ADV_ACCOUNTS_DEBET", ftString, 300, false},
    {"NAME_ADV_ACCOUNTS_KREDIT", ftString, 300, false},
    {"UNITS_ACCOUNTS_DEBET", ftString, 30, false},
    {"UNITS_ACCOUNTS_KREDIT", ftString, 30, false},
    {"SUMMARY", ftCurrency, 0, false},
    {"QUANTITY", ftLargeint, 0, false},
    {"QUANTITY_DNMR", ftInteger, 0, false},
    {"QUANTITY_STRING", ftString, 30, false},
    {"PRICE", ftCurrency, 0, false},
    {"PRICE_CURRENT", ftCurrency, 0, true},
    {"COMMENTS", ftString, 1000, false},
    {"REGDT", ftDateTime, 0, false},
    {"ID_DB_USERS", ftLargeint, 0, false},
    {"NAME_DB_USERS", ftString, 300, false},
};

// The creator's name comes from a subselect, so a missing user yields null and the header row is
// still returned; OpenDoc then shows "?".
const QString kHeaderSQL = QStringLiteral(
    "select o.* ,(select name from db_users where id = o.id_db_users_create) as name_db_users_create from oper o where o.id=:id");

// Left joins keep a posting in the list even when one side has no matching account. The aliases
// must equal names in kRowFields, or OpenDoc leaves the column empty.
const QString kRowsSQL = QStringLiteral(
    "select orw.*,(select name from db_users where id = orw.id_db_users) as name_db_users,acd.code as code_accounts_debet,"
    "acd.name as name_accounts_debet,acd.name_adv as name_adv_accounts_debet,acd.units as units_accounts_debet,"
    "ack.code as code_accounts_kredit,ack.name as name_accounts_kredit,ack.name_adv as name_adv_accounts_kredit,"
    "ack.units as units_accounts_kredit from oper_rows orw left join accounts acd on orw.id_accounts_debet = acd.id "
    "left join accounts ack on orw.id_accounts_kredit = ack.id where orw.id_oper = :id_oper order by orw.id");

// The ad_ and ak_ prefixes are put together again in ApplyOperType, so both places change
// together. The order matters beyond display: summary type 0 takes its total from the first row.
const QString kTemplateSQL = QStringLiteral(
    "select otr.* ,ad.code as ad_code ,ad.name as ad_name ,ad.name_adv as ad_name_adv ,ad.units as ad_units ,ak.code as "
    "ak_code ,ak.name as ak_name ,ak.name_adv as ak_name_adv ,ak.units as ak_units ,ak.price as ak_price from "
    "oper_types_rows otr left join accounts ad on otr.id_accounts_debet = ad.id left join accounts ak on "
    "otr.id_accounts_kredit = ak.id where otr.id_oper_types = :id_oper_types order by otr.show_index,otr.id");

// ShowSummary reads these columns by index 0, 1 and 2, so their order is fixed.
const QString kTypeSQL = QStringLiteral(
    "select summary_type, id_summary_account, code_summary_account from oper_types where id = :id");

// SaveDoc passes one positional array to both header statements, so the first six parameters must
// stay in the same order here and in the update, where the id follows as the seventh.
const QString kInsertHeaderSQL = QStringLiteral(
    "insert into oper (DATE_DOC,ID_DOC,ID_OPER_TYPES,SUMMARY,COMMENTS,ID_STORAGE)values "
    "(:DATE_DOC,:ID_DOC,:ID_OPER_TYPES,:SUMMARY,:COMMENTS,:ID_STORAGE) returning(ID)");
const QString kUpdateHeaderSQL = QStringLiteral(
    "update oper set DATE_DOC = :date_doc,ID_DOC=:id_doc,ID_OPER_TYPES=:id_oper_types,SUMMARY=:summary,"
    "COMMENTS=:comments,ID_STORAGE=:id_storage where id=:id");
const QString kStoredRowsSQL = QStringLiteral("select id from oper_rows where id_oper=:id");
const QString kDeleteRowSQL = QStringLiteral("delete from oper_rows where id = :id");
// A posting with a known ID is updated in place. A new one is sent with a null ID, matches no
// stored row and is inserted, so its key has to come from the database.
const QString kWriteRowSQL = QStringLiteral(
    "update or insert into oper_rows (ID,ID_OPER,ID_ACCOUNTS_DEBET,ID_ACCOUnTS_KREDIT,SUMMARY,QUANTITY,QUANTITY_DNMR,PRICE,"
    "COMMENTS) values (:ID,:ID_OPER,:ID_ACCOUNTS_DEBET,:ID_ACCOUnTS_KREDIT,:SUMMARY,:QUANTITY,:QUANTITY_DNMR,:PRICE,:COMMENTS) "
    "matching(ID)");
const QString kDeleteSQL = QStringLiteral("delete from oper where id = :id");

const QString kErrStored = QStringLiteral("Документ уже был сохранён, изменение типа операции уже невозможно");
const QString kErrNoDate = QStringLiteral("Не указана дата документа");
const QString kErrClosed = QStringLiteral("Таблица с данными не открыта");
const QString kErrEmpty = QStringLiteral("Таблица с данными пуста");
const QString kErrNoAccounts = QStringLiteral("Не все строки заполнены (указана сумма, но не указаны счета");
const QString kErrNoRows = QStringLiteral("Не найдено заполненных строк. Сохранение пустого документа невозможно.");

// Rounds n/d to an integer by a rounding mode of Rounding.h, exactly.
qint64 RoundDiv(__int128 n, __int128 d, int mode)
{
    // Resolved first, because the comparisons below need a concrete mode.
    if (mode == rpDefault)
        mode = defaultRoundMode();
    // Moving the sign to the numerator lets the remainder be compared with a positive divisor. A
    // zero divisor is not handled here: callers replace a denominator of zero or less by 1 and
    // test a computed divisor before the call.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Integer division cuts toward zero and the remainder takes the numerator's sign: -7 / 2 gives
    // q = -3 and r = -1.
    __int128 q = n / d;
    const __int128 r = n % d;
    if (r != 0 && mode != rpTruncate) {
        // The direction is taken from n, since q may be 0 and carry no sign: -2 / 3 has q = 0 but
        // rounds to -1.
        const int sign = n < 0 ? -1 : 1;
        // Comparing twice the remainder with the divisor finds the half exactly, without
        // fractions.
        const __int128 twice = 2 * (r < 0 ? -r : r);
        if (twice > d)
            q += sign;
        else if (twice == d) {
            // An exact half: rpUp goes away from zero, rpDown stays at the cut value, and the
            // remaining modes go to the even neighbour. So 5 / 2 gives 3, 2 and 2, while 7 / 2
            // gives 4, 3 and 4.
            if (mode == rpUp || (mode != rpDown && (q % 2 != 0)))
                q += sign;
        }
    }
    // The range is tested while the value is still 128 bits wide; after the cast an overflow could
    // no longer be seen.
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw EIntOverflow(QStringLiteral("Целочисленное переполнение"));
    return qint64(q);
}

// Null and empty both become 0, which the class uses for "no id" and "no quantity"; NullIfZero is
// the way back.
qint64 I64(const Variant &v) { return v.isNull() || v.isEmpty() ? 0 : v.toInt64(); }

// Zero means "not set" in the model but null in the database, so a reference to no storage or
// operation type is stored as null, not as key 0.
Variant NullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }
Variant NullIfZero(Currency v) { return v.raw() == 0 ? Variant::null() : Variant(v); }
// Outer blanks are cut before storing, and a text of blanks alone becomes null.
Variant NullIfEmpty(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
// A denominator of 0 or 1 means a whole quantity and is stored as null; on the way back a zero
// denominator is again counted as 1 in the price arithmetic.
Variant DnmrOrNull(qint64 d) { return (d == 0 || d == 1) ? Variant::null() : Variant(qint32(d)); }

// Raises a counter for the life of a scope and lowers it on exit, also when an exception leaves
// the scope. Being a count and not a flag, it nests: onNewRecord holds it while fillSideByID
// raises it again.
struct Counter
{
    int &c;
    explicit Counter(int &v) : c(v) { ++c; }
    ~Counter() { --c; }
};

// Pairs DisableControls with EnableControls by scope, so an exception cannot leave the data set
// disabled. Besides the display this quiets the handlers that test ControlsDisabled.
struct ControlsOff
{
    DataSet &ds;
    explicit ControlsOff(DataSet &d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

// Runs a select on tr (or on a read transaction of its own) and hands each row over.
void ForEachRow(const QString &sql, const fb::VarArr &params, const std::function<void(fb::Statement &)> &row,
                fb::Transaction *tr = nullptr)
{
    std::unique_ptr<fb::Transaction> own;
    // A transaction made here lives until the function returns, so it covers the whole row loop. A
    // caller that needs several selects to see the same state passes its own.
    if (!tr) {
        own.reset(DM()->CreateFibTransaction(false, false));
        tr = own.get();
    }
    fb::RunOneCall(tr, sql, params, [&](fb::Statement &q) {
        // The loop asks HasRow before the first Next, because the statement arrives already
        // standing on its first row; starting with Next would skip it.
        for (bool has = q.HasRow(); has; has = q.Next())
            row(q);
    });
}

// A null or empty key returns null without a query, so blank codes cost no trip to the database.
Variant Lookup(const QString &sql, const Variant &key)
{
    if (key.isNull() || key.toString().isEmpty())
        return Variant::null();
    return DM()->QueryValue(sql, {key});
}

} // namespace

TAccOperDocument::TAccOperDocument()
{
    RefreshRights();
    // Passing true makes FixRow return before it reads TaThis, whose fields do not exist until
    // createRows has run.
    FixRow(true);
    createRows();
}

TAccOperDocument::~TAccOperDocument() = default;

// The answer is cached in CanEdit, so a change of policy shows up only after another call.
void TAccOperDocument::RefreshRights()
{
    CanEdit = UserProgram()->CheckPolicy(QStringLiteral("ACCOUNTS:ACCOPER:EDIT"));
}

// Rebuilds the table from nothing, dropping its rows. Because the fields are created anew,
// formats, visibility and handlers have to be set again each time, which is why OpenDoc and
// ApplyOperType can use it as a reset.
void TAccOperDocument::createRows()
{
    TaThis.Close();
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    for (const RowField &f : kRowFields) {
        Field *fld = TaThis.CreateField(QString::fromLatin1(f.Name), f.Type, f.Size, f.Calculated ? fkCalculated : fkData);
        if (f.Type == ftCurrency)
            fld->Currency = true;
    }
    for (const char *money : {"SUMMARY", "PRICE", "PRICE_CURRENT"})
        TaThis.FieldByName(QLatin1String(money))->DisplayFormat = QStringLiteral(",0.00##");
    for (const char *hidden : {"IDPRIMARY", "ID"})
        TaThis.FieldByName(QLatin1String(hidden))->Visible = false;
    // Handlers are found by field name, so this has to follow the creation of the fields.
    bindHandlers();
    TaThis.CreateDataSet();
    // A second cursor over the same rows, made while no row is edited: the total reads it
    // while a field of the current row is being changed.
    FRows.CloneCursor(TaThis);
}

// Connects the table's events to the methods below. The lambdas hold this, so the object must stay
// at its address as long as the fields can raise events.
void TAccOperDocument::bindHandlers()
{
    TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->OnChange = [this](Field &f) { onQuantityString(f); };
    TaThis.FieldByName(QStringLiteral("QUANTITY"))->OnChange = [this](Field &f) { onQuantity(f); };
    TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->OnChange = [this](Field &f) { onQuantity(f); };
    TaThis.FieldByName(QStringLiteral("PRICE"))->OnChange = [this](Field &) { onPriceOrQuantity(); };
    TaThis.FieldByName(QStringLiteral("SUMMARY"))->OnChange = [this](Field &) { onSummary(); };
    // Choosing an account by id pulls in its code, name and units. When the code itself writes the
    // id, as in onNewRecord or a load, the guard stops the lookup and the writer fills the side.
    TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->OnChange = [this](Field &f) {
        if (!TaThis.ControlsDisabled() && FInChange == 0)
            fillSideByID(true, f.AsLargeInt());
    };
    TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->OnChange = [this](Field &f) {
        if (!TaThis.ControlsDisabled() && FInChange == 0)
            fillSideByID(false, f.AsLargeInt());
    };
    TaThis.OnNewRecord = [this](DataSet &) { onNewRecord(); };
    // Rows posted during a load have controls disabled and must not mark the document as changed.
    TaThis.AfterPost = [this](DataSet &) {
        if (!TaThis.ControlsDisabled())
            SetChanged(true);
    };
    // A deletion changes no field, so no field handler runs and the total has to be refreshed
    // here.
    TaThis.AfterDelete = [this](DataSet &) {
        if (!TaThis.ControlsDisabled()) {
            SetChanged(true);
            ShowSummary();
        }
    };
    // Uses the data set handed in and not TaThis, so the value belongs to the row being
    // calculated.
    TaThis.OnCalcFields = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("PRICE_CURRENT"))
            ->SetValue(PriceCurrent(ds.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency(),
                                    ds.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(),
                                    ds.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger(), rpDefault));
    };
}

// Multiplies before dividing, so there is a single rounding: a raw price of 100001 times 1/2 is
// 50000.5 and only then becomes an integer. The result keeps the raw scale of the price.
Currency TAccOperDocument::PriceTimesQuantity(Currency Price, qint64 Numerator, qint32 Denominator, int Mode)
{
    return Currency::fromRaw(RoundDiv(__int128(Price.raw()) * Numerator, Denominator <= 0 ? 1 : Denominator, Mode));
}

// The price implied by the row's sum, which may differ from the entered PRICE. The quantity is
// first rounded to millionths: 1/3 becomes 333333, and a raw sum of 100000 gives 100000 * 1000000
// / 333333, rounded to 300000.
Variant TAccOperDocument::PriceCurrent(Currency Sum, qint64 Numerator, qint32 Denominator, int Mode)
{
    const qint64 micro = RoundDiv(__int128(Numerator) * 1000000, Denominator <= 0 ? 1 : Denominator, Mode);
    // A quantity that rounds to zero millionths, such as 1/3000000, would make the next division
    // impossible, so there is no price; a zero sum has none either.
    if (micro == 0 || Sum.raw() == 0)
        return Variant::null();
    return Variant(Currency::fromRaw(RoundDiv(__int128(Sum.raw()) * 1000000, micro, Mode)));
}

// Notifies on each call, even when the flag keeps its value, so listeners should expect repeats.
void TAccOperDocument::SetChanged(bool v)
{
    DocIsChanged = v;
    notify();
}

void TAccOperDocument::notify()
{
    if (OnStateChanged)
        OnStateChanged();
}

// Turns the typed text into numerator and denominator. FInChange is raised while they are written,
// or onQuantity would answer by rewriting the text the user has just entered.
void TAccOperDocument::onQuantityString(Field &f)
{
    if (FInChange > 0)
        return;
    TRational q = ParseStringToRational(f.AsString());
    {
        Counter c(FInChange);
        TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetValue(q.Denominator ? Variant(qint32(q.Denominator)) : Variant::null());
        TaThis.FieldByName(QStringLiteral("QUANTITY"))->SetValue(q.Numerator ? Variant(qint64(q.Numerator)) : Variant::null());
    }
    // Has to stand outside the block: with the counter still raised onPriceOrQuantity would return
    // at once and the sum would stay old.
    onPriceOrQuantity();
}

// The opposite direction of onQuantityString: the text is rebuilt from the fraction. It tests
// FInChange but not the disabled controls, so bulk loads have to raise the counter as well.
void TAccOperDocument::onQuantity(Field &)
{
    if (FInChange > 0)
        return;
    {
        Counter c(FInChange);
        TRational q = MakeRational(TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(),
                                   TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
        TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(RationalToStringOrBlank(q, false));
    }
    onPriceOrQuantity();
}

void TAccOperDocument::onPriceOrQuantity()
{
    if (TaThis.ControlsDisabled() || FInChange > 0)
        return;
    SetChanged(true);
    RecalcRowSummary();
    // False keeps the row in edit state; posting it from inside a field's own change would end the
    // user's edit.
    ShowSummary(false);
}

// A typed sum stays only while price or quantity is zero. With price 10 and quantity 3, typing 50
// is replaced at once by 30.
void TAccOperDocument::onSummary()
{
    if (TaThis.ControlsDisabled() || FInChange > 0)
        return;
    SetChanged(true);
    if (TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency().raw() != 0
        && TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() != 0)
        RecalcRowSummary();
    ShowSummary(false);
}

// Sets the row's sum to price times quantity. If either is zero the sum is left alone, which
// allows postings that carry just an amount.
void TAccOperDocument::RecalcRowSummary()
{
    const Currency price = TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
    const qint64 num = TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt();
    if (price.raw() == 0 || num == 0)
        return;
    if (TaThis.State() == dsBrowse)
        TaThis.Edit();
    // Without the raised counter, writing SUMMARY would call onSummary, which calls this method
    // again.
    Counter c(FInChange);
    TaThis.FieldByName(QStringLiteral("SUMMARY"))
        ->SetAsCurrency(PriceTimesQuantity(price, num, TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger(), rpDefault));
}

// Gives a row added by the user the accounts and price kept by FixRow. Rows appended by OpenDoc
// and ApplyOperType skip this, since controls are disabled there.
void TAccOperDocument::onNewRecord()
{
    if (TaThis.ControlsDisabled())
        return;
    SetChanged(true);
    Counter c(FInChange);
    ControlsOff off(TaThis);
    for (bool debet : {true, false}) {
        // The id wins over the code; the code is used when the kept row named no exact account.
        const qint64 id = debet ? FixDebetID : FixKreditID;
        const QString code = debet ? FixDebetCode : FixKreditCode;
        TaThis.FieldByName(debet ? QStringLiteral("ID_ACCOUNTS_DEBET") : QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetValue(NullIfZero(id));
        if (id != 0)
            fillSideByID(debet, id);
        else if (!code.isEmpty())
            fillSideByCode(debet, code);
    }
    // Comes last because filling the credit side writes that account's own price; the kept price,
    // or null when it is zero, replaces it.
    TaThis.FieldByName(QStringLiteral("PRICE"))->SetValue(NullIfZero(FixPrice));
}

// Copies an account's descriptive fields into one side of the current row, which must already be
// in edit or insert state. The id field itself is left to the caller.
void TAccOperDocument::fillSideByID(bool Debet, qint64 AccountID)
{
    const QString s = Debet ? QStringLiteral("_ACCOUNTS_DEBET") : QStringLiteral("_ACCOUNTS_KREDIT");
    ControlsOff off(TaThis);
    Counter c(FInChange);
    const fb::VarArr v = AccountID ? DM()->QueryValues(QStringLiteral("select code, name, name_adv, units, price from accounts where id = :id"),
                                                       {AccountID})
                                   : fb::VarArr();
    // Id 0 gives an empty array, and each missing value reads as null, so clearing the account
    // also clears the fields that described the old one.
    auto at = [&](size_t i) { return i < v.size() ? v[i] : Variant::null(); };
    TaThis.FieldByName(QStringLiteral("CODE") + s)->SetValue(at(0));
    TaThis.FieldByName(QStringLiteral("NAME") + s)->SetValue(at(1));
    TaThis.FieldByName(QStringLiteral("NAME_ADV") + s)->SetValue(at(2));
    TaThis.FieldByName(QStringLiteral("UNITS") + s)->SetValue(at(3));
    // The row's price follows the credit account; the debit account's price is ignored.
    // ApplyOperType keeps the same rule.
    if (!Debet)
        TaThis.FieldByName(QStringLiteral("PRICE"))->SetValue(at(4));
}

// Fills a side for which only a code is known, leaving its id unset. The name is sought among
// accounts and then among account groups, since the code may stand for a group. None of the fields
// written has a change handler, so no counter is needed here.
void TAccOperDocument::fillSideByCode(bool Debet, const QString &Code)
{
    const QString s = Debet ? QStringLiteral("_ACCOUNTS_DEBET") : QStringLiteral("_ACCOUNTS_KREDIT");
    Variant name = Lookup(QStringLiteral("select first 1 name from accounts where code = :code"), Code);
    if (name.isNull() || name.toString().isEmpty())
        name = Lookup(QStringLiteral("select first 1 name from accounts_groups where code = :code"), Code);
    TaThis.FieldByName(QStringLiteral("CODE") + s)->SetValue(Code);
    TaThis.FieldByName(QStringLiteral("NAME") + s)->SetValue(name);
    TaThis.FieldByName(QStringLiteral("NAME_ADV") + s)
        ->SetValue(Lookup(QStringLiteral("select first 1 name_adv from accounts where code = :code"), Code));
    TaThis.FieldByName(QStringLiteral("UNITS") + s)->SetValue(Lookup(QStringLiteral("select first 1 units from accounts where code = :code"), Code));
}

// Puts a chosen account into the current row, opening it for editing or adding the first row when
// the table is empty. Writing the id triggers its change handler, which loads the rest of the
// side; id 0 is written as null and clears it.
void TAccOperDocument::SetRowAccount(bool Debet, qint64 AccountID)
{
    if (TaThis.State() == dsBrowse) {
        if (TaThis.IsEmpty())
            TaThis.Append();
        else
            TaThis.Edit();
    }
    TaThis.FieldByName(Debet ? QStringLiteral("ID_ACCOUNTS_DEBET") : QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetValue(NullIfZero(AccountID));
}

// Remembers the current row's accounts and price as defaults for later new rows, or forgets them
// when asked to or when there is no row to copy.
void TAccOperDocument::FixRow(bool CleanRow)
{
    if (CleanRow || !TaThis.Active() || TaThis.IsEmpty()) {
        FixDebetID = FixKreditID = 0;
        FixDebetCode.clear();
        FixKreditCode.clear();
        FixPrice = Currency();
        return;
    }
    FixDebetID = TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->AsLargeInt();
    FixDebetCode = TaThis.FieldByName(QStringLiteral("CODE_ACCOUNTS_DEBET"))->AsString();
    FixKreditID = TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->AsLargeInt();
    FixKreditCode = TaThis.FieldByName(QStringLiteral("CODE_ACCOUNTS_KREDIT"))->AsString();
    FixPrice = TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
}

// Loads an operation, or starts a blank one dated today when AID is 0. If ID_ROW is given, the
// cursor is placed on that posting.
void TAccOperDocument::OpenDoc(qint64 AID, qint64 ID_ROW)
{
    {
        ControlsOff off(TaThis);
        ID = AID;
        DocIsChanged = false;
        createRows();
        DateDoc = dt::Date();
        IDDoc.clear();
        IDStorage = 0;
        Comments.clear();
        // The user's name, the header and the postings are read in one transaction.
        std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(false, false));
        fb::WorkScope reading(tr.get());
        const Variant me = fb::QueryValue(tr.get(), QStringLiteral("select name from db_users where id = :id"), {CurrentUserID()});
        UserName = me.isNull() ? UserProgram()->UserName() : me.toString();
        if (ID != 0) {
            bool found = false;
            ForEachRow(kHeaderSQL, {ID}, [&](fb::Statement &q) {
                found = true;
                OperTypeID = I64(q.Value(QStringLiteral("ID_OPER_TYPES")));
                DateDoc = q.Value(QStringLiteral("DATE_DOC")).toDateTime();
                IDDoc = q.Value(QStringLiteral("ID_DOC")).toString();
                IDStorage = I64(q.Value(QStringLiteral("ID_STORAGE")));
                Comments = q.Value(QStringLiteral("COMMENTS")).toString();
                const QString creator = q.Value(QStringLiteral("NAME_DB_USERS_CREATE")).toString();
                UserName = creator.isEmpty() ? QStringLiteral("?") : creator;
            }, tr.get());
            // An id that is not in the database falls back to a new document, so a later save
            // inserts it.
            if (!found)
                ID = 0;
            else {
                // Raised so that stored sums and prices are shown as saved and not recalculated;
                // disabled controls alone would not hold back onQuantity.
                Counter c(FInChange);
                ForEachRow(kRowsSQL, {ID}, [&](fb::Statement &q) {
                    TaThis.Append();
                    for (int i = 0; i < q.FieldCount(); ++i) {
                        Field *f = TaThis.FindField(q.Field(i).Alias);
                        // Skips the calculated price and the in-memory row number, which the table
                        // fills itself.
                        if (f && f->Kind() == fkData && f->DataType() != ftAutoInc)
                            f->SetValue(q.Value(i));
                    }
                    TRational r = MakeRational(TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(),
                                               TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
                    // The text form is not among the selected columns, so it is built from the
                    // loaded fraction.
                    TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(RationalToStringOrBlank(r, false));
                    TaThis.Post();
                }, tr.get());
                TaThis.First();
                if (ID_ROW != 0)
                    TaThis.Locate(QStringLiteral("ID"), Variant(ID_ROW));
            }
        }
        reading.Commit();
    }
    DocIsChanged = false;
    ShowSummary();
    notify();
}

// Replaces the rows with the template of an operation type. It is allowed only while the document
// is unsaved; type 0 leaves an empty table.
void TAccOperDocument::ApplyOperType(qint64 TypeID)
{
    if (ID != 0)
        throw Exception(kErrStored);
    {
        ControlsOff off(TaThis);
        Counter c(FInChange);
        createRows();
        OperTypeID = TypeID;
        if (TypeID != 0) {
            ForEachRow(kTemplateSQL, {TypeID}, [&](fb::Statement &q) {
                TaThis.Append();
                TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetValue(q.Value(QStringLiteral("SUMMARY")));
                TaThis.FieldByName(QStringLiteral("PRICE"))->SetValue(q.Value(QStringLiteral("PRICE")));
                TaThis.FieldByName(QStringLiteral("QUANTITY"))->SetValue(q.Value(QStringLiteral("QUANTITY")));
                TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetValue(q.Value(QStringLiteral("QUANTITY_DNMR")));
                TRational r = MakeRational(I64(q.Value(QStringLiteral("QUANTITY"))), qint32(I64(q.Value(QStringLiteral("QUANTITY_DNMR")))));
                TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(RationalToStringOrBlank(r, false));
                for (bool debet : {true, false}) {
                    const QString side = debet ? QStringLiteral("_ACCOUNTS_DEBET") : QStringLiteral("_ACCOUNTS_KREDIT");
                    const QString p = debet ? QStringLiteral("AD_") : QStringLiteral("AK_");
                    const Variant id = q.Value(QStringLiteral("ID") + side);
                    const QString code = q.Value(QStringLiteral("CODE") + side).toString();
                    // A template line may name an exact account or just a code. With a code the id
                    // stays empty, and SaveDoc refuses the row if it has a sum and no account has
                    // been chosen by then.
                    if (!id.isNull()) {
                        TaThis.FieldByName(QStringLiteral("ID") + side)->SetValue(id);
                        TaThis.FieldByName(QStringLiteral("CODE") + side)->SetValue(q.Value(p + QStringLiteral("CODE")));
                        TaThis.FieldByName(QStringLiteral("NAME") + side)->SetValue(q.Value(p + QStringLiteral("NAME")));
                        TaThis.FieldByName(QStringLiteral("NAME_ADV") + side)->SetValue(q.Value(p + QStringLiteral("NAME_ADV")));
                        TaThis.FieldByName(QStringLiteral("UNITS") + side)->SetValue(q.Value(p + QStringLiteral("UNITS")));
                    } else if (!code.isEmpty())
                        fillSideByCode(debet, code);
                }
                // The template's own price comes first; the credit account's price is used only
                // when the template has none and names that account by id.
                if (q.Value(QStringLiteral("PRICE")).isNull() && !q.Value(QStringLiteral("ID_ACCOUNTS_KREDIT")).isNull())
                    TaThis.FieldByName(QStringLiteral("PRICE"))->SetValue(q.Value(QStringLiteral("AK_PRICE")));
                TaThis.Post();
            });
            TaThis.First();
        }
    }
    ShowSummary();
    // Follows ShowSummary and ends with a clean flag: a freshly applied template does not count as
    // a user's change.
    SetChanged(false);
}

// Computes the document total by the rule of its operation type. For rows 100 (debit 101), 40
// (debit 102) and 5 (debit 20), type 0 gives 100, type 1 gives 145, and type 2 with code "10"
// gives 140. Type 3 tests the credit side in the same way, and an unknown type gives zero.
Currency TAccOperDocument::ShowSummary(bool PostEdited)
{
    // Without an operation type every row counts. If the type's record is missing or its rule is
    // null, the rule becomes 0, the first row.
    int summaryType = 1;
    qint64 summaryAccount = 0;
    QString summaryCode;
    if (OperTypeID != 0) {
        const fb::VarArr t = DM()->QueryValues(kTypeSQL, {OperTypeID});
        summaryType = t.empty() ? 0 : int(I64(t[0]));
        summaryAccount = t.size() > 1 ? I64(t[1]) : 0;
        summaryCode = t.size() > 2 ? t[2].toString() : QString();
    }
    // Not done while FInChange is raised, since the row is then being written by the code and must
    // not be posted halfway.
    if (PostEdited && FInChange == 0 && (TaThis.State() == dsEdit || TaThis.State() == dsInsert))
        TaThis.CheckBrowseMode();
    // The row being edited (inside a field's change) counts with its current values.
    const bool editing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    // An inserted row is not yet among the clone's rows, so the key -1 matches none of them and
    // the row is added after the loop instead.
    const qint64 editedKey = TaThis.State() == dsEdit ? TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() : -1;
    struct R
    {
        Currency Sum;
        qint64 Debet, Kredit;
        QString DebetCode, KreditCode;
    };
    auto read = [](DataSet &ds) {
        return R{ds.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency(), ds.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->AsLargeInt(),
                 ds.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->AsLargeInt(),
                 ds.FieldByName(QStringLiteral("CODE_ACCOUNTS_DEBET"))->AsString(),
                 ds.FieldByName(QStringLiteral("CODE_ACCOUNTS_KREDIT"))->AsString()};
    };
    std::vector<R> rows;
    if (TaThis.Active()) {
        MemDataSet &clone = FRows;
        // Walking the second cursor leaves the user's position and edit state in TaThis untouched.
        for (clone.First(); !clone.Eof(); clone.Next()) {
            if (editing && clone.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == editedKey)
                rows.push_back(read(TaThis));
            else
                rows.push_back(read(clone));
        }
        if (TaThis.State() == dsInsert)
            rows.push_back(read(TaThis));
    }
    Currency total;
    for (size_t i = 0; i < rows.size(); ++i) {
        const R &r = rows[i];
        bool take = false;
        switch (summaryType) {
        case 0: take = i == 0; break;
        case 1: take = true; break;
        case 2:
        case 3: {
            const qint64 acc = summaryType == 2 ? r.Debet : r.Kredit;
            const QString &code = summaryType == 2 ? r.DebetCode : r.KreditCode;
            // An account id, when set, is compared exactly and the code is ignored. Otherwise the
            // match is a plain text prefix, so "10" covers "101" too; an empty code selects
            // nothing, although every text begins with it.
            take = summaryAccount != 0 ? acc == summaryAccount : (!summaryCode.isEmpty() && code.startsWith(summaryCode));
            break;
        }
        default: break;
        }
        if (take)
            total += r.Sum;
    }
    Summary = total;
    notify();
    return total;
}

// Checks and stores the document, returning its id. The checks come before the write transaction
// is opened, so a refused document has touched nothing in the database.
qint64 TAccOperDocument::SaveDoc()
{
    auto step = [this](const QString &s) {
        if (OnStep)
            OnStep(s);
    };
    // Posts a pending edit first, so that the checks and the copied rows include what was just
    // typed.
    if (TaThis.Active())
        TaThis.CheckBrowseMode();
    if (DateDoc == 0)
        throw Exception(kErrNoDate);
    if (!TaThis.Active())
        throw Exception(kErrClosed);
    if (TaThis.IsEmpty())
        throw Exception(kErrEmpty);
    struct Row
    {
        qint64 ID, Debet, Kredit;
        Currency Sum, Price;
        qint64 Num, Dnmr;
        QString Comments;
    };
    std::vector<Row> rows;
    {
        MemDataSet clone;
        clone.CloneCursor(TaThis);
        for (clone.First(); !clone.Eof(); clone.Next())
            rows.push_back(Row{clone.FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                               clone.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->AsLargeInt(),
                               clone.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->AsLargeInt(),
                               clone.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency(),
                               clone.FieldByName(QStringLiteral("PRICE"))->AsCurrency(),
                               clone.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(),
                               clone.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsLargeInt(),
                               clone.FieldByName(QStringLiteral("COMMENTS"))->AsString()});
    }
    step(QStringLiteral("Проверка корректности заполнения строк"));
    // A row with a sum needs both accounts. A row without a sum may be incomplete, because it will
    // not be stored.
    for (const Row &r : rows)
        if (r.Sum.raw() != 0 && (r.Debet == 0 || r.Kredit == 0))
            throw Exception(kErrNoAccounts);
    step(QStringLiteral("Проверка пустых строк"));
    if (std::none_of(rows.begin(), rows.end(), [](const Row &r) { return r.Sum.raw() != 0; }))
        throw Exception(kErrNoRows);
    // Recomputed just before writing, so the header's sum agrees with the rows being saved.
    const Currency total = ShowSummary();

    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(true, false));
    fb::WorkScope work(tr.get());
    step(QStringLiteral("Сохранение шапки документа"));
    const fb::VarArr header{Variant::fromDateTime(DateDoc), NullIfEmpty(IDDoc), NullIfZero(OperTypeID), Variant(total),
                            NullIfEmpty(Comments), NullIfZero(IDStorage)};
    qint64 savedID = ID;
    if (ID == 0)
        savedID = I64(fb::QueryValue(tr.get(), kInsertHeaderSQL, header));
    else {
        fb::VarArr upd = header;
        upd.push_back(ID);
        fb::QueryValue(tr.get(), kUpdateHeaderSQL, upd);
        step(QStringLiteral("Удаление лишних строк"));
        // Removes stored postings that were deleted from the table or whose sum is now zero. With
        // 5, 6 and 7 stored and rows 5 (sum 10), 6 (sum 0) and a new one (sum 3), it deletes 6 and
        // 7; the loop below updates 5 and inserts the new row. Surviving postings thus keep their
        // ids.
        for (const Variant &stored : fb::QueryValuesRows(tr.get(), kStoredRowsSQL, {ID})) {
            const qint64 sid = I64(stored);
            const auto it = std::find_if(rows.begin(), rows.end(), [sid](const Row &r) { return r.ID == sid; });
            if (it == rows.end() || it->Sum.raw() == 0)
                fb::QueryValue(tr.get(), kDeleteRowSQL, {sid});
        }
    }
    step(QStringLiteral("Сохранение состава документа"));
    fb::Statement q(nullptr, tr.get());
    q.SetSQL(kWriteRowSQL);
    for (const Row &r : rows) {
        if (r.Sum.raw() == 0)
            continue;
        // The values go in the parameter order of kWriteRowSQL; savedID ties rows to a header that
        // may have been inserted moments ago in this transaction.
        fb::SetParamValues(q, {NullIfZero(r.ID), savedID, r.Debet, r.Kredit, Variant(r.Sum), NullIfZero(r.Num), DnmrOrNull(r.Dnmr),
                               NullIfZero(r.Price), NullIfEmpty(r.Comments)});
        q.Execute();
    }
    q.Close();
    work.Commit();
    // Only a committed save moves the model to the saved operation.
    ID = savedID;
    // Reloading brings in the ids given to new postings. Without them a second save would insert
    // those rows again.
    OpenDoc(savedID);
    return savedID;
}

// Does nothing for an unsaved document. After the deletion the model becomes a blank new document,
// so a later save inserts and does not update a row that is gone.
void TAccOperDocument::DeleteDoc()
{
    if (ID == 0)
        return;
    DM()->ExecSQL(kDeleteSQL, {ID});
    ID = 0;
    OpenDoc(0);
}

// Tells why an export cannot start; an empty string means it can. Unsaved changes block it because
// the script receives only the id and not the rows in memory.
QString TAccOperDocument::ExportWarning() const
{
    if (ID == 0)
        return QStringLiteral("Документ не открыт. Продолжение процедуры невозможно.");
    if (DocIsChanged)
        return QStringLiteral("Документ не сохранен. Операция требует предварительного сохранения документа.");
    return QString();
}

// Runs a script file for the saved operation and returns the error text, empty on success.
// Exceptions are turned into text here, so the caller has one result to examine.
QString TAccOperDocument::RunExportScript(const QString &ScriptFile, const QString &Caption, qint64 IDDetail)
{
    QStringList errors;
    try {
        // Asks the database and not the model, since the operation may have been deleted after it
        // was opened.
        if (I64(DM()->QueryValue(QStringLiteral("select id from oper where id = :id"), {ID})) == 0)
            return QStringLiteral("Не найден документ с ID = ") + QString::number(ID);
        TMyFastScript script;
        script.LoadFromFile(ScriptFile);
        script.ScriptVarName = Caption;
        // The variables are set before compiling, so that the script's text can refer to them by
        // name.
        script.SetVariable(QStringLiteral("ID"), QStringLiteral("Variant"), Variant(ID));
        script.SetVariable(QStringLiteral("ID_DETAIL"), QStringLiteral("Variant"), Variant(IDDetail));
        if (!script.Compile())
            errors << script.GetErrorString();
        else
            script.Execute();
    } catch (const Exception &e) {
        errors << e.message();
    } catch (const std::exception &e) {
        errors << QString::fromUtf8(e.what());
    }
    return errors.join(QStringLiteral("\r\n"));
}
