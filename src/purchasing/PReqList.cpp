/*
 * Builds the header query of the request list from a filter, and supplies the sorting, totals, row
 * colours and print variables that go with it. PReqListQuery collects conditions and bound values
 * side by side, so the order in which they are added is part of the contract. The sort functions
 * share one helper that picks an entry from a table by position, and the texts offered to the user
 * are separate lists that must keep the same positions.
 */
#include "PReqList.h"

#include "Formatting.h"
#include "Pictures.h"
#include "zvStringUtils.h"

namespace {

// The named conditions of the header statement.
struct Condition
{
    const char *Name;
    // Goes into the SQL as it stands, including the Cyrillic SQL comments, which is why it is read
    // as UTF-8 while Name is read as Latin-1.
    const char *Text;
};
const Condition kCannotUse{"CannotUse", "z.can_use <> 1 /*Заявки, находящиеся в редактировании*/"};
const Condition kCanUse{"CanUse", "z.can_use = 1 /*Оформленные заявки*/"};
const Condition kNotSent{"NotSent", "z.date_Sent is null /*Не отправленные заявки*/"};
const Condition kSent{"Sent", "z.date_sent is not null /*Отправленные заявки*/"};
const Condition kOrg{"Org", "z.id_orgs = :org"};
const Condition kDateFrom{"DateFrom", "z.date_doc >= :p_date_from"};
const Condition kDateTo{"DateTo", "z.date_doc <=:p_date_to"};

// Sort orders: fields, then the descending ones.
struct Order
{
    // Separated by ";". The text is also part of the index name in sortBy, so two orders of one
    // table need different Fields; with equal Fields the index created first would serve both.
    const char *Fields;
    const char *Desc;
};
// Positions are the SortHeaders values and must match PReqHeaderSortItems. The sum order lists its
// field in Desc as well, so the largest sums come first.
const Order kHeaderOrders[] = {
    {"NAME_ORG;DATE_DOC;NUMBER_DOC;ID", ""},
    {"DATE_DOC;NUMBER_DOC;ID", ""},
    {"PREQ_SUM", "PREQ_SUM"},
};
// Positions are the Sort values and must match PReqLineSortItems; "no sorting" is really an order
// by ID.
const Order kLineOrders[] = {
    {"ID", ""},
    {"NAME;NAME_PRODUCER;PRICE", ""},
};

void sortBy(MemDataSet &ds, const Order *orders, int count, int index)
{
    if (!ds.Active())
        return;
    // An index outside the table falls back to the first order: 5 in a table of 3 gives entry 0.
    const Order &o = orders[(index >= 0 && index < count) ? index : 0];
    const QString name = QStringLiteral("preq_sort_") + QString::fromLatin1(o.Fields);
    // The index is created on first use and found by name afterwards, so switching back to an
    // earlier order adds no second one.
    if (!ds.FindIndexDef(name))
        ds.AddIndex(name, QString::fromLatin1(o.Fields), 0, QString::fromLatin1(o.Desc));
    ds.SetIndexName(name);
}

QString dateText(DateTime d)
{
    // Zero stands for "no date" in the filter and prints as empty text, not as the calendar's
    // starting day.
    return d == 0 ? QString() : FormatDateTime(QStringLiteral("dd.mm.yyyy"), d);
}

} // namespace

std::vector<Variant> TPReqListQuery::ParamValues() const
{
    std::vector<Variant> out;
    for (const auto &p : Params)
        out.push_back(p.second);
    return out;
}

TPReqListQuery PReqListQuery(const QString &SQLText, const TPReqListFilter &Filter)
{
    TPReqListQuery q;
    QStringList where;
    // Name and text are added together, so Conditions and the where clause stay in step. A
    // condition with a parameter must append it to Params right after this call, since ParamValues
    // hands the values over by position.
    auto on = [&](const Condition &c) {
        q.Conditions << QString::fromLatin1(c.Name);
        where << QString::fromUtf8(c.Text);
    };
    if (Filter.CanUse == 1)
        on(kCannotUse);
    else if (Filter.CanUse == 2)
        on(kCanUse);
    if (Filter.Sent == 1)
        on(kNotSent);
    else if (Filter.Sent == 2)
        on(kSent);
    if (Filter.Org != 0) {
        on(kOrg);
        q.Params.emplace_back(QStringLiteral("org"), Variant(Filter.Org));
    }
    if (Filter.DateFrom != 0) {
        on(kDateFrom);
        // The time of day is cut off, so a bound of 14:30 still takes in documents dated earlier
        // that same day.
        q.Params.emplace_back(QStringLiteral("p_date_from"), Variant::fromDateTime(dt::DateOf(Filter.DateFrom)));
    }
    if (Filter.DateTo != 0) {
        on(kDateTo);
        q.Params.emplace_back(QStringLiteral("p_date_to"), Variant::fromDateTime(dt::DateOf(Filter.DateTo)));
    }
    q.SQL = SQLText;
    // SQLText must not have a where clause of its own. With CanUse = 2 and Org = 7 the addition is
    // "where z.can_use = 1 … and z.id_orgs = :org", with 7 as the single parameter; an empty
    // filter leaves the text unchanged.
    if (!where.isEmpty())
        q.SQL += QStringLiteral(" where ") + where.join(QStringLiteral("\n and "));
    return q;
}

void SortPReqHeaders(MemDataSet &Headers, int SortHeaders)
{
    sortBy(Headers, kHeaderOrders, int(std::size(kHeaderOrders)), SortHeaders);
}

void SortPReqLines(MemDataSet &Lines, int Sort) { sortBy(Lines, kLineOrders, int(std::size(kLineOrders)), Sort); }

double PReqListTotal(DataSet &Headers)
{
    double total = 0;
    if (!Headers.Active())
        return total;
    Field *sum = Headers.FieldByName(QStringLiteral("PREQ_SUM"));
    const int recNo = Headers.RecNo();
    // The loop moves the dataset's real cursor, so bound controls are held back until the old
    // record is current again.
    Headers.DisableControls();
    for (Headers.First(); !Headers.Eof(); Headers.Next())
        if (!sum->IsNull())
            total += sum->AsFloat();
    if (recNo > 0)
        Headers.SetRecNo(recNo);
    Headers.EnableControls();
    return total;
}

TPReqRowColours PReqRowColours(const Variant &CanUse, quint32 FontSetting, quint32 BackgroundSetting)
{
    TPReqRowColours c;
    // A Null or empty value is treated as still in editing and gets the colours, although the
    // CannotUse condition does not list such a request.
    if (!CanUse.isNullOrEmpty() && CanUse.toInt() == 1)
        return c;
    // The colour values are copied even when unset, so a caller must test HasFont and
    // HasBackground before using them.
    c.HasFont = !IsColorUnset(FontSetting, true, false);
    c.Font = FontSetting;
    c.HasBackground = !IsColorUnset(BackgroundSetting, true, false);
    c.Background = BackgroundSetting;
    return c;
}

std::vector<std::pair<QString, QString>> PReqListPrintVariables(const TPReqListFilter &Filter)
{
    const QStringList lineSorts = PReqLineSortItems(), headerSorts = PReqHeaderSortItems();
    // A position outside the list gives an empty text here, whereas sortBy would fall back to the
    // first order.
    auto item = [](const QStringList &items, int i) { return i >= 0 && i < items.size() ? items[i] : QString(); };
    return {
        {QStringLiteral("VarSort"), QuoteString(item(lineSorts, Filter.Sort))},
        {QStringLiteral("VarSortHeaders"), QuoteString(item(headerSorts, Filter.SortHeaders))},
        {QStringLiteral("VarFilterCanUse"), QuoteString(QString::number(Filter.CanUse))},
        {QStringLiteral("VarFilterSent"), QuoteString(QString::number(Filter.Sent))},
        {QStringLiteral("VarFilterOrg"), QuoteString(QString::number(Filter.Org))},
        {QStringLiteral("VARFilterORGName"), QuoteString(Filter.OrgName)},
        {QStringLiteral("VarFilterDateFrom"), QuoteString(dateText(Filter.DateFrom))},
        {QStringLiteral("varFilterDateTo"), QuoteString(dateText(Filter.DateTo))},
        {QStringLiteral("varFilterStorno"), QuoteString(QString::number(Filter.Storno))},
    };
}

QStringList PReqListVariableDescriptions()
{
    return {QStringLiteral("VarSort='Сортировка'"),
            QStringLiteral("VarFilterCanUse='Фильтр по готовности'"),
            QStringLiteral("VarFilterORG='Фильтр организаций - код'"),
            QStringLiteral("VarFilterORGNAME='Фильтр организаций - наименование'"),
            QStringLiteral("VarFilterDateFrom='Фильтр по нач.дате'"),
            QStringLiteral("VarFilterDateTo='Фильтр по кон.дате'"),
            QStringLiteral("VarFilterStorno='Фильтр сторно'")};
}

QStringList PReqHeaderSortItems()
{
    return {QStringLiteral("Организация"), QStringLiteral("Даты"), QStringLiteral("Суммы")};
}

QStringList PReqLineSortItems() { return {QStringLiteral("Без сортировки"), QStringLiteral("Товар,Производитель,Цена")}; }
