#pragma once
// The client of the disposal registrar ("РВ"), a device on the local network with a REST service
// and basic authentication: the transport RRQueryData (with RRGet), SendMarksToRR, which sends
// marks of outgoing invoices as one request and records it per mark in out_invoices_marks_io,
// and CheckMarksRRStatus, which polls requests and stores their outcome there.
//
// Promises: RRQueryData never raises for a missing setting, a network error or a time-out; it
// answers through TRRStatus (-2 registrar off, -3 no user, -4 no address, -5 no answer in time;
// a time-out of 10 s or less becomes 10 s; an address that is not https is refused with -4
// and nothing is sent). Only a pressed Stop of the wait window raises the
// silent abort. The registrar's own certificate is accepted (it is a local device); nothing
// else about TLS is relaxed. The user and password (MDLPRRUser) go only into the
// Authorization header: the "RRQueryData" log keeps method, address, body and status. Values
// put into the request (the document number) are JSON-escaped.
// SendMarksToRR and CheckMarksRRStatus raise an exception naming the routine in brackets on
// any refusal or error, and the silent abort when a question is answered No or Stop is pressed.
// Recording a request is one transaction (rolled back on error); polling keeps each outcome
// already written.
#include "DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TMyWait;

struct TRRStatus
{
    int Status = 0;
    QString TExt;
};

// Time and waiting, replaceable by tests: a monotonic clock in ms, the pause that processes
// messages, the length of one wait slice for the answer, "now" and new request IDs.
struct TRRClientSeams
{
    std::function<qint64()> TickMs;
    std::function<void(int ms)> Pause;
    int SliceMs = 1000;
    std::function<DateTime()> Now;
    std::function<QString()> NewRequestId;
};
TRRClientSeams &RRClientSeams();
// Puts the defaults back.
void ResetRRClientSeams();

// The address a call goes to: URL itself when it has a scheme, else the address setting + "/v1/"
// + URL (https:// in front when the result has no scheme); empty when the setting is empty.
QString RRAddress(const QString &URL);

void RRQueryData(const QString &Method, const QString &URL, const QString &PostData, TMyWait *Wait, int Timeout,
                 TRRStatus &Status);
void RRGet(const QString &URL, TMyWait *Wait, int Timeout, TRRStatus &Status);

// IDs of out_invoices_marks rows.
void SendMarksToRR(const QList<qint64> &IDs, TMyWait *Wait);
void CheckMarksRRStatus(const QStringList &RequestIDs, TMyWait *Wait);

QString RRDeviceStatusText(int Code);
QString CheckMarkGS1(int Code);
