#pragma once
// The Firebird events the data module listens to on UIBDB: the module's own reaction to each and
// the handlers windows register, called on the main thread. One per data module (the module's
// Events()); the module registers the events after every connect of UIBDB.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class TMyDBIniFile;
namespace fb {
class Database;
}

class TDBEvents
{
public:
    // The window message Msg to every form (the module's MessageToAllForms).
    using TFormsMessage = std::function<void(int Msg, qint64 wParam, qint64 lParam)>;
    // DB: the attachment the events are registered on (its registration ends when it detaches).
    // Ini: the database-wide settings, read anew after "ini updated". Both outlive the service.
    TDBEvents(fb::Database *DB, TMyDBIniFile *Ini, TFormsMessage FormsMessage)
        : FDB(DB), FIni(Ini), FFormsMessage(std::move(FormsMessage))
    {
    }

    static const QStringList &EventNames();
    // The reaction to one event; a failing reaction becomes an error alert.
    void UIBEventsEvent(const QString &EventName, int Count);
    using TEventHandler = std::function<void(const QString &EventName, int Count)>;
    // The handler of one event, called on the main thread (replaces an earlier one).
    void RegisterEventHandler(const QString &EventName, TEventHandler handler);
    bool EventsRegistered() const { return FEventsRegistered; }
    // Registers the events on UIBDB; each is delivered while the module lives.
    void Register();
    // UIBDB is detaching: its registration goes with it.
    void Detached() { FEventsRegistered = false; }

private:
    fb::Database *FDB;
    TMyDBIniFile *FIni;
    TFormsMessage FFormsMessage;
    // Held while the service lives: an event delivered after it is gone is dropped.
    std::shared_ptr<TDBEvents *> FAlive = std::make_shared<TDBEvents *>(this);
    bool FEventsRegistered = false;
    std::map<QString, TEventHandler> FEventHandlers;
    void deliverEvent(const QString &name, int count);
};
