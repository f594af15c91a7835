#pragma once
// The contacts journal: planned and made contacts of managers with clients, with the parent
// contact, the client contract and its typical contract beside each, the done mark and its
// result, and the writes of the journal's actions.
//
// Filters (TContactsFilter) are the journal's controls as plain values. Every typed text
// reaches the statement as a parameter (:name_manager, :name_org, :name_curator,
// :name_contact_type, matched with "containing"); chosen IDs are written into the text from
// 64-bit integers. The manager condition joins the contact's manager and the client's manager
// with "or"; with both boxes unchecked both conditions apply, as with both checked. "Не
// выполненные" (status 1) lists contacts without a done mark, "Выполненные" (2) those with one.
// The contract's day counts are taken from Today (the program's date), not the server's.
//
// A single-row refresh runs the same statement with " and c.id = :id": the row is removed when
// it no longer matches, replaced when listed, appended otherwise.
//
// Writes: each in a transaction of its own; an empty text writes Null, a contact's time is
// Null while its box is unticked, IDs 0 write Null. Copying with "Закрыть старый" marks the
// old contact done with "[перенос]" and inserts the new one in ONE unit of work: a failed
// insert leaves the old contact as it was.
#include "DateTime.h"
#include "FormatSettings.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace fb {
class Transaction;
using VarArr = std::vector<Variant>;
}

struct TContactsFilter
{
    DateTime MinDate = 0, MaxDate = 0; // 0: no limit
    qint64 ManagerID = 0;
    QString ManagerText; // used when no manager is chosen
    bool CheckManager = true;    // the contact's manager
    bool CheckManagerOrg = true; // the client's manager
    qint64 OrgID = 0;
    QString OrgText;
    qint64 CuratorID = 0;
    QString CuratorText;
    qint64 ContactTypeID = 0;
    QString ContactTypeText;
    int Status = 1; // 0 "Все", 1 "Не выполненные", 2 "Выполненные"
    DateTime MinDateCC = 0, MaxDateCC = 0; // the period of done marks
};

struct TContactValues
{
    DateTime DateDoc = 0;
    bool HasTime = false;
    DateTime TimeDoc = 0; // the fraction of a day
    qint64 OrgID = 0, ManagerID = 0, ContactTypeID = 0;
    QString Info;
};

class TContactsJournal
{
public:
    TContactsJournal();

    MemDataSet TaThis;
    TContactsFilter Filter;
    // 0 "Дата/Время" (ORDER0), 1 "Дата/Время- обратное" (ORDER1).
    int Order = 0;
    static QStringList OrderNames();
    static QStringList StatusNames();
    // The program's date for the day counts of the contract.
    std::function<DateTime()> Today;

    // The statement and its parameters, one per distinct name in the order of first appearance
    // (names alongside when asked);
    // single adds " and c.id = :id".
    QString BuildSQL(bool single, fb::VarArr &params, qint64 id = 0, QStringList *names = nullptr) const;
    // A full load on tr (e.g. a query thread's) or on the data module, then AfterLoad.
    void Load(fb::Transaction *tr, qint64 KeepID = 0);
    void Load(qint64 KeepID = 0);
    // After a full load: display handlers, formats, order, the row of KeepID current.
    void AfterLoad(qint64 KeepID);
    void RefreshOne(qint64 ID);
    // Open(RefreshFULL, ID) of the window: a full load (RefreshFULL, ID 0 or the list closed),
    // else the refresh of one row.
    void Open(bool RefreshFULL, qint64 ID);
    void ApplyOrder();
    qint64 CurrentID() const;
    bool IsDone() const; // the current row has a done mark

    // ---- writes
    qint64 Add(const TContactValues &Values);
    void Edit(qint64 ID, const TContactValues &Values);
    // The new contact's ID; with CloseOld the old one is marked done with "[перенос]" first,
    // in the same transaction.
    qint64 Copy(qint64 OldID, const TContactValues &Values, bool CloseOld);
    void MarkDone(qint64 ID, const QString &InfoResult);
    void RemoveMark(qint64 ID);
    void Delete(qint64 ID);
    // The in-place edits: INFO, and INFO_RESULT (which marks the contact done).
    void SetInfo(qint64 ID, const QString &Info);
    void SetInfoResult(qint64 ID, const QString &InfoResult);
    // The values of the current row for the editor.
    TContactValues CurrentValues() const;

    // The client's manager (0 when none) and its work, home and mobile telephones, one a line.
    struct TClientInfo
    {
        qint64 ManagerID = 0;
        QString Phones;
    };
    static TClientInfo ClientInfo(qint64 OrgID);

    // ---- display
    // "dd<sep>mm<sep>yyyy[ hh:nn][: text]" of the parent contact; empty without a date.
    static QString TextParent(const Variant &Date, const Variant &Time, const Variant &Info, const FormatSettings &Fs = GetFormatSettings());
    // "hh:nn - " for a start time, then " - " (without a start) and "hh:nn" for an end time.
    static QString TimeContract(const Variant &Start, const Variant &End);
};
