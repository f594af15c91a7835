/*
 * Dial-up routines for a system without such a service: the queries give fixed negative answers
 * and both dialling routines end in an exception. RASConnect and RASDisconnect share one
 * remembered entry name, which they touch only under a mutex.
 */
#include "zvRAS.h"

#include "StringList.h"

#include <mutex>

const char *const RasNotAvailableText = "Коммутируемые соединения (RAS) недоступны в этой системе";

namespace {
// The entry this program last dialled; guarded by rasLock().
QString &dialledEntry()
{
    // A function-local static is built on first use, so callers do not depend on the
    // initialisation order of other source files.
    static QString entry;
    return entry;
}
std::mutex &rasLock()
{
    static std::mutex m;
    return m;
}
} // namespace

quintptr RasGetConnection(const QString &)
{
    return 0;
}

bool RASCONNECTED()
{
    return false;
}

void RASRefreshPhonebook(StringList *Phonebook)
{
    if (!Phonebook)
        throw Exception(QStringLiteral("Phonebook не назначен"));
    Phonebook->Clear();
}

bool HangUp(quintptr)
{
    return false;
}

bool ShellRasDial(const QString &, quintptr)
{
    throw Exception(QString::fromUtf8(RasNotAvailableText));
}

void RASConnect(const QString &, quintptr)
{
    if (RASCONNECTED())
        return;
    {
        std::lock_guard<std::mutex> g(rasLock());
        dialledEntry().clear();
    }
    throw Exception(QString::fromUtf8(RasNotAvailableText));
}

void RASDisconnect()
{
    // Held across lookup, hang-up and clearing, so the name cannot change in between. The mutex is
    // not recursive: RasGetConnection and HangUp must not take rasLock() themselves.
    std::lock_guard<std::mutex> g(rasLock());
    const quintptr c = RasGetConnection(dialledEntry());
    if (c && HangUp(c))
        dialledEntry().clear();
}
