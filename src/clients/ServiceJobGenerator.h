#pragma once
// Service jobs from the weekly templates of the services.
//
// For every date of the period (both ends included) and every usable template of that date's
// day of the week (1 Monday .. 7 Sunday) one job is added, unless the template already has a job
// on that date (cancelled ones included), so a second run over a period adds nothing. A usable
// template is marked for generation, has a start time and an end time or a duration, and its
// service is not disabled. A job ends at the template's end time, else (also at 00:00) at the
// start plus the duration; its performer is the template's, else the service's; INFO is "+".
// A template naming a client adds that client as the job's one participant.
//
// Each statement runs in a transaction of its own: the jobs added before a stop or an error stay.
// Empty dates raise "Необходимо указать даты начала и конца периода".
#include "DateTime.h"

#include <QStringList>
#include <functional>

class TMyWait;

// The generator's run; Wait (optional) shows the progress and offers Stop. Returns the count
// of added jobs; Stopped tells whether the user stopped it.
struct TServiceJobGeneration
{
    int Added = 0;
    bool Stopped = false;
};
TServiceJobGeneration RunServiceJobGeneration(DateTime DateFrom, DateTime DateTo, TMyWait *Wait = nullptr);

// The routine of the journal's action: its own wait window and the closing alert.
void GenerateServiceJobJournal(DateTime DateFrom, DateTime DateTo);

// The presets of the period dialog: names, and the dates of a preset as a function of Today
// (index 0 "Вручную" leaves From and To as they are).
QStringList ServiceJobGenerationPresets();
void ServiceJobGenerationPeriod(int Index, DateTime Today, DateTime &From, DateTime &To);
