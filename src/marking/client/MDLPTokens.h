#pragma once
// Access tokens of the drug-marking service, one per organisation, obtained by signed-code
// authentication and kept in a small cache that survives restarts ("MDLPTokens.cds" in the
// user's data folder, owner-only). One lock guards the cache; HTTP calls run outside it.
#include <QString>
#include <mutex>

class MemDataSet;
class TMyWait;

// The cache dataset (ID, TOKEN, INTERVAL, STARTDT), loaded from its file on first use.
// Hold MDLPTokenCacheLock() while using it.
MemDataSet *GetMDLPTokenCache();
std::recursive_mutex &MDLPTokenCacheLock();
// The organisation's valid token, or empty; an expired row is deleted.
void GetCachedMDLPToken(QString &Token, qint64 ID_ORG);
// Authenticates the organisation and caches the new token.
void MDLPCreateToken(TMyWait *Wait, QString &Token, qint64 ID_ORG);
void DropCachedMDLPToken(const QString &Token);
// Logs the organisation out when it has a valid token.
void MDLPLogout(TMyWait *Wait, qint64 ID_ORG);
// Writes the cache to its file (errors ignored) and frees it; the next use loads it again.
void SaveMDLPTokenCache();
QString MDLPTokenCacheFileName();
