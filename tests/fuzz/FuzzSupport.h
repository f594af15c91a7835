#pragma once
// Shared pieces of the fuzz harnesses: the process set-up every harness needs (Russian format
// settings, a user-interface port that records and forgets), a scratch file of this process,
// and the rule that nothing but the program's own Exception may leave a parser.
#include "Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace fuzz {

// Once per process: format settings, the recording port. Safe to call on every input.
void Init();
// Forgets what the recording port has kept (call once per input).
void ForgetUi();
// A file of this process (in /dev/shm when there is one) holding the bytes; the same name for
// every call with the same extension.
QString WriteScratch(const QByteArray &bytes, const char *extension);

// A property of a round trip failed: prints what and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const char *what, const QString &detail = QString());

// The message of the last Exception OnlyOwnExceptions caught.
QString &LastError();

// Runs f; the program's Exception is a normal outcome of bad input; any other exception
// escaping is a finding.
template <class F>
bool OnlyOwnExceptions(F &&f)
{
    try {
        f();
        return true;
    } catch (const Exception &e) {
        LastError() = e.message();
        return false;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "foreign exception escaped a parser: %s: %s\n", typeid(e).name(), e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "foreign exception escaped a parser\n");
        std::abort();
    }
}

// The input cut at every "\x01\x01" (harnesses whose input has several parts).
QList<QByteArray> SplitParts(const QByteArray &input);

// A zip archive of the named entries, in memory.
QByteArray Zip(const QList<QPair<const char *, QByteArray>> &entries);

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzz
