#pragma once
// The port through which the marks windows and the invoice windows send their documents to the
// drug-marking service: one call record per sent document, the routines the port offers, and the
// default port over the marking client. A routine the client does not have is not offered; sending through
// it raises "Функция недоступна в данном проекте.".
#include "DateTime.h"

#include <QString>
#include <memory>

class TMyWait;

enum class MdlpRoutine {
    In416, In431, In701, In702, In391, In252, In912, // the incoming marks
    Out415, Out441, Out701, Out251, Out417,          // the outgoing marks
    Out552, Out512, Out541,                          // withdrawal, sale without a register, destruction
    Out431, Out531                                   // move between our places, registrar dispensing
};

// The scheme number of a routine ("415").
QString MdlpRoutineCode(MdlpRoutine Routine);

struct MdlpSendCall
{
    MdlpRoutine Routine = MdlpRoutine::Out415;
    bool ByDocument = false;  // ID: the invoice, else one mark
    bool IncomingDoc = false; // 431: the document is an incoming one
    qint64 ID = 0;
    DateTime OperDT = 0;      // 0: the routine works it out
    int ReceiveType = 0;      // 702 (0 = 1)
    QString ReasonCode;       // 391 (empty for a return)
    QString RefusalText;      // 252, 251
    QString SSCC;             // 912
    qint64 IdOrg = 0;         // 912
};

class IMdlpSenders
{
public:
    virtual ~IMdlpSenders() = default;
    virtual bool Offers(MdlpRoutine Routine) const = 0;
    // The service's document ID.
    virtual QString Send(const MdlpSendCall &Call, TMyWait *Wait) = 0;
};

// The marking client's routines, each with its filter and check switches clear (702 takes every
// mark, not only sent ones, and is not the automatic run; 701 outgoing checks no status; 541 of
// a whole invoice takes only marked lots; 912 needs the stored package).
class MdlpSenders : public IMdlpSenders
{
public:
    bool Offers(MdlpRoutine Routine) const override;
    QString Send(const MdlpSendCall &Call, TMyWait *Wait) override;
};

// The port registered in the services, else the default one.
std::shared_ptr<IMdlpSenders> MarkSenders();
