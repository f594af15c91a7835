#pragma once
// What the documents the organisation sends to the EGAIS transport module share: templates
// filled in one pass, the logs of sent documents under the user's data folder, the reading of
// the module's answer, and the numbering of the journal of outgoing EGAIS documents.
#include "EgaisTransport.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace fb {
class Transaction;
}

namespace egais {

// The register's namespaces are the operator's host followed by each document's path.
inline const QString kNamespaceHost = QStringLiteral("http://fsrar.ru");

// Replaces the "{NAME}" placeholders of the template in one pass: text coming from a value is
// never searched again, an unknown placeholder stays as it is.
QString FillTemplate(const QString &tmpl, const QMap<QString, QString> &values);

// EncodeXHTML of a value, skipped for the plain values most are.
QString Escaped(const QString &value);

// Writes bytes to the user's data folder + "Logs/" + relativePath (folders created). Only
// names this program makes are passed in: the path never comes from a document.
void WriteLog(const QString &relativePath, const QByteArray &bytes);

// What is wrong with the module's answer to a document that needs "url" and "sign" (empty:
// nothing): no root → "Ошибка: " + the answer; "error" → errorPrefix + its text; "url" or
// "sign" missing → "Неожиданный ответ от транспортного модуля: " + the answer.
QString AnswerProblem(const TEgaisAnswer &answer, const QString &errorPrefix);

// The failure of a post that reached no module.
inline const QString kModuleUnreachable =
    QStringLiteral("Ошибка: Не могу отправить данные в транспортный модуль. Проверьте функциональность модуля");

// Posts a write-off act or a waybill and reads the answer; raises the texts above (the error
// prefix "UTM вернул ошибку: ") when the module did not accept it. answerBytes: what it answered.
TEgaisAnswer PostOutDocument(TEgaisTransport &transport, const QString &path, const QByteArray &document,
                             QByteArray &answerBytes);

// A new ID of the outgoing journal: the generator's next value times DB_VARS.CNT_STORAGES plus
// DB_VARS.STID, a Null or 0 count taken as 1 and a Null STID as 0 (the rule of ID_GLOBAL).
qint64 NewExportDocId(fb::Transaction *tr);

} // namespace egais
