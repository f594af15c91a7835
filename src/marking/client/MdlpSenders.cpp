/*
 * Translates a uniform send call into the differing argument lists of the marking routines.
 * Windows obtain the port from MarkSenders, which prefers a registered service, fill in an
 * MdlpSendCall and get back the string returned by the chosen routine.
 */
#include "MdlpSenders.h"

#include "Exceptions.h"
#include "MDLPOutcome.h"
#include "MDLPOutcomeAccept.h"
#include "MDLPOutcomeMoves.h"
#include "MDLPOutcomeRefusal.h"
#include "ServiceRegistry.h"

QString MdlpRoutineCode(MdlpRoutine r)
{
    // Indexed by the enum's value, so the order must follow MdlpRoutine exactly: Out415 is the
    // eighth member, index 7, and gives "415". The codes 431 and 701 occur twice, so a code alone
    // does not identify a routine.
    static const char *const codes[] = {"416", "431", "701", "702", "391", "252", "912",
                                        "415", "441", "701", "251", "417", "552", "512", "541", "431", "531"};
    return QString::fromLatin1(codes[static_cast<int>(r)]);
}

// Holds because Send has a case for each enum member; a new member needs both a case there and an
// entry in the code table.
bool MdlpSenders::Offers(MdlpRoutine) const { return true; }

QString MdlpSenders::Send(const MdlpSendCall &c, TMyWait *Wait)
{
    switch (c.Routine) {
    case MdlpRoutine::Out415:
        return MDLPOutcome415(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out417:
        return MDLPOutcome417(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out441:
        return MDLPOutcome441(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out701:
        return MDLPOutcome701Out(c.ID, c.ByDocument, false, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out251:
        return MDLPOutcome251(c.ID, c.RefusalText, c.OperDT, Wait);
    case MdlpRoutine::In416:
        return MDLPOutcome416(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::In701:
        return MDLPOutcome701In(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::In702:
        // The 0 before the receive type stands where the automatic job passes LAST_DT, so no
        // cut-off applies.
        return MDLPOutcome702(c.ID, c.ByDocument, false, false, false, false, 0, c.ReceiveType, c.OperDT, Wait);
    case MdlpRoutine::In391:
        return MDLPOutcome391(c.ID, c.ByDocument, c.ReasonCode, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::In252:
        return MDLPOutcome252(c.ID, c.RefusalText, c.OperDT, Wait);
    case MdlpRoutine::In431:
        // The side comes from the routine chosen, here and in Out431; the call's IncomingDoc is
        // not read.
        return MDLPOutcome431(c.ID, true, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out431:
        return MDLPOutcome431(c.ID, false, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::In912:
        // Works from the organisation and the package code; ID and ByDocument are ignored.
        return MDLPUnpack912(c.IdOrg, c.SSCC, false, c.OperDT, Wait);
    case MdlpRoutine::Out512:
        return MDLPOutcome512(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out531:
        return MDLPOutcome531(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out541:
        // ByDocument is passed twice, so the second switch is on only for a whole invoice.
        return MDLPOutcome541(c.ID, c.ByDocument, c.ByDocument, false, false, c.OperDT, Wait);
    case MdlpRoutine::Out552:
        return MDLPOutcome552(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    default:
        throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
    }
}

std::shared_ptr<IMdlpSenders> MarkSenders()
{
    // The registry is asked on each call, so a port registered later takes over from the default.
    // The default is created once, on first need, and shared by its callers.
    if (auto p = GetService<IMdlpSenders>())
        return p;
    static auto def = std::make_shared<MdlpSenders>();
    return def;
}
