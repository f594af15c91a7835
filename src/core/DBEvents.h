#pragma once
// The Firebird events the data module listens to on UIBDB: the module's own reaction to each and
// the handlers windows register, called on the main thread. One per data module
// (TDM::Events()); the module registers the events after every connect of UIBDB.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class TDM;

class TDBEvents
{
public:
    explicit TDBEvents(TDM &dm) : FDM(dm) {}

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
    TDM &FDM;
    bool FEventsRegistered = false;
    std::map<QString, TEventHandler> FEventHandlers;
    void deliverEvent(const QString &name, int count);
};
