// The data module's reactions to database events.
#include "DBEvents.h"

#include "FbClient.h"
#include "MyDBIniFile.h"

#include "AppIniFile.h"
#include "NotifyManager.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

namespace {

// The forms' message of the mail events.
constexpr int MailFormsMessage = 32843;

} // namespace

// Register subscribes to exactly these names, so a handler registered under another name is not
// reached through that subscription. "VISITORS_CURRENT" has no branch in UIBEventsEvent and
// matters only to a registered handler.
const QStringList &TDBEvents::EventNames()
{
    static const QStringList names = {
        QStringLiteral("ini updated"),   QStringLiteral("Need shutdown"), QStringLiteral("New Message"),
        QStringLiteral("Message Sent"),  QStringLiteral("Outgoing Mail"), QStringLiteral("Incoming Mail"),
        QStringLiteral("NOTIFY_LOGS_INSERT"), QStringLiteral("TEST_EVENT"), QStringLiteral("VISITORS_CURRENT")};
    return names;
}

void TDBEvents::RegisterEventHandler(const QString &EventName, TEventHandler handler)
{
    FEventHandlers[EventName] = std::move(handler);
}

void TDBEvents::Register()
{
    // The callback holds a weak pointer instead of this, because the database can outlive the
    // service. FAlive owns only a pointer to the service, so lock() tells that it still exists but
    // does not keep it alive.
    std::weak_ptr<TDBEvents *> alive = FAlive;
    FDB->RegisterEvents(EventNames(), [alive](const QString &name, int count) {
        if (const auto self = alive.lock())
            (*self)->deliverEvent(name, count);
    });
    // Set only after RegisterEvents returns: if that throws, the flag stays false and the module's
    // next check registers again.
    FEventsRegistered = true;
}

// Names are compared exactly, case included. Count is ignored, so an event reported with count 5
// gives one reaction, not five.
void TDBEvents::UIBEventsEvent(const QString &EventName, int Count)
{
    Q_UNUSED(Count);
    if (EventName == QLatin1String("TEST_EVENT"))
        CreateHint(QStringLiteral("Это тестовое уведомление для проверки доставки событий, ничего не предпринимайте"),
                   QStringLiteral("Тестовое уведомление получено"), 3);
    else if (EventName == QLatin1String("Need shutdown"))
        CreateHintW(QStringLiteral("Обновлению программы требуется перезагрузка!\r\nПожалуйста, завершите работу программы!"),
                    QStringLiteral("Предупреждение по подключениям"), 3);
    else if (EventName == QLatin1String("ini updated"))
        FIni->IniFile()->ClearCash();
    else if (EventName == QLatin1String("New Message") || EventName == QLatin1String("Incoming Mail"))
        FFormsMessage(MailFormsMessage, 1, 0);
    else if (EventName == QLatin1String("Message Sent") || EventName == QLatin1String("Outgoing Mail"))
        FFormsMessage(MailFormsMessage, 0, 1);
    else if (EventName == QLatin1String("NOTIFY_LOGS_INSERT") && GetAppIniFile()->ShowNotify())
        GetNotifyManager()->ShowLastNotify(1);
}

// The built-in reaction runs before the registered handler, so on "ini updated" the handler
// already finds the settings cache cleared. If the reaction throws, the handler is skipped for
// that event.
void TDBEvents::deliverEvent(const QString &name, int count)
{
    try {
        UIBEventsEvent(name, count);
        // find, unlike operator[], adds no empty entry for a name without a handler.
        auto it = FEventHandlers.find(name);
        if (it != FEventHandlers.end() && it->second)
            it->second(name, count);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при рассылке уведомлений по формам"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка при рассылке уведомлений по формам"));
    }
}
