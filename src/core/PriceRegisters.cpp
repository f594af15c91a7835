/*
 * Looks up price facts with single queries, recomputes stored average purchase prices and parses
 * text lists of money values. The lookups bind unset arguments as NULL and turn a missing row into
 * zero, empty text or the caller's default. CheckAVGPrices is the one method that issues updates:
 * it reads the purchases of a period, writes the averages that differ, then zeroes those of pairs
 * not bought in it, with its writes in one transaction. The list functions use no database:
 * CheckCurrencyList normalises the text, GetCurrencyArrFromList parses the result, and the lookups
 * by index and size work on that array.
 */
#include "PriceRegisters.h"
#include "KeptReads.h"

#include "FbOneCall.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>
#include <memory>
#include <optional>
#include <set>

namespace {

// Callers pass 0 for "not given", while SQL needs NULL for it, for instance to match rows without
// a storage through "is not distinct from".
Variant nullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }
Variant nullIfEmpty(const QString &v) { return v.isEmpty() ? Variant::null() : Variant(v); }
// NULL reads as 0, so a pair without a stored average compares like one whose average is 0.
double round4(const Variant &v) { return zvRoundTo(AsFloat(v, 0), -4); }

} // namespace

RegistryPriceREC TPriceRegisters::GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE,
                                                   const QString &GTIN, DateTime CURR_DATE, qint16 isliveneed)
{
    RegistryPriceREC r;
    // The values are bound by position, so their order must follow the placeholders in the SQL
    // text.
    fb::ReadKept(FDB, QStringLiteral("select  * from get_registry_price(:id_goods,:id_producers,:barcode,:gtin,:curr_date,:isliveneed)"),
                 {nullIfZero(ID_GOODS), nullIfZero(ID_PRODUCERS), nullIfEmpty(BARCODE.trimmed()), nullIfEmpty(GTIN.trimmed()),
                  Variant::fromDateTime(CURR_DATE), Variant(int(isliveneed))},
                 [&](fb::Statement &q) {
        // Leaving the callback here keeps the record at its defaults, which is how a caller sees
        // that nothing was found.
        if (q.Eof() || !q.HasRow())
            return;
        auto s = [&](const char *name) { return AsString(q.Value(QString::fromLatin1(name))); };
        // Four decimals match the 1/10,000 units of Currency; a NULL price becomes 0.
        r.Price = Currency::fromDouble(zvRoundTo(AsFloat(q.Value(QStringLiteral("PRICE")), 0), -4));
        r.Name = s("NAME");
        r.Form = s("FORM");
        r.Name_producer = s("NAME_PRODUCER");
        r.Name_producer_country = s("NAME_PRODUCER_COUNTRY");
        r.Name_owner = s("NAME_OWNER");
        r.Name_owner_country = s("NAME_OWNER_COUNTRY");
        r.Name_packer = s("NAME_PACKER");
        r.Name_packer_country = s("NAME_PACKER_COUNTRY");
        r.Name_issuing_control = s("NAME_ISSUING_CONTROL");
        r.name_issuing_control_country = s("NAME_ISSUING_CONTROL_COUNTRY");
        r.MNN = s("MNN");
        r.ID = AsInt64(q.Value(QStringLiteral("ID")), 0);
        r.CODE = s("CODE");
        r.PLACE_CAP = AsInteger(q.Value(QStringLiteral("PLACE_CAP")), 0);
        r.REG_DATE = AsDateTime(q.Value(QStringLiteral("REG_DATE")), 0);
        r.REG_NUMBER = s("REG_NUMBER");
        r.ORDER_NUMBER = s("ORDER_NUMBER");
        r.NAME_SOURCE = s("NAME_SOURCE");
        r.INPUT_DATE = AsDateTime(q.Value(QStringLiteral("INPUT_DATE")), 0);
        r.ISPRIMARY_PACK = AsInteger(q.Value(QStringLiteral("ISPRIMARY_PACK")), 0) != 0;
        r.id_quelt = AsInt64(q.Value(QStringLiteral("ID_QUELT")), 0);
    });
    return r;
}

// Binds and rounds exactly as GetRegistryPrice does; a change to either has to be made in both, or
// the two prices can differ.
Currency TPriceRegisters::GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE,
                                                const QString &GTIN, DateTime CURR_DATE, qint16 isliveneed)
{
    Currency price;
    fb::ReadKept(FDB, QStringLiteral("select price from get_registry_price_value(:id_goods,:id_producers,:barcode,:gtin,"
                                     ":curr_date,:isliveneed)"),
                 {nullIfZero(ID_GOODS), nullIfZero(ID_PRODUCERS), nullIfEmpty(BARCODE.trimmed()), nullIfEmpty(GTIN.trimmed()),
                  Variant::fromDateTime(CURR_DATE), Variant(int(isliveneed))},
                 [&](fb::Statement &q) {
        if (!q.Eof() && q.HasRow())
            price = Currency::fromDouble(zvRoundTo(AsFloat(q.Value(QStringLiteral("PRICE")), 0), -4));
    });
    return price;
}

double TPriceRegisters::GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage)
{
    const QString code = barcode.trimmed();
    // A code wider than discount_barcode.barcode (a marking code) is no discount barcode.
    constexpr int kDiscountBarcodeWidth = 50;
    if (code.isEmpty() || code.size() > kDiscountBarcodeWidth)
        return 0;
    const Variant today = Variant::fromDateTime(dt::Date());
    // Both date bounds are inclusive and a NULL bound leaves its side open. Today is bound twice
    // because the query has two date placeholders.
    const Variant v = uib::UIBQueryValueDB(
        QStringLiteral("select percent from discount_barcode where barcode = :barcode and id_storage is not distinct from "
                       ":id_storage and IsEnabled =1 and (date_from is null or date_from<= :dt_from) and (date_to is null or "
                       "date_to>=:dt_to) "),
        {code, nullIfZero(id_storage), today, today}, FDB);
    return AsFloat(v, 0);
}

void TPriceRegisters::CheckAVGPrices(int Days, TMyWait *WF)
{
    // The window's texts are saved before the first step changes them and are put back on both the
    // normal and the error path.
    const QString oldText = WF ? WF->Text() : QString();
    const QString oldAdvanced = WF ? WF->AdvancedText() : QString();
    // The product is taken in 64 bits so that many rows times the bar's maximum can't overflow
    // int; the count test prevents division by zero.
    auto progress = [WF](int recNo, int count) {
        if (WF && count > 0)
            WF->SetProgressBarPos(int(qint64(recNo) * WF->ProgressBarMax() / count));
    };
    // The write transaction, begun at the first write; rolled back when left by an error.
    std::optional<fb::WorkScope> work;
    // Every write must get its transaction here: the first call begins it and later calls share
    // it, so a run that finds no difference begins none.
    auto writeTr = [&]() {
        if (!work)
            work.emplace(FDB, true);
        return work->transaction();
    };
    try {
        if (WF)
            WF->SetAdvancedText(QStringLiteral("Сбор информации по приходам"));
        if (Days == 0)
            Days = FIni->AVGPricesDays();
        // Today counts as one of the days: with Days = 30 the period starts 29 days ago, with Days
        // = 1 it is today alone.
        const DateTime from = dt::Date() - (Days - 1);

        struct Row
        {
            Variant idGoods, idStorage, priceAvg, idRegistry, priceCurr;
        };
        // The result is copied out in full first, so the updates run after the reading statement
        // is closed.
        std::vector<Row> rows;
        fb::RunOnDatabase(FDB, false, [&](fb::Transaction *rt) {
            fb::Statement q(nullptr, rt);
            // The average is weighted by quantity: 10 units for 100 and 30 units for 240 give 340
            // / 40 = 8.5. A total quantity of 0 gives NULL through nullif instead of a division
            // error. The left join keeps pairs that have no stored row yet.
            q.SetSQL(QStringLiteral(
                "select a.*,b.id as id_goods_registries,b.price_avg as price_avg_curr from (select b.id_goods,a.id_storage,"
                "sum(get_rational_dbl(b.quantity,b.quantity_dnmr,-6)) as quantity_dbl, sum(b.summary_price) as summary ,"
                "sum(b.summary_price)/nullif(sum(get_rational_dbl(b.quantity,b.quantity_dnmr,-6)),0) as price_avg from "
                "in_invoices a join in_invoices_rows b on a.id = b.id_in_invoices where date_doc>=:p_date  and "
                "a.id_doc_reasons not in (select id from doc_reasons where invoice_type in (1,2)) group by "
                "b.id_goods,a.id_storage ) a left join goods_registries b on a.id_goods = b.id_goods and a.id_storage = "
                "b.id_storage"));
            fb::SetParamValues(q, {Variant::fromDateTime(from)});
            q.Execute();
            while (!q.Eof() && q.HasRow()) {
                rows.push_back({q.Value(QStringLiteral("ID_GOODS")), q.Value(QStringLiteral("ID_STORAGE")),
                                q.Value(QStringLiteral("PRICE_AVG")), q.Value(QStringLiteral("ID_GOODS_REGISTRIES")),
                                q.Value(QStringLiteral("PRICE_AVG_CURR"))});
                q.Next();
            }
            q.closeCursor();
        });

        if (WF)
            WF->SetAdvancedText(QStringLiteral("Заполнение таблицы"));
        // The pairs bought in the period keep their rows, also the rows written just now.
        std::set<std::pair<qint64, qint64>> kept;
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row &r = rows[size_t(i)];
            // Recorded before the comparison, so a pair whose average is unchanged also escapes
            // the zeroing below.
            kept.insert({AsInt64(r.idGoods, 0), AsInt64(r.idStorage, 0)});
            const double avg = round4(r.priceAvg);
            // Comparing at four decimals avoids needless writes: 10 / 3 rounds to 3.3333 and
            // equals a stored 3.3333. A zero average for a pair without a row creates none.
            if (avg != round4(r.priceCurr))
                uib::UIBExecSQLTr(QStringLiteral("update or insert into goods_registries (id_goods,id_storage,price_avg) values "
                                                 "(:id_goods,:id_storage,:price_avg) matching(id_goods,id_storage)"),
                                  {r.idGoods, r.idStorage, Currency::fromDouble(avg)}, writeTr());
            progress(i + 1, int(rows.size()));
        }

        if (WF)
            WF->SetAdvancedText(QStringLiteral("Очистка пропусков"));
        const QString nonZero =
            QStringLiteral("select id,id_goods,id_storage from goods_registries where coalesce(price_avg,0) <> 0");
        // Once writes have begun, the rows are read in the same transaction, since its uncommitted
        // changes are invisible to others.
        const Variant grid = work ? uib::UIBQueryValues2D(nonZero, {}, work->transaction()) : uib::UIBQueryValues2DDB(nonZero, {}, FDB);
        // The grid is indexed by column, then by row from 0, so the row count is the upper bound
        // of the second dimension plus one.
        const int count = grid.isNullOrEmpty() ? 0 : grid.highBound(2) + 1;
        for (int i = 0; i < count; ++i) {
            // The average is set to 0 and the row stays. Rows already at 0 or NULL were left out
            // by the query, so they aren't written again.
            if (!kept.count({AsInt64(grid.at(1, i), 0), AsInt64(grid.at(2, i), 0)}))
                uib::UIBExecSQLTr(QStringLiteral("update goods_registries set price_avg = 0 where id = :id"), {grid.at(0, i)},
                                  writeTr());
            progress(i + 1, count);
        }
        if (work)
            work->Commit();
    } catch (...) {
        // Destroying the uncommitted scope rolls the writes back before the window is restored and
        // the error passed on.
        work.reset();
        if (WF) {
            WF->SetText(oldText);
            WF->SetAdvancedText(oldAdvanced);
        }
        throw;
    }
    if (WF) {
        WF->SetText(oldText);
        WF->SetAdvancedText(oldAdvanced);
    }
}

// Without AsField the result is a complete query; with it, a piece starting with a comma, to be
// appended to a select list. The field text is inserted as it stands, so it can be a column or a
// placeholder such as :ID_CARDS.
QString TPriceRegisters::GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField)
{
    const QString sql = QStringLiteral("select list(price,';') from cards_prices_in where id_cards =") + ID_CARDS_FIELD;
    if (AsField.isEmpty())
        return sql;
    return QStringLiteral(",cast((") + sql + QStringLiteral(") as varchar(200)) as ") + AsField;
}

QString TPriceRegisters::GetAdvPricesIn(qint64 ID_CARDS)
{
    return AsString(uib::UIBQueryValueDB(GetAdvPricesInSQL(QStringLiteral(":ID_CARDS")), {ID_CARDS}, FDB));
}

int TPriceRegisters::GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue)
{
    if (Barcode.trimmed().isEmpty())
        return DefaultValue;
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select first 1 nds from producers_barcodes where barcode = :barcode"),
                                           {Barcode}, FDB);
    // A row whose rate is NULL gives the default, just as a missing row does.
    return v.isNullOrEmpty() ? DefaultValue : AsInteger(v, DefaultValue);
}

QString TPriceRegisters::CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter, const QString &ToDelimiter)
{
    const QString from = FromDelimiter.isEmpty() ? QStringLiteral(";") : FromDelimiter;
    const QString to = ToDelimiter.isEmpty() ? QStringLiteral(";") : ToDelimiter;
    // Escaping makes a delimiter such as "." literal. It stands first in the alternation, so a
    // longer one that begins with ";" is matched whole.
    QString pattern = QRegularExpression::escape(from) + QStringLiteral("|;|\\|");
    QStringList items = CurrencyList.split(QRegularExpression(pattern));
    // Walking backwards keeps the indexes of unvisited items valid after a removal. Rounding comes
    // before the zero test, so 0.00004 is dropped too.
    for (int i = items.size() - 1; i >= 0; --i) {
        const double v = zvRoundTo(StrToFloatProtected(items[i].trimmed(), 0), -4);
        if (v == 0)
            items.removeAt(i);
        else
            items[i] = FormatFloat(QStringLiteral("#.00##"), v);
    }
    return items.join(to);
}

std::vector<Currency> TPriceRegisters::GetCurrencyArrFromList(const QString &CurrencyList)
{
    std::vector<Currency> out;
    const QString list = CheckCurrencyList(CurrencyList, QStringLiteral(";"), QStringLiteral(";"));
    // Splitting an empty string would yield one empty item and so a false value of 0.
    if (list.isEmpty())
        return out;
    for (const QString &item : list.split(QLatin1Char(';')))
        out.push_back(Currency::fromDouble(StrToFloatProtected(item, 0)));
    return out;
}

// Positions count the values left after zeros are dropped: in "5;0;7" index 2 is 7. As no kept
// value is 0, a result of 0 means there is no such item.
Currency TPriceRegisters::GetCurrencyFromList(const QString &CurrencyList, int Index)
{
    if (Index == 0)
        return Currency();
    const std::vector<Currency> values = GetCurrencyArrFromList(CurrencyList);
    const int count = int(values.size());
    if (count == 0 || std::abs(Index) > count)
        return Currency();
    // With three values, 1 and -3 give the first, 3 and -1 the last.
    return Index > 0 ? values[size_t(Index - 1)] : values[size_t(count + Index)];
}

int TPriceRegisters::GetCurrencyListSize(const QString &CurrencyList) { return int(GetCurrencyArrFromList(CurrencyList).size()); }
