#pragma once
// The engine library: the system functions, constants and standard classes (lists, streams,
// ini files, datasets) that scripts find in every host, over the program's own formatting,
// date, list, ini and dataset classes. Registered once at start-up as the first module.
#include <QString>
#include <random>

class ScriptScope;

// Adds the engine library's module (and the entries it places in the modules of other slots:
// TClientDataSet, AnsiUpperCase, Sleep) to the process-wide module list; again adds nothing.
void RegisterEngineLibrary();

// The module names, as the module list and the description tests know them.
extern const char *const EngineLibraryModuleName;

// The one random generator of scripts (per thread): Random draws from it, Randomize reseeds it.
std::mt19937_64 &ScriptRandomEngine();
