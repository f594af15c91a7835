#include "GlobalExceptReport.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DateTime.h"
#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cxxabi.h>
#include <cstdlib>
#include <execinfo.h>
#include <typeinfo>

QString GetErrorReportFileName()
{
    int y, mo, d, h, mi, s, ms;
    const DateTime now = dt::Now();
    dt::DecodeDate(now, y, mo, d);
    dt::DecodeTime(now, h, mi, s, ms);
    const QString stamp = QString::asprintf("%04d_%02d_%02d_%02d_%02d_%02d_%d", y, mo, d, h, mi, s, ms);
    return GetAppLocalDataFolder() + QStringLiteral("Errors/err_") + stamp + QStringLiteral(".log");
}

QString SaveErrorReport(const QString &message, const QString &className, const QStringList &stack)
{
    if (stack.isEmpty())
        return QString();
    const QString name = GetErrorReportFileName();
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return QString();
    QStringList lines{QStringLiteral("Ошибка: ") + message, QStringLiteral("Класс ошибки: ") + className, QString()};
    lines += stack;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return QString();
    const QByteArray bytes = Codepage::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (f.write(bytes) != bytes.size())
        return QString();
    return name;
}

QStringList FormatStackFrames(const QStringList &frames)
{
    // "module(routine+0x1a) [0xaddress]" → "routine+0x1a"; "module(+0x1a) [0x…]" → "[0x…]".
    static const QRegularExpression re(QStringLiteral("^[^(]*\\((.*)\\)\\s*(\\[[^\\]]*\\])?\\s*$"));
    QStringList out;
    for (const QString &frame : frames) {
        const auto m = re.match(frame);
        if (!m.hasMatch()) {
            out << frame;
            continue;
        }
        const QString inner = m.captured(1);
        out << (inner.startsWith(QLatin1Char('+')) || inner.isEmpty() ? m.captured(2) : inner);
    }
    return out;
}

QStringList CurrentStack()
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    QStringList raw;
    char **symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return raw;
    for (int i = 1; i < n; ++i) {
        QString line = QString::fromLocal8Bit(symbols[i]);
        const int open = line.indexOf(QLatin1Char('('));
        const int plus = line.indexOf(QLatin1Char('+'), open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char *dem = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && dem)
                line = line.left(open + 1) + QString::fromLatin1(dem) + line.mid(plus);
            std::free(dem);
        }
        raw << line;
    }
    std::free(symbols);
    return FormatStackFrames(raw);
}

QString ExceptionComment(const QString &className, const QString &message)
{
    if (className == QLatin1String("EConvertError"))
        return QStringLiteral("Ошибки типа EConvertError возникают при неправильном указании числа (даты и т.д.) - "
                              "например, даты : 32/13/19999. ");
    if (className == QLatin1String("EDatabaseError")) {
        QString c = QStringLiteral("Ошибки типа EDatabaseError возникают при ошибках работы с базами данных. ");
        if (message.toUpper().contains(QStringLiteral("NOT FOUND")))
            c += QStringLiteral("Данная ошибка указывает, что не найден необходимый объект (поле, таблица и т.д.). ");
        return c;
    }
    return QString();
}

namespace {
std::function<bool(const std::exception &)> &silentFilter()
{
    static std::function<bool(const std::exception &)> filter;
    return filter;
}
} // namespace

void SetSilentExceptionFilter(std::function<bool(const std::exception &e)> filter) { silentFilter() = std::move(filter); }

namespace {
std::function<QString(const std::exception &)> &textHook()
{
    static std::function<QString(const std::exception &)> hook;
    return hook;
}
} // namespace

void SetExceptionTextHook(std::function<QString(const std::exception &e)> hook) { textHook() = std::move(hook); }

TExceptionInfo DescribeException(const std::exception &e)
{
    TExceptionInfo info;
    if (const auto *ex = dynamic_cast<const Exception *>(&e)) {
        info.Message = ex->message();
        if (textHook()) {
            const QString text = textHook()(e);
            if (!text.isEmpty())
                info.Message = text;
        }
        info.ClassName = QString::fromLatin1(ex->className());
        info.Stack = FormatStackFrames(ex->stack());
        info.Silent = dynamic_cast<const EAbort *>(&e) != nullptr || (silentFilter() && silentFilter()(e));
        return info;
    }
    info.Message = QString::fromLocal8Bit(e.what());
    int status = 0;
    char *dem = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    info.ClassName = status == 0 && dem ? QString::fromLatin1(dem) : QString::fromLatin1(typeid(e).name());
    std::free(dem);
    return info;
}

QString ScriptErrorComment(const TScriptErrorRec &rec)
{
    return QStringLiteral("Строка: %1\r\nПозиция: %2\r\n%3").arg(rec.Line + 1).arg(rec.Column + 1).arg(rec.SourceLine);
}

namespace {
TExceptionHook &hook()
{
    static TExceptionHook h;
    return h;
}
} // namespace

void SetExceptionHook(TExceptionHook h)
{
    hook() = std::move(h);
}

const TExceptionHook &ExceptionHook()
{
    return hook();
}
