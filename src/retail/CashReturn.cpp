/*
 * Keeps the rows of a return in an in-memory table and carries them to the register, the card
 * terminal and the database. Added and edited rows are posted, each post runs RecalcRow, and
 * ShowSummary then adds the rows into Summary and SummaryOut, which the cheque and the stored
 * header both read. ActionNew has to open the table before rows can be added. Save runs CheckSave,
 * PrintReturnCash and SaveInvoice in that order; the register's numbers pass from the second to
 * the third through members, and FChequePrinted stays set when the store fails, so a retry goes
 * straight to storing.
 */
#include "CashReturn.h"
#include "CashStorage.h"

#include "AppIniFile.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "StockService.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "InInvoiceWriter.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "ReceiptReason.h"
#include "ReserveJournal.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>

namespace {

struct ReturnFieldDef
{
    const char *Name;
    DataType Type;
    int Size;
};
// The return table: one record per returned sale row.
const ReturnFieldDef kReturnFields[] = {
    {"ID_OUT_INVOICES_ROWS", ftLargeint, 0}, {"ID_GOODS", ftLargeint, 0},   {"ID_CARDS", ftLargeint, 0},
    {"ID_IN_INVOICES_ROWS", ftLargeint, 0},  {"CODE_GOODS", ftString, 30},  {"NAME", ftString, 300},
    {"UNITS", ftString, 10},                 {"QUANTITY", ftLargeint, 0},   {"QUANTITY_DNMR", ftInteger, 0},
    {"QUANTITY_STRING", ftString, 30},       {"PRICE", ftCurrency, 0},      {"PRICE_OUT", ftCurrency, 0},
    {"NDS", ftSmallint, 0},                  {"NDS_OUT", ftSmallint, 0},    {"SUMMARY", ftCurrency, 0},
    {"SUMMARY_OUT", ftCurrency, 0},          {"SERIA", ftString, 30},       {"ISFLOATBARCODE", ftSmallint, 0},
    {"CASH_SECTION", ftInteger, 0},          {"MARKS_BARCODES", ftMemo, 0},
};

const QString kReturnSaveError = QStringLiteral("Ошибка при сохранении накладной!");
const QString kReturnRegisterError = QStringLiteral("Ошибка исполнения скрипта работы с кассой");
const QString kReturnCardError = QStringLiteral("Ошибка исполнения скрипта работы с картой");
const QString kReturnWaitText = QStringLiteral("Идет сохранение чека");

// Blank text, spaces included, becomes null, so an unfilled header field is not stored as an empty
// string. Other text is stored trimmed.
Variant returnTextOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
// A denominator of 0 or 1 means a whole quantity and goes to the invoice row as null; any other
// value is kept, so 3 over 10 stays three tenths.
Variant returnDnmrOrNull(const Field *f)
{
    const int d = f->AsInteger();
    return d == 0 || d == 1 ? Variant::null() : Variant(d);
}
// Quantity of the current record as a number. An empty denominator reads as 0 and is taken as 1 to
// avoid dividing by zero: 3 over 2 gives 1.5, 3 over nothing gives 3. It serves the money sums
// only; the stored quantity stays a fraction.
double returnQuantityOf(DataSet &t)
{
    const int d = t.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger();
    return double(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt()) / double(d == 0 ? 1 : d);
}
// The document's balances inside the save's unit of work, under a savepoint. Its rows are new
// lots, so no other save holds their register rows; should the pass fail all the same, it is
// undone and left to the separate pass after the commit. True when done.
bool returnBalancesInside(fb::StatementSet &st, fb::Transaction *tr, qint64 id)
{
    // Has to come before the call: the fallback goes back to this mark and so keeps the header and
    // rows already written in the same transaction.
    st.Value(tr, QStringLiteral("savepoint return_balances"), {});
    try {
        st.Rows(tr, QStringLiteral("select * from set_goods_balances(:id, 1)"), {Variant(id)});
        return true;
    } catch (const Exception &) {
        // Without this, half-done balance changes would be committed with the invoice. An error
        // raised by the rollback itself leaves the handler and reaches SaveInvoice, which then
        // undoes the whole return.
        st.Value(tr, QStringLiteral("rollback to savepoint return_balances"), {});
        return false;
    }
}
QString returnUserName() { return UserProgram() ? UserProgram()->UserName() : QString(); }
int returnUserId() { return UserProgram() ? int(UserProgram()->ID()) : 0; }

} // namespace

TCashReturn::TCashReturn()
{
    Now = [] { return dt::Now(); };
    for (const ReturnFieldDef &d : kReturnFields) {
        Field *f = TableMain.CreateField(QString::fromLatin1(d.Name), d.Type, d.Size);
        if (d.Type == ftCurrency)
            f->Currency = true;
    }
    // Hooks the refresh into every post, so a row cannot keep sums worked out for an earlier
    // quantity. The handler captures this, so the object must stay at its address while the table
    // can post.
    TableMain.BeforePost = [this](DataSet &) { RecalcRow(); };
    CurrStorage = CurrentCashStorage().Storage;
}

void TCashReturn::ActionNew()
{
    TableMain.Close();
    TableMain.CreateDataSet();
    TableMain.SetLogChanges(false);
    // The register numbers and the cheque flag belong to the return just dropped. Left in place,
    // they would be stored with the next one, and Save would skip its cheque.
    CashSerialNumber.clear();
    CashSession.clear();
    CashNumberDoc = 0;
    FChequePrinted = false;
    ShowSummary();
}

void TCashReturn::SetRowFromOutJournalGoods(TRational Quantity, qint64 ID)
{
    if (!IsOpened())
        throw Exception(QStringLiteral("Накладная возврата не открыта!"));
    if (TableMain.State() == dsEdit || TableMain.State() == dsInsert)
        TableMain.Post();
    const fb::VarArr row = DM()->QueryValues(QStringLiteral("select a.id, a.price, a.nds from out_invoices_rows a where id = :id"),
                                             {Variant(ID)});
    // Tested before Append, so an unknown ID raises without leaving a half-filled record in the
    // table.
    if (row.empty() || row[0].isNullOrEmpty())
        throw Exception(QStringLiteral("Не найдена строка расхода с ID = ") + QString::number(ID));
    TableMain.Append();
    auto f = [this](const char *n) { return TableMain.FieldByName(QString::fromLatin1(n)); };
    f("ID_OUT_INVOICES_ROWS")->SetAsLargeInt(ID);
    f("QUANTITY")->SetAsLargeInt(Quantity.Numerator);
    // A whole quantity is kept with an empty denominator: 5/1 is stored as 5 and nothing, 5/2 as 5
    // and 2. Readers of the column turn the empty value back into 1.
    if (Quantity.Denominator == 0 || Quantity.Denominator == 1)
        f("QUANTITY_DNMR")->Clear();
    else
        f("QUANTITY_DNMR")->SetAsInteger(Quantity.Denominator);
    f("PRICE")->SetValue(row[1]);
    // Provisional, like NDS_OUT below: the post runs RecalcRow, which clears both and takes them
    // from the stock lot.
    f("PRICE_OUT")->SetValue(row[1]);
    f("NDS")->SetValue(row[2]);
    f("NDS_OUT")->SetValue(row[2]);
    TableMain.Post();
    ShowSummary();
}

// Changes the numerator alone: with a denominator of 10, passing 5 makes the row 5/10. The post
// renews the row's own sums, and ShowSummary has to follow to renew the totals. Does nothing on a
// closed or empty table.
void TCashReturn::SetQuantity(qint64 Numerator)
{
    if (!IsOpened() || TableMain.IsEmpty())
        return;
    TableMain.Edit();
    TableMain.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(Numerator);
    TableMain.Post();
    ShowSummary();
}

bool TCashReturn::DeleteRow()
{
    if (!IsOpened() || TableMain.IsEmpty())
        return false;
    TableMain.Delete();
    ShowSummary();
    return true;
}

// Runs inside BeforePost, while the record is still being edited, so it sets fields and must not
// post. The order matters: the sale row gives ID_CARDS and ID_GOODS, which drive the next two
// lookups, and the prices must be in place before the sums are worked out.
void TCashReturn::RecalcRow()
{
    auto f = [this](const char *n) { return TableMain.FieldByName(QString::fromLatin1(n)); };
    // Cleared first, so a lookup that finds nothing leaves empty columns and not the values of an
    // earlier post. ID_GOODS and PRICE are not in the list and keep their values if the sale row
    // is not found.
    for (const char *n : {"ID_CARDS", "NDS_OUT", "PRICE_OUT", "SERIA", "NAME", "UNITS", "CODE_GOODS", "ISFLOATBARCODE"})
        f(n)->Clear();
    const int dnmr = f("QUANTITY_DNMR")->AsInteger();
    TRational q{f("QUANTITY")->AsLargeInt(), dnmr == 0 ? 1 : dnmr};
    f("QUANTITY_STRING")->SetAsString(RationalToString(q, true));
    if (!f("ID_OUT_INVOICES_ROWS")->IsNull()) {
        // The left join keeps a sale row that has no matching lot; ID_CARDS, NDS_OUT, PRICE_OUT
        // and ID_IN_INVOICES_ROWS then come back null.
        const fb::VarArr r = DM()->QueryValues(
            QStringLiteral("select a.id,a.nds,a.price,a.id_goods,b.id_cards,b.nds_out,b.price_out,b.id from out_invoices_rows a "
                           "left join in_invoices_rows b on a.id_in_invoices_rows = b.id where a.id = :id"),
            {Variant(f("ID_OUT_INVOICES_ROWS")->AsLargeInt())});
        if (r.size() >= 8) {
            // The names follow the order of the select list, since the loop pairs them with the
            // values by index. A change to one has to be made in the other, and in the count of 8.
            const char *names[] = {"ID_OUT_INVOICES_ROWS", "NDS", "PRICE", "ID_GOODS", "ID_CARDS", "NDS_OUT", "PRICE_OUT",
                                   "ID_IN_INVOICES_ROWS"};
            for (int i = 0; i < 8; ++i)
                f(names[i])->SetValue(r[i]);
        }
    }
    if (!f("ID_CARDS")->IsNull())
        f("SERIA")->SetValue(DM()->QueryValue(QStringLiteral("select seria from cards a where id = :id"),
                                              {Variant(f("ID_CARDS")->AsLargeInt())}));
    if (!f("ID_GOODS")->IsNull()) {
        const fb::VarArr g = DM()->QueryValues(QStringLiteral("select name,units,code,isfloatbarcode from goods where id = :id"),
                                               {Variant(f("ID_GOODS")->AsLargeInt())});
        if (g.size() >= 4) {
            f("NAME")->SetValue(g[0]);
            f("UNITS")->SetValue(g[1]);
            f("CODE_GOODS")->SetValue(g[2]);
            f("ISFLOATBARCODE")->SetValue(g[3]);
        }
    }
    // One third at a PRICE of 100.00 and a PRICE_OUT of 120.00 gives SUMMARY 33.3333 and
    // SUMMARY_OUT 40.0000.
    const double qd = returnQuantityOf(TableMain);
    f("SUMMARY")->SetAsCurrency(Currency::fromDouble(f("PRICE")->AsCurrency().toDouble() * qd));
    f("SUMMARY_OUT")->SetAsCurrency(Currency::fromDouble(f("PRICE_OUT")->AsCurrency().toDouble() * qd));
}

QString TCashReturn::ShowSummary()
{
    if (!IsOpened())
        return QString();
    if (TableMain.State() == dsEdit || TableMain.State() == dsInsert)
        TableMain.Post();
    MemDataSet c;
    // The sums are taken over a cloned cursor, so the current record of TableMain, on which
    // SetQuantity and DeleteRow act, does not move.
    c.CloneCursor(TableMain);
    Summary = Currency();
    SummaryOut = Currency();
    for (c.First(); !c.Eof(); c.Next()) {
        Summary += c.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency();
        SummaryOut += c.FieldByName(QStringLiteral("SUMMARY_OUT"))->AsCurrency();
    }
    TAppIniFile *app = GetAppIniFile();
    auto text = [app](Currency v) { return app ? app->MyCurrToStr(v) : v.toPlainString(); };
    QString s = text(Summary);
    if (SummaryOut != Summary)
        s += QStringLiteral(" / ") + text(SummaryOut);
    return s;
}

// Gives 0 when there are no database settings, which CheckSave treats as a missing reason. Payment
// kinds other than 1, 2 and 3 count as cash.
qint64 TCashReturn::GetOsnovReturn() const
{
    TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
    if (!ini)
        return 0;
    const TCashPayKind kind = PayKind == 1   ? TCashPayKind::Cashless
                              : PayKind == 2 ? TCashPayKind::BankCard
                              : PayKind == 3 ? TCashPayKind::Certificate
                                             : TCashPayKind::Cash;
    return ReceiptReason(*ini, {kind, QString(), 0, true});
}

// Stops at the first failed check and changes nothing. Save calls it before the cheque, and
// SaveInvoice calls it again because it can also be run by itself.
void TCashReturn::CheckSave() const
{
    if (!TableMain.Active())
        throw Exception(QStringLiteral("Таблица не открыта! Обратитесь в техподдержку."));
    if (TableMain.IsEmpty())
        throw Exception(QStringLiteral("Чек пуст!"));
    if (GetOsnovReturn() == 0)
        throw Exception(QStringLiteral("Не найдено или не указано основание возврата"));
}

// Runs the refund before the register cheque; false stops PrintReturnCash, so no cheque is printed
// for a refund that failed. True also covers a refund that ran but whose card details could not be
// read.
bool TCashReturn::runCardScript(qint64 reason, const QString &reasonName)
{
    // A host of its own for the refund, freed at the end.
    try {
        TMyFastScript card;
        card.LoadFromFile(CashScriptSetting(TCashScriptKind::CreditCard));
        if (!card.Compile())
            throw Exception(card.GetErrorString());
        // The script's main part runs before the variables are set, so its own starting
        // assignments cannot overwrite them.
        card.Execute();
        Currency paid, list;
        MemDataSet c;
        c.CloneCursor(TableMain);
        for (c.First(); !c.Eof(); c.Next()) {
            // Each row is rounded to whole kopecks before it is added, unlike SUMMARY. A third at
            // 100.00 adds 33.33 to paid and, with a PRICE_OUT of 120.00, 40.00 to list, which
            // makes DiscountSummary 6.67.
            const double q = returnQuantityOf(c);
            // The amounts go to the terminal in kopecks.
            paid += Currency::fromDouble(std::round(q * c.FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble() * 100) / 100);
            list += Currency::fromDouble(std::round(q * c.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency().toDouble() * 100) / 100);
        }
        Variant device;
        try {
            device = GetMainCashDevice();
        } catch (const Exception &e) {
            CreateHintE(e.message(), kReturnRegisterError, 10);
            return false;
        }
        auto set = [&](const char *n, const char *t, const Variant &v) {
            SetCashVariable(card, QString::fromLatin1(n), QString::fromLatin1(t), v);
        };
        set("VarDevice", "variant", device);
        set("Summary", "currency", Variant(paid));
        set("DiscountSummary", "currency", Variant(list - paid));
        set("PaySummary", "currency", Variant(paid));
        set("ClientName", "string", Variant(OrgText));
        set("ClientID", "int64", Variant(OrgID));
        set("DOC_REASON", "string", Variant(QString::number(reason)));
        set("DOC_REASON_NAME", "string", Variant(reasonName));
        set("DOC_REASON_FILTERED", "string", Variant(QString::number(reason)));
        set("DOC_REASON_FILTERED_NAME", "string", Variant(reasonName));
        set("USER_NAME", "string", Variant(returnUserName()));
        set("USER_ID", "integer", Variant(returnUserId()));
        set("NUMBER_DOC", "integer", Variant(0));
        SetCashDataSet(card, QStringLiteral("Dataset"), &TableMain);
        if (!card.FindLocal(QStringLiteral("RTLCC_ExecuteReturn"))) {
            CreateHintW(QStringLiteral("В скрипте для работы с картой не найдена процедура RTLCC_ExecuteReturn"));
            return false;
        }
        card.Evaluate(QStringLiteral("RTLCC_ExecuteReturn"));
        // By now the refund has been run, so a failure to read its details is only a warning.
        // Returning false here would stop the cheque and let the next Save run the refund again.
        try {
            auto append = [](QString &field, const QString &text) {
                field = field.isEmpty() ? text : field + QLatin1Char(';') + text;
            };
            append(EditOrgAdvInfo, CashVariableText(card, QStringLiteral("ClientCard")) + QLatin1Char(':') +
                                       CashVariableText(card, QStringLiteral("CardName")));
            append(EditAdvInfo, CashVariableText(card, QStringLiteral("TermNum")) + QLatin1Char(':') +
                                    CashVariableText(card, QStringLiteral("MerchantTSN")) + QLatin1Char(':') +
                                    CashVariableText(card, QStringLiteral("MerchantBatchNum")));
        } catch (const Exception &e) {
            CreateHintW(e.message(), QStringLiteral("Ошибка при взятии переменных из скрипта"));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), kReturnCardError);
        return false;
    }
    return true;
}

bool TCashReturn::PrintReturnCash()
{
    TMyWait wait(kReturnWaitText);
    // Numbers of an earlier attempt are dropped, so a failed run cannot leave them to be stored
    // with this return.
    CashSerialNumber.clear();
    CashSession.clear();
    CashNumberDoc = 0;
    ShowSummary();
    if (Summary <= Currency()) {
        CreateHintE(QStringLiteral("Вы пытаетесь пробить чек с нулевой суммой. Это недопустимо."));
        return false;
    }
    const qint64 reason = GetOsnovReturn();
    const QString reasonName = DM()->QueryValue(QStringLiteral("select name from doc_reasons where id = :ID"), {Variant(reason)}).toString();
    TAppIniFile *app = GetAppIniFile();
    const int mode = app ? app->RTLCreditCardMode() : 0;
    // The refund needs a card script, CheckNotCards switched off, and a payment kind that fits the
    // mode: kind 2 with mode 1, or kind 1 with mode 0. CheckNotCards starts as true, so no refund
    // runs until it is cleared. Without local settings the mode counts as 0.
    const bool cards = !CashScriptSetting(TCashScriptKind::CreditCard).isEmpty() && !CheckNotCards &&
                       ((PayKind == 2 && mode == 1) || (PayKind == 1 && mode == 0));
    if (cards && !runCardScript(reason, reasonName))
        return false;

    if (CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
        CreateHintW(NoCashScriptText());
        return false;
    }
    try {
        TCashScriptHold kkm = HoldCashScript(TCashScriptKind::Register);
        if (!kkm->FindLocal(QStringLiteral("CASH_Execute"))) {
            CreateHintW(QStringLiteral("Функция открытия ящика CASH_Execute не прописана в скрипте, работающем с кассой"));
            return false;
        }
        TMyFastScript &s = *kkm;
        auto set = [&](const char *n, const char *t, const Variant &v) {
            SetCashVariable(s, QString::fromLatin1(n), QString::fromLatin1(t), v);
        };
        set("Summary", "currency", Variant(Summary));
        set("PaySummary", "currency", Variant(Currency()));
        for (const char *n : {"Discount", "DiscountIsLiveNeed", "DiscountMG", "DiscountIsLiveNeedMG", "DiscountSummary"})
            set(n, "double", Variant(0.0));
        set("ClientName", "string", Variant(OrgText));
        set("ClientID", "int64", Variant(OrgID));
        set("ADDINFO", "string", Variant(EditOrgAdvInfo.trimmed() + QLatin1Char(' ') + EditAdvInfo));
        set("INFOPREQ", "string", Variant(EditInfoPreq.trimmed()));
        set("EMAIL", "string", Variant(QString()));
        set("DOC_REASON", "string", Variant(QString::number(reason)));
        set("DOC_REASON_NAME", "string", Variant(reasonName));
        set("DOC_REASON_FILTERED", "string", Variant(QString::number(reason)));
        set("DOC_REASON_FILTERED_NAME", "string", Variant(reasonName));
        set("DOC_TYPE_CLOSE", "integer", Variant(PayKind));
        set("SummaNotNullField", "double", Variant(0.0));
        set("USER_NAME", "string", Variant(returnUserName()));
        set("USER_ID", "integer", Variant(returnUserId()));
        set("IsReturn", "boolean", Variant(true));
        set("NUMBER_DOC", "integer", Variant(0));
        SetCashDataSet(s, QStringLiteral("Dataset"), &TableMain);
        set("CurrentSection", "integer", Variant(0));
        // The position in the array is the payment kind, so one of the four flags is true for
        // kinds 0 to 3; kind 2 sets VarActionKredit.
        const char *kinds[] = {"VarActionNal", "VarActionBN", "VarActionKredit", "VarActionSert"};
        for (int k = 0; k < 4; ++k)
            set(kinds[k], "boolean", Variant(PayKind == k));
        for (const char *n : {"VarActionDiskont", "VarActionDiskont1", "VarActionPension", "VarActionVIP", "VarActionInsurance",
                              "VarActionPreq"})
            set(n, "boolean", Variant(false));
        s.Evaluate(QStringLiteral("CASH_Execute"));
        // The results are script variables, so they are read while the script is still held.
        // SaveInvoice writes them to the invoice header.
        CashSerialNumber = CashVariableText(s, QStringLiteral("ResultSerialNumber"));
        CashSession = CashVariableText(s, QStringLiteral("ResultSessionNumber"));
        CashNumberDoc = CashVariableInt(s, QStringLiteral("ResultDocumentNumber"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), kReturnRegisterError);
        return false;
    }
    return true;
}

// Modes 2 and 3 write a line for every table row with a row ID of 0, and mode 3 has no invoice ID
// yet either. Mode 1 is called after each insert and writes one line.
void TCashReturn::journalLines(int mode, qint64 invoice, const QList<qint64> &rows)
{
    try {
        MemDataSet c;
        c.CloneCursor(TableMain);
        int i = 0;
        for (c.First(); !c.Eof(); c.Next(), ++i) {
            // The clone is walked in the same order as the loop in SaveInvoice, so the last index
            // of rows is the row just stored. After the second insert rows holds 2 entries, and
            // only index 1 is written, with rows[1] as its ID.
            if (mode == 1 && i != rows.size() - 1)
                continue; // mode 1 writes the line of the row just inserted
            auto f = [&](const char *n) { return c.FieldByName(QString::fromLatin1(n)); };
            TReserveJournalLine l;
            l.IdStorage = CurrStorage;
            l.IdInvoice = invoice;
            l.Id = mode == 1 ? rows.value(i) : 0;
            l.Code = f("ID_GOODS")->AsLargeInt();
            l.Amount = f("QUANTITY")->AsLargeInt();
            l.AmountDnmr = f("QUANTITY_DNMR")->AsInteger() == 0 ? 1 : f("QUANTITY_DNMR")->AsInteger();
            l.Price = f("PRICE")->AsCurrency();
            l.Name = f("NAME")->AsString();
            l.Card = f("ID_CARDS")->AsLargeInt();
            l.Seria = f("SERIA")->AsString();
            l.IdInoutRows = f("ID_OUT_INVOICES_ROWS")->AsLargeInt();
            l.IsOut = false;
            l.Mark = f("MARKS_BARCODES")->AsString();
            WriteReserveJournal(l);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Резервный журнал (%1)").arg(mode), 10);
    }
}

// An error in the header, the rows or the commit rolls everything back and returns false, with the
// table, the register numbers and FChequePrinted left for another try. Once committed, the result
// is true even if the balances are still to be saved.
bool TCashReturn::SaveInvoice()
{
    try {
        CheckSave();
    } catch (const Exception &e) {
        CreateHintE(kReturnSaveError + QLatin1Char('\r') + e.message());
        return false;
    }
    ShowSummary();
    TMyWait wait(kReturnWaitText);
    ++FInvoiceSaving;
    // Lowers the counter on every way out, early returns and exceptions included, so
    // FInvoiceSaving cannot stay raised after a failed save.
    struct Lower
    {
        int &n;
        ~Lower() { --n; }
    } lower{FInvoiceSaving};
    TAppIniFile *app = GetAppIniFile();
    const int journal = app ? app->CheckRosnJournal() : 1;
    if (journal == 3)
        journalLines(3, 0, {});
    const qint64 reason = GetOsnovReturn();
    // The clock is read once, so the stored date and time belong to the same moment even around
    // midnight: the whole part goes to the dates, the fraction to time_doc.
    const DateTime now = Now();
    const Variant today = Variant::fromDateTime(std::floor(now));
    fb::WorkScope scope(DM()->GetFibDB(), true);
    fb::StatementSet st;
    // The return's tables are written by the incoming invoice's writer, on this unit of work.
    InInvoiceWriter writer(scope.transaction(), st);
    qint64 id = 0;
    bool balances = false;
    try {
        TInInvoiceHeader h;
        h.doc_status = Variant(0);
        h.date_doc = today;
        h.date_shipping = today;
        h.time_doc = Variant::fromDateTime(now - std::floor(now));
        h.number_doc = Variant::null();
        h.id_storage = Variant(CurrStorage);
        h.id_doc_reasons = Variant(reason);
        h.id_orgs = Variant(OrgID != 0 ? OrgID : CurrStorage);
        h.info_org = returnTextOrNull(EditOrgAdvInfo);
        h.info_reason = returnTextOrNull(EditAdvInfo);
        h.info_preq = returnTextOrNull(EditInfoPreq);
        h.cash_serial_num = returnTextOrNull(CashSerialNumber);
        h.cash_session = returnTextOrNull(CashSession);
        h.cash_number_doc = CashNumberDoc == 0 ? Variant::null() : Variant(CashNumberDoc);
        id = writer.InsertHeader(h);
    } catch (const Exception &e) {
        // The statements are dropped before the transaction they ran in ends; the later exits keep
        // the same order.
        st.clear();
        scope.Rollback();
        CreateHintE(e.message(), QStringLiteral("Не могу сохранить документ!"), 10);
        return false;
    }
    try {
        if (journal == 2)
            journalLines(2, id, {});
        MemDataSet c;
        c.CloneCursor(TableMain);
        QList<qint64> rows;
        for (c.First(); !c.Eof(); c.Next()) {
            auto f = [&](const char *n) { return c.FieldByName(QString::fromLatin1(n)); };
            TInInvoiceRow r;
            r.id_in_invoices = Variant(id);
            r.quantity = Variant(f("QUANTITY")->AsLargeInt());
            r.quantity_dnmr = returnDnmrOrNull(f("QUANTITY_DNMR"));
            r.id_goods = f("ID_GOODS")->Value();
            r.nds = f("NDS")->Value();
            r.nds_out = f("NDS_OUT")->Value();
            r.place_cap = Variant::null();
            r.price = f("PRICE")->Value();
            r.summary_price = f("SUMMARY")->Value();
            r.price_out = f("PRICE_OUT")->Value();
            r.summary_price_out = f("SUMMARY_OUT")->Value();
            r.cash_section = f("CASH_SECTION")->AsInteger() == 0 ? Variant::null() : f("CASH_SECTION")->Value();
            r.id_cards = f("ID_CARDS")->Value();
            const qint64 row = writer.WriteRow(r);
            writer.WriteRowJoin(row, f("ID_OUT_INVOICES_ROWS")->Value(), Variant::null());
            rows << row;
            if (journal == 1)
                journalLines(1, id, rows);
        }
        // The header totals are the sums of the rows, as the incoming save keeps them.
        TInInvoiceHeader totals;
        totals.doc_status = Variant(1);
        totals.summary_price = Variant(Summary);
        totals.summary_price_out = Variant(SummaryOut);
        writer.UpdateHeader(id, totals);
        // False is not an error here: the invoice is committed without its balances, and the pass
        // after the commit takes over.
        balances = returnBalancesInside(st, scope.transaction(), id);
    } catch (const Exception &e) {
        st.clear();
        scope.Rollback();
        CreateHintE(kReturnSaveError + QLatin1Char('\r') + e.message());
        return false;
    }
    st.clear();
    try {
        scope.Commit();
    } catch (const Exception &e) {
        scope.Rollback();
        CreateHintE(e.message(), QStringLiteral("Не могу сохранить информацию о ЕГАИС в составе документа!"), 10);
        return false;
    }
    // Set after the commit, so a return that was rolled back neither changes LastSavedID nor loses
    // the mark that its cheque has been run.
    FLastID = id;
    FChequePrinted = false;
    // The second pass runs only if the first one failed. Its own failure is just a warning: the
    // invoice is already committed, and returning false would make Save keep the rows and store
    // them again on a retry.
    if (!balances && !DM()->Stock().SetGoodsBalances(id, true))
        CreateHintW(QStringLiteral("Не все остатки сохранены. Будут сохранены позже"));
    return true;
}

bool TCashReturn::Save()
{
    try {
        CheckSave();
    } catch (const Exception &e) {
        CreateHintE(kReturnSaveError + QLatin1Char('\r') + e.message());
        return false;
    }
    if (!CheckNotKassa && !FChequePrinted) {
        if (!PrintReturnCash())
            return false;
        FChequePrinted = true;
    }
    if (!SaveInvoice())
        return false;
    ActionNew();
    return true;
}

// An empty savedWhat gives the state of the register; any other text gives the report of a save,
// which mentions the register only when it is autonomous. The endings start with a space, so
// savedWhat needs none.
QString CashRegisterStateText(bool autonomous, const QString &savedWhat)
{
    if (!savedWhat.isEmpty())
        return savedWhat + (autonomous ? QStringLiteral(" сохранен без фискального регистратора") : QStringLiteral(" сохранен"));
    return autonomous ? QStringLiteral("Без фискального регистратора (касса автономна)") : QStringLiteral("С фискальным регистратором");
}
