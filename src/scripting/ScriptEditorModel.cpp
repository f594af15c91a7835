/*
 * Holds what a script editor shows and remembers, apart from its widgets. An XML description of
 * the script engine is parsed into tree nodes for display and into class and function lists for
 * lookup. For code completion, GetParentClassName works out the class before the dot at the
 * cursor, GetCompletionList turns it into marked-up items, and ParseCompletionMarkup splits that
 * markup into coloured runs for drawing. The rest keeps breakpoints and numbered bookmarks, loads
 * and saves the editor's settings, and offers small text helpers for inserting, indenting and
 * searching.
 */
#include "ScriptEditorModel.h"

#include "AppDataFolderUnit.h"
#include "CustomIniFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>

namespace {
// These marks and the commands from seColor must keep the form that ParseCompletionMarkup's
// pattern accepts.
const QString SeMarkBold = QStringLiteral("\\style{+B}");
const QString SeMarkPlain = QStringLiteral("\\style{-B}");

QString seColor(const QString &c) { return QStringLiteral("\\color{") + c + QLatin1Char('}'); }

// The leading kind word of a declaration or member text, and the rest after it.
QString seKindOf(const QString &text, QString &rest)
{
    // The word returned is spelled as in this list whatever the case of the input, so callers can
    // compare kinds with ==. "Function Abs(X: Double): Double" gives "function" and the rest
    // "Abs(X: Double): Double". The blank required after the word keeps a name such as
    // "Functional" from matching.
    static const QStringList words{QStringLiteral("index property"), QStringLiteral("function"), QStringLiteral("procedure"),
                                   QStringLiteral("property"), QStringLiteral("event"), QStringLiteral("constructor")};
    const QString t = text.trimmed();
    for (const QString &w : words)
        if (t.startsWith(w + QLatin1Char(' '), Qt::CaseInsensitive)) {
            rest = t.mid(w.size()).trimmed();
            return w;
        }
    // Without a kind word the whole trimmed text is the rest, and the kind is empty.
    rest = t;
    return QString();
}

// "Name(params): Type" → "Name" and "(params): Type".
QString seNameOf(const QString &text, QString &tail)
{
    // Stops at the first character that can't belong to an identifier; text that begins with such
    // a character gives an empty name and keeps everything in the tail.
    int i = 0;
    while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_')))
        ++i;
    tail = text.mid(i);
    return text.left(i);
}

QString seKindColor(const QString &kind)
{
    if (kind == QLatin1String("function"))
        return QStringLiteral("clBlue");
    if (kind == QLatin1String("procedure") || kind == QLatin1String("constructor"))
        return QStringLiteral("clNavy");
    if (kind == QLatin1String("event"))
        return QStringLiteral("clMaroon");
    // Covers "property", "index property" and an empty kind.
    return QStringLiteral("clGreen");
}

bool seIsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
} // namespace

TScriptEditorModel::TScriptEditorModel(const QString &Description)
{
    if (!Description.isEmpty())
        SetDescription(Description);
}

QString TScriptEditorModel::FriendlyCategory(const QString &Category)
{
    // The engine's categories and the English names modules register under share one Russian
    // node each.
    static const QHash<QString, QString> names{
        {QStringLiteral("ctMath"), QStringLiteral("Математические")},   {QStringLiteral("Mathematical"), QStringLiteral("Математические")},
        {QStringLiteral("ctAggregate"), QStringLiteral("Агрегатные")},  {QStringLiteral("Aggregate"), QStringLiteral("Агрегатные")},
        {QStringLiteral("ctConv"), QStringLiteral("Преобразования")},   {QStringLiteral("Conversion"), QStringLiteral("Преобразования")},
        {QStringLiteral("ctString"), QStringLiteral("Строковые")},      {QStringLiteral("Strings"), QStringLiteral("Строковые")},
        {QStringLiteral("ctOther"), QStringLiteral("Общие")},           {QStringLiteral("CommonUtils"), QStringLiteral("Общие")},
        {QStringLiteral("ctDate"), QStringLiteral("Дата и время")},     {QStringLiteral("DateTime"), QStringLiteral("Дата и время")},
        {QStringLiteral("ctFormat"), QStringLiteral("Форматирование")}, {QStringLiteral("Format"), QStringLiteral("Форматирование")}};
    // A category not in the table is shown under its own name.
    return names.value(Category, Category);
}

// Replaces the whole description but leaves breakpoints and bookmarks alone. The XML is read as a
// stream: each element is sorted by its name, and Function and Member elements belong to the last
// Category or Class read. On malformed XML the reader reports its end, and what was read up to
// then stays.
void TScriptEditorModel::SetDescription(const QString &Description)
{
    FFunctions.clear();
    FClasses.clear();
    FTypes.clear();
    FVariables.clear();
    FClassInfo.clear();
    FFunctionInfo.clear();
    QXmlStreamReader r(Description);
    QString section, category;
    // Points into FClassInfo, whose elements may move when it grows, so it is taken afresh after
    // each push_back. It stays null until the first Class, which makes an earlier Member be
    // ignored.
    ClassInfo *cls = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString name = r.name().toString();
        const QString text = r.attributes().value(QStringLiteral("text")).toString();
        if (name == QLatin1String("Functions") || name == QLatin1String("Classes") || name == QLatin1String("Types")
            || name == QLatin1String("Variables")) {
            section = name;
        } else if (name == QLatin1String("Category")) {
            category = r.attributes().value(QStringLiteral("name")).toString();
        } else if (name == QLatin1String("Function")) {
            // Grouping goes by the displayed name, so functions from "ctMath" and "Mathematical"
            // land in one node.
            const QString friendly = FriendlyCategory(category);
            auto node = std::find_if(FFunctions.begin(), FFunctions.end(),
                                     [&](const TScriptTreeNode &n) { return n.Text == friendly; });
            if (node == FFunctions.end()) {
                FFunctions.push_back(TScriptTreeNode{friendly, {}, {}, {}, {}});
                // push_back may invalidate iterators, so the node is fetched again from the end.
                node = FFunctions.end() - 1;
            }
            QString rest;
            const QString kind = seKindOf(text, rest);
            node->Children.push_back(TScriptTreeNode{rest, kind, text.trimmed(),
                                                     r.attributes().value(QStringLiteral("description")).toString(), {}});
            // Keeps the original category, not the friendly one, since GetCompletionList shows it
            // in short form. The flag is false for procedures and true for any other kind. This
            // list stays in document order, as the sort below touches just the tree.
            FFunctionInfo.push_back({category, text.trimmed(), kind != QLatin1String("procedure")});
        } else if (name == QLatin1String("Class")) {
            // "TField = TObject" splits at index 6 into the name "TField" and, three characters
            // on, the parent "TObject". Without " = " the whole text is the name and there is no
            // parent.
            const int eq = text.indexOf(QStringLiteral(" = "));
            ClassInfo c;
            c.Name = eq < 0 ? text : text.left(eq);
            c.Parent = eq < 0 ? QString() : text.mid(eq + 3);
            FClassInfo.push_back(c);
            cls = &FClassInfo.back();
            FClasses.push_back(TScriptTreeNode{text, c.Parent, text, {}, {}});
        } else if (name == QLatin1String("Member") && cls) {
            QString rest;
            const QString kind = seKindOf(text, rest);
            TScriptTreeNode m{rest, kind, text, {}, {}};
            // Stored twice: in the class info for completion and in the tree node for display.
            // FClasses and FClassInfo grow together, so back() is the node of the same class.
            cls->Members.push_back(m);
            FClasses.back().Children.push_back(m);
        } else if (name == QLatin1String("Type")) {
            FTypes.push_back(TScriptTreeNode{text, {}, text, {}, {}});
        } else if (name == QLatin1String("Variable")) {
            FVariables.push_back(TScriptTreeNode{text, {}, text, {}, {}});
        }
    }
    // Functions are ordered by name within a category, ignoring case and kind, and equal texts
    // keep their order. The categories themselves stay in the order they first appeared.
    for (TScriptTreeNode &c : FFunctions)
        std::stable_sort(c.Children.begin(), c.Children.end(), [](const TScriptTreeNode &a, const TScriptTreeNode &b) {
            return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
        });
}

// Script names ignore case, hence the comparison. The pointer returned is good until the next
// SetDescription.
const TScriptEditorModel::ClassInfo *TScriptEditorModel::findClass(const QString &Name) const
{
    for (const ClassInfo &c : FClassInfo)
        if (c.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// X is the number of characters left of the cursor and Y the line counted from 0. An empty result
// means there is no object before the cursor or its type couldn't be found.
QString TScriptEditorModel::GetParentClassName(const QString &Text, int X, int Y) const
{
    const QStringList lines = Text.split(QLatin1Char('\n'));
    if (Y < 0 || Y >= lines.size())
        return QString();
    QString line = lines[Y];
    line.remove(QLatin1Char('\r'));
    // Upper case matches the tokens collected below, which are compared with ==.
    line = line.left(std::max(0, X)).toUpper();
    int p = int(line.size());
    // Steps back over a partly typed member name. For "  DataSet.Fi" with X = 12, p stops at 10,
    // just after the dot at 9, and the object found next is the text from 2 to 9, "DATASET".
    while (p > 0 && seIsIdentChar(line[p - 1]))
        --p;
    if (p == 0 || line[p - 1] != QLatin1Char('.'))
        return QString();
    int end = p - 1;
    int start = end;
    while (start > 0 && seIsIdentChar(line[start - 1]))
        --start;
    const QString object = line.mid(start, end - start);
    // Happens when something other than a name stands before the dot, such as the closing bracket
    // of a call.
    if (object.isEmpty())
        return QString();
    // A class name typed directly wins over variables, and variables from the description win over
    // those declared in the script.
    if (const ClassInfo *c = findClass(object))
        return c->Name;
    for (const TScriptTreeNode &v : FVariables) {
        const int colon = v.Text.indexOf(QLatin1Char(':'));
        if (colon > 0 && v.Text.left(colon).trimmed().compare(object, Qt::CaseInsensitive) == 0)
            return v.Text.mid(colon + 1).trimmed();
    }
    // The script's own "var" sections, outside the bodies of procedures and functions.
    struct Token
    {
        QString word;
        QChar next; // the first separator after the word that is not blank
    };
    // Splits the script into upper-case words and leaves out comments and string literals, so that
    // a "begin" or a "var" inside them can't upset the scan that follows.
    std::vector<Token> tokens;
    const QString seps = QStringLiteral(" \t\r\n;:=,()><+-*/.?!");
    int i = 0;
    const int n = int(Text.size());
    while (i < n) {
        // The tests for "//" and "(*" have to come before the one for separators, because "/" and
        // "(" are separators themselves and would be skipped singly.
        if (Text.mid(i, 2) == QLatin1String("//")) {
            while (i < n && Text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (Text[i] == QLatin1Char('{')) {
            while (i < n && Text[i] != QLatin1Char('}'))
                ++i;
            // Steps over the closing brace. If the comment isn't closed, i ends up past n, which
            // simply ends the loop.
            ++i;
            continue;
        }
        if (Text.mid(i, 2) == QLatin1String("(*")) {
            const int close = int(Text.indexOf(QStringLiteral("*)"), i + 2));
            i = close < 0 ? n : close + 2;
            continue;
        }
        // A doubled quote inside a literal, as in 'it''s', is read as two literals side by side,
        // and both are skipped.
        if (Text[i] == QLatin1Char('\'')) {
            ++i;
            while (i < n && Text[i] != QLatin1Char('\''))
                ++i;
            ++i;
            continue;
        }
        if (seps.contains(Text[i])) {
            ++i;
            continue;
        }
        const int s = i;
        while (i < n && !seps.contains(Text[i]) && Text[i] != QLatin1Char('{') && Text[i] != QLatin1Char('\''))
            ++i;
        // Looks ahead without moving i, so the character found is still handled by the main loop.
        int j = i;
        while (j < n && (Text[j] == QLatin1Char(' ') || Text[j] == QLatin1Char('\t')))
            ++j;
        tokens.push_back({Text.mid(s, i - s).toUpper(), j < n ? Text[j] : QChar()});
    }
    // A small state machine over the words: inVar marks a var section, inRoutine lasts from a
    // routine's heading to its closing end, and depth counts the open blocks in its body. In "var
    // A: TField; procedure P; var B: TFields; begin end; begin" A is seen, B is passed over, and
    // the last begin stops the scan.
    bool inVar = false;
    int depth = 0;
    bool inRoutine = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const QString &w = tokens[k].word;
        if (w == QLatin1String("PROCEDURE") || w == QLatin1String("FUNCTION")) {
            inRoutine = true;
            inVar = false;
            continue;
        }
        // case and try are counted along with begin because each of them is closed by an end as
        // well; otherwise the first inner end would seem to finish the routine.
        if (w == QLatin1String("BEGIN") || w == QLatin1String("CASE") || w == QLatin1String("TRY")) {
            if (!inRoutine && w == QLatin1String("BEGIN"))
                break; // the main block: every global declaration is behind
            ++depth;
            inVar = false;
            continue;
        }
        if (w == QLatin1String("END")) {
            // The end that brings the depth back to 0 closes the routine, and global declarations
            // may follow again.
            if (depth > 0 && --depth == 0)
                inRoutine = false;
            continue;
        }
        if (inRoutine)
            continue;
        if (w == QLatin1String("VAR")) {
            inVar = true;
            continue;
        }
        if (w == QLatin1String("CONST") || w == QLatin1String("TYPE")) {
            inVar = false;
            continue;
        }
        // The colon tells a declared name from a type: in "DS: TDataSet;" DS is followed by ":"
        // and TDATASET by ";". The next word is then the type.
        if (inVar && w == object && tokens[k].next == QLatin1Char(':') && k + 1 < tokens.size()) {
            const QString type = tokens[k + 1].word;
            const ClassInfo *c = findClass(type);
            // The token is in upper case, so the described spelling is preferred; a type that
            // isn't a known class is returned in upper case.
            return c ? c->Name : type;
        }
    }
    return QString();
}

// With a class name, lists the members of that class and then of its ancestors; an unknown class
// gives an empty list. With an empty name, lists the global functions, classes, types and
// variables, in that order.
std::vector<TScriptCompletionItem> TScriptEditorModel::GetCompletionList(const QString &PClassName) const
{
    std::vector<TScriptCompletionItem> out;
    // Builds a line such as "\color{clBlue}function\color{clBlack}
    // \column{}\style{+B}MoveBy\style{-B}(Distance: Integer): Integer" and appends the ending. The
    // plain name is returned beside it as the item's first value.
    auto routine = [](const QString &kind, const QString &rest, const QString &ending) {
        QString tail;
        const QString name = seNameOf(rest, tail);
        return TScriptCompletionItem{name, seColor(seKindColor(kind)) + kind + seColor(QStringLiteral("clBlack"))
                                               + QStringLiteral(" \\column{}") + SeMarkBold + name + SeMarkPlain + tail
                                               + ending};
    };
    if (!PClassName.isEmpty()) {
        // Remembers the classes already visited, so a description whose parents form a loop can't
        // keep the walk going forever.
        QStringList seen;
        for (const ClassInfo *c = findClass(PClassName); c && !seen.contains(c->Name, Qt::CaseInsensitive);
             c = findClass(c->Parent)) {
            seen << c->Name;
            for (const TScriptTreeNode &m : c->Members)
                out.push_back(routine(m.Kind, m.Text, QStringLiteral("    ") + seColor(QStringLiteral("clGreen"))
                                                          + QStringLiteral("Class: ") + c->Name));
        }
        return out;
    }
    for (const FunctionInfo &f : FFunctionInfo) {
        QString rest;
        const QString kind = seKindOf(f.Declaration, rest);
        QString category = f.Category;
        // The engine's prefix is cut for display, so "ctMath" shows as "Math".
        if (category.startsWith(QLatin1String("ct")))
            category = category.mid(2);
        out.push_back(routine(kind, rest, QStringLiteral("    ") + seColor(QStringLiteral("clGreen")) + QLatin1Char(':') + category));
    }
    for (const ClassInfo &c : FClassInfo)
        out.push_back({c.Name, seColor(QStringLiteral("clPurple")) + QStringLiteral("class") + seColor(QStringLiteral("clBlack"))
                                   + QStringLiteral(" \\column{}") + SeMarkBold + c.Name + SeMarkPlain + QStringLiteral("    ")
                                   + seColor(QStringLiteral("clGreen")) + QLatin1Char(' ') + c.Parent});
    for (const TScriptTreeNode &t : FTypes) {
        // Text with ": " is cut into the type's name and its members; text without it is taken as
        // a name with no members.
        const int colon = t.Text.indexOf(QStringLiteral(": "));
        const QString name = colon < 0 ? t.Text : t.Text.left(colon);
        const QString members = colon < 0 ? QString() : t.Text.mid(colon + 2);
        out.push_back({name, seColor(QStringLiteral("clGray")) + QStringLiteral("enum") + seColor(QStringLiteral("clBlack"))
                                 + QStringLiteral(" \\column{}") + SeMarkBold + name + SeMarkPlain + QStringLiteral("    ")
                                 + seColor(QStringLiteral("clGreen")) + QStringLiteral(": ") + members});
    }
    for (const TScriptTreeNode &v : FVariables) {
        const int colon = v.Text.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? v.Text : v.Text.left(colon).trimmed();
        const QString type = colon < 0 ? QString() : v.Text.mid(colon);
        out.push_back({name, seColor(QStringLiteral("clMaroon")) + QStringLiteral("var") + seColor(QStringLiteral("clBlack"))
                                 + QStringLiteral(" \\column{}") + SeMarkBold + name + type});
    }
    return out;
}

QString TScriptEditorModel::StoreScriptName(const QString &Answer)
{
    // "a.pas" becomes "scripts\a.pas", while a name that already has the prefix is returned
    // unchanged. The prefix is compared with regard to case.
    return Answer.startsWith(QLatin1String("scripts\\")) ? Answer : QStringLiteral("scripts\\") + Answer;
}

QString TScriptEditorModel::InsertTextOf(const TScriptTreeNode &Node, int Tree)
{
    switch (Tree) {
    case 0:
    case 1: {
        // These kinds have no result type, so a colon in them belongs to a parameter. Cutting
        // "Add(Name: string)" at its last colon would leave "Add(Name".
        if (Node.Kind == QLatin1String("procedure") || Node.Kind == QLatin1String("event"))
            return Node.Text;
        // The last colon precedes the result type: "MoveBy(Distance: Integer): Integer" is
        // inserted as "MoveBy(Distance: Integer)".
        const int colon = int(Node.Text.lastIndexOf(QLatin1Char(':')));
        return colon < 0 ? Node.Text : Node.Text.left(colon).trimmed();
    }
    case 2:
        return Node.Text;
    default: {
        // Here the name ends at the first colon, and whatever follows it is dropped.
        const int colon = int(Node.Text.indexOf(QLatin1Char(':')));
        return colon < 0 ? Node.Text : Node.Text.left(colon).trimmed();
    }
    }
}

// Returns the new state: true when the line has just received a breakpoint, false when one was
// removed.
bool TScriptEditorModel::ToggleBreakpoint(int Line)
{
    const int i = GetBreakpointIndex(Line);
    if (i >= 0) {
        FBreakpoints.removeAt(i);
        return false;
    }
    FBreakpoints << Line;
    return true;
}

// ---------------------------------------------------------------------------------------------

std::vector<TCompletionRun> ParseCompletionMarkup(const QString &Shown)
{
    std::vector<TCompletionRun> runs;
    // Holds the pending text together with the attributes in force. Text before any command is
    // black, not bold and in column 0.
    TCompletionRun state{QString(), QStringLiteral("clBlack"), false, 0};
    // Closes the pending text as a run. Empty text gives no run, and a run with the same
    // attributes as the previous one is joined to it; the attributes themselves carry over to the
    // next text.
    auto flush = [&] {
        if (state.Text.isEmpty())
            return;
        if (!runs.empty() && runs.back().Color == state.Color && runs.back().Bold == state.Bold
            && runs.back().Column == state.Column)
            runs.back().Text += state.Text;
        else
            runs.push_back(state);
        state.Text.clear();
    };
    static const QRegularExpression command(QStringLiteral("\\\\(color|column|style)\\{([^}]*)\\}"));
    int at = 0;
    for (auto it = command.globalMatch(Shown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        state.Text += Shown.mid(at, m.capturedStart() - at);
        at = int(m.capturedEnd());
        // Must come before the command is applied, since the text collected so far belongs to the
        // old attributes. "\color{clBlue}function\color{clBlack} x" thus gives "function" in blue
        // and " x" in black.
        flush();
        const QString name = m.captured(1), arg = m.captured(2);
        // Any column command switches to column 1, and there is no way back to 0. A style argument
        // other than +B or -B changes nothing.
        if (name == QLatin1String("color"))
            state.Color = arg;
        else if (name == QLatin1String("column"))
            state.Column = 1;
        else if (arg == QLatin1String("+B"))
            state.Bold = true;
        else if (arg == QLatin1String("-B"))
            state.Bold = false;
    }
    // Text after the last command, or the whole string if there are no commands.
    state.Text += Shown.mid(at);
    flush();
    return runs;
}

QColor CompletionColor(const QString &Name)
{
    static const QHash<QString, QColor> colors{
        {QStringLiteral("clBlack"), QColor(0, 0, 0)},        {QStringLiteral("clMaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clGreen"), QColor(0, 128, 0)},      {QStringLiteral("clOlive"), QColor(128, 128, 0)},
        {QStringLiteral("clNavy"), QColor(0, 0, 128)},       {QStringLiteral("clPurple"), QColor(128, 0, 128)},
        {QStringLiteral("clTeal"), QColor(0, 128, 128)},     {QStringLiteral("clGray"), QColor(128, 128, 128)},
        {QStringLiteral("clSilver"), QColor(192, 192, 192)}, {QStringLiteral("clRed"), QColor(255, 0, 0)},
        {QStringLiteral("clLime"), QColor(0, 255, 0)},       {QStringLiteral("clYellow"), QColor(255, 255, 0)},
        {QStringLiteral("clBlue"), QColor(0, 0, 255)},       {QStringLiteral("clFuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("clAqua"), QColor(0, 255, 255)},     {QStringLiteral("clWhite"), QColor(255, 255, 255)}};
    // An unknown name falls back to black.
    return colors.value(Name, QColor(0, 0, 0));
}

void TScriptEditorSettings::Read(CustomIniFile &Ini, const QString &Section, bool Store)
{
    // Current values serve as defaults, so a missing key leaves the setting as it was. Splitter
    // sizes are raised to at least 30: a stored 5 is read as 30.
    Splitter = std::max(30, Ini.ReadInteger(Section, QStringLiteral("splitter"), Splitter));
    Splitter4 = std::max(30, Ini.ReadInteger(Section, QStringLiteral("splitter4"), Splitter4));
    Splitter1 = std::max(30, Ini.ReadInteger(Section, QStringLiteral("splitter1"), Splitter1));
    LastScriptPath = Ini.ReadString(Section, QStringLiteral("lastscriptpath"), LastScriptPath);
    CompletionProposalWidth = Ini.ReadInteger(Section, QStringLiteral("completionproposalwidth"), CompletionProposalWidth);
    // Without Store the two file defaults keep their present values, whatever the file contains.
    if (Store) {
        OpenFileDefault = Ini.ReadBool(Section, QStringLiteral("openfiledefault"), OpenFileDefault);
        SaveFileDefault = Ini.ReadBool(Section, QStringLiteral("savefiledefault"), SaveFileDefault);
    }
}

// Writes both file defaults too, even if Read was called without Store.
void TScriptEditorSettings::Write(CustomIniFile &Ini, const QString &Section) const
{
    Ini.WriteInteger(Section, QStringLiteral("splitter"), Splitter);
    Ini.WriteInteger(Section, QStringLiteral("splitter4"), Splitter4);
    Ini.WriteInteger(Section, QStringLiteral("splitter1"), Splitter1);
    Ini.WriteString(Section, QStringLiteral("lastscriptpath"), LastScriptPath);
    Ini.WriteInteger(Section, QStringLiteral("completionproposalwidth"), CompletionProposalWidth);
    Ini.WriteBool(Section, QStringLiteral("openfiledefault"), OpenFileDefault);
    Ini.WriteBool(Section, QStringLiteral("savefiledefault"), SaveFileDefault);
    // Comes last so that it covers the values set above.
    Ini.UpdateFile();
}

// No separator is added, so the folder has to end with its own.
QString TScriptEditorSettings::FileName() { return GetAppLocalDataFolder() + QStringLiteral("scriptEdit.ini"); }

int TScriptEditorModel::BookmarkLine(int Number) const
{
    // 0 means the bookmark is unset or the number is out of range, which is why lines count from
    // 1.
    return Number >= 0 && Number < int(FBookmarks.size()) ? FBookmarks[size_t(Number)] : 0;
}

void TScriptEditorModel::ToggleBookmark(int Number, int Line)
{
    if (Number < 0 || Number >= int(FBookmarks.size()))
        return;
    int &mark = FBookmarks[size_t(Number)];
    mark = mark == Line ? 0 : Line;
}

void TScriptEditorModel::ClearBookmark(int Number)
{
    if (Number >= 0 && Number < int(FBookmarks.size()))
        FBookmarks[size_t(Number)] = 0;
}

int TScriptEditorModel::BookmarkAt(int Line) const
{
    for (size_t i = 0; i < FBookmarks.size(); ++i)
        if (Line > 0 && FBookmarks[i] == Line)
            return int(i);
    return -1;
}

void TScriptEditorModel::LinesMoved(int FirstLine, int Count)
{
    for (int &mark : FBookmarks) {
        if (mark <= 0 || mark < FirstLine)
            continue;
        if (Count < 0 && mark < FirstLine - Count)
            mark = std::max(1, FirstLine - 1);
        else
            mark += Count;
    }
}

// Indenting leaves empty lines empty so that they don't gain trailing blanks. Going back removes
// either one leading tab or at most Width blanks, so "  x" with Width 4 becomes "x".
QString TScriptEditorModel::IndentLine(const QString &Line, bool Back, int Width)
{
    if (!Back)
        return Line.isEmpty() ? Line : QString(Width, QLatin1Char(' ')) + Line;
    if (Line.startsWith(QLatin1Char('\t')))
        return Line.mid(1);
    int n = 0;
    while (n < Width && n < Line.size() && Line[n] == QLatin1Char(' '))
        ++n;
    return Line.mid(n);
}

// Tree 0 accepts leaves that begin with the typed text, tree 1 any node that begins with it, and
// the others any node that contains it. Case is ignored throughout.
bool TScriptEditorModel::IncrementalMatch(int Tree, const QString &NodeText, bool Leaf, const QString &Typed)
{
    switch (Tree) {
    case 0:
        return Leaf && NodeText.startsWith(Typed, Qt::CaseInsensitive);
    case 1:
        return NodeText.startsWith(Typed, Qt::CaseInsensitive);
    default:
        return NodeText.contains(Typed, Qt::CaseInsensitive);
    }
}
