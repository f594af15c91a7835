/*
 * Picks who sends marking documents: a registered IMdlpSenders service if there is one, else a
 * shared MdlpSenders that handles Out415 alone and raises an Exception for other routines.
 */
#include "MdlpSenders.h"

#include "Exceptions.h"
#include "MDLPOutcome.h"
#include "ServiceRegistry.h"

QString MdlpRoutineCode(MdlpRoutine r)
{
    static const char *const codes[] = {"416", "431", "701", "702", "391", "252", "912",
                                        "415", "441", "701", "251", "417"};
    // The enum value is the array index, so the codes must stay in enumerator order. "701" occurs
    // twice, so a code does not identify one routine.
    return QString::fromLatin1(codes[static_cast<int>(r)]);
}

bool MdlpSenders::Offers(MdlpRoutine r) const { return r == MdlpRoutine::Out415; }

QString MdlpSenders::Send(const MdlpSendCall &c, TMyWait *Wait)
{
    switch (c.Routine) {
    case MdlpRoutine::Out415:
        return MDLPOutcome415(c.ID, c.ByDocument, false, false, false, c.OperDT, Wait);
    default:
        throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
    }
}

std::shared_ptr<IMdlpSenders> MarkSenders()
{
    // The registry is asked on each call, so a service registered later takes over from the
    // default, which is built once on first need.
    if (auto p = GetService<IMdlpSenders>())
        return p;
    static auto def = std::make_shared<MdlpSenders>();
    return def;
}
