/*
 * Edits and sums the in-memory table of lots behind the stock-card window. Quantities are read
 * from the record as fractions by pairOf, and SetNakladChosen writes numerator, denominator and
 * text together. A typed quantity circles between the dialog, the record and CheckNakladEntry
 * until it is accepted or cancelled. A typed mark-up is first turned into a sale price and then
 * takes the path of a typed price, which recomputes the dependent columns through
 * NakladFromKartCalcRecord. Choosing all and totalling walk a cloned cursor, so the current record
 * stays put; the balance refresh moves the cursor itself and then restores it.
 */
#include "NakladFromKart.h"

#include "DM.h"
#include "StockService.h"
#include "Field.h"
#include "InternalTransferStorages.h"
#include "MemDataSet.h"
#include "NakladFromKartQuery.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UiPort.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

namespace {

const char kMoreThanBalance[] = "Нельзя указать больше, чем есть в остатке!";
const char kNegative[] = "Нельзя указать отрицательное количество!";
const char kMoreThanIncoming[] = "Нельзя указать больше, чем приход!";
const char kToMinus[] = "Вы ходите списать в минуса?";
const char kTableClosed[] = "Таблица не открыта";
const char kChooseAllQuestion[] = "Вы хотите выбрать все остатки по списку?";
const char kChooseAllWait[] = "Идет выборка остатков";
const char kChooseAllDone[] = "Все остатки перенесены в поле \"выбрать\"";

struct OrderItem
{
    const char *caption;
    const char *fields;
};
// The position in this table is the item number that NakladOrderFields takes, and NakladOrderItems
// lists the captions by the same positions, so rows may only be moved or added together with that
// list. The fields after the leading ones settle the order among equal values.
const OrderItem kOrders[9] = {
    {"Код", "code_goods;date_doc;number_doc;id_storage"},
    {"Наименование", "name;date_doc;number_doc;id_storage"},
    {"Дата,Время", "date_doc;time_doc;number_doc;id_storage;code_goods"},
    {"Дата,Номер", "date_doc;number_doc;id_storage;code_goods"},
    {"Основание", "id_doc_reasons;date_doc;number_doc;id_storage;code_goods"},
    {"Хронология оформления", "id_in_invoices_rows"},
    {"Номер карточки", "id_cards"},
    {"Срок действия сертификата", "shelf_life_certificate;name;date_doc;number_doc;id_storage"},
    {"Штрих-код", "barcode;date_doc;number_doc;id_storage"},
};

// The columns the search never runs on.
const char *const kNoSearch[] = {"TH_QUANTITY", "TH_QUANTITY_DNMR", "TH_QUANTITY_STRING", "PLACE_CAP", "PLACE_CAP1",
                                 "PRICE_OUT", "PERCENT_FIRST", "PERCENT"};

Field *nf(const DataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

// A missing or Null numerator counts as 0, and a denominator that is missing, Null, 0 or negative
// counts as 1. A record with TH_QUANTITY 5 and a Null TH_QUANTITY_DNMR therefore gives
// MakeRational(5, 1).
TRational pairOf(const DataSet &ds, const char *num, const char *den)
{
    Field *n = ds.FindField(QLatin1String(num)), *d = ds.FindField(QLatin1String(den));
    const qint64 a = n && !n->IsNull() ? n->AsLargeInt() : 0;
    const int b = d && !d->IsNull() ? d->AsInteger() : 0;
    return MakeRational(a, b > 0 ? b : 1);
}

// Remembers whether the record was already being edited. postIfOurs needs that answer to leave an
// edit that the caller had open unposted.
void editIfNeeded(DataSet &ds, bool &wasEditing)
{
    wasEditing = ds.State() == dsEdit || ds.State() == dsInsert;
    if (!wasEditing)
        ds.Edit();
}

void postIfOurs(DataSet &ds, bool wasEditing)
{
    // The state is looked at again because the record may have left the edit state in between;
    // Post is meant for an open edit only.
    if (!wasEditing && (ds.State() == dsEdit || ds.State() == dsInsert))
        ds.Post();
}

} // namespace

// The captions are copied entry by entry from kOrders. A further sort item needs a new entry here
// and the larger size in kOrders, here and in the extern declaration.
const char *const NakladOrderItems[9] = {kOrders[0].caption, kOrders[1].caption, kOrders[2].caption,
                                          kOrders[3].caption, kOrders[4].caption, kOrders[5].caption,
                                          kOrders[6].caption, kOrders[7].caption, kOrders[8].caption};

TRational NakladChosen(const DataSet &ds) { return pairOf(ds, "TH_QUANTITY", "TH_QUANTITY_DNMR"); }
TRational NakladBalance(const DataSet &ds) { return pairOf(ds, "BALANCE", "BALANCE_DNMR"); }
TRational NakladIncoming(const DataSet &ds) { return pairOf(ds, "QUANTITY", "QUANTITY_DNMR"); }

// The record must already be in the edit state, and posting is left to the caller. The three
// fields are written together because the checks and totals read the pair while the user sees the
// text.
void SetNakladChosen(DataSet &ds, TRational q)
{
    nf(ds, "TH_QUANTITY")->SetValue(Variant(qint64(q.Numerator)));
    nf(ds, "TH_QUANTITY_DNMR")->SetValue(RationalDenominatorToVar(q));
    nf(ds, "TH_QUANTITY_STRING")->SetAsString(RationalToString(q, true));
}

// The first condition that holds decides, so a refusal goes before the question. With 7 chosen, a
// balance of 5 and 10 received, the result is a Warning when CannotMinusOstat is set and a
// Question when it is not. With 12 chosen and the flag clear, the limit of 10 received refuses the
// entry and no question is put.
TNakladEntryCheck CheckNakladEntry(TRational Chosen, TRational Balance, TRational Incoming, bool CannotMinusOstat)
{
    TNakladEntryCheck r;
    if (CannotMinusOstat && Balance < Chosen)
        r.Warning = QString::fromUtf8(kMoreThanBalance);
    else if (Chosen.Numerator < 0)
        r.Warning = QString::fromUtf8(kNegative);
    else if (Chosen > Incoming)
        r.Warning = QString::fromUtf8(kMoreThanIncoming);
    else if (!CannotMinusOstat && Balance < Chosen)
        r.Question = QString::fromUtf8(kToMinus);
    return r;
}

bool NakladQuantityEntry(DataSet &ds, const QString &Column, const QString &Typed, const TNakladAsk &Ask, bool CannotMinusOstat)
{
    const QString col = Column.toUpper();
    QString text = Typed;
    for (;;) {
        // Ask gets the text by reference: it shows the value passed in and leaves the typed one
        // there for the parsing below.
        const TNakladEntryKey key = Ask(text);
        if (key == TNakladEntryKey::Cancel)
            return false;
        bool wasEditing = false;
        editIfNeeded(ds, wasEditing);
        if (col == QLatin1String("TH_QUANTITY_STRING")) {
            SetNakladChosen(ds, ParseStringToRational(text));
        } else {
            // The numerator and denominator columns take whole numbers only. Text that is not one
            // leaves the method by an exception instead of starting another round.
            bool ok = false;
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            Field *f = ds.FieldByName(col);
            // A typed denominator of 0 is stored as Null, which pairOf reads as 1, so no fraction
            // over 0 gets into the record.
            if (col == QLatin1String("TH_QUANTITY_DNMR") && v == 0)
                f->Clear();
            else
                f->SetAsLargeInt(v);
            // Only one half of the pair was typed, so the text is rebuilt from both halves. Typing
            // the denominator 2 beside the numerator 5 gives the text of 5/2.
            TRational q = NakladChosen(ds);
            nf(ds, "TH_QUANTITY_STRING")->SetAsString(RationalToString(q, true));
        }
        // The check reads the quantity back from the record, so it is the same whichever of the
        // three columns was typed into.
        const TNakladEntryCheck c = CheckNakladEntry(NakladChosen(ds), NakladBalance(ds), NakladIncoming(ds), CannotMinusOstat);
        bool accepted = c.Warning.isEmpty();
        if (!accepted)
            CreateHintW(c.Warning);
        else if (!c.Question.isEmpty())
            accepted = GetConfirm(c.Question) == mrOk;
        if (!accepted) {
            text = nf(ds, "TH_QUANTITY_STRING")->AsString();
            continue;
        }
        postIfOurs(ds, wasEditing);
        if (key == TNakladEntryKey::Down)
            ds.Next();
        else if (key == TNakladEntryKey::Up)
            ds.Prior();
        return true;
    }
}

// PRICE_OUT has to be set before NakladFromKartCalcRecord, which reads it to work out the
// mark-ups. Both steps share one edit, so the record is posted with a matching price and mark-ups.
void SetNakladPriceOut(DataSet &ds, Currency Price, const TNakladFromKartRates &R)
{
    bool wasEditing = false;
    editIfNeeded(ds, wasEditing);
    nf(ds, "PRICE_OUT")->SetAsCurrency(Price);
    NakladFromKartCalcRecord(ds, R);
    postIfOurs(ds, wasEditing);
}

// The typed percentage is not stored. It gives a price, the price is rounded, and
// SetNakladPriceOut computes the percentages again from the rounded price, so the one shown
// afterwards can differ slightly from the one typed.
void SetNakladPercent(DataSet &ds, const QString &Column, double Value, const TNakladRounding &Round, const TNakladFromKartRates &R)
{
    auto cur = [&](const char *n) {
        Field *f = ds.FindField(QLatin1String(n));
        return f && !f->IsNull() ? f->AsCurrency() : Currency();
    };
    auto small = [&](const char *n) {
        Field *f = ds.FindField(QLatin1String(n));
        return f && !f->IsNull() ? qint16(f->AsInteger()) : qint16(0);
    };
    Currency base;
    if (Column.compare(QLatin1String("PERCENT"), Qt::CaseInsensitive) == 0) {
        // For a PRICE of 33.33 and a mark-up of 10 the product is 36.663, which becomes 36.66
        // before the dialog's rounding is applied.
        base = Currency::fromDouble(zvRoundTo(cur("PRICE").toDouble() * (1 + Value / 100), -2));
    } else {
        const qint64 storage = nf(ds, "ID_STORAGE")->AsLargeInt();
        // The record's own values serve only while there is no data module; otherwise both
        // settings are asked for by the lot's storage.
        qint16 type = small("FIRST_NACEN_TYPE"), formula = small("FIRST_PERC_FORMULA_GNVLS");
        if (TDM *dm = DM()) {
            type = dm->Stock().GetFirstNacenTypeFromOrg(storage);
            formula = dm->Stock().GetFirstPercentFormulaGNVLSFromOrg(storage);
        }
        const Currency p = GetOutPriceFromFirstPercent(Value, cur("PRICE"), cur("PRICE_FIRST"), cur("PRICE_RP"), cur("PRICE_REGISTRY"),
                                                       small("NDS_OUT"), small("NDS"), small("ISLIVENEED"), small("ISNARCOTIC"),
                                                       small("IS_WHOLESALE_STORAGE"), type, formula);
        base = Currency::fromDouble(zvRoundTo(p.toDouble(), -2));
    }
    SetNakladPriceOut(ds, GetRoundingMoney(base, Round.Rounding, Round.Up, false, Round.Divisor), R);
}

bool NakladChooseAll(MemDataSet &Table)
{
    if (!Table.Active()) {
        CreateHintW(QString::fromUtf8(kTableClosed));
        return false;
    }
    if (GetConfirm(QString::fromUtf8(kChooseAllQuestion)) != mrOk)
        return false;
    {
        TMyWait wait(QString::fromUtf8(kChooseAllWait));
        wait.SetProgressBounds(0, Table.RecordCount());
        wait.ShowProgress();
        MemDataSet c;
        // The clone has its own position over the same records, so the window's current record
        // does not move while each record is visited.
        c.CloneCursor(Table);
        c.Open();
        int n = 0;
        for (c.First(); !c.Eof(); c.Next()) {
            const TRational b = NakladBalance(c), in = NakladIncoming(c);
            const TRational least = b < in ? b : in;
            // The lesser quantity goes through a double and back to a fraction. A balance of 5/2
            // against 3 received gives 2.5, while a balance of -1 gives 0, so nothing negative is
            // chosen.
            double v = double(least.Numerator) / double(least.Denominator > 0 ? least.Denominator : 1);
            if (v <= 0)
                v = 0;
            TRational q = ParseFloatToRational(v, -9);
            // Unchanged records are left alone. The Null test is needed because NakladChosen reads
            // Null as 0: without it a record with nothing to take would compare equal and stay
            // Null instead of getting its 0.
            if (q != NakladChosen(c) || nf(c, "TH_QUANTITY")->IsNull()) {
                c.Edit();
                SetNakladChosen(c, q);
                c.Post();
            }
            wait.SetProgressBarPos(++n);
        }
    }
    CreateHintI(QString::fromUtf8(kChooseAllDone));
    return true;
}

// Storages come into the map only through a lot with a chosen quantity other than 0. A closed
// table gives an empty map.
QMap<qint64, TSumREC> NakladTotals(MemDataSet &Table)
{
    QMap<qint64, TSumREC> r;
    if (!Table.Active())
        return r;
    // A pending edit is posted first so that the cloned cursor counts it too. Asking for the
    // totals therefore ends an edit in progress on Table.
    if (Table.State() == dsEdit || Table.State() == dsInsert)
        Table.Post();
    MemDataSet c;
    c.CloneCursor(Table);
    c.Open();
    for (c.First(); !c.Eof(); c.Next()) {
        const TRational q = NakladChosen(c);
        if (q.Numerator == 0)
            continue;
        TSumREC &s = r[nf(c, "ID_STORAGE")->AsLargeInt()];
        auto price = [&](const char *n) {
            Field *f = nf(c, n);
            return f->IsNull() ? Currency() : f->AsCurrency();
        };
        // For 5/2 chosen at a PRICE_OUT of 10.00 the lot adds 25.00. PRICE_OUT_OLD keeps the price
        // as loaded, so the two sums part once a sale price has been changed.
        s.Summary += FractionTimesPrice(q.Numerator, q.Denominator, price("PRICE_OUT"));
        s.SummaryOld += FractionTimesPrice(q.Numerator, q.Denominator, price("PRICE_OUT_OLD"));
    }
    return r;
}

QString NakladTotalsText(MemDataSet &Table, const std::function<QString(Currency)> &Fmt)
{
    QString text;
    const QMap<qint64, TSumREC> sums = NakladTotals(Table);
    // QMap iterates by ascending key, so the storages appear in the order of their IDs.
    for (auto it = sums.begin(); it != sums.end(); ++it) {
        const TSumREC &s = it.value();
        if (s.Summary == Currency() || s.SummaryOld == Currency())
            continue;
        QString part = QStringLiteral("Скл:%1: %2").arg(it.key()).arg(Fmt(s.Summary));
        if (s.Summary != s.SummaryOld)
            part += QLatin1Char('/') + Fmt(s.SummaryOld);
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += part;
    }
    return text;
}

// Runs one query per listed record. The record numbers must stay valid through the loop; they do
// under the sort items of kOrders, since none of them sorts by a balance field and posting a new
// balance moves no record.
void RefreshNakladBalances(DataSet &ds, const QList<int> &RecNos, fb::Database *db)
{
    if (!ds.Active() || ds.IsEmpty() || RecNos.isEmpty())
        return;
    const int keep = ds.RecNo();
    for (int recNo : RecNos) {
        ds.SetRecNo(recNo);
        const qint64 lot = nf(ds, "ID_IN_INVOICES_ROWS")->AsLargeInt();
        const fb::VarArr row = uib::UIBQueryValuesDB(QStringLiteral("select balance, balance_dnmr from get_balances(:id)"),
                                                     {Variant(lot)}, db);
        const qint64 n = row.size() > 0 && !row[0].isNull() ? row[0].toInt64() : 0;
        const int d = row.size() > 1 && !row[1].isNull() ? int(row[1].toInt64()) : 0;
        TRational b = MakeRational(n, d > 0 ? d : 1);
        ds.Edit();
        // Stored in the same form as other quantities: 5 over 2 is kept as 5 and 2, 4 over 1 as 4
        // and Null, and a balance of 0 as Null.
        nf(ds, "BALANCE")->SetValue(n != 0 ? Variant(n) : Variant::null());
        nf(ds, "BALANCE_DNMR")->SetValue(d > 1 ? Variant(d) : Variant::null());
        nf(ds, "BALANCE_STRING")->SetAsString(RationalToString(b, true));
        ds.Post();
    }
    ds.SetRecNo(keep);
}

QString NakladOrderFields(int Item)
{
    // An item outside the list, such as -1 for no selection, falls back to the first order.
    if (Item < 0 || Item >= int(std::size(kOrders)))
        Item = 0;
    return QString::fromUtf8(kOrders[Item].fields);
}

void ApplyNakladOrder(MemDataSet &Table, int Item)
{
    if (!Table.Active())
        return;
    Table.SetIndexFieldNames(NakladOrderFields(Item));
    Table.First();
}

QString TNakladSearch::SearchColumn(const DataSet &ds, const QString &Selected)
{
    // These columns are tested by name before the type, because some of them, like
    // TH_QUANTITY_STRING, hold text and would pass the type test below.
    for (const char *n : kNoSearch)
        if (Selected.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Name");
    Field *f = ds.FindField(Selected);
    if (f && (f->DataType() == ftString || f->DataType() == ftWideString))
        return Selected;
    return QStringLiteral("Name");
}

bool TNakladSearch::Key(DataSet &ds, const QString &Selected, QChar c)
{
    const QString column = SearchColumn(ds, Selected);
    Field *f = ds.FindField(column);
    const bool textChar = IsTextChar(c.unicode()) || QStringLiteral(" \"+,-=`").contains(c);
    // A full buffer is treated like a character that is no text: the search starts afresh. A field
    // Size of 0 sets no limit.
    if (!ds.Active() || !f || !textChar || (f->Size() > 0 && Buffer.size() >= f->Size())) {
        Buffer.clear();
        return false;
    }
    Buffer += c;
    // The cursor stays where it is while the current record still begins with the buffer. The
    // result of Locate is not used, so the character remains in the buffer even when nothing
    // matches.
    if (!f->AsString().startsWith(Buffer, Qt::CaseInsensitive) && f->Kind() == fkData)
        ds.Locate(column, Variant(Buffer), loCaseInsensitive | loPartialKey);
    return true;
}
