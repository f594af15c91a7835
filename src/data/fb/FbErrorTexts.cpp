/*
 * Turns a database engine error into a Russian sentence for the user, or into an empty string when
 * there is no text for it. The EFbError overload tests for a lost connection first, then mostly by
 * engine code, and the first match answers. Regular expressions pull table, key and trigger names
 * out of the engine's English message, so the result depends on its wording; two lookup tables
 * then replace those names with words users know. The std::exception overload falls back to the
 * original message where the translation is empty.
 */
#include "FbErrorTexts.h"

#include "FbClient.h"
#include "FbErrorOptions.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QStringList>

namespace fb {

namespace {

// The documents and books users know by the tables (and the triggers named after them) that
// hold them; the longest name a table or trigger begins with wins.
struct TTableName
{
    const char *Table;
    const char *Name;
};
const TTableName kTables[] = {
    {"IN_INVOICES_MARKS", "марки приходной накладной"},
    {"IN_INVOICES_ROWS", "строка приходной накладной"},
    {"IN_INVOICES", "приходная накладная"},
    {"OUT_INVOICES_MARKS", "марки расходной накладной (чека)"},
    {"OUT_INVOICES_ROWS", "строка расходной накладной (чека)"},
    {"OUT_INVOICES", "расходная накладная (чек)"},
    {"INVENTORIES", "инвентаризация"},
    {"GOODS", "справочник товаров"},
    {"CARDS", "карточка партии"},
    {"ORGS", "справочник организаций и складов"},
    {"DOC_REASONS", "справочник оснований"},
    {"DB_USERS_GROUPS", "группы пользователей"},
    {"DB_USERS", "пользователи"},
    {"PRICE_LISTS", "прайс-лист"},
    {"PAYMENTS", "платежи"},
};

// The fields a key names most often, as the windows call them.
struct TFieldName
{
    const char *Field;
    const char *Name;
};
const TFieldName kFields[] = {
    {"ID_STORAGE", "склад"},
    {"ID_GOODS", "товар"},
    {"ID_ORGS", "организация"},
    {"ID_DOC_REASONS", "основание"},
    {"ID_IN_INVOICES_ROWS", "партия"},
    {"ID_CARDS", "карточка партии"},
    {"ID_DB_USERS", "пользователь"},
    {"ID_IN_INVOICES", "приходная накладная"},
    {"ID_OUT_INVOICES", "расходная накладная"},
    {"BARCODE", "штрихкод"},
    {"CODE", "код"},
    {"NAME", "наименование"},
};

QString documentOf(const QString &tableOrTrigger)
{
    const QString t = tableOrTrigger.toUpper();
    const TTableName *best = nullptr;
    for (const TTableName &n : kTables) {
        const QString table = QString::fromLatin1(n.Table);
        // A name matches when it equals the table or continues it after an underscore.
        // IN_INVOICES_ROWS_BI therefore matches both IN_INVOICES and IN_INVOICES_ROWS, and the
        // longer one wins whatever the order of kTables.
        if ((t == table || t.startsWith(table + QLatin1Char('_'))) && (!best || qstrlen(n.Table) > qstrlen(best->Table)))
            best = &n;
    }
    return best ? QString::fromUtf8(best->Name) : QStringLiteral("таблица %1").arg(tableOrTrigger);
}

QString fieldOf(const QString &field)
{
    // Unlike documentOf this needs the whole name to match, ignoring case: ID_GOODS gives «товар»
    // (ID_GOODS), and a field not listed stays as it came.
    for (const TFieldName &n : kFields)
        if (field.compare(QString::fromLatin1(n.Field), Qt::CaseInsensitive) == 0)
            return QStringLiteral("«%1» (%2)").arg(QString::fromUtf8(n.Name), field);
    return QStringLiteral("%1").arg(field);
}

QString capture(const QString &text, const char *pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(text);
    // An empty string stands for no match, so callers can leave out an optional part by testing
    // the text alone.
    return m.hasMatch() ? m.captured(1) : QString();
}

// "(" "FIELD" = value, … ")" of the engine's "Problematic key value is" line, as "поле = value".
QString keyOf(const QString &message)
{
    // The group is greedy and runs to the last closing bracket on the line, so brackets inside a
    // value are kept.
    const QString key = capture(message, "Problematic key value is \\((.*)\\)");
    if (key.isEmpty())
        return QString();
    QStringList parts;
    // Each value runs up to the next comma: "ID_GOODS" = 5, "CODE" = 7 becomes «товар» (ID_GOODS)
    // = 5, «код» (CODE) = 7.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\"([^\"]+)\" = ([^,]+)")).globalMatch(key);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        parts << fieldOf(m.captured(1)) + QStringLiteral(" = ") + m.captured(2).trimmed();
    }
    return parts.join(QStringLiteral(", "));
}

// The document of the trigger or procedure the failure came from, " (…)"; empty for none.
QString whereOf(const QString &message)
{
    // The trigger is looked for first, so it names the document even when the message lists a
    // procedure as well. Of the procedures, only those that calculate balances have a text.
    const QString trigger = capture(message, "At trigger '([^']+)'");
    if (!trigger.isEmpty())
        return QStringLiteral(" (%1)").arg(documentOf(trigger));
    const QString procedure = capture(message, "At procedure '([^']+)'");
    if (procedure.startsWith(QLatin1String("GET_BALANCES")) || procedure.startsWith(QLatin1String("SET_GOODS_BALANCES")))
        return QStringLiteral(" (расчет остатков)");
    return QString();
}

bool has(const QString &message, const char *text) { return message.contains(QLatin1String(text), Qt::CaseInsensitive); }

} // namespace

QString UserErrorText(const EFbError &e)
{
    const unsigned options = ErrorHandlerOptions();
    const QString m = e.message();
    const qint64 code = e.gdsCode();
    // Tested ahead of the codes, so that a lost connection gets this answer whatever code the
    // error carries. Here and below, an option that is off returns empty at once instead of trying
    // the later tests.
    if (IsConnectionLost(e)) {
        if (!(options & oeLostConnect))
            return QString();
        return QStringLiteral("Нет подключения к базе данных: сервер недоступен или связь с ним прервана. Проверьте сеть и "
                              "работу сервера; программа подключится снова, когда сервер станет доступен");
    }
    if (code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock || code == isc_lock_timeout)
        return QStringLiteral("Запись изменяется на другом рабочем месте: повторите действие немного позже");
    if (code == isc_arith_except || code == isc_numeric_out_of_range || code == isc_string_truncation) {
        // The layer's own refusals of a parameter (already in Russian, naming it) stay as they are.
        if (has(m, "string right truncation"))
            return QStringLiteral("Текст длиннее, чем умещается в поле базы данных") + whereOf(m);
        if (has(m, "numeric") || has(m, "overflow") || has(m, "out of range") || has(m, "divide by zero"))
            return QStringLiteral("Число вне пределов, которые умещаются в поле базы данных") + whereOf(m);
        return QString();
    }
    if (code == isc_foreign_key) {
        if (!(options & oeForeignKey))
            return QString();
        const QString doc = documentOf(capture(m, "on table \"([^\"]+)\""));
        // One code covers two opposite cases. Here the record is still in use and doc is the table
        // that refers to it; below, the row being written points to a record that does not exist,
        // and the key shows which one.
        if (has(m, "references are present"))
            return QStringLiteral("Запись нельзя удалить или изменить: на нее ссылается %1").arg(doc);
        const QString key = keyOf(m);
        // Both values go into a single arg call, so a "%1" inside the key text is not taken for a
        // placeholder. The first letter is raised because doc opens the sentence.
        return QStringLiteral("%1: указана запись, которой нет в базе данных%2")
            .arg(doc.left(1).toUpper() + doc.mid(1), key.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(key));
    }
    if (code == isc_unique_key_violation || code == isc_no_dup) {
        if (!(options & oeUniqueViolation))
            return QString();
        const QString table = capture(m, "on table \"([^\"]+)\"");
        const QString key = keyOf(m);
        // Table and key are independent: either may be missing from the message, and its separator
        // then goes with it.
        return QStringLiteral("Такая запись уже есть%1%2")
            .arg(table.isEmpty() ? QString() : QStringLiteral(": ") + documentOf(table),
                 key.isEmpty() ? QString() : QStringLiteral(", ") + key);
    }
    if (code == isc_check_constraint) {
        if (!(options & oeCheck))
            return QString();
        const QString table = capture(m, "on view or table ([A-Za-z0-9_$]+)");
        return QStringLiteral("Значение не проходит проверку базы данных%1")
            .arg(table.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(documentOf(table)));
    }
    // Recognised by the message text rather than by a code, and not tied to an option.
    if (has(m, "Database already opened with engine instance"))
        return QStringLiteral("База данных уже открыта другой программой на этом компьютере; для работы нескольких рабочих "
                              "мест нужен сервер (README)");
    if (code == isc_login)
        return QStringLiteral("Сервер не принял учетную запись базы данных: неверное имя или пароль ([security] DBUser и "
                              "DBPassword локальных настроек)");
    if (code == isc_no_priv) {
        // Takes the kind and the name of the object together: "access to TABLE GOODS" gives "TABLE
        // GOODS".
        const QString object = capture(m, "access to ([A-Z]+ [A-Za-z0-9_$\"]+)");
        return QStringLiteral("Учетной записи базы данных не выданы права (%1): попросите администратора выполнить "
                              "\"vexctl db account\" для этой базы")
            .arg(object.isEmpty() ? QStringLiteral("нет доступа") : object);
    }
    return QString();
}

QString UserErrorText(const std::exception &e)
{
    // The engine error is tried first because only it has a translation; an Exception gives its
    // own message unchanged.
    if (const auto *fe = dynamic_cast<const EFbError *>(&e)) {
        const QString text = UserErrorText(*fe);
        return text.isEmpty() ? fe->message() : text;
    }
    if (const auto *x = dynamic_cast<const Exception *>(&e))
        return x->message();
    // what() carries plain bytes, which are read in the system's local encoding.
    return QString::fromLocal8Bit(e.what());
}

} // namespace fb
