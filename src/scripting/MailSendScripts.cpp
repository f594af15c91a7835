// Script modules of the mail sender and the messenger notices.
#include "AppIniFile.h"
#include "ChannelScripts.h"
#include "MailSendUnit.h"
#include "MessengerNotices.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "StringList.h"

#include <QObject>

namespace {
// One value for the three global routines, so mail, ICQ and Telegram sending carry the same
// category.
const QString kMailInternetCategory = QStringLiteral("Internet(Drontex)");

// The script object of a sender: the sender and the list behind AttachFileList.
class ScriptEmailSender : public QObject
{
public:
    TEmailSender Sender;
    // Scripts edit this list, not Sender.AttachFileList, so the two can differ until push() copies
    // it over.
    StringList Attachments;
    void pull() { Attachments.SetText(Sender.AttachFileList.join(QStringLiteral("\r\n"))); }
    // Replaces the sender's whole list rather than adding to it, so repeated sends do not pile up
    // duplicate attachments.
    void push() { Sender.AttachFileList = Attachments.toQStringList(); }
};

// Every property and method of the script class reaches its object through here, so a call on a
// missing or foreign object ends in a script exception instead of a null dereference.
ScriptEmailSender &sender(QObject *o)
{
    auto *s = CallContext::Cast<ScriptEmailSender>(o);
    if (!s)
        throw Exception(QStringLiteral("Объект TEmailSender не создан"));
    return *s;
}

using TextField = QString TEmailSender::*;
using IntField = int TEmailSender::*;
using BoolField = bool TEmailSender::*;

// Binds a script property straight to a field of TEmailSender through a pointer to member. The
// lambdas capture f by value because they run long after this function has returned. A write lands
// in Sender at once and, unlike AttachFileList, needs no push().
void textProperty(ClassEntry *c, const char *name, TextField f)
{
    c->AddProperty(QString::fromLatin1(name), QStringLiteral("String"),
                   [f](QObject *o, ClassEntry *, const QString &) { return Variant(sender(o).Sender.*f); },
                   [f](QObject *o, ClassEntry *, const QString &, const Variant &v) { sender(o).Sender.*f = v.toString(); });
}

void intProperty(ClassEntry *c, const char *name, IntField f)
{
    c->AddProperty(QString::fromLatin1(name), QStringLiteral("Integer"),
                   [f](QObject *o, ClassEntry *, const QString &) { return Variant(sender(o).Sender.*f); },
                   [f](QObject *o, ClassEntry *, const QString &, const Variant &v) { sender(o).Sender.*f = v.toInt(); });
}

void boolProperty(ClassEntry *c, const char *name, BoolField f)
{
    c->AddProperty(QString::fromLatin1(name), QStringLiteral("Boolean"),
                   [f](QObject *o, ClassEntry *, const QString &) { return Variant(sender(o).Sender.*f); },
                   [f](QObject *o, ClassEntry *, const QString &, const Variant &v) { sender(o).Sender.*f = v.toBool(); });
}

// Wraps a procedure of the class: sender(o) checks the object before f runs, and the empty Variant
// stands for "no result". Only procedures fit here, since f has no way to return a value to the
// script.
void mailMethod(ClassEntry *c, const char *declaration, std::function<void(ScriptEmailSender &, CallContext &)> f)
{
    c->AddMethod(QString::fromLatin1(declaration), [f](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        f(sender(o), ctx);
        return Variant();
    });
}

// Adds two ways to send: the class TEmailSender, whose object keeps its settings between calls,
// and the global SendMail, which builds a fresh sender for each call.
void mailModule(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TEmailSender"), QStringLiteral("TObject"));
    c->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new ScriptEmailSender, QStringLiteral("TEmailSender"));
    });
    mailMethod(c, "Procedure SendMail", [](ScriptEmailSender &e, CallContext &) {
        // Must come before the send: files the script has put in AttachFileList exist only in
        // Attachments until now, and the sender would otherwise go out with its old list.
        e.push();
        e.Sender.SendMail();
    });
    // The declared default lets a script call RASConnect without naming an entry.
    mailMethod(c, "Procedure RASConnect(const EntryName='')", [](ScriptEmailSender &e, CallContext &ctx) {
        e.Sender.RASConnect(ctx.ArgString(0));
    });
    mailMethod(c, "Procedure RASDisconnect", [](ScriptEmailSender &e, CallContext &) { e.Sender.RASDisconnect(); });
    mailMethod(c, "Procedure IniSetMain", [](ScriptEmailSender &e, CallContext &) { e.Sender.IniSetMain(); });
    mailMethod(c, "Procedure Connect", [](ScriptEmailSender &e, CallContext &) { e.Sender.Connect(); });
    mailMethod(c, "Procedure Disconnect", [](ScriptEmailSender &e, CallContext &) { e.Sender.Disconnect(); });
    textProperty(c, "Address", &TEmailSender::Address);
    textProperty(c, "Subject", &TEmailSender::Subject);
    textProperty(c, "Body", &TEmailSender::Body);
    textProperty(c, "AttachFile", &TEmailSender::AttachFile);
    textProperty(c, "SMTPHOST", &TEmailSender::SMTPHOST);
    intProperty(c, "SMTPPort", &TEmailSender::SMTPPort);
    intProperty(c, "SMTPConnectionType", &TEmailSender::SMTPConnectionType);
    textProperty(c, "SMTPUserName", &TEmailSender::SMTPUserName);
    textProperty(c, "SMTPPassword", &TEmailSender::SMTPPassword);
    textProperty(c, "SMTPAddress", &TEmailSender::SMTPAddress);
    textProperty(c, "SMTPAddressName", &TEmailSender::SMTPAddressName);
    boolProperty(c, "RASNeedConnect", &TEmailSender::RASNeedConnect);
    textProperty(c, "RasConnectionName", &TEmailSender::RasConnectionName);
    // Registered by hand because the script works with a list object backed by Attachments, while
    // the field in Sender is a plain string list.
    c->AddProperty(QStringLiteral("AttachFileList"), QStringLiteral("TStrings"),
                   [](QObject *o, ClassEntry *, const QString &) {
                       ScriptEmailSender &e = sender(o);
                       return ScriptStringsValue(o, &e.Attachments);
                   },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                       ScriptEmailSender &e = sender(o);
                       ScriptStrings *l = ScriptStringsOf(v);
                       // Assignment replaces the content. The clearing comes before the check of
                       // l, so a value without a string list behind it leaves the attachments
                       // empty.
                       e.Attachments.Clear();
                       if (l)
                           e.Attachments.AddStrings(l->List());
                   });
    // RASConnected and Connected are backed by getter and setter methods, not by fields, so
    // boolProperty cannot bind them. Assigning to them calls the sender's setter.
    c->AddProperty(QStringLiteral("RASConnected"), QStringLiteral("Boolean"),
                   [](QObject *o, ClassEntry *, const QString &) { return Variant(sender(o).Sender.RASConnected()); },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) { sender(o).Sender.SetRASConnected(v.toBool()); });
    c->AddProperty(QStringLiteral("Connected"), QStringLiteral("Boolean"),
                   [](QObject *o, ClassEntry *, const QString &) { return Variant(sender(o).Sender.Connected()); },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) { sender(o).Sender.SetConnected(v.toBool()); });

    s.AddMethod(QStringLiteral("Procedure SendMail(Address, Subject, Body: String; AttachFiles: String)"),
                [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                    TEmailSender m;
                    // Runs before the fields are filled, so the address, subject and body of this
                    // call are the last values written.
                    m.IniSetMain();
                    m.Address = ctx.ArgString(0);
                    m.Subject = ctx.ArgString(1);
                    m.Body = ctx.ArgString(2);
                    const QString files = ctx.ArgString(3);
                    // Splitting an empty string would give a list with one empty file name, hence
                    // the check. "a.txt;b.txt" gives two names; blanks around the semicolon are
                    // not trimmed and stay part of a name. The list goes directly into the sender,
                    // so no push() is involved.
                    if (!files.isEmpty())
                        m.AttachFileList = files.split(QLatin1Char(';'));
                    m.SendMail();
                    return Variant();
                },
                kMailInternetCategory,
                QStringLiteral("Послать письмо с указанными адресом, темой и содержимым, используя стандартные настройки SMTP"));
}

void icqModule(ScriptScope &s)
{
    // The arguments are passed on by position, and the string that the call returns becomes the
    // script's result.
    s.AddMethod(QStringLiteral("function SendMessageToICQ(const MSG: string; const IDFrom: string; const IDTo: string): string"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    return Variant(SendMessageToICQ(c.ArgString(0), c.ArgString(1), c.ArgString(2)));
                },
                kMailInternetCategory, QStringLiteral("Отправить сообщение в ICQ"));
}

void telegramModule(ScriptScope &s)
{
    s.AddMethod(QStringLiteral("function SendMessageToTelegram(const MSG: string; const IDFrom: string; const IDTo: string): string"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    return Variant(SendMessageToTelegram(c.ArgString(0), c.ArgString(1), c.ArgString(2)));
                },
                kMailInternetCategory, QStringLiteral("Отправить сообщение в Telegram"));
}
} // namespace

// Only puts the module functions on the shared list; classes and routines are added when such a
// function is later called with a ScriptScope.
void RegisterMailScriptModules()
{
    // Hands over a function rather than a pointer, so the ini file is looked up when it is asked
    // for and not at registration.
    SetMailSendMainIni([] { return static_cast<CustomIniFile *>(GetAppIniFile()); });
    ScriptModuleList &list = ScriptModuleList::instance();
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodMailSend"), mailModule);
    // Both units name their module TCallMethodMailSend; the list tells them apart by unit.
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("ICQUnit.TCallMethodMailSend"), icqModule);
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TelegramUnit.TCallMethodMailSend"), telegramModule);
}
