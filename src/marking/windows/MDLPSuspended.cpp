/*
 * Pages through one of three service registers, chosen by TMDLPSuspendedKind, and loads the
 * entries into an in-memory table. The kind selects a set of texts, a column table and a row
 * filler, and these must agree. A caller builds the members with one of the two filter functions
 * and passes them to Run, which resets the counts, defines the table, lets readPages fetch and
 * fill page by page, and shows an alert if that stops or fails. Received is shared by both methods
 * and is at once the count shown and the offset of the next page.
 */
#include "MDLPSuspended.h"

#include "Exceptions.h"
#include "MDLPJournals.h"
#include "MDLPMarkCodes.h"
#include "MDLPOurMarks.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Filled by position: request path, throttle name, four error texts in the order readPages makes
// its checks, the headers of the stop and error alerts, and the sort flag. The flag is false here
// because the on-hold columns have no op_date to sort by.
const TMDLPSuspendedTexts kSuspOnHold = {
    "reestr/sgtin/on_hold",
    "SGTIN_ON_HOLD",
    "Неожиданный ответ сервера МДЛП при поиске приостановленных:\r\n",
    "Неожиданный ответ сервера МДЛП при поиске приостановленных (JSONPair): \r\n",
    "Неожиданный ответ сервера МДЛП при поиске приостановленных (не найден \"entries\"):\r\n",
    "Неожиданный ответ сервера МДЛП при поиске приостановленных (\"entries\" не является массивом):\r\n",
    "Поиск приостановленных КИЗ",
    "Ошибка в поиске приостановленных КИЗ",
    false};
const TMDLPSuspendedTexts kSuspKKM = {
    "reestr/sgtin/kkt/awaiting-withdrawal/filter",
    "AWAITING_WITHDRAWAL",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД:\r\n",
    "Неожиданный ответ сервера МДЛП при наших SGTIN(JSONPair): \r\n",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД (не найден \"entries\"):\r\n",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД (\"entries\" не является массивом):\r\n",
    "Поиск КИЗ, ожидающих вывода по ОФД через ККМ",
    "Ошибка поиска КИЗ, ожидающих вывода по ОФД через ККМ",
    true};
const TMDLPSuspendedTexts kSuspRR = {
    "reestr/sgtin/device/awaiting-withdrawal/filter",
    "AWAITING_WITHDRAWAL",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД через РВ:\r\n",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN(JSONPair): \r\n",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД  через РВ (не найден \"entries\"):\r\n",
    "Неожиданный ответ сервера МДЛП при поиске SGTIN, ожидающих вывода по ОФД  через РВ (\"entries\" не является "
    "массивом):\r\n",
    "Поиск в реестре КИЗ, ожидающих вывода через РВ",
    "Ошибка поиска в реестре КИЗ, ожидающих вывода через РВ",
    true};

struct SuspColumn
{
    const char *Name;
    int Size;
};

// Each name is both the table's column and the JSON member read into it, so renaming one changes
// what is read. The size is the length at which suspPut cuts a value.
const SuspColumn kOnHoldColumns[] = {
    {"id", 50},          {"inn", 50},           {"gtin", 30},           {"sgtin", 50},
    {"status", 50},      {"status_date", 50},   {"batch", 50},          {"owner", 300},
    {"emission_type", 30}, {"release_date", 30}, {"emission_operation_date", 30}, {"federal_subject_code", 10},
    {"federal_subject_name", 300}, {"expiration_date", 30}, {"prod_name", 300}, {"sell_name", 300},
    {"full_prod_name", 300}, {"reg_holder", 300}, {"pack1_desc", 300}, {"pack3_id", 300},
    {"source_type", 30}, {"last_tracing_op_date", 50}, {"drug_code", 100}, {"prod_d_name", 50},
    {"prod_form_name", 50}, {"billing_info", 300}, {"vzn_drug", 10}};
// A column added here must also go into kKKMPlain or be filled by hand in MDLPFillSuspendedRow, as
// the two text columns and the two last_check_status ones are; otherwise it stays unset.
const SuspColumn kKKMColumns[] = {
    {"sgtin", 50},       {"sold_type", 50},      {"sold_type_text", 50},  {"status", 50},
    {"status_text", 50}, {"op_date", 50},        {"inn", 50},             {"last_check_status_date", 50},
    {"last_check_status_violation_reasons", 1000}, {"price", 20}, {"vat_value", 20}, {"sold_part", 20},
    {"discount", 20},    {"prescription_num", 50}, {"prescription_date", 50}, {"prescription_series", 100},
    {"device_id", 50},   {"skzkm_origin_msg_id", 100}, {"subject_id", 100}, {"xml_document_id", 100},
    {"op_exec_date", 50}};
// Read by name like the on-hold columns, except xml_document_type_text, which is worked out from
// xml_document_type.
const SuspColumn kRRColumns[] = {
    {"sgtin", 50},       {"xml_document_type", 50}, {"xml_document_type_text", 100}, {"subject_id", 100},
    {"op_date", 50},     {"doc_num", 200},          {"doc_date", 50},                {"doc_series", 100},
    {"insertion_date", 50}, {"xml_document_id", 50}, {"sold_part", 20},              {"device_id", 50},
    {"skzkm_origin_msg_id", 100}};
// The KKM members read as they are (the texts and the last check come apart).
const char *const kKKMPlain[] = {"sgtin",      "sold_type",        "status",           "op_date",
                                 "inn",        "price",            "vat_value",        "sold_part",
                                 "discount",   "prescription_num", "prescription_date", "prescription_series",
                                 "device_id",  "skzkm_origin_msg_id", "subject_id",    "xml_document_id",
                                 "op_exec_date"};

// Reason code k is at index k - 1, so the order matters. A tenth entry would also need the limit
// of 9 in MDLPViolationReasonsText raised.
const char *const kSuspReasons[] = {"- нарушение лицензионных требований",
                                "- повторный вывод из оборота",
                                "- отсутствуют сведения о вводе в оборот",
                                "- не подлежит розничной реализации",
                                "- нарушение формата чека",
                                "- нарушение порядка предоставления сведений",
                                "- нарушение права владения",
                                "- истек срок годности",
                                "- отсутствие информации о рецепте"};

template <size_t N>
void suspDefineColumns(MemDataSet &t, const SuspColumn (&cols)[N])
{
    for (const SuspColumn &c : cols)
        t.GetFieldDefs().Add(QString::fromLatin1(c.Name), ftWideString, c.Size);
}

// An empty value leaves the field untouched. A long one is cut to the column's size, so 60
// characters for batch are stored as the first 50; a field of size 0 is not cut.
void suspPut(DataSet &t, const char *name, const QString &value)
{
    if (value.isEmpty())
        return;
    Field *f = t.FieldByName(QString::fromLatin1(name));
    f->SetValue(Variant(f->Size() > 0 ? value.left(f->Size()) : value));
}
QString suspMember(const QJsonObject &o, const char *name) { return MDLPJsonText(o.value(QLatin1String(name))); }

} // namespace

const TMDLPSuspendedTexts &MDLPSuspendedTexts(TMDLPSuspendedKind Kind)
{
    switch (Kind) {
    case TMDLPSuspendedKind::KKM: return kSuspKKM;
    case TMDLPSuspendedKind::RR: return kSuspRR;
    default: return kSuspOnHold;
    }
}

QString MDLPOnHoldFilterMembers(const TMDLPOnHoldFilter &F)
{
    auto text = MDLPJsonTextPair;
    return MDLPJoinMembers({text("sys_id", F.SysID), text("inn", F.INN), text("prod_name", F.ProdName),
                            text("sell_name", F.SellName), text("batch", F.Batch), text("gtin", F.GTIN),
                            text("sgtin", F.SGTIN), text("pack3_id", F.SSCC),
                            MDLPJsonDatePair(QStringLiteral("last_tracing_op_date_from"), F.LastTracingFrom),
                            MDLPJsonDatePair(QStringLiteral("emission_operation_date_from"), F.EmissionFrom)});
}

QString MDLPAwaitingFilterMembers(const TMDLPAwaitingFilter &F)
{
    auto text = MDLPJsonTextPair;
    return MDLPJoinMembers({text("branch_id", F.BranchID), text("sgtin", F.SGTIN),
                            MDLPJsonDatePair(QStringLiteral("op_start_date"), F.StartDate),
                            MDLPJsonDatePair(QStringLiteral("op_end_date"), F.LastDate)});
}

// The table may still hold another kind's columns. After Close the index goes first, because it
// names columns about to disappear, then the old fields and definitions, so that the new ones are
// not added to them. CreateDataSet comes last, as it builds the table from the definitions.
void MDLPDefineSuspendedTable(TMDLPSuspendedKind Kind, MemDataSet &Table)
{
    Table.Close();
    if (!Table.IndexName().isEmpty())
        Table.SetIndexName(QString());
    Table.SetIndexFieldNames(QString());
    Table.ClearFields();
    Table.GetFieldDefs().Clear();
    switch (Kind) {
    case TMDLPSuspendedKind::OnHold: suspDefineColumns(Table, kOnHoldColumns); break;
    case TMDLPSuspendedKind::KKM: suspDefineColumns(Table, kKKMColumns); break;
    case TMDLPSuspendedKind::RR: suspDefineColumns(Table, kRRColumns); break;
    }
    Table.SetLogChanges(false);
    Table.CreateDataSet();
}

// An unknown code gives an empty text, which suspPut skips; the code itself still shows in
// sold_type.
QString MDLPSoldTypeText(const QString &Code)
{
    if (Code == QLatin1String("0"))
        return QStringLiteral("Розничная продажа");
    if (Code == QLatin1String("1"))
        return QStringLiteral("Отпуск по льготному рецепту");
    return QString();
}

QString MDLPAwaitingStatusText(const QString &Code)
{
    static const char *const texts[] = {"Принято", "В обработке", "Завершено", "Завершено с ошибкой"};
    for (int k = 0; k < 4; ++k)
        if (Code == QString::number(k))
            return QString::fromUtf8(texts[k]);
    return QString();
}

QString MDLPAwaitingDocTypeText(const QString &Code)
{
    if (Code == QLatin1String("10521"))
        return QStringLiteral("Отпуск лекарственного препарата по льготному рецепту (информация с СКЗКМ)");
    if (Code == QLatin1String("10531"))
        return QStringLiteral("Выдача лекарственного препарата для оказания медицинской помощи (информация с СКЗКМ)");
    return QString();
}

QString MDLPViolationReasonsText(const QJsonValue &Reasons)
{
    if (!Reasons.isArray())
        return QString();
    QString out;
    for (const QJsonValue &v : Reasons.toArray()) {
        if (!v.isDouble())
            continue;
        const QString n = MDLPJsonText(v);
        const int k = n.toInt();
        // toInt gives 0 for text that is not a whole number, so such a code counts as unknown and
        // does not reach the array index.
        const bool known = k >= 1 && k <= 9 && n == QString::number(k);
        // The separator depends on the item that follows it: codes 2, 12 and 8 give "2- повторный
        // вывод из оборота, 12- ?,8- истек срок годности".
        if (!out.isEmpty())
            out += known ? QStringLiteral(",") : QStringLiteral(", ");
        out += n + (known ? QString::fromUtf8(kSuspReasons[k - 1]) : QStringLiteral("- ?"));
    }
    return out;
}

// Sets fields and nothing more: the caller must have appended the row and must post it, on a table
// defined for the same Kind.
void MDLPFillSuspendedRow(TMDLPSuspendedKind Kind, DataSet &T, const QJsonObject &E)
{
    switch (Kind) {
    case TMDLPSuspendedKind::OnHold:
        for (const SuspColumn &c : kOnHoldColumns) {
            const QString v = suspMember(E, c.Name);
            // The status column holds the readable text in place of the code, whereas the KKM
            // register keeps both in separate columns.
            suspPut(T, c.Name, qstrcmp(c.Name, "status") == 0 && !v.isEmpty() ? MDLPSGTINStatusText(v) : v);
        }
        break;
    case TMDLPSuspendedKind::KKM: {
        for (const char *name : kKKMPlain)
            suspPut(T, name, suspMember(E, name));
        suspPut(T, "sold_type_text", MDLPSoldTypeText(suspMember(E, "sold_type")));
        suspPut(T, "status_text", MDLPAwaitingStatusText(suspMember(E, "status")));
        // The last check is a nested object, flattened here into two columns, which stay unset
        // when the entry has no such object.
        const QJsonValue check = E.value(QLatin1String("last_check_status"));
        if (check.isObject()) {
            const QJsonObject c = check.toObject();
            suspPut(T, "last_check_status_date", suspMember(c, "date"));
            suspPut(T, "last_check_status_violation_reasons", MDLPViolationReasonsText(c.value(QLatin1String("violation_reasons"))));
        }
        break;
    }
    case TMDLPSuspendedKind::RR:
        for (const SuspColumn &c : kRRColumns)
            if (qstrcmp(c.Name, "xml_document_type_text") != 0)
                suspPut(T, c.Name, suspMember(E, c.Name));
        suspPut(T, "xml_document_type_text", MDLPAwaitingDocTypeText(suspMember(E, "xml_document_type")));
        break;
    }
}

// Run must have zeroed Received and Total and defined Table before this. Failures and stops leave
// as exceptions, so the rows and counts gathered so far stay in place for Run's alert.
void TMDLPRegisterPages::readPages(const QString &Members, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait)
{
    const TMDLPSuspendedTexts &t = MDLPSuspendedTexts(FKind);
    const QString body = MDLPFilterBody(Members);
    // The body runs before the test because Total is unknown until the first answer. With 250
    // entries and full pages the offsets are 0, 100 and 200, and the loop ends when Received
    // reaches 250.
    do {
        QString answer;
        MDLPQueryString(QStringLiteral("POST"), QString::fromLatin1(t.Path),
                        QString(body).replace(QStringLiteral("<SF>"), QString::number(Received)), answer, false, false,
                        0, Wait, QString::fromLatin1(t.Throttle), QStringList(), IdOrg);
        // Adds the raw answer to the text, so the alert shows what the service sent. It always
        // throws, so the code after a check can rely on what was checked.
        auto fail = [&](const char *text) { throw EMDLP(QString::fromUtf8(text) + answer); };
        const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
        if (!doc.isObject())
            fail(t.E1);
        const QJsonObject o = doc.object();
        if (!o.contains(QLatin1String("total")))
            fail(t.E2);
        // Taken anew from each page, so a register that grows or shrinks during the run moves the
        // end of the loop.
        Total = MDLPJsonText(o.value(QLatin1String("total"))).toInt();
        if (!o.contains(QLatin1String("entries")))
            fail(t.E3);
        const QJsonValue entries = o.value(QLatin1String("entries"));
        if (!entries.isArray())
            fail(t.E4);
        const QJsonArray list = entries.toArray();
        for (int i = 0; i < list.size(); ++i) {
            const QJsonValue e = list.at(i);
            if (e.isUndefined())
                throw EMDLP(QStringLiteral("Не найден элемент под номером %1 в массиве \"entries\": \r\n").arg(i) + answer);
            if (!e.isObject())
                throw EMDLP(QStringLiteral("Неожиданный тип элемента %1 в массиве \"entries\": \r\n").arg(i) + answer);
            Table.Append();
            try {
                MDLPFillSuspendedRow(FKind, Table, e.toObject());
                Table.Post();
            } catch (...) {
                // Drops the half-filled row, so the table is not left in the middle of an append;
                // rows posted earlier stay.
                Table.Cancel();
                throw;
            }
        }
        // Advances by the rows received and not by the 100 asked for, so a short page leaves no
        // gap before the next offset.
        Received += int(list.size());
        if (Wait) {
            Wait->SetProgressBarMax(Total);
            Wait->SetProgressBarPos(Received);
        }
        if (AfterPage)
            AfterPage(Received);
        // The stop is looked at after the page is stored and counted, so the rows in the table
        // match the count in the alert.
        if (Wait && Wait->CheckStop())
            throw EAbort(QStringLiteral("Остановлено пользователем"));
        if (list.isEmpty())
            break; // the service would give the same empty page again
    } while (Received < Total);
}

TMDLPRegisterPages::TResult TMDLPRegisterPages::Run(const QString &Members, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait)
{
    const TMDLPSuspendedTexts &t = MDLPSuspendedTexts(FKind);
    Received = 0;
    Total = 0;
    // Stands outside the try, so a failure to define the table goes to the caller and not into an
    // alert.
    MDLPDefineSuspendedTable(FKind, Table);
    TResult result = Done;
    const QString counts = QStringLiteral("Выведено позиций: %1 из %2");
    try {
        readPages(Members, IdOrg, Table, Wait);
    } catch (EAbort &) {
        result = Stopped;
        CreateHintW(QStringLiteral("Операция остановлена пользователем\r\n") + counts.arg(Received).arg(Total),
                    QString::fromUtf8(t.StopHeader));
    } catch (Exception &e) {
        result = Failed;
        CreateHintE(e.message() + QStringLiteral("\r\n") + counts.arg(Received).arg(Total), QString::fromUtf8(t.ErrorHeader));
    }
    // Done after a stop or a failure as well, so a partial list is sorted too. op_date is a text
    // column, so the order is that of its text.
    if (t.SortByOpDate) {
        // The table may have kept MAIN from an earlier run, as MDLPDefineSuspendedTable clears the
        // name of the active index and does not delete the index itself.
        if (!Table.FindIndexDef(QStringLiteral("MAIN")))
            Table.AddIndex(QStringLiteral("MAIN"), QStringLiteral("op_date"), 0, QStringLiteral("op_date"));
        Table.SetIndexName(QStringLiteral("MAIN"));
    }
    return result;
}
