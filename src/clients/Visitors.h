#pragma once
// Clients on the premises (visitors_current) and their finished visits (visitors).
//
// Arrival writes "matching(id_orgs)": a client already inside keeps his row, ID and arrival time
// and only the locker changes; an empty locker stores Null. The database fills the arrival time
// and the storage and posts the event VISITORS_CURRENT after every change.
// Leaving writes the visit and removes the client from the list in ONE unit of work, so a
// failure never leaves a visit recorded for a client still inside (nor the reverse).
// Removal deletes the row without a visit.
//
// The visit journal (TVisitJournal) lists visits of a period (the end date counts whole: the
// bound is the end date plus 24 hours) and, beside a visit, the client's participations in
// active jobs on the days the visit spans.
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
using VarArr = std::vector<Variant>;
}

class TVisitors
{
public:
    // The list of the current visitors window.
    static const QString &ListSQL();
    static qint64 Arrive(qint64 OrgID, const QString &BoxNumber);
    static void Leave(qint64 OrgID);
    static void Remove(qint64 ID);
    // "N дн N ч N м" of an elapsed time in seconds, each part only when not 0.
    static QString ElapsedText(qint64 Seconds);
};

struct TVisitFilter
{
    qint64 OrgID = 0;
    QString OrgText;
    DateTime MinDate = 0, MaxDate = 0;
};

class TVisitJournal
{
public:
    MemDataSet CDS, CDSClients;
    TVisitFilter Filter;
    int Order = 0; // 0 "Дата/Время", 1 "Дата/Время- обратное"

    // The statement of the list and its parameters, their names in names when asked; after
    // OnLoadSQL.
    QString BuildSQL(fb::VarArr &params, QStringList *names = nullptr) const;
    // Test hook: sees, and may change or refuse, the list's statement.
    std::function<void(QString &sql)> OnLoadSQL;
    // The load on the main thread's attachment: the statement, then AfterLoad.
    void Load(qint64 KeepID = 0);
    // After the rows arrived: formats, order, the row of KeepID or else the latest visit, and
    // the participations of the current one.
    void AfterLoad(qint64 KeepID);
    void ApplyOrder();
    // The participations of the current visit; the first row, or the row of ID.
    void OpenDetail(qint64 ID = 0);

private:
    void placeAfterLoad(qint64 KeepID);
};
