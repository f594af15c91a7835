/*
 * Moves groups of mail settings between an ini store and a dialog, and repeats the dialog until
 * the tested groups are complete or the user cancels. CheckMailParams alternates between testing
 * the store and EditMailParams, which reads the values, hands them to the installed port and
 * writes them back. The store is the only link between these rounds: the test sees what was
 * written, not what the dialog returned. The port is the one piece of state kept here, shared by
 * all callers.
 */
#include "CheckMailParams.h"

#include "CustomIniFile.h"
#include "Exceptions.h"
#include "StringList.h"
#include "zvMessageUnit.h"
#include "zvRAS.h"

namespace {
const QString Sect = QStringLiteral("internet");

std::shared_ptr<IMailParamsDialogPort> &dialogPort()
{
    static std::shared_ptr<IMailParamsDialogPort> port;
    return port;
}

// The tests of the groups that are tested at all, in the order server, sender.
bool paramsComplete(CustomIniFile *ini, int flags)
{
    // Flags holding only cmpUser, cmpConnect or both pass by the two tests and give true without a
    // look at the store.
    if (flags & cmpServer) {
        if (ini->ReadString(Sect, QStringLiteral("smtpserver"), QString()).isEmpty()
            || ini->ReadInteger(Sect, QStringLiteral("SMTPPORT"), 0) == 0)
            return false;
    }
    if (flags & cmpAddress) {
        if (ini->ReadString(Sect, QStringLiteral("MyMailAddress"), QString()).isEmpty())
            return false;
    }
    return true;
}
} // namespace

std::shared_ptr<IMailParamsDialogPort> SetMailParamsDialogPort(std::shared_ptr<IMailParamsDialogPort> port)
{
    std::shared_ptr<IMailParamsDialogPort> previous = dialogPort();
    dialogPort() = std::move(port);
    return previous;
}

TMailParamsValues ReadMailParams(CustomIniFile *ini, int flags)
{
    TMailParamsValues v;
    // Flags travels with the values so that WriteMailParams writes just the groups read here; the
    // others keep the struct's defaults, which would otherwise overwrite stored settings.
    v.Flags = flags;
    if (flags & cmpServer) {
        v.SMTPServer = ini->ReadString(Sect, QStringLiteral("smtpserver"), QString());
        v.SMTPPort = ini->ReadInteger(Sect, QStringLiteral("SMTPPORT"), 0);
        v.SMTPConnectionType = ini->ReadInteger(Sect, QStringLiteral("smtpconnectiontype"), 0);
    }
    if (flags & cmpAddress) {
        v.MyMailAddress = ini->ReadString(Sect, QStringLiteral("MyMailAddress"), QString());
        v.MyMailAddressName = ini->ReadString(Sect, QStringLiteral("MyMailAddressName"), QString());
    }
    if (flags & cmpUser) {
        v.UserName = ini->ReadString(Sect, QStringLiteral("smtpusername"), QString());
        v.Password = ini->ReadString(Sect, QStringLiteral("smtpPassword"), QString());
    }
    if (flags & cmpConnect) {
        v.ConnectRAS = ini->ReadBool(Sect, QStringLiteral("SMTPConnectRAS"), false);
        StringList book;
        RASRefreshPhonebook(&book);
        for (int i = 0; i < book.Count(); ++i)
            v.Phonebook << book[i];
        const QString name = ini->ReadString(Sect, QStringLiteral("SMTPCONNECTNAME"), QString());
        // A stored name missing from the phonebook leaves ConnectName empty, and confirming the
        // dialog then stores the empty name in its place.
        if (v.Phonebook.contains(name))
            v.ConnectName = name;
    }
    return v;
}

void WriteMailParams(CustomIniFile *ini, const TMailParamsValues &v)
{
    if (v.Flags & cmpServer) {
        ini->WriteString(Sect, QStringLiteral("smtpserver"), v.SMTPServer);
        ini->WriteInteger(Sect, QStringLiteral("SMTPPORT"), v.SMTPPort);
        ini->WriteInteger(Sect, QStringLiteral("smtpconnectiontype"), v.SMTPConnectionType);
    }
    if (v.Flags & cmpAddress) {
        ini->WriteString(Sect, QStringLiteral("MyMailAddress"), v.MyMailAddress);
        ini->WriteString(Sect, QStringLiteral("MyMailAddressName"), v.MyMailAddressName);
    }
    if (v.Flags & cmpConnect) {
        ini->WriteBool(Sect, QStringLiteral("SMTPConnectRAS"), v.ConnectRAS);
        if (v.ConnectName.isEmpty())
            ini->WriteString(Sect, QStringLiteral("smtpconnectname"), QString());
        else
            ini->WriteString(Sect, QStringLiteral("SMTPCONNECTNAME"), v.ConnectName);
    }
    if (v.Flags & cmpUser) {
        ini->WriteString(Sect, QStringLiteral("smtpUserName"), v.UserName);
        ini->WriteString(Sect, QStringLiteral("smtpPassword"), v.Password);
    }
    ini->UpdateFile();
}

bool EditMailParams(CustomIniFile *ini, int flags)
{
    // Read once, before the loop: after a failed write the dialog comes back with the user's
    // entries, not with the stored ones.
    TMailParamsValues values = ReadMailParams(ini, flags);
    for (;;) {
        std::shared_ptr<IMailParamsDialogPort> port = dialogPort();
        // A missing port counts as a cancel; otherwise CheckMailParams would never leave its loop.
        if (!port || !port->Execute(values))
            return false;
        try {
            WriteMailParams(ini, values);
            return true;
        } catch (const Exception &e) {
            zvMessageWarning(e.message(), QStringLiteral("!"));
        }
    }
}

bool CheckMailParams(CustomIniFile *ini, int flags)
{
    while (!paramsComplete(ini, flags)) {
        if (!EditMailParams(ini, flags))
            break;
    }
    // Tested again after a cancel too, so the answer rests on the stored values and not on how the
    // dialog was closed.
    return paramsComplete(ini, flags);
}
