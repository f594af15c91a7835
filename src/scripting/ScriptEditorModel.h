#pragma once
// What the script editor knows apart from its widgets: the four trees of the function set
// (functions by category, classes with their members, types, variables) read from the engine's
// XML description, completion (the class of the object left of the caret and the list of names
// with the completion box's markup), the store-name rule, the breakpoint list and the run state.
//
// Completion markup: "\color{<colour>}" switches the colour, "\column{}" starts the second column,
// "\style{+B}" and "\style{-B}" switch bold on and off.
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CustomIniFile;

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

// One piece of a completion entry's shown text: its colour name ("clBlue" …), bold or not, and
// the column (0 the kind word, 1 the name with the rest) it is drawn in.
struct TCompletionRun
{
    QString Text;
    QString Color;
    bool Bold = false;
    int Column = 0;
};
// The pieces of a completion entry's markup, in order; the text starts black, plain, column 0.
std::vector<TCompletionRun> ParseCompletionMarkup(const QString &Shown);
// The colour of a colour name of the markup ("clNavy" …); black for a name it does not know.
QColor CompletionColor(const QString &Name);

// The window settings of the editor in "scriptEdit.ini" of the user's data folder, in the section
// named after the window's class; read when the window opens, written when it closes.
struct TScriptEditorSettings
{
    int Splitter = 320;  // width of the right panel with the trees
    int Splitter4 = 150; // height of the comments box under the trees
    int Splitter1 = 130; // height of the result box under the text
    QString LastScriptPath;
    int CompletionProposalWidth = 620;
    bool OpenFileDefault = true; // the Open button opens from disk
    bool SaveFileDefault = true; // the Save-as button saves to disk
    // The three sizes are read with the lower bound 30; the two defaults only when Store (the
    // database file store is available), else they stay on disk.
    void Read(CustomIniFile &Ini, const QString &Section, bool Store);
    void Write(CustomIniFile &Ini, const QString &Section) const;
    static QString FileName(); // GetAppLocalDataFolder() + "scriptEdit.ini"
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

    // Bookmarks 0..9 (Ctrl+Shift+digit sets, Ctrl+digit goes): a line (from 1) each, 0 when unset.
    int BookmarkLine(int Number) const;
    // Sets the bookmark on the line; when it already stands there, removes it.
    void ToggleBookmark(int Number, int Line);
    void ClearBookmark(int Number);
    void ClearBookmarks() { FBookmarks.fill(0); }
    // The bookmark standing on a line, -1 when none.
    int BookmarkAt(int Line) const;
    // Count lines were inserted (Count > 0) before FirstLine's text, or removed (Count < 0) from
    // FirstLine on: the bookmarks below move with their lines, one on a removed line goes to the
    // line before.
    void LinesMoved(int FirstLine, int Count);

    // Block indent (Ctrl+Shift+I) of one line: Width blanks in front (an empty line stays empty);
    // back (Ctrl+Shift+U): a leading tab or up to Width leading blanks taken away.
    static QString IndentLine(const QString &Line, bool Back, int Width = 2);
    // Incremental search in a tree (0 functions, 1 classes, 2 types, 3 variables): functions match
    // leaf nodes beginning with the typed text, classes any node beginning with it, types and
    // variables any node containing it; letter case does not count.
    static bool IncrementalMatch(int Tree, const QString &NodeText, bool Leaf, const QString &Typed);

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
    std::array<int, 10> FBookmarks{};
};
