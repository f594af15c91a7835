// The stock-card query between program instances: its request, its answer and the service.
#include "CardsQuery.h"
#include "AppDataFolderUnit.h"
#include "DMQueries.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbDataSet.h"
#include "HttpJsonService.h"
#include "LogFileUnit.h"
#include "LoginParams.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "TickStamp.h"
#include "UibHelpers.h"
#include "zvDB.h"
#include "zvWaitUnit1.h"
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <mutex>

#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace {

// The function-local static is built on first use, so a client can be registered even during
// another file's static initialisation. The reference it returns is unguarded: take HttpClientLock
// before reading or writing through it.
THttpClientQueryData &HttpClientSlot()
{
    static THttpClientQueryData client;
    return client;
}
std::mutex &HttpClientLock()
{
    static std::mutex m;
    return m;
}

} // namespace

// ---- the remote request -------------------------------------------------------------------

QString CardsQueryRequestJson(const TCardsQueryArgs &Args)
{
    // Written by hand: the protocol fixes the member order, which QJsonObject would sort.
    const std::pair<const char *, QString> members[] = {
        {"FilterCode", Args.FilterCode},
        {"FilterType", QString::number(Args.FilterType)},
        {"CurrStorage", QString::number(Args.CurrStorage)},
        {"BalancesType", QString::number(Args.BalancesType)},
        {"CanFreeChoise", Args.CanFreeChoise ? QStringLiteral("1") : QStringLiteral("0")},
        {"ORDER", QString::number(Args.Order)},
        {"ResultType", QStringLiteral("DATASET")},
    };
    QStringList parts;
    for (const auto &m : members) {
        // One member as a JSON object gives its value's exact escaping.
        QJsonObject one;
        // For ORDER 0 the compact text is {"ORDER":"0"}; cutting its first and last character
        // leaves "ORDER":"0", ready to be joined with commas inside one outer pair of braces.
        one.insert(QLatin1String(m.first), m.second);
        QString text = QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact));
        parts << text.mid(1, text.length() - 2);
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Every check comes before the load, so an answer rejected here leaves DataSet as it was.
void LoadCardsQueryAnswer(const QString &Answer, MemDataSet *DataSet)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Answer.toUtf8());
    // Malformed text gives a null document and a top-level array is no object either, so both end
    // in this error.
    if (!doc.isObject())
        throw Exception(QStringLiteral("Ошибка: JSON ответа не распознан: ") + Answer);
    const QJsonObject o = doc.object();
    // Going through QVariant also accepts a number or a boolean as text, where
    // QJsonValue::toString would give an empty string. A missing RESULT becomes empty and so
    // counts as a failure.
    const QString result = o.value(QStringLiteral("RESULT")).toVariant().toString();
    if (result != QStringLiteral("SUCCESS"))
        throw Exception(QStringLiteral("Ошибка запроса к серверу: ") + result + QStringLiteral(": ")
                        + o.value(QStringLiteral("RESULT_TEXT")).toVariant().toString());
    const QString data = o.value(QStringLiteral("DataSet")).toVariant().toString();
    if (data.isEmpty())
        throw Exception(QStringLiteral("Не найден тэг \"DataSet\""));
    Base64ToDataSet(data, DataSet);
}

QString CardsQueryService(THttpJsonRequest &Request)
{
    // ContainsSearchOnly is not taken from the request and keeps its default, false.
    TCardsQueryArgs a;
    a.FilterCode = Request.Text(QStringLiteral("FilterCode"));
    a.FilterType = Request.Int(QStringLiteral("FilterType"));
    a.CurrStorage = Request.Int64(QStringLiteral("CurrStorage"));
    a.BalancesType = Request.SmallInt(QStringLiteral("BalancesType"));
    a.CanFreeChoise = Request.Bool(QStringLiteral("CanFreeChoise"));
    // A value outside 1..3 is sorted like 0, by goods name and then invoice date, in
    // StampCardsOrder.
    a.Order = Request.SmallInt(QStringLiteral("ORDER"));
    // The database-wide settings of this database, read on the request's own attachment.
    TMyDBIniFile ini(Request.Database());
    MemDataSet data;
    // The default wait carries no link, as a request has no wait window here. Errors of the query
    // are not caught and leave through the caller.
    GetCardsQuery(&data, a, TCardsQuerySettings::ReadFrom(&ini), TCardsQueryWait());
    THttpJsonAnswer answer;
    // An empty FilterCode makes the query return without doing anything, so the data set may never
    // have been opened; the count is then 0.
    answer.Add(QStringLiteral("ROWCOUNT"), QString::number(data.Active() ? data.RecordCount() : 0), false);
    answer.Add(QStringLiteral("DataSet"), DataSetToBase64(&data), false);
    return answer.Text();
}

void SetHttpClientQueryData(THttpClientQueryData Client)
{
    std::lock_guard<std::mutex> g(HttpClientLock());
    // Registering an empty function takes the client away again, and later calls raise as before
    // the first registration.
    HttpClientSlot() = std::move(Client);
}

QString HttpClientQueryData(const QString &Method, const QString &Procedure, const QString &Body, int Timeout)
{
    THttpClientQueryData client;
    {
        std::lock_guard<std::mutex> g(HttpClientLock());
        // The client is copied under the lock and called after its release. A slow request
        // therefore doesn't hold up other threads, a client may itself call SetHttpClientQueryData
        // without deadlock, and the copy stays valid if the slot is replaced meanwhile. Calls can
        // thus overlap, so a client used from several threads must allow that.
        client = HttpClientSlot();
    }
    if (!client)
        throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
    return client(Method, Procedure, Body, Timeout);
}

void RegisterCardsQueryPath()
{
    RegisterHttpJsonPath(QStringLiteral("/GETCARDSQUERY"),
                         THttpPathRights{{{QStringLiteral("REF:GOODS")}}, QStringLiteral("Нет доступа для данного рабочего места к справочнику товаров")},
                         &CardsQueryService);
}
