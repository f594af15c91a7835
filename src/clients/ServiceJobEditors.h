#pragma once
// The rules of the job editor and the participant editor of the service-job journal.
//
// Job editor (TServiceJobEditor): a new job and its automatic participant are written in ONE
// unit of work, so a participant that the database refuses leaves no job either and the editor
// stays on a new job; a new job stores the declared and fixed client counts as an update does.
// The automatic participant's client is the one chosen, else the template's; its payment
// deadline the one given, else the job's date plus ServiceJobsDefaultDaysPayDeadline days
// ([service_jobs] default_days_pay_deadline), none when that setting is -1.
// Choosing a client other than the template's drops the template. Start, end and duration
// follow each other: an end before the start lies on the next day (22:00 to 01:00 is 180
// minutes).
//
// Participant editor (TServiceJobClientEditor): a client may take part in a job once; the row
// being edited does not count against itself. Empty texts, zero IDs, unticked times and an
// empty sum or deadline write Null.
//
// "Не могу найти редактируемую запись (ID)" is raised when a row to edit is gone.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <optional>

struct TServiceJobValues
{
    qint64 ServiceJobID = 0, TmplID = 0, PerformerID = 0, StorageID = 0;
    DateTime DateDoc = 0;
    bool HasStart = false, HasEnd = false;
    DateTime Start = 0, End = 0; // times of day
    QString Info;
    std::optional<int> ClientsCount, FixedClientsCount;
};

struct TServiceJobClientValues
{
    qint64 OrgID = 0;
    bool HasStart = false, HasEnd = false;
    DateTime Start = 0, End = 0;
    std::optional<Currency> Summary; // Null when empty
    DateTime PayDeadline = 0;        // 0: none (the job editor then proposes one)
    qint64 ContractID = 0, SpecSJID = 0;
    QString Info;
};

class TServiceJobEditor
{
public:
    qint64 ID = 0; // 0 while the job is new
    TServiceJobValues Job;
    TServiceJobClientValues Client; // the automatic participant (FCl… fields)

    // Reads the job (raises when it is gone).
    void Load(qint64 AID);
    // A new job for today with the presets of the caller.
    void New(DateTime Today, qint64 ServiceJobID, qint64 ClientID, qint64 ContractID, qint64 SpecSJID, qint64 PerformerID);

    // Reactions. The service gives its performer (when set) and its PRICE as the participant's
    // sum. The template gives its performer, start (when none is ticked), end or duration and
    // client; Duration receives the duration when the template gives one.
    void ServiceChosen(qint64 ServiceJobID);
    void TemplateChosen(qint64 TmplID, int &Duration);
    void ClientChosen(qint64 OrgID);

    // The empty text when the job may be saved, else the warning.
    QString Check() const;
    // The participant's client: the chosen one, else the template's; 0 when none.
    qint64 AutoClientID() const;
    // The deadline the automatic participant gets; 0 when none.
    DateTime AutoPayDeadline() const;
    // Writes the job (and, for a new one, its participant) and returns its ID.
    qint64 Save();

    // The end for a start and a duration in minutes (a time of day).
    static DateTime EndOf(DateTime Start, int Minutes);
    // Whole minutes from Start to End, End on the next day when it lies before Start.
    static int MinutesBetween(DateTime Start, DateTime End);
};

class TServiceJobClientEditor
{
public:
    qint64 ID = 0, JobID = 0, ServiceJobID = 0;
    DateTime JobDate = 0;
    TServiceJobClientValues Values;

    void Load(qint64 AID);
    // A new participant: Price as its sum, Date plus the default days as its deadline.
    void New(qint64 AJobID, qint64 ClientID, Currency Price, DateTime Date);
    void ClientChosen(qint64 OrgID); // clears the contract and its service-list row

    // Empty when the participant may be saved, else the warning; ClientName is the client edit's
    // text for "Данный участник … уже присутствует в списке!".
    QString Check(const QString &ClientName) const;
    qint64 Save();

    // LabDogovor and LabSpec.
    static QString ContractText(qint64 ContractID);
    static QString SpecText(qint64 SpecSJID);
};
