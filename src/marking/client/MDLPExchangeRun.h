#pragma once
// The exchange run: one command that brings the stored journals up to date (incoming, outgoing
// without cash receipts, and the cash receipts when MDLPLoadOutDocCashAuto is on) and then
// processes the incoming notices, the outgoing documents and the tickets of the last six months.
// Every stage is named in the wait window and the log "MDLPLoadAndParseDocs" and reported in a
// desktop alert; a failing stage is reported and the next one runs; the Stop button ends the run
// after the stage it stopped. It asks nothing, so the scheduler can run it.
// Without the service's address or an organisation set up for the exchange the run does
// nothing and says once what to set (MDLPExchangeSetupMissing, empty when all is set).
#include <QString>

void MDLPLoadAndParseDocs();
QString MDLPExchangeSetupMissing();

