#pragma once
// What the script editor knows apart from its widgets: the four trees of the function set
// (functions by category, classes with their members, types, variables) read from the engine's
// XML description, completion (the class of the object left of the caret and the list of names
// with the completion box's markup), the store-name rule, the breakpoint list and the run state.
//
// Completion markup: "\color{<colour>}" switches the colour, "\column{}" starts the second column,
// "\style{+B}" and "\style{-B}" switch bold on and off.
#include <QString>
#include <QStringList>
#include <vector>

struct TScriptTreeNode
{
    QString Text;        // as the tree shows it
    QString Kind;        // "function", "procedure", "property", "index property", "event"; a class's parent
    QString Declaration; // the full declaration (functions) or text (others)
    QString Description;
    std::vector<TScriptTreeNode> Children;
};

struct TScriptCompletionItem
{
    QString Insert; // the bare name
    QString Shown;  // with the markup
};

enum class TScriptRunState { Idle, Compiling, Running, Paused, Stopping };

class TScriptEditorModel
{
public:
    // Description: the engine's XML description of a host's function set.
    explicit TScriptEditorModel(const QString &Description = QString());
    void SetDescription(const QString &Description);

    // "Функции": one node per category (the engine's categories under their friendly names, so a
    // module category of the same name shares the node), functions sorted without case.
    const std::vector<TScriptTreeNode> &Functions() const { return FFunctions; }
    const std::vector<TScriptTreeNode> &Classes() const { return FClasses; }
    const std::vector<TScriptTreeNode> &Types() const { return FTypes; }
    const std::vector<TScriptTreeNode> &Variables() const { return FVariables; }
    // The friendly name of an engine category ("ctString" → "Strings"); others as they are.
    static QString FriendlyCategory(const QString &Category);

    // The class of the object before the "." left of the caret (line Y, column X, both from 0):
    // a class name, a global variable's type, or the type the script's "var" sections give the
    // word; empty otherwise.
    QString GetParentClassName(const QString &Text, int X, int Y) const;
    // With a class: its members and its ancestors'; without: every function, class, type and variable.
    std::vector<TScriptCompletionItem> GetCompletionList(const QString &PClassName) const;

    // The store name of a typed answer: "scripts\" in front unless it begins with exactly "scripts\".
    static QString StoreScriptName(const QString &Answer);
    // The text a double click inserts for a tree node of the given tree (0 functions, 1 classes,
    // 2 types, 3 variables).
    static QString InsertTextOf(const TScriptTreeNode &Node, int Tree);

    // Breakpoints: line numbers in the order set, no duplicates.
    const QList<int> &Breakpoints() const { return FBreakpoints; }
    int GetBreakpointIndex(int Line) const { return int(FBreakpoints.indexOf(Line)); }
    // Sets or removes; true when the line has a breakpoint afterwards.
    bool ToggleBreakpoint(int Line);
    void ClearBreakpoints() { FBreakpoints.clear(); }

    TScriptRunState State = TScriptRunState::Idle;
    int StopLine = -1;

private:
    struct ClassInfo
    {
        QString Name, Parent;
        std::vector<TScriptTreeNode> Members;
    };
    const ClassInfo *findClass(const QString &Name) const;
    std::vector<TScriptTreeNode> FFunctions, FClasses, FTypes, FVariables;
    std::vector<ClassInfo> FClassInfo;
    struct FunctionInfo
    {
        QString Category, Declaration;
        bool IsFunction = true;
    };
    std::vector<FunctionInfo> FFunctionInfo;
    QList<int> FBreakpoints;
};
