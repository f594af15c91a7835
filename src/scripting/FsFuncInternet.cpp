// TcallmethodclassUtils (language helpers, the serial port's line settings) and
// TcallmethodclassInternet (the URL download and the dial-up functions).
#include "ChannelScripts.h"
#include "Exceptions.h"
#include "HttpRequest.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "StringList.h"
#include "fsScript.h"
#include "zvRAS.h"

#include <QSaveFile>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <termios.h>

namespace {
const QString UtilsCategory = QStringLiteral("CommonUtils(Drontex)");
const QString InternetCategory = QStringLiteral("Internet(Drontex)");

using Fn = std::function<Variant(CallContext &)>;

// Wraps f in the longer callback signature AddMethod expects, passing on the CallContext alone and
// dropping the object, class and name arguments. The wrapper captures f by value, so the
// registered method outlives this call. Both texts go through fromUtf8 because the descriptions
// are Cyrillic.
void add(ScriptScope &s, const char *declaration, const QString &category, const char *description, Fn f)
{
    s.AddMethod(QString::fromUtf8(declaration), [f](QObject *, ClassEntry *, const QString &, CallContext &c) { return f(c); },
                category, QString::fromUtf8(description));
}

// Only exact matches count: 115200 gives B115200, while 14400 falls through to B0. The caller must
// treat B0 as "not found", since setting it as a line speed means hanging up.
speed_t baudConstant(quint32 baud)
{
    static const std::pair<quint32, speed_t> table[] = {
        {110, B110},     {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},     {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
        {460800, B460800}, {921600, B921600},
    };
    for (const auto &p : table)
        if (p.first == baud)
            return p.second;
    return B0;
}

// The line settings of an open serial port: baud rate, data bits (5-8), parity (0 none, 1 odd,
// 2 even, 3 mark, 4 space) and stop bits (0 one, 1 one and a half, 2 two), as the port's device
// control block takes them. The results of the system calls are ignored.
void setCommState(int fd, quint32 baud, int byteSize, int parity, int stopBits)
{
    termios t{};
    // Reads the current settings first, so that the flags not touched below keep their values.
    tcgetattr(fd, &t);
    // A rate missing from the table leaves the present speed alone, and the other settings still
    // apply.
    if (const speed_t sp = baudConstant(baud); sp != B0) {
        cfsetispeed(&t, sp);
        cfsetospeed(&t, sp);
    }
    // The size is a multi-bit field, so the old value has to be cleared before the new one is ORed
    // in; going from 8 bits to 7 would otherwise stay at 8. Sizes other than 5, 6 and 7 give 8.
    t.c_cflag &= ~CSIZE;
    t.c_cflag |= byteSize == 5 ? CS5 : byteSize == 6 ? CS6 : byteSize == 7 ? CS7 : CS8;
    // With all three flags cleared, parity 0 and unknown values need no case of their own. CMSPAR
    // makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // termios has a single flag for this, so one and a half stop bits are set the same way as two.
    if (stopBits >= 1)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    tcsetattr(fd, TCSANOW, &t);
}

// Null when the host is not a TfsScript, so callers test the result before use.
TfsScript *engineOf(CallContext &c)
{
    return qobject_cast<TfsScript *>(c.Host());
}

// Downloads the URL into the file: 0 on success, else the HTTP status or libcurl's code. The file
// is written under a temporary name and renamed when complete.
int downloadToFile(const QString &url, const QString &fileName)
{
    // Until commit() is called the target stays as it was; each early return below lets the
    // destructor discard the temporary file.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    THttpRequest r(QStringLiteral("GET"), url);
    r.SetResponseDevice(&out);
    r.SetTotalTimeout(24 * 3600 * 1000);
    r.SetStallTimeout(60000);
    // A failure without a libcurl code becomes -1, so that it cannot be read as the 0 of success.
    if (!r.Perform())
        return r.CurlCode() ? r.CurlCode() : -1;
    // An answer such as 404 is returned as the result, and its body never replaces the target
    // file.
    if (r.Status() < 200 || r.Status() > 299)
        return r.Status();
    return out.commit() ? 0 : -1;
}
} // namespace

void RegisterTcallmethodclassUtils(ScriptScope &s)
{
    add(s, "procedure SetCommState(ID :Integer; BaudRate :DWORD; ByteSize :Byte; Parity :Byte; StopBits :byte)",
        UtilsCategory, "Установить параметры порта.", [](CallContext &c) {
            const int id = c.ArgInteger(0);
            if (id < 0)
                throw ERangeError(QStringLiteral("Ошибка проверки диапазона"));
            setCommState(id, c.ArgCardinal(1), c.ArgByte(2), c.ArgByte(3), c.ArgByte(4));
            return Variant();
        });
    add(s, "procedure Sleep(milliseconds: Cardinal)", UtilsCategory, "Задержка в миллисекундах", [](CallContext &c) {
        // in slices, so that a stop request ends the script within a tenth of a second
        const qint64 ms = c.ArgCardinal(0);
        const TfsScript *e = engineOf(c);
        QElapsedTimer t;
        t.start();
        for (;;) {
            // Checked before the time is, so even Sleep(0) notices a stop request, and so does the
            // end of the last slice.
            if (e)
                e->CheckTerminated();
            // Measured from the start rather than summed over slices, so oversleeping does not add
            // up. Sleep(250) takes slices of about 100, 100 and 50.
            const qint64 left = ms - t.elapsed();
            if (left <= 0)
                break;
            QThread::msleep(quint32(std::min<qint64>(left, 100)));
        }
        return Variant();
    });
    // Arrays of scripts start at 0; a value that is no array counts as an empty one.
    add(s, "function High(X :Variant) :integer", UtilsCategory, "Возвращает High", [](CallContext &c) {
        const Variant &x = c.Arg(0);
        // An array of three elements gives 2. The -1 for anything else, together with Low's 0,
        // makes a loop from Low to High run no passes.
        return Variant(x.isArray() ? x.highBound(1) : -1);
    });
    add(s, "function Low(X :Variant) :integer", UtilsCategory, "Возвращает Low", [](CallContext &) { return Variant(0); });
    add(s, "function ExceptMessage :string", UtilsCategory, "Текст ошибки", [](CallContext &c) {
        TfsScript *e = engineOf(c);
        return Variant(e ? e->CurrentExceptionMessage() : QString());
    });
    add(s, "function ExceptObject :Exception", UtilsCategory, "Вернуть объект-ошибку", [](CallContext &c) {
        TfsScript *e = engineOf(c);
        if (!e || !e->CurrentException())
            return ScriptResult::Object(nullptr);
        // Each call builds a new object with its own copy of the message; the script class name is
        // passed separately because the object itself is a plain QObject.
        auto *o = new QObject;
        o->setProperty("Message", e->CurrentExceptionMessage());
        return ScriptResult::Object(o, QStringLiteral("Exception"));
    });
    add(s, "procedure RaiseAbort(Msg :string)", UtilsCategory, "Вызвать EAbort (дополнительно указываем текст MSG)",
        [](CallContext &c) -> Variant { throw EAbort(c.ArgString(0)); });
    add(s, "procedure FreeAndNil(var Obj: TObject)", UtilsCategory, "Освободить и обнулить объект", [](CallContext &c) {
        // The pointer must be fetched before SetArg overwrites the argument with nil.
        QObject *o = c.ArgObject(0);
        c.SetArg(0, ScriptResult::Object(nullptr));
        // The host running the script and objects marked as borrowed are not deleted; the script's
        // variable is still set to nil.
        if (o && o != c.Host() && !o->property("vexScriptBorrowed").toBool())
            delete o;
        return Variant();
    });
}

namespace {
void internetModule(ScriptScope &s)
{
    add(s, "function URLDownloadToFileSimple( URL: string; DestinationFile: String): integer", InternetCategory,
        "Сохранить URL в файл.", [](CallContext &c) { return Variant(downloadToFile(c.ArgString(0), c.ArgString(1))); });
    add(s, "function RASCONNECTED: Boolean", InternetCategory, "Проверяем, есть ли коннект",
        [](CallContext &) { return Variant(RASCONNECTED()); });
    add(s, "procedure RASDisconnect", InternetCategory, "Отключить все коннекты", [](CallContext &) {
        RASDisconnect();
        return Variant();
    });
    add(s, "procedure RASRefreshPhonebook(Phonebook: tstrings)", InternetCategory, "Получить список коннектов",
        [](CallContext &c) {
            ScriptStrings *l = ScriptStringsOf(c.Arg(0));
            RASRefreshPhonebook(l ? &l->List() : nullptr);
            return Variant();
        });
    // The cast through quint32 prevents sign extension: -1 becomes 0xFFFFFFFF, not a 64-bit value
    // of all ones. It undoes the narrowing to int in RasGetConnection, so a code above 0x7FFFFFFF,
    // which scripts see as negative, comes back unchanged.
    add(s, "function HangUp(Connection: integer): Boolean", InternetCategory, "Разорвать коннект с кодом Connection",
        [](CallContext &c) { return Variant(HangUp(quintptr(quint32(c.ArgInteger(0))))); });
    add(s, "function ShellRasDial(Const EntryName: String; hwndOwner:integer): Boolean", InternetCategory,
        "Приконнектиться", [](CallContext &c) { return Variant(ShellRasDial(c.ArgString(0), quintptr(c.ArgInteger(1)))); });
    add(s, "procedure RASConnect(Const EntryName: String; hwndOwner:integer)", InternetCategory, "Приконнектиться",
        [](CallContext &c) {
            RASConnect(c.ArgString(0), quintptr(c.ArgInteger(1)));
            return Variant();
        });
    add(s, "function RasGetConnection(ConStr: String): integer", InternetCategory, "Получить код соединения",
        [](CallContext &c) { return Variant(int(RasGetConnection(c.ArgString(0)))); });
    // There is no URL cache here, so there is never an entry to remove.
    add(s, "function DeleteUrlCacheEntry(UrlName: string): BOOL", InternetCategory,
        "Удаляет файл, связанный с именем источника, из кэша, если файл существует",
        [](CallContext &) { return Variant(false); });
}
} // namespace

void RegisterSynapseScriptModule();
void RegisterMailScriptModules();

void RegisterChannelScriptModules()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::FuncInternet, QStringLiteral("TcallmethodclassInternet"),
                                         internetModule);
    RegisterSynapseScriptModule();
    RegisterMailScriptModules();
}
