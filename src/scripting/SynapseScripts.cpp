// TCallMethodSynapse: one-call HTTP and FTP functions, the multipart form upload and the HTTP
// and FTP client classes for scripts.
#include "ChannelScripts.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "FTPSend.h"
#include "HttpRequest.h"
#include "ScriptRegistry.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "StringList.h"
#include "SynapseAdvUnit.h"

#include <QFile>
#include <QObject>
#include <QRandomGenerator>

namespace {
const QString Category = QStringLiteral("Synapse(Drontex)");
// Start of the message for functions that are declared but refused; the function's name is
// appended to it.
const QString NotSupported = QStringLiteral("Не поддерживается в этой версии: ");

using Fn = std::function<Variant(CallContext &)>;

// Registers a free function. The object, class entry and name that AddMethod's callback receives
// mean nothing to such a function, so the lambda drops them and passes on the call context alone.
// It holds its own copy of f, since it outlives this call.
void add(ScriptScope &s, const char *declaration, const char *description, Fn f)
{
    s.AddMethod(QString::fromUtf8(declaration), [f](QObject *, ClassEntry *, const QString &, CallContext &c) { return f(c); },
                Category, QString::fromUtf8(description));
}

// Text that goes into a request body or a part header as bytes passes through here, so form names,
// values and URL data all travel in the same code page, Cp1251.
QByteArray ansi(const QString &s)
{
    return Codepage::fromUnicode(s, Codepage::Cp1251);
}

// The whole stream from its start, its position left where it was.
QByteArray wholeStream(ScriptStream *s)
{
    // The callers read the stream before they send anything, so a missing stream raises without a
    // request having gone out.
    if (!s)
        throw Exception(QStringLiteral("Поток не задан"));
    const qint64 pos = s->Position();
    s->SetPosition(0);
    const QByteArray data = s->ReadBytes(s->Size());
    s->SetPosition(pos);
    return data;
}

// Replaces the lines of a script list with a received document. A nil list is skipped quietly, so
// a script may pass nil when it wants just the Boolean result; an object of another class raises
// in ScriptStringsOf.
void loadStrings(const Variant &list, const QByteArray &document)
{
    if (ScriptStrings *l = ScriptStringsOf(list))
        l->List().SetText(Codepage::decodeWithBom(document, Codepage::Cp1251));
}

// A random number from 0 to 2147483646 in upper-case hex, padded to eight digits: 255 gives
// "000000FF_Synapse_boundary". The largest value, 7FFFFFFE, already fills the eight digits, so the
// length is constant.
QByteArray newBoundary()
{
    return QByteArray::number(QRandomGenerator::global()->bounded(2147483647), 16).toUpper().rightJustified(8, '0')
           + "_Synapse_boundary";
}

// The multipart body of a file upload with the form fields after it.
THttpMultipart multipartBody(const QByteArray &boundary, const QString &fieldName, const QString &fileName,
                             const QByteArray &data, const StringList *fields)
{
    // The file is the first part and the form fields follow in list order. The fields are
    // "name=value" lines: Names(i) goes into the part header and ValueFromIndex(i) becomes the
    // part's data.
    THttpMultipart m(boundary);
    m.AddPart({"content-disposition: form-data; name=\"" + ansi(fieldName) + "\"; filename=\"" + ansi(fileName) + "\"",
               "Content-Type: Application/octet-string"},
              data);
    // A null list means an upload without form fields; the body then holds just the file part.
    if (fields)
        for (int i = 0; i < fields->Count(); ++i)
            m.AddPart({"Content-Disposition: form-data; name=\"" + ansi(fields->Names(i)) + "\""},
                      ansi(fields->ValueFromIndex(i)));
    return m;
}

// Shared body of SynHttpPostFile and SynHttpPostFileForm. Arguments 0 to 3 (URL, field name, file
// name, data stream) have the same places in both declarations and are read here; the fields and
// the result list sit at different places, so the caller passes them in.
bool postForm(CallContext &c, const StringList *fields, const Variant &resultList, bool loadAlways)
{
    THTTPSend h;
    THttpMultipart m = multipartBody(newBoundary(), c.ArgString(1), c.ArgString(2), wholeStream(c.ArgObjectAs<ScriptStream>(3)),
                                     fields);
    // The content type and the body must come from the same THttpMultipart, because the server
    // splits the body at the boundary which the content type names.
    h.MimeType = QString::fromLatin1(m.ContentType());
    h.Document = m.Finish();
    const bool ok = h.HTTPMethod(QStringLiteral("POST"), c.ArgString(0));
    // Document held the request body until the call and is read as the answer after it. With
    // loadAlways the list is filled after a failed request too, so a script can look at what came
    // back; otherwise a failure leaves the list as it was.
    if (ok || loadAlways)
        loadStrings(resultList, h.Document);
    return ok;
}

// ---- the client classes

class ScriptHTTPSend : public QObject
{
public:
    // Takes ownership of the client. The script classes THTTPSend and TzvHTTPSend share this C++
    // type, and the client handed in here is what tells their objects apart.
    explicit ScriptHTTPSend(std::unique_ptr<THTTPSend> h) : Client(std::move(h)) {}
    std::unique_ptr<THTTPSend> Client;
    // Kept apart from the client's own header list because scripts work on a StringList lent to
    // them by address; as a member it lives as long as the object they got it from.
    StringList Headers;

    // Carries out a request with the script's header lines. They are copied into the client before
    // the call and replaced by the client's lines after it, so the same list serves for input and
    // output. Lines still in it at the next call are sent to the client again; Clear empties it.
    bool method(const QString &m, const QString &url)
    {
        Client->Headers = Headers.toQStringList();
        // The cast picks TzvHTTPSend's own HTTPMethod by the client's real type. A call made
        // through the THTTPSend declaration therefore behaves the same as one made through
        // TzvHTTPSend.
        const bool ok = dynamic_cast<TzvHTTPSend *>(Client.get())
                            ? static_cast<TzvHTTPSend *>(Client.get())->HTTPMethod(m, url)
                            : Client->HTTPMethod(m, url);
        Headers.SetText(Client->Headers.join(QStringLiteral("\r\n")));
        return ok;
    }
};

// Gives the accessors below a reference they can use without a check: a null result of the cast
// raises here instead of being dereferenced in each of them.
ScriptHTTPSend &http(QObject *o)
{
    auto *h = CallContext::Cast<ScriptHTTPSend>(o);
    if (!h)
        throw Exception(QStringLiteral("Объект THTTPSend не создан"));
    return *h;
}

// The wrapper type is the same for both HTTP classes, so the test has to look at the client
// inside. An object created as plain THTTPSend raises EInvalidCast.
TzvHTTPSend &zv(QObject *o)
{
    auto *z = dynamic_cast<TzvHTTPSend *>(http(o).Client.get());
    if (!z)
        throw EInvalidCast(QStringLiteral("Объект не является TzvHTTPSend"));
    return *z;
}

// Adapts a getter taking the object, and a setter taking the object and a value, to the longer
// callbacks of AddProperty. Both are captured by copy because the class entry keeps using them
// after this function returns.
template <class G, class S> void prop(ClassEntry *c, const char *name, const char *type, G get, S set)
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); },
                   [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(o, v); });
}

// Like prop, but AddProperty gets no setter, so a script has no way to assign the property.
template <class G> void readOnly(ClassEntry *c, const char *name, const char *type, G get)
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); });
}

// The counterpart of add for class methods: here the object is passed on, since f needs it to
// reach its client, while the class entry and the name are dropped.
void synapseMethod(ClassEntry *c, const char *declaration, std::function<Variant(QObject *, CallContext &)> f)
{
    c->AddMethod(QString::fromLatin1(declaration),
                 [f](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return f(o, ctx); });
}

// TFTPListRec: one entry of an FTP listing.
class ScriptFTPListRec : public QObject
{
public:
    // Rec is a copy, so the entry stays valid after the FTP client whose listing it came from is
    // gone. SynFtpGetFileList depends on this, because its client is a local variable.
    explicit ScriptFTPListRec(const TFTPListRec &r) : Rec(r) {}
    TFTPListRec Rec;
};

// The reference points into the script object, so it must not be kept longer than that object; the
// property getters copy what they need at once.
const TFTPListRec &listRec(QObject *o)
{
    auto *r = CallContext::Cast<ScriptFTPListRec>(o);
    if (!r)
        throw Exception(QStringLiteral("Объект TFTPListRec не создан"));
    return r->Rec;
}

// TFTPSend of a script, with the reply lines as a list.
class ScriptFTPSend : public QObject
{
public:
    TFTPSend Client;
    // Holds the reply lines for the script. It has to be a member, since the script's list object
    // refers to it by address after the property read has returned.
    StringList FullResult;
};

// Returns the whole wrapper for the code that needs FullResult as well; the other accessors go
// through ftp, which narrows it to the client.
ScriptFTPSend &ftpOf(QObject *o)
{
    auto *f = CallContext::Cast<ScriptFTPSend>(o);
    if (!f)
        throw Exception(QStringLiteral("Объект TFTPSend не создан"));
    return *f;
}

TFTPSend &ftp(QObject *o) { return ftpOf(o).Client; }

// An FTP client for one call of a function: the login only when a user is given.
void ftpTarget(TFTPSend &f, const QString &ip, const QString &port, const QString &user, const QString &pass)
{
    // With an empty user the password is ignored as well, and the client keeps the user name and
    // password it was constructed with.
    if (!user.isEmpty()) {
        f.UserName = user;
        f.Password = pass;
    }
    f.TargetHost = ip;
    f.TargetPort = port;
}

// Fills the scope with the FTP and HTTP classes. Apart from TObject, a parent class is added
// before the classes that name it, as with TSynaClient before THTTPSend and THTTPSend before
// TzvHTTPSend; keep that order when adding a class.
void registerClasses(ScriptScope &s)
{
    // No constructor is declared: the entries come from SynFtpGetFileList, which attaches one to
    // each line of its result. The properties are read-only views of the copied record.
    ClassEntry *rec = s.AddClass(QStringLiteral("TFTPListRec"), QStringLiteral("TObject"));
    readOnly(rec, "Filename", "String", [](QObject *o) { return Variant(listRec(o).FileName); });
    readOnly(rec, "Directory", "Boolean", [](QObject *o) { return Variant(listRec(o).Directory); });
    readOnly(rec, "Readable", "Boolean", [](QObject *o) { return Variant(listRec(o).Readable); });
    readOnly(rec, "FileSize", "Int64", [](QObject *o) { return Variant(listRec(o).FileSize); });
    // The time goes through ScriptResult::DateTime, unlike the plain Variants around it, to match
    // the declared type TDateTime.
    readOnly(rec, "FileTime", "TDateTime", [](QObject *o) { return ScriptResult::DateTime(listRec(o).FileTime); });
    readOnly(rec, "OriginalLine", "String", [](QObject *o) { return Variant(listRec(o).OriginalLine); });
    readOnly(rec, "Mask", "String", [](QObject *o) { return Variant(listRec(o).Mask); });
    readOnly(rec, "Permission", "String", [](QObject *o) { return Variant(listRec(o).Permission); });

    // These socket classes carry no members apart from SSL below. They give scripts the type names
    // and the inheritance chain from TTCPBlockSocket up to TObject.
    s.AddClass(QStringLiteral("TBlockSocket"), QStringLiteral("TObject"));
    s.AddClass(QStringLiteral("TCustomSSL"), QStringLiteral("TObject"));
    s.AddClass(QStringLiteral("TSocksBlockSocket"), QStringLiteral("TBlockSocket"));
    ClassEntry *tcp = s.AddClass(QStringLiteral("TTCPBlockSocket"), QStringLiteral("TSocksBlockSocket"));
    // Reads as nil whatever the object is, so a script has to test it before use.
    readOnly(tcp, "SSL", "TCustomSSL", [](QObject *) { return ScriptResult::Object(nullptr); });
    ClassEntry *syna = s.AddClass(QStringLiteral("TSynaClient"), QStringLiteral("TObject"));
    // A plain QObject stands behind a bare TSynaClient. It has no client inside; the working
    // objects come from the constructors of the derived classes.
    syna->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new QObject, QStringLiteral("TSynaClient"));
    });

    ClassEntry *h = s.AddClass(QStringLiteral("THTTPSend"), QStringLiteral("TSynaClient"));
    h->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new ScriptHTTPSend(std::make_unique<THTTPSend>()), QStringLiteral("THTTPSend"));
    });
    // Both sides have to be emptied. If Headers kept its lines, the next HTTPMethod would copy
    // them back into the client that was just cleared.
    synapseMethod(h, "procedure Clear", [](QObject *o, CallContext &) {
        http(o).Client->Clear();
        http(o).Headers.Clear();
        return Variant();
    });
    synapseMethod(h, "procedure DecodeStatus(const Value: string)", [](QObject *o, CallContext &c) {
        http(o).Client->DecodeStatus(c.ArgString(0));
        return Variant();
    });
    synapseMethod(h, "function HTTPMethod(const Method, URL: string): Boolean",
           [](QObject *o, CallContext &c) { return Variant(http(o).method(c.ArgString(0), c.ArgString(1))); });
    synapseMethod(h, "procedure Abort", [](QObject *o, CallContext &) {
        http(o).Client->Abort();
        return Variant();
    });
    // The body to send before a request and the answer after it. The bytes travel in a script
    // string, and ScriptStringOfBytes and ScriptBytesOf are the two directions of that conversion;
    // use them as a pair.
    prop(h, "Document", "String", [](QObject *o) { return Variant(ScriptStringOfBytes(http(o).Client->Document)); },
         [](QObject *o, const Variant &v) { http(o).Client->Document = ScriptBytesOf(v.toString()); });
    // Read-only refers to the property itself: a script cannot assign another list, but it changes
    // the lines of this one in place, and HTTPMethod picks them up. The object o is the host, so
    // the list object is freed along with it.
    readOnly(h, "Headers", "TStrings", [](QObject *o) { return ScriptStringsValue(o, &http(o).Headers); });
    prop(h, "MimeType", "String", [](QObject *o) { return Variant(http(o).Client->MimeType); },
         [](QObject *o, const Variant &v) { http(o).Client->MimeType = v.toString(); });
    readOnly(h, "ResultCode", "Integer", [](QObject *o) { return Variant(http(o).Client->ResultCode); });
    readOnly(h, "ResultString", "String", [](QObject *o) { return Variant(http(o).Client->ResultString); });
    prop(h, "Timeout", "Integer", [](QObject *o) { return Variant(http(o).Client->Timeout); },
         [](QObject *o, const Variant &v) { http(o).Client->Timeout = v.toInt(); });
    prop(h, "UserAgent", "String", [](QObject *o) { return Variant(http(o).Client->UserAgent); },
         [](QObject *o, const Variant &v) { http(o).Client->UserAgent = v.toString(); });

    // The members below, HTTPMethod aside, reach the client through zv, so they raise for an
    // object whose client is a plain THTTPSend.
    ClassEntry *z = s.AddClass(QStringLiteral("TzvHTTPSend"), QStringLiteral("THTTPSend"));
    z->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        // The class name has to be given along with the object, because the C++ type
        // ScriptHTTPSend is the same for both HTTP classes.
        return ScriptResult::Object(new ScriptHTTPSend(std::make_unique<TzvHTTPSend>()), QStringLiteral("TzvHTTPSend"));
    });
    // Declared again with the same body as in THTTPSend; the choice between the two clients is
    // made inside method.
    synapseMethod(z, "function HTTPMethod(const Method, URL: string): Boolean",
           [](QObject *o, CallContext &c) { return Variant(http(o).method(c.ArgString(0), c.ArgString(1))); });
    synapseMethod(z, "function HeaderContentLength :int64", [](QObject *o, CallContext &) { return Variant(zv(o).HeaderContentLength()); });
    synapseMethod(z, "function HeaderLastModified :tdatetime",
           [](QObject *o, CallContext &) { return ScriptResult::DateTime(zv(o).HeaderLastModified()); });
    synapseMethod(z, "function HeaderValue(const Param :string = '') :string",
           [](QObject *o, CallContext &c) { return Variant(zv(o).HeaderValue(c.ArgString(0))); });
    prop(z, "WaitFormText", "String", [](QObject *o) { return Variant(zv(o).WaitFormText()); },
         [](QObject *o, const Variant &v) { zv(o).SetWaitFormText(v.toString()); });
    prop(z, "ShowWaitForm", "Boolean", [](QObject *o) { return Variant(zv(o).ShowWaitForm); },
         [](QObject *o, const Variant &v) { zv(o).ShowWaitForm = v.toBool(); });
    prop(z, "UseContentSize", "Boolean", [](QObject *o) { return Variant(zv(o).UseContentSize); },
         [](QObject *o, const Variant &v) { zv(o).UseContentSize = v.toBool(); });
    prop(z, "ShowSpeed", "Boolean", [](QObject *o) { return Variant(zv(o).ShowSpeed); },
         [](QObject *o, const Variant &v) { zv(o).ShowSpeed = v.toBool(); });
    prop(z, "ResultFileName", "String", [](QObject *o) { return Variant(zv(o).ResultFileName); },
         [](QObject *o, const Variant &v) { zv(o).ResultFileName = v.toString(); });
    prop(z, "CanRedirect", "Boolean", [](QObject *o) { return Variant(zv(o).CanRedirect); },
         [](QObject *o, const Variant &v) { zv(o).CanRedirect = v.toBool(); });
    readOnly(z, "MethodResult", "Boolean", [](QObject *o) { return Variant(zv(o).MethodResult()); });
    readOnly(z, "MethodResultText", "String", [](QObject *o) { return Variant(zv(o).MethodResultText()); });
    readOnly(z, "StoppedByUser", "Boolean", [](QObject *o) { return Variant(zv(o).StoppedByUser()); });

    ClassEntry *f = s.AddClass(QStringLiteral("TFTPSend"), QStringLiteral("TSynaClient"));
    f->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new ScriptFTPSend, QStringLiteral("TFTPSend"));
    });
    // Turns the client's bool into a script value. The lambdas below capture it by copy because
    // they are called after registerClasses has returned and this local is gone.
    auto ok = [](bool b) { return Variant(b); };
    synapseMethod(f, "function ReadResult: Integer", [](QObject *o, CallContext &) { return Variant(ftp(o).ReadResult()); });
    synapseMethod(f, "function FTPCommand(const Value: string): integer",
                  [](QObject *o, CallContext &c) { return Variant(ftp(o).FTPCommand(c.ArgString(0))); });
    synapseMethod(f, "function Login: Boolean", [ok](QObject *o, CallContext &) { return ok(ftp(o).Login()); });
    synapseMethod(f, "function Logout: Boolean", [ok](QObject *o, CallContext &) { return ok(ftp(o).Logout()); });
    synapseMethod(f, "procedure Abort", [](QObject *o, CallContext &) {
        ftp(o).Abort();
        return Variant();
    });
    synapseMethod(f, "function List(Directory: string; NameList: Boolean): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).List(c.ArgString(0), c.ArgBoolean(1))); });
    // The file name is the one on the server. The local side of a transfer is not an argument; it
    // is set beforehand through the properties DirectFile, DirectFileName and DataStream.
    synapseMethod(f, "function RetrieveFile(const FileName: string; Restore: Boolean): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).RetrieveFile(c.ArgString(0), c.ArgBoolean(1))); });
    synapseMethod(f, "function StoreFile(const FileName: string; Restore: Boolean): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).StoreFile(c.ArgString(0), c.ArgBoolean(1))); });
    synapseMethod(f, "function AppendFile(const FileName: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).AppendFile(c.ArgString(0))); });
    synapseMethod(f, "function RenameFile(const OldName, NewName: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).RenameFile(c.ArgString(0), c.ArgString(1))); });
    synapseMethod(f, "function DeleteFile(const FileName: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).DeleteFile(c.ArgString(0))); });
    synapseMethod(f, "function FileSize(const FileName: string): int64",
                  [](QObject *o, CallContext &c) { return Variant(ftp(o).FileSize(c.ArgString(0))); });
    synapseMethod(f, "function NoOp: Boolean", [ok](QObject *o, CallContext &) { return ok(ftp(o).NoOp()); });
    synapseMethod(f, "function ChangeWorkingDir(const Directory: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).ChangeWorkingDir(c.ArgString(0))); });
    synapseMethod(f, "function ChangeToParentDir: Boolean", [ok](QObject *o, CallContext &) { return ok(ftp(o).ChangeToParentDir()); });
    synapseMethod(f, "function ChangeToRootDir: Boolean", [ok](QObject *o, CallContext &) { return ok(ftp(o).ChangeToRootDir()); });
    synapseMethod(f, "function DeleteDir(const Directory: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).DeleteDir(c.ArgString(0))); });
    synapseMethod(f, "function CreateDir(const Directory: string): Boolean",
                  [ok](QObject *o, CallContext &c) { return ok(ftp(o).CreateDir(c.ArgString(0))); });
    synapseMethod(f, "function GetCurrentDir: String", [](QObject *o, CallContext &) { return Variant(ftp(o).GetCurrentDir()); });
    // What the engine cannot do (it gives no raw data channel): refused by name.
    const char *refused[] = {"procedure ParseRemote(Value: string)", "procedure ParseRemoteEPSV(Value: string)",
                             "procedure TelnetAbort", "function StoreUniqueFile: Boolean",
                             "function DataRead(const DestStream: TStream): Boolean",
                             "function DataWrite(const SourceStream: TStream): Boolean"};
    // The declarations are registered all the same, so a script that mentions one of these methods
    // finds it and fails at the call, with the method's name in the message.
    for (const char *m : refused) {
        const QString name = ScriptDeclaredName(QString::fromLatin1(m));
        // The return type is spelled out because a lambda that does nothing but throw would be
        // deduced as returning void, which does not fit the Variant callback. The name is captured
        // by copy, as it belongs to one turn of the loop.
        synapseMethod(f, m, [name](QObject *, CallContext &) -> Variant { throw Exception(NotSupported + name); });
    }
    // The connection settings and results a script needs to drive the client.
    prop(f, "TargetHost", "String", [](QObject *o) { return Variant(ftp(o).TargetHost); },
         [](QObject *o, const Variant &v) { ftp(o).TargetHost = v.toString(); });
    prop(f, "TargetPort", "String", [](QObject *o) { return Variant(ftp(o).TargetPort); },
         [](QObject *o, const Variant &v) { ftp(o).TargetPort = v.toString(); });
    prop(f, "UserName", "String", [](QObject *o) { return Variant(ftp(o).UserName); },
         [](QObject *o, const Variant &v) { ftp(o).UserName = v.toString(); });
    prop(f, "Password", "String", [](QObject *o) { return Variant(ftp(o).Password); },
         [](QObject *o, const Variant &v) { ftp(o).Password = v.toString(); });
    prop(f, "Timeout", "Integer", [](QObject *o) { return Variant(ftp(o).Timeout); },
         [](QObject *o, const Variant &v) { ftp(o).Timeout = v.toInt(); });
    prop(f, "PassiveMode", "Boolean", [](QObject *o) { return Variant(ftp(o).PassiveMode); },
         [](QObject *o, const Variant &v) { ftp(o).PassiveMode = v.toBool(); });
    // Set together with DirectFileName before a transfer; SynFtpGetFile and SynFtpPutFile do the
    // same with a client of their own.
    prop(f, "DirectFile", "Boolean", [](QObject *o) { return Variant(ftp(o).DirectFile); },
         [](QObject *o, const Variant &v) { ftp(o).DirectFile = v.toBool(); });
    prop(f, "DirectFileName", "String", [](QObject *o) { return Variant(ftp(o).DirectFileName); },
         [](QObject *o, const Variant &v) { ftp(o).DirectFileName = v.toString(); });
    // Raw bytes in a script string, converted the same way as Document of THTTPSend.
    prop(f, "DataStream", "String", [](QObject *o) { return Variant(ScriptStringOfBytes(ftp(o).DataStream)); },
         [](QObject *o, const Variant &v) { ftp(o).DataStream = ScriptBytesOf(v.toString()); });
    readOnly(f, "ResultCode", "Integer", [](QObject *o) { return Variant(ftp(o).ResultCode()); });
    readOnly(f, "ResultString", "String", [](QObject *o) { return Variant(ftp(o).ResultString()); });
    // The lines are fetched from the client anew at each read of the property. The list object
    // stays tied to the same StringList, so a list the script took earlier shows the new lines
    // too, and changes the script made in it are overwritten by the next read.
    readOnly(f, "FullResult", "TStrings", [](QObject *o) {
        ScriptFTPSend &s = ftpOf(o);
        s.FullResult.SetText(s.Client.FullResult().join(QStringLiteral("\r\n")));
        return ScriptStringsValue(o, &s.FullResult);
    });
    readOnly(f, "CanResume", "Boolean", [](QObject *o) { return Variant(ftp(o).CanResume()); });
}

// Fills a scope with the one-call functions and the client classes. The functions that contact a
// server build their client as a local variable, so no connection setting or login carries over
// from one call to the next. Arguments are read by position, so the indexes must follow the
// declaration string above them.
void synapseModule(ScriptScope &s)
{
    add(s, "function SynHttpPostFileForm(const URL, FieldName, FileName: string;  const Data: TStream; const FormFields:TStrings; const ResultData:  TStrings): Boolean ",
        "Передать файл по HTTP-протоколу.", [](CallContext &c) {
            // Argument 4 may be nil and then no form fields are sent. The last argument of
            // postForm is true, so ResultData is filled whether or not the request succeeded.
            ScriptStrings *fields = ScriptStringsOf(c.Arg(4));
            return Variant(postForm(c, fields ? &fields->List() : nullptr, c.Arg(5), true));
        });
    add(s, "function SynFtpGetFile(const IP, Port, FileName, LocalFile, User, Pass: string): Boolean",
        "Получить файл по FTP-протоколу.", [](CallContext &c) {
            TFTPSend f;
            // Arguments 4 and 5 are the user and password, after the remote name (2) and the local
            // name (3). The functions without a local file have them one place earlier.
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(4), c.ArgString(5));
            // A refused login is an ordinary false for the script, not an exception. There is no
            // session to close yet, so Logout is skipped.
            if (!f.Login())
                return Variant(false);
            // Sends the received data straight to the local file. Both settings must be in place
            // before RetrieveFile, whose false asks for a whole transfer without resuming.
            f.DirectFile = true;
            f.DirectFileName = c.ArgString(3);
            const bool ok = f.RetrieveFile(c.ArgString(2), false);
            f.Logout();
            return Variant(ok);
        });
    add(s, "function SynFtpPutFile(const IP, Port, FileName, LocalFile,  User, Pass: string): Boolean",
        "Отправить файл по FTP-протоколу.", [](CallContext &c) {
            TFTPSend f;
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(4), c.ArgString(5));
            if (!f.Login())
                return Variant(false);
            // Opened just to find out whether the file can be read, and closed again because
            // StoreFile gets it by name. This turns an unreadable file into EFOpenError with the
            // system's reason instead of a bare false. As the test follows the login, a failed
            // login returns false even when the local file is missing.
            QFile local(c.ArgString(3));
            if (!local.open(QIODevice::ReadOnly)) {
                // The throw leaves the function, so the session has to be closed first.
                f.Logout();
                throw EFOpenError(QStringLiteral("Не удается открыть файл ") + c.ArgString(3) + QStringLiteral(": ")
                                  + local.errorString());
            }
            local.close();
            f.DirectFile = true;
            f.DirectFileName = c.ArgString(3);
            const bool ok = f.StoreFile(c.ArgString(2), false);
            f.Logout();
            return Variant(ok);
        });
    // Declared so that scripts can name it, but a call raises before any connection is made. The
    // lambda needs its written return type for the same reason as the refused FTP methods.
    add(s, "function SynFtpInterServerTransfer(  const FromIP, FromPort, FromFile, FromUser, FromPass: string; const ToIP, ToPort, ToFile, ToUser, ToPass: string): Boolean",
        "Initiate transfer of file between two FTP servers.",
        [](CallContext &) -> Variant { throw Exception(NotSupported + QStringLiteral("SynFtpInterServerTransfer")); });
    add(s, "function SynHttpGetText(const URL: string; const Response: TStrings): Boolean",
        "sends the GET synapseMethod for URL document to an HTTP server", [](CallContext &c) {
            THTTPSend h;
            const bool ok = h.HTTPMethod(QStringLiteral("GET"), c.ArgString(0));
            // The list is replaced after a successful request only; on a failure the script still
            // has its old lines.
            if (ok)
                loadStrings(c.Arg(1), h.Document);
            return Variant(ok);
        });
    add(s, "function SynHttpGetBinary(const URL: string; const Response: TStream): Boolean",
        "sends the GET synapseMethod for URL document to an HTTP server", [](CallContext &c) {
            THTTPSend h;
            const bool ok = h.HTTPMethod(QStringLiteral("GET"), c.ArgString(0));
            // A failed request leaves the stream untouched. On success the answer is written from
            // position 0, wherever the script had left the stream; without a stream the Boolean is
            // all that is returned.
            if (ok)
                if (auto *r = c.ArgObjectAs<ScriptStream>(1)) {
                    r->SetPosition(0);
                    r->WriteBytes(h.Document);
                }
            return Variant(ok);
        });
    add(s, "function SynHttpPostBinary(const URL: string; const Data: TStream): Boolean",
        "sends the SEND synapseMethod for a URL document to an HTTP server.", [](CallContext &c) {
            // One stream serves as request and answer. wholeStream raises for a missing stream,
            // which is why data can be used without a check further down.
            auto *data = c.ArgObjectAs<ScriptStream>(1);
            THTTPSend h;
            h.Document = wholeStream(data);
            h.MimeType = QStringLiteral("Application/octet-stream");
            const bool ok = h.HTTPMethod(QStringLiteral("POST"), c.ArgString(0));
            // The body was copied into h.Document above, so the stream can be emptied now. It is
            // emptied on failure as well: 100 bytes sent and 20 received leave 20 bytes at
            // position 0, while a failed request leaves an empty stream.
            data->SetSize(0);
            data->SetPosition(0);
            if (ok) {
                data->WriteBytes(h.Document);
                data->SetPosition(0);
            }
            return Variant(ok);
        });
    add(s, "function SynHttpPostURL(const URL, URLData: string; const Data: TStream): Boolean",
        "sends the POST synapseMethod for a URL document to an HTTP server.", [](CallContext &c) {
            THTTPSend h;
            // The data is converted to Cp1251 and nothing else is done to it here, so the script
            // has to pass it already in "name=value&name=value" form with special characters
            // escaped.
            h.Document = ansi(c.ArgString(1));
            h.MimeType = QStringLiteral("application/x-www-form-urlencoded");
            const bool ok = h.HTTPMethod(QStringLiteral("POST"), c.ArgString(0));
            // The answer is written at the stream's current position, and the position is not
            // moved back afterwards. A nil stream discards the answer.
            if (ok)
                if (auto *d = c.ArgObjectAs<ScriptStream>(2))
                    d->WriteBytes(h.Document);
            return Variant(ok);
        });
    // The same upload without form fields. Without that argument the result list moves to place 4,
    // and it is filled on success only.
    add(s, "function SynHttpPostFile(const URL, FieldName, FileName: string; const Data: TStream; const ResultData: TStrings): Boolean",
        "sends the POST synapseMethod for a URL document to an HTTP server",
        [](CallContext &c) { return Variant(postForm(c, nullptr, c.Arg(4), false)); });
    registerClasses(s);
    add(s, "function SynFtpGetFileList(const IP, Port, User, Pass: string; const Directory :string; ResultList :TStringList): boolean",
        "Get file list from FTP", [](CallContext &c) {
            // Without a list there is nowhere to put the entries, so the function returns false
            // before it connects.
            ScriptStrings *list = ScriptStringsOf(c.Arg(5));
            if (!list)
                return Variant(false);
            // Raised for as long as the lines are being changed and lowered before the single
            // Changed call at the end, so a live view is written back once and not per line.
            ++list->UpdateCount;
            // Cleared before the login, so after any failure the list is empty instead of showing
            // an earlier listing.
            list->List().Clear();
            TFTPSend f;
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(2), c.ArgString(3));
            bool ok = false;
            if (f.Login()) {
                ok = f.List(c.ArgString(4), false);
                if (ok)
                    for (const TFTPListRec &r : f.FtpList) {
                        // the entries belong to the list and go with it
                        auto *entry = new ScriptFTPListRec(r);
                        entry->setParent(list);
                        // Add returns the index of the new line, and that index ties the entry
                        // object to it. The script sees the file name as the line and the full
                        // record as its object.
                        ScriptSetLineObject(list->List(), list->List().Add(r.FileName),
                                            ScriptResult::Object(entry, QStringLiteral("TFTPListRec")));
                    }
                // Runs after a failed listing too, since the login before it succeeded.
                f.Logout();
            }
            --list->UpdateCount;
            // Called on failure as well, because the list was cleared in any case.
            list->Changed();
            return Variant(ok);
        });
    add(s, "function SynFtpDeleteFile(const IP, Port, FileName,  User, Pass: string): Boolean", "Get file list from FTP",
        [](CallContext &c) {
            TFTPSend f;
            // There is no local file among the arguments, so the user and password are at 3 and 4.
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(3), c.ArgString(4));
            if (!f.Login())
                return Variant(false);
            const bool ok = f.DeleteFile(c.ArgString(2));
            f.Logout();
            return Variant(ok);
        });
    add(s, "function SynFtpGetFileDateTime(const IP, Port, FileName,  User, Pass: string): tdatetime", "Get file time from FTP",
        [](CallContext &c) {
            TFTPSend f;
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(3), c.ArgString(4));
            if (!f.Login())
                return ScriptResult::DateTime(0);
            const QString fileName = c.ArgString(2);
            // Splits after the last slash: "pub/docs/a.txt" has it at 8, giving "pub/docs/" and
            // "a.txt". Without a slash lastIndexOf returns -1, so the folder is empty and the name
            // is the whole string.
            const int slash = fileName.lastIndexOf(QLatin1Char('/'));
            const QString folder = fileName.left(slash + 1), name = fileName.mid(slash + 1);
            ::DateTime result = 0;
            // The time is taken from the folder's listing. Names are compared exactly, with case,
            // and the first equal entry ends the search.
            if (f.List(folder, false))
                for (const TFTPListRec &r : f.FtpList)
                    if (r.FileName == name) {
                        result = r.FileTime;
                        break;
                    }
            f.Logout();
            return ScriptResult::DateTime(result);
        });
    add(s, "function SynFtpFileSize(const IP, Port, FileName,  User, Pass: string): int64", "Get file size from FTP",
        [](CallContext &c) {
            TFTPSend f;
            ftpTarget(f, c.ArgString(0), c.ArgString(1), c.ArgString(3), c.ArgString(4));
            if (!f.Login())
                return Variant(qint64(0));
            const qint64 size = f.FileSize(c.ArgString(2));
            f.Logout();
            return Variant(size);
        });
}
} // namespace

// The one function here that other code can call, as the rest is in the unnamed namespace. It
// passes synapseModule on as a callback without running it; the scope to fill arrives as that
// callback's argument.
void RegisterSynapseScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodSynapse"), synapseModule);
}
