/*
 * Helpers for sending documents to the EGAIS module: template filling, value escaping, log
 * writing, posting with a check of the answer, and numbering for the outgoing journal.
 * PostOutDocument chains the post, ReadAnswer and AnswerProblem, and turns a problem text into an
 * exception, so its caller gets back an accepted answer or none. The functions keep no state
 * between calls.
 */
#include "EgaisOutDocs.h"

#include "AppDataFolderUnit.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace egais {

QString FillTemplate(const QString &tmpl, const QMap<QString, QString> &values)
{
    QString out;
    out.reserve(tmpl.size());
    qsizetype i = 0;
    while (i < tmpl.size()) {
        const qsizetype open = tmpl.indexOf(QLatin1Char('{'), i);
        const qsizetype close = open < 0 ? -1 : tmpl.indexOf(QLatin1Char('}'), open);
        // Without a complete pair of braces ahead, the rest of the template is copied unchanged
        // and the loop ends.
        if (open < 0 || close < 0) {
            out += QStringView(tmpl).mid(i);
            break;
        }
        out += QStringView(tmpl).mid(i, open - i);
        const auto it = values.constFind(tmpl.mid(open + 1, close - open - 1));
        if (it != values.constEnd())
            out += *it;
        else
            out += QStringView(tmpl).mid(open, close - open + 1);
        // The scan resumes in the template after the closing brace, never in the inserted value.
        // With "x{A}y" and A = "{B}", open is 1, close is 3 and i becomes 4, so the result is
        // "x{B}y".
        i = close + 1;
    }
    return out;
}

QString Escaped(const QString &value)
{
    for (const QChar c : value)
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            return EncodeXHTML(value);
    return value;
}

void WriteLog(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = GetAppLocalDataFolder() + QStringLiteral("Logs/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A log that cannot be opened is skipped without an exception, so the caller carries on.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString AnswerProblem(const TEgaisAnswer &answer, const QString &errorPrefix)
{
    // The order matters: without a root the other fields mean nothing, and the module's own error
    // text says more than a missing "url" or "sign".
    if (!answer.HasRoot)
        return QStringLiteral("Ошибка: ") + answer.Text;
    if (answer.HasError)
        return errorPrefix + answer.Error;
    if (!answer.HasUrl || !answer.HasSign)
        return QStringLiteral("Неожиданный ответ от транспортного модуля: ") + answer.Text;
    return QString();
}

TEgaisAnswer PostOutDocument(TEgaisTransport &transport, const QString &path, const QByteArray &document,
                             QByteArray &answerBytes)
{
    if (!transport.PostDocument(path, QStringLiteral("@QueryParameters.xml"), document, answerBytes))
        throw Exception(kModuleUnreachable);
    const TEgaisAnswer a = TEgaisTransport::ReadAnswer(answerBytes);
    const QString problem = AnswerProblem(a, QStringLiteral("UTM вернул ошибку: "));
    if (!problem.isEmpty())
        throw Exception(problem);
    return a;
}

qint64 NewExportDocId(fb::Transaction *tr)
{
    // With a generator value of 7, a count of 3 and an STID of 2 the ID is 7 * 3 + 2 = 23; with a
    // count of 0 and a Null STID it is 7.
    return fb::QueryValue(tr,
                          QStringLiteral("select (next value for gen_export_docs_egais_id) * "
                                         "coalesce(nullif(cnt_storages, 0), 1) + coalesce(stid, 0) from db_vars"),
                          {})
        .toInt64();
}

} // namespace egais
