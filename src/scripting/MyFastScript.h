#pragma once
// The program's one script host: loads a script by name (the database file store first, then the
// script folders, then the disk file), finds included units (disk folders first, then the store),
// predefines SelfScript and ScriptFilename, and gives compile and run errors one text.
#include "Exceptions.h"
#include "fsScript.h"

VEX_DECLARE_EXCEPTION(MyScriptCompilerException, Exception)

class TMyFastScript : public TfsScript
{
    Q_OBJECT
public:
    explicit TMyFastScript(QObject *AOwner = nullptr);
    ~TMyFastScript() override;

    // The name the script was loaded under: a store name ("scripts\…") or a disk path; empty
    // before a successful load. Setting it loads the script.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { LoadFromFile(Value); }
    // Free text for callers.
    QString ScriptVarName;

    // Raises "Скрипт <Value> не найден." when nothing is found (FileName stays empty).
    void LoadFromFile(const QString &Value);
    // Sets the variable or identifier the script or host has; otherwise adds a variable of the
    // type (any case; a class name; unknown types make a Variant).
    void SetVariable(const QString &Name, const QString &Typ, const Variant &Value);
    using TfsScript::SetVariable;
    // The engine's evaluation; a failure raises "Ошибка выполнения функции: " + its text.
    Variant Evaluate(const QString &Expression);

    QString GetErrorString() const;
    void HintErrorStr() const;
    void ShowErrorStr() const;
    [[noreturn]] void RaiseErrorStr() const;
    // Sets SelfScript and ScriptFilename.
    void CheckSelfVariables();
    // Drops the compiled script and the host items; the modules are attached again.
    void Clear();

    // The text of an included unit (the include handler).
    QString UnitText(const QString &UnitName);
    // Hosts alive in the process (for checks that nothing was left behind).
    static int LiveCount();

private:
    void attachModules();
    QString FFileName;
    QObject *FModulesOwner = nullptr;
};

// The process-wide list of script folders ("scripts/" below the program folder, then the shared
// folder's): set when scripting starts, cleared when it ends.
void InitScriptsPath();
void DoneScriptsPath();
// The script folders as a list (absolute, each ending in "/").
QStringList ScriptsPathFolders();

// The syntax type for a script name by its extension ("" when the extension is unknown).
QString ScriptSyntaxByName(const QString &name);
// The text without one pair of enclosing single or double quotes.
QString StripEnclosingQuotes(const QString &text);

// Registers the host's own script module (the class TMyFastScript for scripts).
void RegisterTcallmethodclassFS();
