/*
 * Looks up what the service knows about an SGTIN or the contents of an SSCC, and holds the input
 * checks for such requests. A lookup makes the request document, sends it, waits for the ticket
 * and reads that XML into an in-memory table. The parsing helpers report an unexpected answer by
 * throwing, and the run turns exceptions into a hint and a result value. The input checks return a
 * message to show, or an empty string when the input will do; the run does not call them, so they
 * belong before it.
 */
#include "MDLPLookups.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "MDLPDocuments.h"
#include "MDLPMarkCodes.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvXMLUtils.h"

#include <QDomDocument>

namespace {

// The rows are filled by these names, so a column renamed here must be renamed in lkReadRows as
// well.
const char *const k210Columns[] = {"SGTIN", "STATUS", "GTIN", "SSCC", "SERIA", "SHELF_LIFE"};
const QString kLkSendHeader = QStringLiteral("Отправка документа");

QDomElement lkAt(const QDomElement &from, const char *path) { return XMLFindPath(from, QString::fromLatin1(path)); }

// The text of a path that must be there, else the failure naming it.
QString lkRequired(const QDomElement &from, const char *path, const char *what)
{
    // Only a missing element is a failure; one that is present but empty passes and gives an empty
    // string.
    const QDomElement e = lkAt(from, path);
    if (e.isNull())
        throw Exception(QStringLiteral("Не опознанный результат запроса (") + QString::fromUtf8(what) + QLatin1Char(')'));
    return e.text();
}
QString lkOptional(const QDomElement &from, const char *path)
{
    // A missing element and an empty one look the same to the caller.
    const QDomElement e = lkAt(from, path);
    return e.isNull() ? QString() : e.text();
}

// An empty value leaves the field unset. Longer ones are cut to 100 characters, the width given to
// the columns in MDLPDefine210Table.
void lkPut(MemDataSet &t, const char *name, const QString &value)
{
    if (!value.isEmpty())
        t.FieldByName(QString::fromLatin1(name))->SetValue(Variant(value.left(100)));
}

void lkReadRows(const QDomElement &root, MemDataSet &t)
{
    // The answer has two shapes. A result with an sgtin describes one package and gives one row;
    // otherwise the contents of a box are expected under sscc_down, one row per child.
    if (!lkAt(root, "kiz_info;result;sgtin").isNull()) {
        t.Append();
        lkPut(t, "SGTIN", lkAt(root, "kiz_info;result;sgtin").text());
        // For a single package just the status and GTIN are required; it may, for instance, have
        // no enclosing box.
        lkPut(t, "STATUS", MDLPSGTINStatusText(lkRequired(root, "kiz_info;sgtin;info_sgtin;status", "STATUS")));
        lkPut(t, "SSCC", lkOptional(root, "kiz_info;sgtin;info_sgtin;sscc"));
        lkPut(t, "GTIN", lkRequired(root, "kiz_info;sgtin;info_sgtin;gtin", "GTIN"));
        lkPut(t, "SERIA", lkOptional(root, "kiz_info;sgtin;info_sgtin;series_number"));
        lkPut(t, "SHELF_LIFE", lkOptional(root, "kiz_info;sgtin;info_sgtin;expiration_date"));
        t.Post();
        return;
    }
    const QDomElement down = lkAt(root, "kiz_info;sscc_down");
    if (down.isNull())
        throw Exception(QStringLiteral("Не опознанный результат запроса (SGTIN или SSCC)"));
    for (QDomElement child = down.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        t.Append();
        // A child is either a package or a nested box, told apart by whether it has an SGTIN.
        const QDomElement code = lkAt(child, "sgtin;info_sgtin;sgtin");
        if (!code.isNull()) {
            lkPut(t, "SGTIN", code.text());
            lkPut(t, "STATUS", MDLPSGTINStatusText(lkRequired(child, "sgtin;info_sgtin;status", "STATUS")));
            lkPut(t, "SSCC", lkRequired(child, "parent_sscc", "SSCC"));
            lkPut(t, "GTIN", lkRequired(child, "sgtin;info_sgtin;gtin", "GTIN"));
            lkPut(t, "SERIA", lkRequired(child, "sgtin;info_sgtin;series_number", "SERIES_NUMBER"));
            lkPut(t, "SHELF_LIFE", lkRequired(child, "sgtin;info_sgtin;expiration_date", "EXPIRATION_DATE"));
        } else {
            // A nested box puts its own SSCC in the SGTIN column and its parent's in SSCC; the
            // remaining columns stay unset.
            lkPut(t, "SGTIN", lkRequired(child, "sscc", "SGTIN или SSCC не найдены"));
            lkPut(t, "SSCC", lkRequired(child, "parent_sscc", "PARENT_SSCC"));
        }
        t.Post();
    }
}

} // namespace

QStringList MDLPSplitSGTINs(const QString &Text)
{
    // An empty item of a pasted list ("a;;b") is no SGTIN: it is not asked for.
    QStringList items = StringToArray(Text, QStringLiteral(";,"), true);
    // A null QString equals an empty one in Qt, so this removes every empty item.
    items.removeAll(QString());
    return items;
}

QString MDLPNotFoundText(const QStringList &SGTINs)
{
    return QStringLiteral("Не найдены SGTIN:  ") + SGTINs.join(QStringLiteral(", "));
}

QString MDLPCheckSSCCInput(const QString &Input, bool LengthAsTyped)
{
    const QString s = Input.trimmed();
    if (s.isEmpty())
        return QStringLiteral("Не указан SSCC, для которого требуется сделать запрос");
    qint64 v = 0;
    // Eighteen digits fit in a signed 64-bit number, so a code of the right length cannot overflow
    // here. Zero is refused along with text that is no number.
    if (!TryStrToInt64(s, v) || v == 0)
        return QStringLiteral("Некорректный SSCC (должны быть только цифры), запрос невозможен");
    // Eighteen digits followed by a space pass when the trimmed text is measured, but count as 19
    // and are refused with LengthAsTyped.
    if ((LengthAsTyped ? Input : s).length() != 18)
        return QStringLiteral("Некорректный SSCC (длина должна составлять 18 символов), запрос невозможен");
    return QString();
}

QString MDLPCheckSGTINInput(const QString &Input)
{
    return Input.trimmed().isEmpty() ? QStringLiteral("Не указан SGTIN, для которого требуется сделать запрос") : QString();
}

QString MDLPCheck210Input(const QString &Input)
{
    return Input.trimmed().isEmpty() ? QStringLiteral("Не указан SGTIN или SSCC, для которого требуется сделать запрос")
                                     : QString();
}

QString MDLP210Document(const QString &Input)
{
    // Escaping keeps a typed "<" or "&" from breaking the XML around the code.
    const QString code = Input.trimmed().toHtmlEscaped();
    // Length alone decides the kind of query: an 18-digit SSCC asks for the box's contents, a
    // 27-character SGTIN for the package.
    const QString query = Input.length() > 20 ? QStringLiteral("<sgtin>") + code + QStringLiteral("</sgtin>")
                                              : QStringLiteral("<sscc_down>") + code + QStringLiteral("</sscc_down>");
    // The names in braces are still placeholders in the returned text; they are not filled in
    // here.
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"),
        QStringLiteral("<query_kiz_info action_id=\"210\">"),
        QStringLiteral("<subject_id>{SYS_ID_ORG}</subject_id>"),
        query,
        QStringLiteral("</query_kiz_info>"),
        QStringLiteral("</documents>")};
    return lines.join(QStringLiteral("\r\n"));
}

void MDLPDefine210Table(MemDataSet &Table)
{
    // The table is closed before its fields are dropped and rebuilt, so rows of an earlier lookup
    // do not survive.
    Table.Close();
    Table.ClearFields();
    Table.GetFieldDefs().Clear();
    for (const char *c : k210Columns)
        Table.GetFieldDefs().Add(QString::fromLatin1(c), ftWideString, 100);
    Table.SetLogChanges(false);
    Table.CreateDataSet();
}

bool MDLPParse210Ticket(const QString &Ticket, MemDataSet &Table)
{
    QDomDocument doc;
    QString error;
    // a text that is no XML leaves the document empty and is reported as an unknown result below;
    // nesting too deep for the reader is refused as such
    if (!XMLLoadText(doc, Ticket, &error) && XMLNestingDepth(Ticket) > XMLMaxDepth)
        throw Exception(error);
    const QDomElement root = doc.documentElement();
    const QDomElement found = lkAt(root, "kiz_info;result;found");
    // Without a "found" element the answer is a processing result, and it always ends in an
    // exception. An operation result "A" with the comment "B" is reported as "A: B".
    if (found.isNull()) {
        QString text = lkOptional(root, "result;operation_result");
        const QDomElement comment = lkAt(root, "result;operation_comment");
        if (!comment.isNull())
            text += QStringLiteral(": ") + comment.text();
        if (text.isEmpty())
            throw Exception(QStringLiteral("Неопознанный результат запроса (см.исходные данные ответа)"));
        throw Exception(QStringLiteral("Результат: ") + text);
    }
    // Not found is an ordinary outcome, returned as false with no row added.
    if (!StrToBoolProtected(found.text()))
        return false;
    try {
        lkReadRows(root, Table);
    } catch (...) {
        // A required element may turn out missing after Append. The half-filled row is cancelled
        // so the table is not left in edit state; rows already posted remain.
        if (Table.State() == dsInsert || Table.State() == dsEdit)
            Table.Cancel();
        throw;
    }
    return true;
}

TMDLP210Query::TResult TMDLP210Query::Run(const QString &Input, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait)
{
    // Cleared first, so that after a failure neither value can be mistaken for one from the
    // previous run.
    Answer.clear();
    DocumentID.clear();
    // This stands outside the try block: a failure to build the table reaches the caller instead
    // of becoming Failed.
    MDLPDefine210Table(Table);
    try {
        MDLPSendDocument(MDLP210Document(Input), nullptr, 0, DocumentID, 0, IdOrg);
        // The ticket is requested by the document id that the sending step has just supplied, so
        // the two calls cannot change places.
        Answer = MDLPGetTicket(DocumentID, Wait, 0, true, IdOrg);
        if (!MDLPParse210Ticket(Answer, Table)) {
            CreateHintW(QStringLiteral("Результат: SGTIN или SSCC не найден"));
            return NotFound;
        }
        return Done;
    } catch (EAbort &) {
        // The user's stop has its own handler ahead of the general one, so it is reported as
        // Stopped and not as an error.
        CreateHintW(QStringLiteral("Остановлено пользователем"), kLkSendHeader);
        return Stopped;
    } catch (Exception &e) {
        CreateHintE(e.message(), kLkSendHeader);
        return Failed;
    }
}
