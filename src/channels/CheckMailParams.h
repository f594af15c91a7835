#pragma once
// The mail settings check. Before a window sends mail it calls CheckMailParams with the groups
// of settings it needs (the callers pass all four, 15); a group that is incomplete brings up the
// dialog "Укажите параметры эл.почты" until the user completes it or cancels. The values live in
// section internet of the given ini store (the workstation's local settings), where the mail
// sender reads them.
//
// Only the server group (smtpserver not empty, SMTPPORT not 0) and the sender group
// (MyMailAddress not empty) are tested; the account and dial-up groups are only edited.
// The dialog itself is reached through a replaceable port: the program installs the window
// (InstallCheckMailParamsDialog in the channels' window library), tests install one that answers.
#include <QString>
#include <QStringList>
#include <memory>

class CustomIniFile;

// The groups of mail settings, a bit set.
enum : int {
    cmpServer = 1,    // smtpserver, SMTPPORT, smtpconnectiontype
    cmpAddress = 2,   // MyMailAddress, MyMailAddressName
    cmpUser = 4,      // smtpusername, smtpPassword
    cmpConnect = 8,   // SMTPConnectRAS, SMTPCONNECTNAME
    cmpAll = 15,
};

// What the dialog shows and edits; the groups outside Flags are neither shown nor written.
struct TMailParamsValues
{
    int Flags = cmpAll;
    QString SMTPServer;
    int SMTPPort = 0;
    int SMTPConnectionType = 0;       // 0 plain, 1 TLS on the dedicated port
    QString MyMailAddress;
    QString MyMailAddressName;
    QString UserName;
    QString Password;
    bool ConnectRAS = false;
    QStringList Phonebook;            // the dial-up entries offered (none on this system)
    QString ConnectName;              // the selected entry; empty = none selected
};

// Shows the mail settings dialog over the values modally; true for OK with the values edited.
class IMailParamsDialogPort
{
public:
    virtual ~IMailParamsDialogPort() = default;
    virtual bool Execute(TMailParamsValues &values) = 0;
};
// Installs the port (null: none, the dialog then answers Cancel); returns the previous one.
std::shared_ptr<IMailParamsDialogPort> SetMailParamsDialogPort(std::shared_ptr<IMailParamsDialogPort> port);

// True when the groups of Flags are complete in Ini, after asking the user as often as needed.
bool CheckMailParams(CustomIniFile *Ini, int Flags);
// Shows the dialog for the groups of Flags filled from Ini; true when the user confirmed and the
// values were written back, false on cancel. An error while writing is shown as a warning and
// the dialog comes back.
bool EditMailParams(CustomIniFile *Ini, int Flags);

// The values of the groups of Flags as the dialog starts with them (the phonebook refreshed).
TMailParamsValues ReadMailParams(CustomIniFile *Ini, int Flags);
// Writes the groups of values.Flags in the dialog's order: server, sender, dial-up, account.
void WriteMailParams(CustomIniFile *Ini, const TMailParamsValues &values);
