/*
 * Writes one supplier document as a tree of inserts: the header first, then each row under the
 * header's ID, then that row's marks under the row's ID. The two column lists decide which names a
 * caller may use, and InsertSql turns the caller's name and value pairs into a statement with
 * bound parameters. The database overload opens a write transaction and delegates to the
 * transaction overload, which does the inserting.
 */
#include "ImportRegister.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "WorkScope.h"

namespace {

QStringList Split(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The INSERT of the given columns, each bound by its own name.
QString InsertSql(const char *table, const ImportColumnValues &values, const QStringList &allowed,
                  const QString &parentColumn, fb::VarArr &bound)
{
    // Both lists grow in step, so column and parameter match by position. NUMBER_DOC and SUMMARY
    // for import_invoices give "insert into import_invoices (NUMBER_DOC, SUMMARY) values
    // (:NUMBER_DOC, :SUMMARY) returning id".
    QStringList columns, params;
    // The parent column goes first and its value is not added here: the caller must have put it
    // into bound beforehand, or the values shift against the parameters.
    if (!parentColumn.isEmpty()) {
        columns << parentColumn;
        params << QLatin1Char(':') + parentColumn;
    }
    for (const auto &[name, value] : values) {
        const QString upper = name.trimmed().toUpper();
        // Column names become part of the SQL text and cannot be bound, so a name outside the list
        // must stop here. The comparison uses the trimmed, upper-case form, and the lists are
        // therefore kept in upper case.
        if (!allowed.contains(upper))
            throw Exception(QStringLiteral("Неизвестное поле реестра импортированных накладных: ") + name);
        if (columns.contains(upper))
            throw Exception(QStringLiteral("Поле реестра импортированных накладных задано дважды: ") + name);
        columns << upper;
        params << QLatin1Char(':') + upper;
        bound.push_back(value);
    }
    return QStringLiteral("insert into %1 (%2) values (%3) returning id")
        .arg(QLatin1String(table), columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

const QString kMarkInsert = QStringLiteral(
    "insert into import_invoices_marks (id_import_invoices_rows, barcode, sgtin, boxnumber, isrefused) "
    "values (:id_import_invoices_rows, :barcode, :sgtin, :boxnumber, :isrefused)");

// An empty mark text is stored as NULL, not as an empty string.
Variant TextOrNull(const QString &s)
{
    return s.isEmpty() ? Variant::null() : Variant(s);
}

} // namespace

const QStringList &ImportInvoiceColumns()
{
    static const QStringList columns = Split(
        "SYSTAG ID_EXTERN IMPORT_DT DATE_DOC DATE_SHIPPING NUMBER_DOC SUMMARY ID_ORGS NAME_ORG ID_ORG_EXTERN "
        "INN_ORG KPP_ORG ORG_ADV ID_CONSIGNEE NAME_CONSIGNEE ID_CONSIGNEE_EXTERN INN_CONSIGNEE KPP_CONSIGNEE "
        "STORAGE_ADV ID_CONSIGNOR NAME_CONSIGNOR ID_CONSIGNOR_EXTERN DOC_REASON_ADV INFO_PREQ PACKDATA "
        "DATE_DELETED DATE_REJECTED_ORG EXPORT_MAIN_DT ANSWER_DT ANSWER_TYPE ANSWER_COMMENT EGAIS_WBREGID "
        "EGAIS_FIXNUMBER EGAIS_FIXDATE EGAIS_ANSWER_TRANSPORTID EDO_ID EDO_STATUS EDO_REGDT EDO_INN_ORG "
        "EDO_KPP_ORG EDO_INN_CONSIGNEE EDO_KPP_CONSIGNEE");
    return columns;
}

const QStringList &ImportInvoiceRowColumns()
{
    static const QStringList columns = Split(
        "NAME FORM MNN CODE PRODUCT_TYPE VCODE QUANTITY QUANTITY_REFUSED PRICE PRICE_WO_NDS PRICE_OUT "
        "PRICE_FIRST PRICE_FIRST_W_NDS PERCENT_FIRST PRICE_REGISTRY SUMMARY SUMMARY_WO_NDS SUMMARY_NDS NDS "
        "PLACE_CAP PLACE_CAP1 SHELF_LIFE SERIA CERTIFICATE NAME_CERTIFICATE DATE_CERTIFICATE "
        "SHELF_LIFE_CERTIFICATE ANALIZE CODE_ANALIZE NAME_ANALIZE DATE_ANALIZE CODE_PRODUCER NAME_PRODUCER "
        "INN_PRODUCER KPP_PRODUCER CODE_COUNTRY NAME_COUNTRY CODE_ISO_NUM_COUNTRY ADDRESS_COUNTRY "
        "CUSTOMS_DECLARATION BARCODE GTIN PASSPORT DATE_PASSPORT REG_NUMBER CAPACITY ALCVOLUME ADV_PRICES_IN "
        "ISMARKING DATE_PRODUCER_OUT EGAIS_REGID EGAIS_BREGID EGAIS_INFORMBREGID");
    return columns;
}

qint64 InsertImportInvoice(fb::Transaction *tr, const ImportRegisterEntry &entry)
{
    fb::WorkScope scope(tr);
    fb::StatementSet statements;
    try {
        fb::VarArr bound;
        const QString headerSql = InsertSql("import_invoices", entry.Header, ImportInvoiceColumns(), QString(), bound);
        const qint64 id = statements.Value(tr, headerSql, bound).toInt64();
        for (const ImportRegisterRow &row : entry.Rows) {
            // Starts with the header's ID, the value for the parent column ID_IMPORT_INVOICES;
            // InsertSql appends the row's own values after it.
            fb::VarArr rowValues{Variant(id)};
            const QString rowSql = InsertSql("import_invoices_rows", row.Values, ImportInvoiceRowColumns(),
                                             QStringLiteral("ID_IMPORT_INVOICES"), rowValues);
            const qint64 rowId = statements.Value(tr, rowSql, rowValues).toInt64();
            for (const ImportRegisterMark &m : row.Marks)
                statements.Value(tr, kMarkInsert,
                                 {Variant(rowId), TextOrNull(m.Barcode), TextOrNull(m.Sgtin), TextOrNull(m.BoxNumber),
                                  Variant(m.Refused ? 1 : 0)});
        }
        // The prepared statements are released before the transaction ends, here and on the error
        // path.
        statements.clear();
        scope.Commit();
        return id;
    } catch (...) {
        statements.clear();
        throw;
    }
}

qint64 InsertImportInvoice(fb::Database *db, const ImportRegisterEntry &entry)
{
    fb::WorkScope scope(db, true);
    const qint64 id = InsertImportInvoice(scope.transaction(), entry);
    scope.Commit();
    return id;
}
