/*
 * Builds and connects a TDM, handed out as a shared_ptr<void> that still destroys it correctly,
 * and sets a date through DM().
 */
#include "ProgramDataModule.h"

#include "DM.h"
#include "MyDBIniFile.h"

std::shared_ptr<void> MakeProgramDataModule(const QString &path)
{
    auto dm = std::make_shared<TDM>();
    dm->DatabaseName = path;
    dm->Connect(false);
    return dm;
}

void SetProgramMinDateSeeDoc(DateTime date) { DM()->Ini()->SetMinDateSeeDoc(date); }
