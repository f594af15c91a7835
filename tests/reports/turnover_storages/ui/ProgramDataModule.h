#pragma once
// The program's data module on a database, made in a unit of its own (its header and the report
// frame's cannot meet in one file).
#include "DateTime.h"

#include <QString>
#include <memory>

std::shared_ptr<void> MakeProgramDataModule(const QString &path);
// The earliest date the user may see documents of (0: no limit), on the current data module.
void SetProgramMinDateSeeDoc(DateTime date);
