/*
 * Row commands that keep no state of their own: the caller owns the dataset and the set of
 * IDPRIMARY keys, and passes both in. The marks live in that set, not in the rows, so the
 * selection commands write it, the record filter reads it and DelRecord empties it once its rows
 * are gone. Commands that walk, filter, copy or delete rows first return on a closed dataset and
 * then post a pending edit, so they work on stored values. NextField and CanRepeat need no
 * dataset; they judge upper-cased column names against fixed sets.
 */
#include "InvoiceRowCommands.h"
#include "InvoiceBadSeries.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

namespace invoicerows {

namespace {

// Index name and its fields for the orders 1..5, read at value - 1: order 1 is CODE_GOODS, order 5
// is BOX_NAME, which sorts by BOX and then NAME. The sequence must match SortCaptions, which has
// one entry more because order 0 has no index.
const char *const kIndexes[][2] = {
    {"CODE_GOODS", "CODE_GOODS"}, {"ID_CARDS", "ID_CARDS"}, {"NAME", "NAME"}, {"NDS", "NDS"}, {"BOX_NAME", "BOX;NAME"}};

Field *key(const DataSet &rows) { return rows.FieldByName(QStringLiteral("IDPRIMARY")); }

// Posts only in edit or insert state, so a dataset that is merely browsed is left as it is. An
// exception from Post reaches the caller before the command has changed the selection or the rows.
void postPending(MemDataSet &rows)
{
    if (rows.State() == dsEdit || rows.State() == dsInsert)
        rows.Post();
}

// Walks every row keeping the current one.
template <typename F>
void eachRow(MemDataSet &rows, F &&f)
{
    // Declared before the guard below, which holds a reference to it: locals are destroyed in
    // reverse order, so the bookmark is still alive when the guard uses it.
    const Bookmark here = rows.GetBookmark();
    rows.DisableControls();
    // Runs on a normal end and when f throws, so the cursor and the controls come back either way.
    // The bookmark is tested first because its row may no longer be reachable.
    struct Restore
    {
        MemDataSet &r;
        const Bookmark &b;
        ~Restore()
        {
            if (r.BookmarkValid(b))
                r.GotoBookmark(b);
            r.EnableControls();
        }
    } restore{rows, here};
    // f reads the current row and must not move the cursor or delete, since the loop itself calls
    // Next after each call.
    for (rows.First(); !rows.Eof(); rows.Next())
        f();
}

} // namespace

const QStringList &SortCaptions()
{
    static const QStringList k = {QStringLiteral("Без сортировки"), QStringLiteral("По коду"),
                                  QStringLiteral("По карточке"), QStringLiteral("По наименованию"),
                                  QStringLiteral("По НДС"), QStringLiteral("№ ящика")};
    return k;
}

void SetSortedIndex(MemDataSet &rows, int value)
{
    if (!rows.Active() || value < 0 || value > 5)
        return;
    if (value == 0) {
        rows.SetIndexName(QString());
        return;
    }
    const QString name = QLatin1String(kIndexes[value - 1][0]);
    // An index that is already current ends the call here, so choosing the same order twice does
    // not rebuild anything.
    if (rows.IndexName().compare(name, Qt::CaseInsensitive) == 0)
        return;
    if (!rows.FindIndexDef(name)) {
        rows.SetIndexName(QString());
        rows.AddIndex(name, QLatin1String(kIndexes[value - 1][1]));
    }
    rows.SetIndexName(name);
}

void AfterOpenRows(MemDataSet &rows, QSet<qint64> &selected, int sortedIndex)
{
    rows.SetLogChanges(false);
    selected.clear();
    // The lookup keeps a second opening of the same dataset from adding an index that is already
    // there.
    if (!rows.FindIndexDef(QStringLiteral("KeyField")))
        rows.AddIndex(QStringLiteral("KeyField"), QStringLiteral("IDPRIMARY"));
    if (!rows.FindIndexDef(QStringLiteral("ID")))
        rows.AddIndex(QStringLiteral("ID"), QStringLiteral("ID"));
    // Comes after the two fixed indexes, so the order the user chose is the one left current.
    SetSortedIndex(rows, sortedIndex);
}

void SelectAll(MemDataSet &rows, QSet<qint64> &selected, TSelectionType type)
{
    if (!rows.Active())
        return;
    postPending(rows);
    // Clearing needs no walk. The filter is not refreshed on this path, so a caller that shows
    // only selected rows has to do that itself.
    if (type == TSelectionType::stNone) {
        selected.clear();
        return;
    }
    // The walk goes over every row, the filter to the selection set aside meanwhile.
    const bool filtered = rows.Filtered();
    if (filtered)
        rows.SetFiltered(false);
    // Collected apart from selected, because the toggle must test each key against the old marks.
    // With keys 1, 2, 3 and {2} selected, the toggle gives {1, 3} and stAll gives {1, 2, 3}. Keys
    // that no longer belong to a row drop out.
    QSet<qint64> next;
    eachRow(rows, [&] {
        const qint64 k = key(rows)->AsLargeInt();
        if (type == TSelectionType::stAll || !selected.contains(k))
            next.insert(k);
    });
    // Assigned before the filter goes back on, since the filter reads this same set and would
    // otherwise judge the rows by the old marks.
    selected = next;
    if (filtered)
        rows.SetFiltered(true);
}

void SelectFloatBarcodes(MemDataSet &rows, QSet<qint64> &selected)
{
    if (!rows.Active())
        return;
    postPending(rows);
    // Looked up once, as the field object gives the value of whichever row is current during the
    // walk. A dataset without this field leaves the selection unchanged.
    Field *floatBarcode = rows.FindField(QStringLiteral("isfloatbarcode"));
    if (!floatBarcode)
        return;
    eachRow(rows, [&] {
        if (floatBarcode->AsInteger() == 1)
            selected.insert(key(rows)->AsLargeInt());
    });
}

void ToggleSelected(MemDataSet &rows, QSet<qint64> &selected)
{
    if (!rows.Active() || rows.IsEmpty())
        return;
    const qint64 k = key(rows)->AsLargeInt();
    // remove returns true when the key was there, so one call both tests and unmarks; only an
    // absent key is inserted.
    if (!selected.remove(k))
        selected.insert(k);
}

bool PassesSelection(const DataSet &rows, const DataRow &row, const QSet<qint64> &selected)
{
    // Takes the key from the record handed in rather than from a field, because the record being
    // filtered need not be the current one.
    return selected.contains(rows.RowValue(row, QStringLiteral("IDPRIMARY")).toInt64());
}

void SetSelectionFilter(MemDataSet &rows, const QSet<qint64> *selected, bool on, const QSet<int> &badSeriesTypes)
{
    const bool types = !badSeriesTypes.isEmpty();
    // The selection is captured as a pointer and must outlive the filter while on is true; the
    // types are captured by value. With on false the pointer is never followed, so it may be null.
    if (on || types)
        rows.OnFilterRecord = [selected, on, badSeriesTypes](const DataSet &d, const DataRow &r) {
            return PassesBadSeriesTypes(d, r, badSeriesTypes) && (!on || PassesSelection(d, r, *selected));
        };
    else
        rows.OnFilterRecord = nullptr;
    if (!rows.Active())
        return;
    postPending(rows);
    // The handler is set even for closed rows, but switching and refreshing wait for open ones.
    // The refresh is done on every call, so a changed handler takes effect when filtering was
    // already on.
    rows.SetFiltered(on || types);
    rows.RefreshFilter();
}

bool DuplicateRow(TInvoiceProfile profile, MemDataSet &rows)
{
    if (!rows.Active() || rows.IsEmpty())
        return false;
    postPending(rows);
    // Read before Append, which makes the new blank row current. Calculated fields are left out,
    // and so is IDPRIMARY, which would otherwise give two rows the same key.
    std::vector<std::pair<Field *, Variant>> values;
    for (Field *f : rows.FieldList())
        if (f->Kind() == fkData && f->FieldName().compare(QLatin1String("IDPRIMARY"), Qt::CaseInsensitive) != 0)
            values.emplace_back(f, f->Value());
    const QStringList cleared = profile == TInvoiceProfile::Incoming
                                    ? QStringList{QStringLiteral("ID"), QStringLiteral("BARCODE"), QStringLiteral("GTIN"),
                                                  QStringLiteral("ID_CARDS")}
                                    : QStringList{QStringLiteral("ID")};
    // The copy takes the values as they are: the field handlers stay silent meanwhile.
    std::vector<std::function<void(Field &)>> handlers;
    // Entry i of handlers belongs to entry i of values; the guard below relies on that pairing to
    // give every field its own handler back.
    for (auto &v : values)
        handlers.push_back(std::exchange(v.first->OnChange, nullptr));
    struct Restore
    {
        std::vector<std::pair<Field *, Variant>> &v;
        std::vector<std::function<void(Field &)>> &h;
        ~Restore()
        {
            for (size_t i = 0; i < v.size(); ++i)
                v[i].first->OnChange = std::move(h[i]);
        }
    } restore{values, handlers};
    rows.DisableControls();
    try {
        rows.Append();
        for (auto &v : values)
            v.first->SetValue(cleared.contains(v.first->FieldName().toUpper()) ? Variant::null() : v.second);
        rows.Post();
    } catch (...) {
        // A failed SetValue or Post can leave the half-filled row in insert state, so it is
        // cancelled before the exception goes on to the caller.
        if (rows.State() == dsInsert)
            rows.Cancel();
        rows.EnableControls();
        throw;
    }
    rows.EnableControls();
    return true;
}

const QSet<QString> &RequiredFields(TInvoiceProfile profile)
{
    static const QSet<QString> in = {
        QStringLiteral("ID_GOODS"), QStringLiteral("CODE_GOODS"), QStringLiteral("ID_CARDS"), QStringLiteral("PRICE"),
        QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"), QStringLiteral("PRICE_OUT"), QStringLiteral("PRICE_FIRST"),
        QStringLiteral("PRICE_REGISTRY"), QStringLiteral("SHELF_LIFE"), QStringLiteral("SERIA"),
        QStringLiteral("CUSTOMS_DECLARATION"), QStringLiteral("BARCODE"), QStringLiteral("GTIN"), QStringLiteral("CERTIFICATE"),
        QStringLiteral("ANALIZE"), QStringLiteral("PASSPORT"), QStringLiteral("GOST"), QStringLiteral("GRADE"),
        QStringLiteral("ARTICLE_CARD"), QStringLiteral("REG_NUMBER")};
    // A subset of the incoming fields. Three of the fields DuplicateRow empties on an incoming
    // row, ID_CARDS, BARCODE and GTIN, are in the incoming set, so NextField can lead the user to
    // them.
    static const QSet<QString> out = {QStringLiteral("ID_GOODS"), QStringLiteral("CODE_GOODS"), QStringLiteral("ID_CARDS"),
                                      QStringLiteral("PRICE"), QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR")};
    return profile == TInvoiceProfile::Incoming ? in : out;
}

int NextField(TInvoiceProfile profile, const std::vector<std::pair<QString, bool>> &columns)
{
    const QSet<QString> &required = RequiredFields(profile);
    // The result depends on the order of columns, which the caller gives from left to right. For
    // an outgoing invoice, NAME empty, Price filled and Quantity empty give 2: NAME is not
    // required and Price has its value.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].second && required.contains(columns[i].first.toUpper()))
            return int(i);
    return -1;
}

bool CanRepeat(const QString &column)
{
    static const QSet<QString> k = {QStringLiteral("NAME_PRODUCERS"),          QStringLiteral("NAME_CERTIFIERS"),
                                    QStringLiteral("NAME_CERTIFIERS_ANALIZE"), QStringLiteral("ID_PRODUCERS"),
                                    QStringLiteral("ID_CERTIFIERS"),           QStringLiteral("ID_CERTIFIERS_ANALIZE")};
    return k.contains(column.toUpper());
}

bool RepeatLast(MemDataSet &rows, const QString &column, qint64 lastProducer, qint64 lastSertif, qint64 lastAnalize)
{
    const QString c = column.toUpper();
    if (!CanRepeat(c) || !rows.Active() || rows.IsEmpty())
        return false;
    if (rows.State() != dsEdit && rows.State() != dsInsert)
        rows.Edit();
    // The suffix picks the field, so the NAME_ and ID_ columns of a pair both write the ID.
    // NAME_CERTIFIERS_ANALIZE sets ID_CERTIFIERS_ANALIZE; what is left after CanRepeat is the
    // plain CERTIFIERS pair.
    if (c.endsWith(QLatin1String("PRODUCERS")))
        rows.FieldByName(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(lastProducer);
    else if (c.endsWith(QLatin1String("_ANALIZE")))
        rows.FieldByName(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetAsLargeInt(lastAnalize);
    else
        rows.FieldByName(QStringLiteral("ID_CERTIFIERS"))->SetAsLargeInt(lastSertif);
    // Posted and put into edit again: the calculated fields follow.
    rows.Post();
    rows.Edit();
    return true;
}

QRect IncPos(const QRect &window, const QRect &screen, int left, int top)
{
    QRect r(left + 40, top + 40, window.width() - 40, window.height() - 40);
    // QRect::right() is left + width - 1, hence the + 1. On a screen 1920 wide, a window 800 wide
    // at left 1300 moves to 1340 with width 760; it would end at 2100, so the width is cut to 580.
    if (r.left() + r.width() > screen.right() + 1)
        r.setWidth(screen.right() + 1 - r.left());
    if (r.top() + r.height() > screen.bottom() + 1)
        r.setHeight(screen.bottom() + 1 - r.top());
    return r;
}

void DelRecord(const TDelRecordHost &h)
{
    MemDataSet &rows = *h.Rows;
    // Rows, Selected, CalcFieldsDisabled and Confirm must be set, as they are used without a test.
    // Allowed, Marks, Changed and ShowSummary may be left empty.
    if (!rows.Active() || rows.IsEmpty() || (h.Allowed && !h.Allowed()))
        return;
    postPending(rows);
    rows.DisableControls();
    // A counter rather than a flag, so it nests with other holders; it is lowered again below
    // after a refusal or a caught Exception too.
    ++*h.CalcFieldsDisabled;
    try {
        QSet<qint64> &selected = *h.Selected;
        const bool many = !selected.isEmpty();
        const QString question =
            QStringLiteral("Удалить запис") + (many ? QStringLiteral("и") : QStringLiteral("ь")) + QStringLiteral("?");
        if (h.Confirm(question)) {
            auto drop = [&] {
                // Marks go first, while the row is still current and its key can be read. Locate
                // is repeated until it finds nothing, as one row may have several marks.
                if (h.Marks) {
                    const Variant k(key(rows)->AsLargeInt());
                    while (h.Marks->Locate(QStringLiteral("IDPRIMARY"), k))
                        h.Marks->Delete();
                }
                rows.Delete();
            };
            if (many) {
                rows.First();
                // Delete makes the following row current, so Next is called only for a row that
                // stays; calling it after a deletion would skip a row.
                while (!rows.Eof()) {
                    if (selected.contains(key(rows)->AsLargeInt()))
                        drop();
                    else
                        rows.Next();
                }
                // Reached only when the whole walk succeeded. After an exception the marks stay,
                // and rows deleted before it are not brought back here.
                selected.clear();
            } else {
                drop();
            }
            if (h.Changed)
                h.Changed();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу удалить строку!"));
    }
    // The counter is lowered before the summary is shown, and the controls are enabled last, so
    // the grid repaints once for the whole deletion.
    --*h.CalcFieldsDisabled;
    if (h.ShowSummary)
        h.ShowSummary();
    rows.EnableControls();
}

} // namespace invoicerows
