/*
 * Talks to Firebird's services manager in three steps: attach, start a backup or restore, poll its
 * output. The two start methods attach by themselves, pack their request with buildSpb and set
 * FRunning; NextLine then asks for one line per call and clears the flag when the output ends.
 * FService is the attached handle, null while detached, and Detach resets both members.
 */
#include "FbService.h"

#include "FbClient.h"

#include <firebird/Interface.h>

using namespace Firebird;

namespace fb {

namespace {
// A parameter buffer of the kind given, filled by fill and handed out as bytes.
template <class Fill>
QByteArray buildSpb(unsigned kind, Fill fill)
{
    // The bytes are copied before dispose, since getBuffer points into the builder's own memory.
    // The last check comes after dispose, so throwing there does not leak the builder.
    Status st;
    IXpbBuilder *b = Client::instance().util()->getXpbBuilder(st.w(), kind, nullptr, 0);
    st.check();
    fill(b, st);
    QByteArray out(reinterpret_cast<const char *>(b->getBuffer(st.w())), int(b->getBufferLength(st.w())));
    b->dispose();
    st.check();
    return out;
}

// Lengths in a reply come low byte first: the bytes 2C 01 give 300.
quint16 readLength(const unsigned char *p) { return quint16(isc_portable_integer(p, 2)); }
} // namespace

Service::~Service()
{
    // An exception leaving a destructor would end the program, so a failed detach is dropped here.
    try {
        Detach();
    } catch (...) {
    }
}

QString Service::ServiceManagerName() const
{
    const QString name = QStringLiteral("service_mgr");
    return ServerName.isEmpty() ? name : ServerName + QLatin1Char(':') + name;
}

void Service::Attach()
{
    // An existing attachment is kept, so a change of ServerName, UserName or Password counts only
    // after Detach.
    if (FService)
        return;
    const QByteArray spb = buildSpb(IXpbBuilder::SPB_ATTACH, [this](IXpbBuilder *b, Status &st) {
        if (!UserName.isEmpty())
            b->insertString(st.w(), isc_spb_user_name, UserName.toUtf8().constData());
        if (!Password.isEmpty())
            b->insertString(st.w(), isc_spb_password, Password.toUtf8().constData());
    });
    Status st;
    FService = Client::instance().provider()->attachServiceManager(
        st.w(), ServiceManagerName().toUtf8().constData(), unsigned(spb.size()),
        reinterpret_cast<const unsigned char *>(spb.constData()));
    // The pointer is cleared before check throws, so Attached() stays false and a later call tries
    // again.
    if (st.failed())
        FService = nullptr;
    st.check();
    FRunning = false;
}

void Service::Detach()
{
    if (!FService)
        return;
    Status st;
    // The members are cleared first, so the object counts as detached even when the call fails. A
    // successful detach gives up the handle's reference itself; after a failed one release must do
    // it.
    IService *s = FService;
    FService = nullptr;
    FRunning = false;
    s->detach(st.w());
    if (st.failed())
        s->release();
    st.check();
}

void Service::StartBackup(const QString &DatabaseName, const QString &BackupFile, bool Verbose)
{
    Attach();
    const QByteArray spb = buildSpb(IXpbBuilder::SPB_START, [&](IXpbBuilder *b, Status &st) {
        // The action tag has to come first in a start request; the tags after it are read as that
        // action's arguments.
        b->insertTag(st.w(), isc_action_svc_backup);
        // File names travel as UTF-8 (Cyrillic folders).
        b->insertTag(st.w(), isc_spb_utf8_filename);
        b->insertString(st.w(), isc_spb_dbname, DatabaseName.toUtf8().constData());
        b->insertString(st.w(), isc_spb_bkp_file, BackupFile.toUtf8().constData());
        if (Verbose)
            b->insertTag(st.w(), isc_spb_verbose);
    });
    Status st;
    FService->start(st.w(), unsigned(spb.size()), reinterpret_cast<const unsigned char *>(spb.constData()));
    st.check();
    FRunning = true;
}

void Service::StartRestore(const QString &BackupFile, const QString &DatabaseName, bool Verbose)
{
    Attach();
    const QByteArray spb = buildSpb(IXpbBuilder::SPB_START, [&](IXpbBuilder *b, Status &st) {
        b->insertTag(st.w(), isc_action_svc_restore);
        b->insertTag(st.w(), isc_spb_utf8_filename);
        b->insertString(st.w(), isc_spb_bkp_file, BackupFile.toUtf8().constData());
        b->insertString(st.w(), isc_spb_dbname, DatabaseName.toUtf8().constData());
        // Create only, never replace.
        b->insertInt(st.w(), isc_spb_options, isc_spb_res_create);
        if (Verbose)
            b->insertTag(st.w(), isc_spb_verbose);
    });
    Status st;
    FService->start(st.w(), unsigned(spb.size()), reinterpret_cast<const unsigned char *>(spb.constData()));
    st.check();
    // Set only once start has succeeded; while it is unset NextLine returns false without asking
    // the service.
    FRunning = true;
}

bool Service::NextLine(QString &Line, bool &TimedOut, int WaitSeconds)
{
    Line.clear();
    TimedOut = false;
    if (!FService || !FRunning)
        return false;
    // The request is the timeout tag, a two-byte length of 4 and the seconds, low byte first: 300
    // goes out as 2C 01 00 00. That fills seven of the eight bytes.
    unsigned char send[8];
    unsigned char *p = send;
    *p++ = isc_info_svc_timeout;
    const int wait = WaitSeconds < 1 ? 1 : WaitSeconds;
    *p++ = 4;
    *p++ = 0;
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<unsigned char>((wait >> (8 * i)) & 0xFF);
    const unsigned char receive[] = {isc_info_svc_line};
    unsigned char buf[16384];
    Status st;
    FService->query(st.w(), unsigned(p - send), send, sizeof receive, receive, sizeof buf, buf);
    st.check();
    bool gotLine = false;
    bool notReady = false;
    // The tag decides how far r moves; an unknown one ends the walk, because the length of what
    // follows it is not known. A line item of length 0 does not count as a line.
    for (const unsigned char *r = buf; r < buf + sizeof buf && *r != isc_info_end;) {
        switch (*r++) {
        case isc_info_svc_line: {
            const quint16 len = readLength(r);
            r += 2;
            Line = QString::fromUtf8(reinterpret_cast<const char *>(r), len);
            r += len;
            gotLine = len > 0;
            break;
        }
        case isc_info_svc_timeout:
            TimedOut = true;
            break;
        case isc_info_data_not_ready:
            notReady = true;
            break;
        case isc_info_truncated:
            // A truncated reply counts as a line, so the caller keeps reading instead of taking it
            // for the end.
            gotLine = true;
            r = buf + sizeof buf;
            break;
        default:
            r = buf + sizeof buf;
            break;
        }
    }
    if (gotLine)
        return true;
    // Data not ready is reported as a timeout too. When neither a line nor one of these came, the
    // output has ended.
    if (TimedOut || notReady) {
        TimedOut = true;
        return true;
    }
    FRunning = false;
    return false;
}

} // namespace fb
