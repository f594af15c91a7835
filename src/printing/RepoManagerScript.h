#pragma once
// The script module of the report manager (TCallMethodRepoManager, in the report manager's slot
// of the module list): the class TRepoManager, the enumerations TFormStyle and TReportTypes,
// and the functions ShowPreviewForm and SaveFRXReport of the category "Reports(Drontex)".
#include <QString>

class ScriptScope;

// The module's registrations into one scope.
void RepoManagerScriptModule(ScriptScope &scope);
// Adds the module to the process-wide module list (once).
void RegisterRepoManagerScriptModule();

// A prepared report file shown in its preview: ".FP3", ".FRP" and ".QRP" are not supported in
// this version ("Не поддерживается в этой версии: " and the extension); any other extension
// raises "Неизвестный тип отчета". An empty name does nothing.
void ShowPreviewForm(const QString &fileName);
