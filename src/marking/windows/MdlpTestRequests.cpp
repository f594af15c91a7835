/*
 * Runs hand-made MDLP requests for one organisation and reports through two channels: Result, the
 * answer to show, and the AddLog callback, the progress and errors. Each operation clears Result
 * first and catches Exception, so a failed call leaves an error line in the log instead of
 * raising. Execute and SendDocument finish by writing a request folder whether or not the call
 * succeeded, while the three token operations write none.
 */
#include "MdlpTestRequests.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "LogFileUnit.h"
#include "MDLPDocuments.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "zvFiles.h"

#include <QFile>

// No verb is kept with a path: MdlpTestMethod derives it from the data, so a filter path goes out
// as POST only when a body such as MdlpTestEmptyFilter is supplied.
const char *const MdlpTestPaths[7] = {"documents/income", "documents/outcome", "reestr/sgtin/filter",
                                      "reestr/sgtin/kkt/awaiting-withdrawal/filter", "auth/logout",
                                      "users/current/preferences", "rights/current"};
const char *const MdlpTestEmptyFilter = "{\"filter\":{},\"start_from\": 0,\"count\":100}";

QString MdlpTestMethod(const QString &Data) { return Data.trimmed().isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"); }

QString MdlpTestLogDir(const QString &Typed)
{
    if (!Typed.trimmed().isEmpty())
        return IncludeTrailingPathDelimiter(Typed.trimmed());
    return IncludeTrailingPathDelimiter(GetLogFilesDir() + QStringLiteral("MDLPTest"));
}

// A token of 36 characters is logged as "***(36)", enough to tell a token was received without
// revealing it.
QString MdlpTestMaskToken(const QString &Token)
{
    return Token.isEmpty() ? QString() : QStringLiteral("***(") + QString::number(Token.size()) + QLatin1Char(')');
}

void MdlpTestSession::log(const QString &Text) const
{
    if (AddLog)
        AddLog(Text);
}

void MdlpTestSession::CreateConnect()
{
    Result.clear();
    try {
        QString token;
        MDLPCreateToken(nullptr, token, OrgID);
        log(QStringLiteral("Создание токена: ") + MdlpTestMaskToken(token));
        Result.clear();
    } catch (const Exception &e) {
        log(QStringLiteral("Создание токена: ошибка: ") + e.message());
    }
}

// Works on the cached token and does not ask for a new one here. Without a token it stops after
// the log line with empty quotes, and Result stays empty; otherwise a small GET shows whether the
// service accepts the token.
void MdlpTestSession::TestConnect()
{
    Result.clear();
    try {
        QString token;
        GetCachedMDLPToken(token, OrgID);
        log(QStringLiteral("Тест токена: токен") + QLatin1Char(' ') + QLatin1Char('"') + MdlpTestMaskToken(token) + QLatin1Char('"'));
        if (token.isEmpty())
            return;
        log(QStringLiteral("Тест токена: запрос users/current/preferences"));
        QString answer;
        MDLPQueryString(QStringLiteral("GET"), QStringLiteral("users/current/preferences"), QString(), answer, false, false, 0,
                        nullptr, QString(), {}, OrgID);
        log(QStringLiteral("Тест токена: операция завершена успешно."));
        Result = answer;
    } catch (const Exception &e) {
        log(QStringLiteral("Тест токена: ошибка: ") + e.message());
    }
}

void MdlpTestSession::CloseConnect()
{
    Result.clear();
    try {
        QString token;
        GetCachedMDLPToken(token, OrgID);
        // Logout is requested only when a cached token exists; otherwise the log says there is
        // nothing to close and no request is sent.
        if (!token.isEmpty()) {
            MDLPLogout(nullptr, OrgID);
            log(QStringLiteral("Отключение: успешно"));
            Result.clear();
        } else {
            log(QStringLiteral("Отключениен: токен не создан, либо просрочен. Закрытие невозможно"));
        }
    } catch (const Exception &e) {
        log(QStringLiteral("Ошибка при отключении: ") + e.message());
    }
}

void MdlpTestSession::Execute(TMyWait *Wait)
{
    Result.clear();
    try {
        // The same trimmed text decides the verb and forms the body, so data of spaces or line
        // breaks alone becomes a GET with an empty body.
        const QString data = Data.trimmed();
        QString answer;
        MDLPQueryString(MdlpTestMethod(data), Method, data, answer, false, false, Timeout, Wait, QString(), {}, OrgID);
        Result = answer;
        log(QStringLiteral("Запрос завершен успешно"));
    } catch (const Exception &e) {
        log(QStringLiteral("Запрос: Ошибка: ") + e.message());
    }
    // Stands after the catch so that failed requests are kept too, and after the log call so that
    // LogText can already include the outcome.
    SaveLogFiles();
}

void MdlpTestSession::SendDocument(TMyWait *Wait)
{
    Result.clear();
    try {
        QString id;
        MDLPSendDocument(Data, Wait, Timeout, id, 0, OrgID);
        // The document id is stored before the ticket is requested. If MDLPGetTicket raises,
        // Result still holds the id; on success it becomes the id, a line break and the ticket.
        Result = id;
        log(QStringLiteral("Отправка документа прошла успешно"));
        const QString ticket = MDLPGetTicket(id, Wait, 0, true, OrgID);
        Result += QLatin1Char('\n') + ticket;
    } catch (const Exception &e) {
        log(QStringLiteral("Отправка документа: Ошибка: ") + e.message());
    }
    SaveLogFiles();
}

QString MdlpTestSession::SaveLogFiles()
{
    try {
        const QString folder = CreateUniqueDir(MdlpTestLogDir(LogDirText), QString(), ntSysDateTime);
        // The values are captured here, before any file is opened. An unset LogText gives an empty
        // Log.txt instead of a call through an empty std::function, which would throw.
        const std::pair<const char *, QString> files[] = {{"Method.txt", Method},
                                                          {"Method_Data.txt", Data},
                                                          {"ResultData.txt", Result},
                                                          {"Log.txt", LogText ? LogText() : QString()}};
        for (const auto &[name, text] : files) {
            QFile f(folder + QLatin1String(name));
            // Line ends are first reduced to "\n" and then widened to "\r\n"; widening directly
            // would turn an existing "\r\n" into "\r\r\n". The inner QString copy is needed
            // because replace() changes its object and text is const.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Codepage::toAnsi(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))) < 0)
                throw EInOutError(QStringLiteral("Не удалось записать файл ") + f.fileName());
        }
        return folder;
    } catch (const Exception &e) {
        // A failure part way ends the loop, so files written earlier stay in the folder although
        // an empty path is returned.
        log(e.message());
        return QString();
    }
}
