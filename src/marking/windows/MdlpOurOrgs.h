#pragma once
// Our organisations registered at the drug-marking service: the list of head organisations
// with an identity, the identity's validation, saving and clearing, and the connection check.
//
// The client secret is stored enciphered under the local setting [security] StoredSecretKey
// and reaches the database only as a bound parameter; no list column, log or alert shows it.
#include <QString>
#include <vector>

class MemDataSet;

// The window's list (the secret's column holds the stored cipher text), the two thumbprint
// columns filled from the workstation and database settings.
extern const char *const MdlpOurOrgsSQL;
void LoadMdlpOurOrgs(MemDataSet &List);

struct MdlpOrgIdentity
{
    qint64 OrgID = 0;
    QString SysID, StorageID, ClientID, ClientSecret; // the secret as typed
    QString ThumbprintDB, Thumbprint;                // database-wide, this workstation
};

// Trims the three UUID fields (one enclosing "{" "}" dropped) in place and gives the first
// failing text of the dialog's checks, "" when all pass.
QString ValidateMdlpOrgIdentity(MdlpOrgIdentity &Identity);
// Every blank removed, then one leading left-to-right mark.
QString NormalizeThumbprint(const QString &Text);
// The identity as the dialog shows it (the secret deciphered) for an organisation of the list.
MdlpOrgIdentity ReadMdlpOrgIdentity(qint64 OrgID);
// Writes the identity (committed on its own), then both thumbprint settings, then ends the
// organisation's session with the service (errors ignored). A failed update writes nothing.
void SaveMdlpOrgIdentity(const MdlpOrgIdentity &Identity);
// Clears the four identity columns (committed), ends the session; the thumbprints stay.
void ClearMdlpOrgIdentity(qint64 OrgID);
// Authenticates the organisation anew (the new token is cached); raises the client's error.
void CheckMdlpConnection(qint64 OrgID);
