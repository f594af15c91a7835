/*
 * Obtains access tokens from the marking service and keeps them in an in-memory dataset, loaded
 * from a file on first use and written back by SaveMDLPTokenCache. A new token takes two requests
 * through MDLPQuery: the first returns a code, and the second exchanges that code and its
 * signature for the token. MDLPQueryData in turn looks here for a cached token, has
 * MDLPCreateToken make one when there is none, and drops a token answered with 401. The functions
 * share one dataset under one recursive lock, and a pointer to it is valid only until the save
 * frees it.
 */
#include "MDLPTokens.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DateTime.h"
#include "Encodings.h"
#include "LogFileUnit.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "StringCipher.h"
#include "zvSignDataUnit.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <memory>

namespace {

// Room for a token of any form the service hands out (an opaque id today, a signed token of a
// few kilobytes tomorrow): a token is kept whole or the authentication fails.
const int kTokenWidth = 4000;

// Holds the only instance of the cache. A null pointer means "not loaded yet", which makes
// GetMDLPTokenCache read the file and SaveMDLPTokenCache return without touching it.
std::unique_ptr<MemDataSet> &cache()
{
    static std::unique_ptr<MemDataSet> ds;
    return ds;
}

bool hasCacheFields(const MemDataSet &ds)
{
    for (const char *name : {"ID", "TOKEN", "INTERVAL", "STARTDT"})
        if (!ds.FindField(QLatin1String(name)))
            return false;
    return true;
}

std::unique_ptr<MemDataSet> emptyCache()
{
    auto ds = std::make_unique<MemDataSet>();
    ds->SetLogChanges(false);
    ds->GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint, 0);
    ds->GetFieldDefs().Add(QStringLiteral("TOKEN"), ftString, kTokenWidth);
    ds->GetFieldDefs().Add(QStringLiteral("INTERVAL"), ftInteger, 0);
    ds->GetFieldDefs().Add(QStringLiteral("STARTDT"), ftDateTime, 0);
    ds->CreateDataSet();
    return ds;
}

// Always returns a usable dataset: a missing file, one that cannot be opened or parsed, or one
// lacking any of the four fields gives an empty cache, so the worst outcome is a new
// authentication.
std::unique_ptr<MemDataSet> loadCache()
{
    QFile f(MDLPTokenCacheFileName());
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        try {
            auto ds = std::make_unique<MemDataSet>();
            ds->SetLogChanges(false);
            ds->LoadFromBytes(f.readAll());
            if (hasCacheFields(*ds) && ds->FieldByName(QStringLiteral("TOKEN"))->Size() >= kTokenWidth)
                return ds;
            if (hasCacheFields(*ds)) {
                // A file of an earlier version with a narrower TOKEN: its tokens move to the
                // current layout.
                auto wide = emptyCache();
                for (ds->First(); !ds->Eof(); ds->Next()) {
                    wide->Append();
                    for (const char *name : {"ID", "TOKEN", "INTERVAL", "STARTDT"})
                        wide->FieldByName(QLatin1String(name))->SetValue(ds->FieldByName(QLatin1String(name))->Value());
                    wide->Post();
                }
                return wide;
            }
        } catch (...) {
            // An unreadable file leaves an empty cache.
        }
    }
    return emptyCache();
}

// Whole minutes between two moments.
qint64 minutesBetween(DateTime a, DateTime b) { return std::llround(std::fabs(a - b) * dt::MSecsPerDay) / 60000; }

// isJson is true only for valid JSON whose root is an object; an array or broken text gives false
// and an empty object. Callers test the flag before they look for keys.
QJsonObject parseObject(const QString &text, bool &isJson)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    isJson = err.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Turns a scalar into text so that the service may send a field as a string or a number. 17
// significant digits are enough to restore a double exactly; null, arrays and objects give an
// empty string.
QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// The value is escaped before it is quoted, so a quote or backslash inside it cannot end the JSON
// string early.
QString q(const QString &v) { return QLatin1Char('"') + JSONEscapeString(v) + QLatin1Char('"'); }

} // namespace

QString MDLPTokenCacheFileName() { return GetAppLocalDataFolder() + QStringLiteral("MDLPTokens.cds"); }

std::recursive_mutex &MDLPTokenCacheLock()
{
    static std::recursive_mutex m;
    return m;
}

// Takes the lock itself although callers already hold it, which is why the mutex is recursive.
MemDataSet *GetMDLPTokenCache()
{
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    if (!cache())
        cache() = loadCache();
    return cache().get();
}

void GetCachedMDLPToken(QString &Token, qint64 ID_ORG)
{
    Token.clear();
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    MemDataSet *ds = GetMDLPTokenCache();
    if (!ds->Locate(QStringLiteral("ID"), Variant(ID_ORG)))
        return;
    const qint64 passed = minutesBetween(dt::Now(), ds->FieldByName(QStringLiteral("STARTDT"))->AsDateTime());
    // The token is given up one whole minute before its interval is exceeded: with INTERVAL 30 it
    // is returned up to 29 passed minutes and its row deleted at 30. An INTERVAL of 0 sets the
    // limit at -1, so such a row fails its first lookup.
    if (passed <= qint64(ds->FieldByName(QStringLiteral("INTERVAL"))->AsInteger()) - 1)
        Token = ds->FieldByName(QStringLiteral("TOKEN"))->AsString();
    else
        ds->Delete();
}

// Checks the organisation's data first, so that an incomplete card raises its own message before
// any request is sent. Every failure leaves by an exception with Token empty and the cache row
// unchanged.
void MDLPCreateToken(TMyWait *Wait, QString &Token, qint64 ID_ORG)
{
    Token.clear();
    int lifeTime = 30;
    // A request for no organisation acts for the one whose marking ID is set on its card.
    ID_ORG = MDLPCallOrg(ID_ORG);
    const QString id = QString::number(ID_ORG);
    const std::vector<Variant> org = MDLPQueryRow(
        QStringLiteral("select mdlp_sys_id, mdlp_client_id, mdlp_client_secret from orgs where id = :id"), {Variant(ID_ORG)});
    if (org.size() < 3)
        throw EMDLP(QStringLiteral("Контрагент ") + id + QStringLiteral(" не найден в нашей базе (MDLPCreateToken)"));
    if (org[0].isNull())
        throw EMDLP(QStringLiteral("Контрагент ") + id + QStringLiteral(" не имеет кода SYS_ID в системе MDLP (MDLPCreateToken)"));
    if (org[1].isNull())
        throw EMDLP(QStringLiteral("Идентификатор клиента в учетной системе не указан для данного контрагента: ") + id
                    + QStringLiteral(" (MDLPCreateToken)"));
    if (org[2].isNull())
        throw EMDLP(QStringLiteral("Секретный код клиента в учетной системе не указан для данного контрагента: ") + id
                    + QStringLiteral(" (MDLPCreateToken)"));
    const QString thumbprint = MDLPOrgThumbprint(ID_ORG);
    if (thumbprint.isEmpty())
        throw EMDLP(QStringLiteral("Не указан отпечаток ключа сертификата для данного рабочего места (либо общий для всех "
                                   "рабочих мест в этой базе (MDLPCreateToken)"));
    TAppIniFile *ini = GetAppIniFile();
    const QString secret = DecryptString(org[2].toString(), ini->StoredSecretKey());

    QString answer;
    // NoToken is true for both requests here. Without it MDLPQueryData would find no token and
    // call MDLPCreateToken again, without end.
    MDLPQuery(QStringLiteral("auth"),
              QStringLiteral("{\"client_id\":") + q(org[1].toString()) + QStringLiteral(",\"client_secret\":") + q(secret)
                  + QStringLiteral(",\"user_id\":") + q(thumbprint) + QStringLiteral(",\"auth_type\":\"SIGNED_CODE\"}"),
              QString(), answer, false, true, 0, Wait, ID_ORG);
    bool isJson = false;
    QJsonObject o = parseObject(answer, isJson);
    if (!isJson)
        throw EMDLP(QStringLiteral("Неожиданный ответ от сервера: ") + answer + QStringLiteral(" (MDLPCreateToken)"));
    // An error description is looked for before the code, so that the service's own explanation
    // reaches the user instead of the general "unexpected answer" message.
    if (o.contains(QLatin1String("error_description")))
        throw EMDLP(QStringLiteral("Пришел ответ от сервера с ошибкой: ") + jsonText(o.value(QLatin1String("error_description")))
                    + QStringLiteral(" (MDLPCreateToken)"));
    if (!o.contains(QLatin1String("code")))
        throw EMDLP(QStringLiteral("Неожиданный ответ от сервера: ") + answer + QStringLiteral(" (MDLPCreateToken)"));
    const QString code = jsonText(o.value(QLatin1String("code")));

    // The same thumbprint went out as user_id in the first request, so the signature and the login
    // name one certificate.
    const QString signature = SignDataByEngine(ini->SignDataEngine(), code, thumbprint, true);
    MDLPQuery(QStringLiteral("token"),
              QStringLiteral("{\"code\":") + q(code) + QStringLiteral(",\"signature\":") + q(signature) + QLatin1Char('}'),
              QString(), answer, false, true, 0, Wait, ID_ORG);
    o = parseObject(answer, isJson);
    if (!isJson)
        throw EMDLP(QStringLiteral("Неожиданный ответ на запрос токена: ") + answer + QStringLiteral(" (MDLPCreateToken)"));
    if (!o.contains(QLatin1String("token")))
        throw EMDLP(QStringLiteral("Неожиданный ответ назапрос токена: ") + answer + QStringLiteral(" (MDLPCreateToken)"));
    const QString token = jsonText(o.value(QLatin1String("token")));
    // A missing life_time keeps the default of 30 minutes set at the top.
    if (o.contains(QLatin1String("life_time"))) {
        bool ok = false;
        const QJsonValue v = o.value(QLatin1String("life_time"));
        const double d = v.isDouble() ? v.toDouble() : jsonText(v).trimmed().toDouble(&ok);
        ok = ok || v.isDouble();
        // Only a whole number within int range is accepted: 45 or "45" gives 45, while 12.5,
        // 3000000000 or unreadable text gives 0. With 0 this caller still gets its token, but the
        // next cache lookup discards it.
        lifeTime = (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 2147483647.0) ? int(d) : 0;
    }

    // Locked only now, after both requests, so a slow service does not block other threads that
    // need the cache.
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    MemDataSet *ds = GetMDLPTokenCache();
    // Reusing the organisation's row keeps one row per ID, which the lookup by ID relies on.
    if (ds->Locate(QStringLiteral("ID"), Variant(ID_ORG))) {
        ds->Edit();
    } else {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(ID_ORG);
    }
    ds->FieldByName(QStringLiteral("TOKEN"))->SetAsString(token);
    ds->FieldByName(QStringLiteral("STARTDT"))->SetAsDateTime(dt::Now());
    ds->FieldByName(QStringLiteral("INTERVAL"))->SetAsInteger(lifeTime);
    ds->Post();
    Token = token;
}

// Searches by the token and not by the organisation: if another thread has already stored a newer
// token for the same organisation, that row stays.
void DropCachedMDLPToken(const QString &Token)
{
    if (Token.isEmpty())
        return;
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    MemDataSet *ds = GetMDLPTokenCache();
    if (ds->Locate(QStringLiteral("TOKEN"), Variant(Token)))
        ds->Delete();
}

// The row is dropped only after the request has returned; an exception from MDLPQuery leaves it to
// this function's caller and skips the drop.
void MDLPLogout(TMyWait *Wait, qint64 ID_ORG)
{
    QString token;
    GetCachedMDLPToken(token, ID_ORG);
    if (token.isEmpty())
        return;
    QString answer;
    MDLPQuery(QStringLiteral("auth/logout"), QString(), QString(), answer, false, false, 0, Wait, ID_ORG);
    DropCachedMDLPToken(token);
}

void SaveMDLPTokenCache()
{
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    if (!cache())
        return;
    try {
        const QByteArray data = cache()->SaveToBytes(PacketFormat::Binary);
        const QString name = MDLPTokenCacheFileName();
        ForceUserDirectories(GetAppLocalDataFolder());
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed
        // write leaves the previous cache file whole.
        QSaveFile f(name);
        if (f.open(QIODevice::WriteOnly)) {
            // The rights are narrowed before the tokens are written, and set once more on the
            // final name after the commit.
            f.setPermissions(ownerOnly);
            f.write(data);
            if (f.commit())
                QFile::setPermissions(name, ownerOnly);
        }
    } catch (...) {
        // The cache is only a convenience: a failed write costs one authentication.
    }
    // Stands outside the try, so the dataset is freed after a failed write too. Pointers obtained
    // earlier from GetMDLPTokenCache dangle from here on.
    cache().reset();
}
