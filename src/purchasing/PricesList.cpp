/*
 * Composes the row and header statements of the price list, reads its registration counters,
 * removes a header's rows and turns the window's state into button states. RowsSQL takes the
 * detail statement of TElementPrices, expands its macros and appends the order text. Both header
 * operations go through deleteRows, which works in one transaction. The formpos functions are
 * plain arithmetic over a width callback: FromTrack finds a character index for a pixel position,
 * and Snap moves it to a word start.
 */
#include "PricesList.h"

#include "ElementPricesUnit.h"
#include "FbOneCall.h"
#include "SqlText.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QStringList>
#include <cmath>

namespace {

// The counters in one pass; the scope condition follows "where".
const QString kCountersSQL = QStringLiteral(
    "select count(*),"
    " sum(iif(id_goods is null, 1, 0)),"
    " sum(iif(id_producers is not null, 1, 0)),"
    " sum(iif(name_producer_original is not null and id_producers is null, 1, 0)),"
    " sum(iif((id_goods is null) or (name_producer_original is not null and id_producers is null), 1, 0))"
    " from prices_rows where ");
const QString kHeaderScope = QStringLiteral("id_prices_headers = :id");
const QString kAllScope = QStringLiteral("1=1");

const QString kCountRowsSQL = QStringLiteral("select count(*) from prices_rows where id_prices_headers = :id");
const QString kDeleteRowsSQL = QStringLiteral("delete from prices_rows where id_prices_headers = :id");
const QString kDeleteHeaderSQL = QStringLiteral("delete from prices_headers where id = :id");

// In SQL a sum over no rows is null, so an empty list gives null for the four sums; it is read
// here as 0.
qint64 countOf(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

qint64 deleteRows(fb::Database *DB, qint64 HeaderID, bool withHeader)
{
    fb::WorkScope work(DB, true);
    // Counted before the delete and in the same transaction, because this number is the result and
    // the rows are gone afterwards.
    const qint64 n = countOf(uib::UIBQueryValue(kCountRowsSQL, {Variant(HeaderID)}, work.transaction()));
    uib::UIBExecSQLTr(kDeleteRowsSQL, {Variant(HeaderID)}, work.transaction());
    if (withHeader)
        uib::UIBExecSQLTr(kDeleteHeaderSQL, {Variant(HeaderID)}, work.transaction());
    work.Commit();
    return n;
}

bool isWordSeparator(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The 1-based index of the first character of the last word (0 for a blank name).
int lastWordStart(const QString &name)
{
    // For "Abc tab " (8 characters) the first loop drops the trailing blank, 8 to 7, and the
    // second walks back while the character before i belongs to the word, ending at 5, the "t".
    int i = int(name.size());
    while (i > 0 && isWordSeparator(name.at(i - 1)))
        --i;
    while (i > 1 && !isWordSeparator(name.at(i - 2)))
        --i;
    return i;
}

} // namespace

const QStringList &TPricesList::SortCaptions()
{
    static const QStringList items{QStringLiteral("Без сортировки"), QStringLiteral("Товар,Производитель,Цена"),
                                   QStringLiteral("REGDT (убыв)"), QStringLiteral("Штрихкод")};
    return items;
}

const QStringList &TPricesList::FilterDetailCaptions()
{
    static const QStringList items{QStringLiteral("Только выбранный прайс"), QStringLiteral("Все прайс-листы")};
    return items;
}

QString TPricesList::OrderBy(TPricesSort Sort)
{
    switch (Sort) {
    case TPricesSort::GoodsProducerPrice:
        return QStringLiteral("upper(a.name_original),a.price");
    case TPricesSort::RegdtDesc:
        return QStringLiteral("a.regdt desc");
    case TPricesSort::Barcode:
        return QStringLiteral("a.barcode");
    case TPricesSort::None:
        break;
    }
    return QString();
}

QString TPricesList::RowsSQL(const TPricesRowsQuery &Query)
{
    TElementPrices element;
    element.SetExtendedSQL(true);
    sqltext::MacroValues macros;
    if (!Query.AllLists)
        macros.Set(QStringLiteral("id_master"), QString::number(Query.HeaderID));
    const auto &filters = PriceRowsRegistrationFilters();
    // Index 0, an index outside the table and an entry without a condition leave the macro unset,
    // so the statement's own default applies.
    if (Query.FilterRegistered > 0 && Query.FilterRegistered < int(filters.size())
        && !filters[size_t(Query.FilterRegistered)].Condition.isEmpty())
        macros.Set(QStringLiteral("filter_registered"), filters[size_t(Query.FilterRegistered)].Condition);
    QString sql = macros.Expand(element.SQLTextDetail());
    const QString order = OrderBy(Query.Sort);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

QString TPricesList::HeadersSQL()
{
    TElementPrices element;
    element.SetExtendedSQL(true);
    return element.SQLText() + QStringLiteral(" order by id_orgs");
}

QString TPricesCounters::Percent(qint64 Value) const
{
    // Halves round away from zero: 1 of 8 rows is 12.5 and gives "=13%".
    if (All <= 0)
        return QString();
    return QLatin1Char('=') + QString::number(qint64(std::llround(double(Value) * 100.0 / double(All)))) + QLatin1Char('%');
}

TPricesCounters TPricesCounters::Read(fb::Database *DB, qint64 HeaderID)
{
    const Variant v = HeaderID != 0 ? uib::UIBQueryValueDB(kCountersSQL + kHeaderScope, {Variant(HeaderID)}, DB)
                                    : uib::UIBQueryValueDB(kCountersSQL + kAllScope, {}, DB);
    TPricesCounters c;
    // The positions follow the select list of kCountersSQL; change both together.
    c.All = countOf(v.at(0));
    c.GoodsNoReg = countOf(v.at(1));
    c.ProducersReg = countOf(v.at(2));
    c.ProducersNoReg = countOf(v.at(3));
    // A row lacking both registrations counts once: 3 without goods and 2 without producer, one of
    // them shared, give 4.
    c.AllNoReg = countOf(v.at(4));
    return c;
}

TPricesButtons TPricesButtons::Check(const TPricesButtonsInput &In)
{
    TPricesButtons b;
    b.RefreshIsStop = In.InFunction;
    // While a function runs the other buttons keep their default of false.
    if (In.InFunction)
        return b;
    b.New = true;
    const bool headers = In.HeadersOpen && !In.HeadersEmpty;
    b.Change = b.Delete = b.Clear = headers;
    b.NewRow = b.Import = headers && In.RowsOpen;
    b.DelRow = b.NewRow && In.HasRow;
    b.ChangeRow = false;
    b.Reg = In.RowsOpen;
    b.RegGoods = b.RegProducers = In.GoodsWithProducers != 1;
    return b;
}

qint64 ClearPriceHeader(fb::Database *DB, qint64 HeaderID) { return deleteRows(DB, HeaderID, false); }

qint64 DeletePriceHeader(fb::Database *DB, qint64 HeaderID) { return deleteRows(DB, HeaderID, true); }

namespace formpos {

// The 2 extra pixels put the position inside the character. At 10 pixels each, index 5 gives 42,
// and FromTrack(42) finds 5 again, while 40 would give 4.
int ToTrack(int FormPos, const WidthFn &PrefixWidth) { return FormPos <= 0 ? 0 : PrefixWidth(FormPos - 1) + 2; }

int FromTrack(const QString &Name, int Track, const WidthFn &PrefixWidth)
{
    const int n = int(Name.size());
    for (int i = 1; i <= n; ++i)
        if (PrefixWidth(i) >= Track)
            return i <= 2 ? 0 : i;
    const int last = lastWordStart(Name);
    return last <= 2 ? 0 : last;
}

int Snap(const QString &Name, int Track, const WidthFn &PrefixWidth)
{
    // With "Abc tab" at 10 pixels a character, track 62 hits index 7 and walks back to 5; track 35
    // hits the blank at 4 and moves on to 5.
    int i = FromTrack(Name, Track, PrefixWidth);
    if (i <= 0)
        return 0;
    const int n = int(Name.size());
    // On a separator: the next word; inside a word: its first character.
    while (i <= n && isWordSeparator(Name.at(i - 1)))
        ++i;
    // Only separators followed, so there is no next word and the last one is taken.
    if (i > n)
        i = lastWordStart(Name);
    while (i > 1 && !isWordSeparator(Name.at(i - 2)))
        --i;
    return i <= 2 ? 0 : i;
}

} // namespace formpos
