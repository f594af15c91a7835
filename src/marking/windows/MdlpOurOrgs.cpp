/*
 * Keeps the MDLP identity of our head organisations: lists it, checks it, reads and writes it, and
 * tests the connection with it. An identity is spread over three stores: the orgs row, the
 * workstation settings and the database settings, the last two holding one thumbprint each.
 * Validation is a separate step that also tidies the fields, so it has to run before
 * SaveMdlpOrgIdentity, which checks nothing itself. Saving and clearing both finish by logging the
 * organisation out.
 */
#include "MdlpOurOrgs.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "MDLPTokens.h"
#include "MemDataSet.h"
#include "StringCipher.h"
#include "zvStringUtils.h"

// The two null casts reserve text columns that LoadMdlpOurOrgs fills from the settings. A head
// organisation is one whose parent is null, 0 or itself.
const char *const MdlpOurOrgsSQL =
    "select ID,NAME,MDLP_SYS_ID,MDLP_STORAGE_ID,INN,KPP,ADDRESS,MDLP_CLIENT_ID,MDLP_CLIENT_SECRET,cast(null as "
    "varchar(100)) as thumbprint,cast(null as varchar(100)) as thumbprintdb from orgs where is_storage = 1 and "
    "mdlp_sys_id is not null       and (id_parent_org is null or id_parent_org=0 or id_parent_org = id) order by id";

void LoadMdlpOurOrgs(MemDataSet &List)
{
    DMReadQuery(&List, QString::fromLatin1(MdlpOurOrgsSQL));
    // The loop moves the cursor through the whole list, so the controls stay off until First() has
    // put it back.
    List.DisableControls();
    for (List.First(); !List.Eof(); List.Next()) {
        const qint64 id = List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        List.Edit();
        List.FieldByName(QStringLiteral("thumbprint"))->SetValue(Variant(GetAppIniFile()->MDLPThumbprint(id)));
        List.FieldByName(QStringLiteral("thumbprintdb"))->SetValue(Variant(DMIni()->MDLPThumbprint(id)));
        List.Post();
    }
    List.First();
    List.EnableControls();
}

namespace {
// The second trim removes blanks that stood inside the braces: " { abc } " gives "abc".
QString trimmedUuid(const QString &s) { return TrimEnclosingChars(s.trimmed(), QLatin1Char('{'), QLatin1Char('}')).trimmed(); }
} // namespace

QString ValidateMdlpOrgIdentity(MdlpOrgIdentity &I)
{
    // Tidied before the checks, so that braces and blanks do not count towards the length. A UUID
    // with its hyphens has 32 + 4 = 36 characters; only the length is checked, not the characters.
    I.SysID = trimmedUuid(I.SysID);
    I.ClientID = trimmedUuid(I.ClientID);
    I.ClientSecret = trimmedUuid(I.ClientSecret);
    if (I.OrgID == 0)
        return QStringLiteral("Должна быть указана организация");
    if (I.SysID.isEmpty())
        return QStringLiteral("Не указан рег.номер участника МДЛП");
    if (I.SysID.length() != 36)
        return QStringLiteral("Неверный размер UUID для рег.номера участника МДЛП");
    if (I.ClientID.isEmpty())
        return QStringLiteral("Не указан ID клиента в учетной системе");
    if (I.ClientID.length() != 36)
        return QStringLiteral("Неверный размер UUID для ID клиента в учетной системе");
    if (I.ClientSecret.isEmpty())
        return QStringLiteral("Не указан секрет в учетной системе");
    if (I.ClientSecret.length() != 36)
        return QStringLiteral("Неверный размер UUID для секрета в учетной системе");
    // One of the two thumbprints is enough. StorageID has no check and may stay empty.
    if (I.ThumbprintDB.isEmpty() && I.Thumbprint.isEmpty())
        return QStringLiteral("Необходимо указать отпечаток УКЭП для пользователя или для всех пользователей базы");
    return QString();
}

QString NormalizeThumbprint(const QString &Text)
{
    QString s;
    for (QChar c : Text)
        if (!c.isSpace())
            s += c;
    // U+200E is not a space, so the loop above keeps it. Testing after the loop also finds it
    // behind leading blanks.
    if (s.startsWith(QChar(0x200E)))
        s.remove(0, 1);
    return s;
}

MdlpOrgIdentity ReadMdlpOrgIdentity(qint64 OrgID)
{
    MdlpOrgIdentity I;
    I.OrgID = OrgID;
    const VarArr v = DMQueryValues(QStringLiteral("select mdlp_sys_id, mdlp_storage_id, mdlp_client_id, "
                                                      "mdlp_client_secret from orgs where id = :id"),
                                       {Variant(OrgID)});
    // Gives an empty text for a Null column and also when the query returned no row, so an unknown
    // ID yields an identity with blank columns.
    auto s = [&](int k) { return int(v.size()) > k && !v[k].isNullOrEmpty() ? v[k].toString() : QString(); };
    I.SysID = s(0);
    I.StorageID = s(1);
    I.ClientID = s(2);
    // An organisation without a stored secret skips the deciphering.
    if (!s(3).isEmpty())
        I.ClientSecret = DecryptString(s(3), GetAppIniFile()->StoredSecretKey());
    I.Thumbprint = GetAppIniFile()->MDLPThumbprint(OrgID);
    I.ThumbprintDB = DMIni()->MDLPThumbprint(OrgID);
    return I;
}

namespace {
// Called after the database change is made, so a failed logout must not look like a failed save or
// clear.
void logoutQuietly(qint64 OrgID)
{
    try {
        MDLPLogout(nullptr, OrgID);
    } catch (...) {
    }
}
} // namespace

void SaveMdlpOrgIdentity(const MdlpOrgIdentity &I)
{
    // Enciphered first: if this raises, neither the row nor the settings have been touched.
    const QString cipher = EncryptString(I.ClientSecret, GetAppIniFile()->StoredSecretKey());
    // An empty storage ID is written as Null, which keeps the organisation out of lookups that ask
    // for "mdlp_storage_id is not null".
    DMExecSQL(QStringLiteral("update orgs set mdlp_sys_id = :mdlp_sys_id ,mdlp_storage_id = :mdlp_storage_id "
                                 ",mdlp_client_id = :mdlp_client_id ,mdlp_client_secret = :mdlp_client_secret where id = :id"),
                  {Variant(I.SysID), I.StorageID.isEmpty() ? Variant::null() : Variant(I.StorageID), Variant(I.ClientID),
                   Variant(cipher), Variant(I.OrgID)});
    GetAppIniFile()->SetMDLPThumbprint(I.OrgID, NormalizeThumbprint(I.Thumbprint));
    DMIni()->SetMDLPThumbprint(I.OrgID, NormalizeThumbprint(I.ThumbprintDB));
    logoutQuietly(I.OrgID);
}

// With mdlp_sys_id null the organisation no longer meets the condition of MdlpOurOrgsSQL and drops
// out of the list at its next load.
void ClearMdlpOrgIdentity(qint64 OrgID)
{
    DMExecSQL(QStringLiteral("update orgs set mdlp_sys_id = null ,mdlp_storage_id = null ,mdlp_client_id = null "
                                 ",mdlp_client_secret = null where id = :id"),
                  {Variant(OrgID)});
    logoutQuietly(OrgID);
}

void CheckMdlpConnection(qint64 OrgID)
{
    // The token itself is not used here; returning without an exception is the success.
    QString token;
    MDLPCreateToken(nullptr, token, OrgID);
}
