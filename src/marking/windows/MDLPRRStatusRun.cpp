/*
 * Puts a fixed table of requests to the registrar in order and turns each exchange into styled
 * lines for the caller's log. Nothing is returned, so the caller learns the outcome from the lines
 * passed to Line.
 */
#include "MDLPRRStatusRun.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "RRClient.h"

namespace {

const struct
{
    const char *Title, *Command;
} kRRRequests[] = {{"(1/3) Настройки интерфейсов обмена данными (GetSettings)", "settings"},
                   {"(2/3) Состояние РВ (RequestStatusRv)", "state"},
                   {"(3/3) Информация об устройстве (GetInformationRv)", "deviceInfo"}};
constexpr int kRRTimeout = 10;

} // namespace

void MDLPRRStatusRun(const RRLogLine &Line, TMyWait *Wait, const std::function<void(const QString &)> &Step)
{
    Line(QStringLiteral("Старт"), RRLogStyle::Start);
    Line(QString(), RRLogStyle::Start);
    if (!GetAppIniFile()->MDLPRRActive()) {
        Line(QStringLiteral("Регистратор выбытия отключен на данном рабочем месте"), RRLogStyle::Error);
        return;
    }
    try {
        for (const auto &r : kRRRequests) {
            const QString title = QString::fromUtf8(r.Title), command = QString::fromLatin1(r.Command);
            Line(title, RRLogStyle::Title);
            Line(QString(), RRLogStyle::Title);
            // Calling an empty std::function throws, and Step may be empty. Line is not tested, so
            // the caller must supply it.
            if (Step)
                Step(title);
            Line(QStringLiteral("Команда: ") + command, RRLogStyle::Bold);
            Line(QString(), RRLogStyle::Bold);
            // A new object for each request keeps the text of an earlier answer out of the next
            // log entry.
            TRRStatus st;
            RRGet(command, Wait, kRRTimeout, st);
            Line(QStringLiteral("Статус ответа: ") + QString::number(st.Status), RRLogStyle::Bold);
            Line(st.TExt, RRLogStyle::Plain);
            Line(QString(), RRLogStyle::Plain);
        }
    } catch (const Exception &e) {
        Line(QStringLiteral("Ошибка: ") + e.message(), RRLogStyle::Error);
    }
}
