/*
 * Decides how a cell of a marks list is coloured, what a scanned code leads to on each page, and
 * which rows hold a box code still to be unpacked. The colouring reads its row through a callback
 * and so needs no dataset, while the scan route and the SSCC collection work on the table itself
 * and move its cursor. Rule names, an answer struct or row keys go back to the caller; nothing is
 * painted or filled in here.
 */
#include "MarksListRules.h"

#include "DataSet.h"
#include "MDLPMarkCodes.h"

const char *const MarksIdentifierColumns[4] = {"SENDER_STORAGE_ID", "SENDER_ID", "RECEIVER_STORAGE_ID", "RECEIVER_ID"};

namespace {

// Null and empty values both become an empty string, so the comparisons below treat two unset
// identifiers as equal.
QString text(const MarksRowValue &row, const char *column)
{
    const Variant v = row(QString::fromLatin1(column));
    return v.isNullOrEmpty() ? QString() : v.toString();
}

bool isColumn(const QString &column, const char *name) { return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

bool isIdentifierColumn(const QString &column)
{
    for (const char *c : MarksIdentifierColumns)
        if (isColumn(column, c))
            return true;
    return false;
}

bool noCode(const MarksRowValue &row)
{
    return text(row, "BARCODE").isEmpty() && text(row, "SGTIN").isEmpty() && text(row, "BOXNUMBER").isEmpty();
}

} // namespace

bool MarksBadOrgs(const MarksRowValue &row)
{
    if (text(row, "SENDER_ID") == text(row, "RECEIVER_ID"))
        return true;
    // Reached only when the organisations differ; two empty storage IDs count as equal here and
    // mark the row too.
    return text(row, "SENDER_STORAGE_ID") == text(row, "RECEIVER_STORAGE_ID");
}

// With sender and receiver both 5, storages 10 and 11 pass (false), while 10 and 10 are reported
// (true). Two empty organisation IDs are equal, so the storages decide.
bool MarksTransferBadOrgs(const MarksRowValue &row)
{
    if (text(row, "SENDER_ID") != text(row, "RECEIVER_ID"))
        return true;
    return text(row, "SENDER_STORAGE_ID") == text(row, "RECEIVER_STORAGE_ID");
}

MarksCellAnswer MarksCellRules(MarksListKind kind, const MarksRowValue &row, const QString &column, bool selected,
                               const std::function<bool(const MarksRowValue &)> &badOrgs)
{
    MarksCellAnswer a;
    if (selected)
        a.Rules << QStringLiteral("SELECTED");
    // An empty SGTIN has length 0 and therefore turns red as well.
    const bool sgtinRed = isColumn(column, "SGTIN") && text(row, "SGTIN").length() != 27;
    if (kind == MarksListKind::Incoming) {
        a.RedFont = sgtinRed;
        const Variant type = row(QStringLiteral("INVOICE_TYPE"));
        // A missing type becomes -1, so it matches neither of the reason rules.
        const int t = type.isNullOrEmpty() ? -1 : type.toInt();
        if (t == 2)
            a.Rules << QStringLiteral("ReturnReasons");
        else if (t == 1)
            a.Rules << QStringLiteral("TransferReasons");
        if (isIdentifierColumn(column) && row(column).isNullOrEmpty())
            a.Rules << QStringLiteral("IDS");
        else if (isColumn(column, "BARCODE") && noCode(row))
            a.Rules << QStringLiteral("IDS");
        // The incoming list ends here, so badOrgs is not consulted for it.
        return a;
    }
    if (isColumn(column, "SENDER_STORAGE_ID") || isColumn(column, "SENDER_ID")) {
        if (row(column).isNullOrEmpty())
            a.Rules << QStringLiteral("IDS");
    } else if (isColumn(column, "RECEIVER_STORAGE_ID") || isColumn(column, "RECEIVER_ID")) {
        const bool empty = row(column).isNullOrEmpty();
        const Variant nr = row(QStringLiteral("RECEIVER_MDLP_NOTREG"));
        const bool notReg = !nr.isNullOrEmpty() && nr.toInt() != 0;
        // The receiver must be either filled in or flagged as not registered, not both and not
        // neither. Empty with flag 0 gives IDS, empty with flag 1 does not, and a filled ID with
        // flag 1 gives IDS again.
        if (empty != notReg)
            a.Rules << QStringLiteral("IDS");
    } else if (isColumn(column, "BARCODE") && noCode(row)) {
        a.Rules << QStringLiteral("IDS");
    }
    a.RedFont = sgtinRed;
    // A test passed by the caller replaces the default one; an empty function falls back to
    // MarksBadOrgs. The rule is added after IDS, so one cell can carry both.
    if (isIdentifierColumn(column) && (badOrgs ? badOrgs(row) : MarksBadOrgs(row)))
        a.Rules << QStringLiteral("COLORBADORGS");
    return a;
}

QString MarksScanAnswer::Message() const
{
    switch (What) {
    case FillSGTIN:
        return QStringLiteral("Добавлен SGTIN в поле фильтра по SGTIN");
    case FillSSCC:
        return QStringLiteral("Добавлен SSCC в поле фильтра по SSCC");
    case NotFound:
        return QStringLiteral("Код не найден в данном списке");
    case TableClosed:
        return QStringLiteral("Таблица не открыта");
    default:
        return QString();
    }
}

MarksScanAnswer MarksScannerRoute(MarksScanPage page, const QString &code, DataSet *table)
{
    MarksScanAnswer a;
    if (page == MarksScanPage::General) {
        // SGTIN is tried first and SSCC only when that yields nothing. If neither is recognised,
        // the answer stays Nothing and unconsumed, so the caller may pass the code on.
        const QString sgtin = MDLPMarkToSGTIN(code);
        if (!sgtin.isEmpty()) {
            a.What = MarksScanAnswer::FillSGTIN;
            a.Text = sgtin;
            a.Consumed = true;
            return a;
        }
        const QString sscc = MDLPExtractSSCC(code);
        if (!sscc.isEmpty()) {
            a.What = MarksScanAnswer::FillSSCC;
            a.Text = sscc;
            a.Consumed = true;
        }
        return a;
    }
    if (page == MarksScanPage::Data) {
        // Set before the table is checked, so the code is consumed even when the table is closed
        // or the barcode is not found.
        a.Consumed = true;
        if (!table || !table->Active()) {
            a.What = MarksScanAnswer::TableClosed;
            return a;
        }
        a.What = table->Locate(QStringLiteral("barcode"), Variant(code), 0) ? MarksScanAnswer::Located
                                                                            : MarksScanAnswer::NotFound;
    }
    return a;
}

QStringList MarksSSCCToUnpack(DataSet &table)
{
    QStringList keys;
    if (!table.Active())
        return keys;
    // The walk below moves the cursor, so the position is saved first and restored before the
    // controls are enabled again.
    const Bookmark here = table.GetBookmark();
    table.DisableControls();
    auto s = [&](const char *c) {
        Field *f = table.FindField(QString::fromLatin1(c));
        return !f || f->IsNull() ? QString() : f->AsString();
    };
    for (table.First(); !table.Eof(); table.Next()) {
        Field *st = table.FindField(QStringLiteral("IO_STATUS"));
        const bool unpacked = st && !st->IsNull() && st->AsInteger() == 7;
        // A null or missing last document type reads as an empty string, which differs from 912,
        // so a box with no document yet is included.
        if (!s("BOXNUMBER").isEmpty() && s("SGTIN").isEmpty() && s("IO_LAST_DOC_TYPE") != QLatin1String("912") && !unpacked)
            keys << s("ID");
    }
    table.GotoBookmark(here);
    table.EnableControls();
    return keys;
}

QString MarksLastDocTypeName(const QString &code) { return MDLPLastDocTypeName(code).left(50); }
