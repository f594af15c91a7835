#pragma once
// The program's data module on a database, made in a unit of its own (its header and the report
// frame's cannot meet in one file).
#include <QString>
#include <memory>

std::shared_ptr<void> MakeProgramDataModule(const QString &path);
