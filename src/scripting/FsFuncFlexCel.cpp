// The spreadsheet module (TCallMethodFlexCEL): TFlexCelImport for scripts, over the workbook
// model of the grids library. A component made with Create has its adapter and opens and saves
// at once. What is saved is always an xlsx workbook, whatever the file's extension. Clipboard
// exchange is tab-separated text; autofit measures the cells' shown texts. The hyperlink members
// take records scripts cannot build: they do nothing.
#include "FsFuncUnit.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ScriptStreams.h"
#include "ScriptWrappers.h"
#include "SpreadsheetReader.h"
#include "Workbook.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

namespace fs_flexcel {

// The object behind a script's TFlexCelImport. The workbook is held by value, so it lives exactly
// as long as the component, and the registered members reach it through book() below.
class FlexCelImport : public QObject
{
public:
    // The owner becomes the Qt parent, so deleting the owner deletes the component too. The
    // adapter is in turn a child of the component and needs no delete of its own.
    explicit FlexCelImport(QObject *owner) : QObject(owner)
    {
        adapter = new QObject(this);
        adapter->setObjectName(QStringLiteral("XLSXAdapter"));
    }
    Workbook book;
    QObject *adapter = nullptr;
    bool invalidateFormulas = false;
};

// The clipboard where the program has none (no GUI application): kept in the process.
QString &localClipboard()
{
    // One text shared by every TFlexCelImport in the process, empty until the first copy. A
    // function-local static is built on first use, so it does not depend on the start-up order of
    // other globals.
    static QString text;
    return text;
}

// Takes the delimiter from argument i of the script call. Just the first character counts, so ";,"
// gives ";". A null or empty argument raises the range error, which means the callers get a usable
// character or do not continue.
QChar delimiterOf(CallContext &c, int i)
{
    const QString d = c.Arg(i).isNullOrEmpty() ? QString() : c.Arg(i).toString();
    if (d.isEmpty())
        throw ERangeError(QStringLiteral("Ошибка проверки диапазона"));
    return d[0];
}

// The gate between script object and workbook: the m, p and ip helpers below call it before
// running their lambda. A nil object, or one that is not a FlexCelImport, ends in a script
// exception here instead of a null dereference. The reference stays valid only while the component
// lives.
Workbook &book(QObject *o)
{
    auto *f = CallContext::Cast<FlexCelImport>(o);
    if (!f)
        throw Exception(QStringLiteral("Обращение к пустому объекту TFlexCelImport (nil)"));
    return f->book;
}

// A stream's bytes go through an owner-only temporary file: the workbook reads and writes files.
QString scratchFile(const QByteArray &bytes, QTemporaryFile &file)
{
    // Qt replaces the XXXXXX with a unique part, so several loads or saves at once do not meet in
    // one file. The suffix after it stays, and the workbook sees a name ending in .xlsx.
    file.setFileTemplate(QDir::tempPath() + QStringLiteral("/vexlager-XXXXXX.xlsx"));
    if (!file.open())
        throw EInOutError(QStringLiteral("Не удается создать временный файл: %1").arg(file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    // The workbook opens the file by name through a handle of its own, so the bytes must have left
    // this object's buffer before the name is handed out.
    file.flush();
    // The name is good only while the caller's QTemporaryFile exists, because its destructor
    // removes the file. That is why the file object is passed in and not created here.
    return file.fileName();
}

// Reads a whole file into memory; SaveToStream uses it to fetch the workbook it has just written.
// A file that cannot be opened raises EInOutError with the name and the system's reason.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удается открыть файл \"%1\". %2").arg(name, f.errorString()));
    return f.readAll();
}

// The text a user would see in the cell: its value put through the cell's own number format and
// the current regional settings. A missing cell or an empty value gives an empty text. Both
// autofit helpers measure this text, not the raw value, so a date or a rounded number is sized as
// displayed.
QString shown(const Workbook &b, int row, int col)
{
    const WbCell *c = b.CellAt(row, col);
    if (!c || c->Value.isNullOrEmpty())
        return QString();
    return FormatSpreadsheetValue(c->Value, b.FormatOf(c->Format), GetFormatSettings());
}

// The header and footer text's three sections (&L, &C, &R); text before any code is the centre.
void splitHeaderFooter(const QString &text, QString &left, QString &center, QString &right)
{
    left.clear();
    center.clear();
    right.clear();
    // Points at the section being filled and moves when a code is met. For "Stock&LA&RB &P" the
    // centre gets "Stock", the left "A" and the right "B &P". A section code met twice goes on
    // appending to the same section.
    QString *into = &center;
    for (int i = 0; i < text.size(); ++i) {
        // The length test keeps text[i + 1] inside the string, so an "&" at the very end is copied
        // as ordinary text.
        if (text[i] == u'&' && i + 1 < text.size()) {
            // Upper-casing makes "&l" work like "&L". Other codes, such as "&P", do not match
            // below and stay in the section's text with their ampersand.
            const QChar k = text[i + 1].toUpper();
            if (k == u'L' || k == u'C' || k == u'R') {
                into = k == u'L' ? &left : k == u'C' ? &center : &right;
                // Steps over the code letter; the loop's own increment then moves to the first
                // character after it. Without this the letter would land in the section's text.
                ++i;
                continue;
            }
        }
        *into += text[i];
    }
}

// The palette colour a format's section asks for ("[Red]"), -1 when none.
int formatColor(const QString &format)
{
    // The position in this array is the returned colour index: BLACK is 0, RED is 2, CYAN is 7.
    // Reordering the names would change what scripts receive.
    static const char *const names[] = {"BLACK", "WHITE", "RED", "GREEN", "BLUE", "YELLOW", "MAGENTA", "CYAN"};
    // Case is ignored, but the brackets are part of the search: "0.00;[Red]-0.00" gives 2, while
    // the bare word red in a format gives -1.
    const QString f = format.toUpper();
    for (int i = 0; i < 8; ++i)
        if (f.contains(u'[' + QString::fromLatin1(names[i]) + u']'))
            return i;
    return -1;
}

using Fn = std::function<Variant(Workbook &, CallContext &)>;
using Get = std::function<Variant(Workbook &, CallContext &)>;

// Builds the class description once for a scope. The lambdas registered here are called long after
// this function has returned, so they capture the helpers (rowCols, bgr, fitCols and the like) by
// value; a capture by reference would point into a dead stack frame.
void registerFlexCel(ScriptScope &s)
{
    // A second call for a scope that already knows the class adds nothing, so its members are not
    // registered twice.
    if (s.FindClass(QStringLiteral("TFlexCelImport")))
        return;
    ClassEntry *c = s.AddClass(QStringLiteral("TFlexCelImport"), QStringLiteral("TComponent"));
    // The script's AOwner argument becomes the Qt parent of the new component.
    c->AddConstructor(QStringLiteral("constructor Create(AOwner :TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
        return ScriptResult::Object(new FlexCelImport(ctx.ArgObject(0)), QStringLiteral("TFlexCelImport"));
    });
    // Registers a method. The Pascal declaration fixes the argument positions: the first parameter
    // is argument 0 in the lambda, and var parameters are written back with SetArg at the same
    // position. Changing a declaration means changing the numbers in its body.
    auto m = [c](const char *decl, Fn fn) {
        c->AddMethod(QString::fromUtf8(decl), [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(book(o), ctx); });
    };
    // Registers a plain property. Leaving out set passes an empty setter to AddProperty, as for
    // SheetCount or MaxRow.
    auto p = [c](const char *name, const char *type, std::function<Variant(Workbook &)> get,
                 std::function<void(Workbook &, const Variant &)> set = {}) {
        // Filled in only when a set function was given. Wrapping an empty set regardless would
        // make a setter that looks present and throws std::bad_function_call when it is called.
        ScriptSetter setter;
        if (set)
            setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(book(o), v); };
        c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                       [get](QObject *o, ClassEntry *, const QString &) { return get(book(o)); }, setter);
    };
    // an index property: reading calls get with the indices, writing set with the indices and the value last
    auto ip = [c](const char *name, const char *params, const char *type, Get get,
                  std::function<void(Workbook &, CallContext &, const Variant &)> set = {}) {
        // Taken before set is moved into the lambda's captures, and passed last, so that a
        // property registered without a set function is declared read-only.
        const bool ro = !set;
        c->AddIndexProperty(QString::fromLatin1(name), QString::fromLatin1(params), QString::fromLatin1(type),
                            [get, set](QObject *o, ClassEntry *, const QString &n, CallContext &ctx) -> Variant {
                                // Reads and writes arrive through the same callback and differ by
                                // the name: a write carries the ending ".SET". Its new value is
                                // the last argument, so for CellValue[2, 3] := 5 the indices are
                                // arguments 0 and 1 and the value is argument 2.
                                if (n.endsWith(QLatin1String(".SET"))) {
                                    set(book(o), ctx, ctx.Arg(ctx.Count() - 1));
                                    return Variant();
                                }
                                return get(book(o), ctx);
                            },
                            ro);
    };
    // ---- files
    m("procedure NewFile(const SheetCount: integer=3)", [](Workbook &b, CallContext &x) { b.NewFile(x.ArgInteger(0)); return Variant(); });
    m("procedure OpenFile(const FileName: string)", [](Workbook &b, CallContext &x) { b.Open(x.ArgString(0)); return Variant(); });
    m("procedure OpenText(const FileName: string; const Delimiter: Char)", [](Workbook &b, CallContext &x) {
        b.OpenText(x.ArgString(0), delimiterOf(x, 1));
        return Variant();
    });
    m("procedure LoadFromStream(const DataStream: TStream)", [](Workbook &b, CallContext &x) {
        auto *st = x.ArgObjectAs<ScriptStream>(0);
        if (!st)
            throw EStreamError(QStringLiteral("Не указан поток"));
        // Must outlive the Open call below, because its destructor deletes the file the workbook
        // is reading.
        QTemporaryFile tmp;
        // Loading starts at the stream's current position, not at its beginning: with a size of
        // 100 and a position of 20, the last 80 bytes are taken as the workbook.
        b.Open(scratchFile(st->ReadBytes(st->Size() - st->Position()), tmp));
        return Variant();
    });
    m("procedure LoadFromTextStream(const DataStream: TStream; const Delimiter: Char)", [](Workbook &b, CallContext &x) {
        // The delimiter is checked before the stream is touched, so a bad one raises its error
        // with the stream's position unchanged.
        const QChar d = delimiterOf(x, 1);
        auto *st = x.ArgObjectAs<ScriptStream>(0);
        if (!st)
            throw EStreamError(QStringLiteral("Не указан поток"));
        b.LoadText(st->ReadBytes(st->Size() - st->Position()), d);
        return Variant();
    });
    m("procedure Save(const FileName: string)", [](Workbook &b, CallContext &x) { b.Save(x.ArgString(0)); return Variant(); });
    m("procedure SaveToStream(const DataStream: TStream)", [](Workbook &b, CallContext &x) {
        auto *st = x.ArgObjectAs<ScriptStream>(0);
        if (!st)
            throw EStreamError(QStringLiteral("Не указан поток"));
        QTemporaryFile tmp;
        // The empty scratch file is wanted for its unique name alone; Save then writes the
        // workbook there.
        const QString name = scratchFile(QByteArray(), tmp);
        // Closes this handle before the workbook opens the same path for writing. The file itself
        // remains until tmp is destroyed at the end of the lambda, after fileBytes has read it
        // back.
        tmp.close();
        b.Save(name);
        st->WriteBytes(fileBytes(name));
        return Variant();
    });
    m("procedure SaveAsText(const FileName: string; const Delimiter: Char)", [](Workbook &b, CallContext &x) {
        b.SaveAsText(x.ArgString(0), delimiterOf(x, 1));
        return Variant();
    });
    m("procedure SaveToStreamAsText(const DataStream: TStream; const Delimiter: Char)", [](Workbook &b, CallContext &x) {
        // Fetched first, so an empty delimiter raises its error before anything is written to the
        // stream.
        const QChar d = delimiterOf(x, 1);
        if (auto *st = x.ArgObjectAs<ScriptStream>(0))
            st->WriteBytes(b.TextBytes(d));
        return Variant();
    });
    m("procedure CloseFile", [](Workbook &b, CallContext &) { b.Close(); return Variant(); });
    m("function IsLoaded: boolean", [](Workbook &b, CallContext &) { return Variant(b.IsLoaded()); });
    m("function CanOptimizeRead:boolean", [](Workbook &, CallContext &) { return Variant(false); });
    p("ActiveFileName", "string", [](Workbook &b) { return Variant(b.FileName()); });
    // OLE automation dates and TDateTime both count days from 30 December 1899 with the time as
    // the fraction, so the number passes through unchanged: 1.5 is noon on 31 December 1899.
    // ToOADate is the same step backwards.
    m("function FromOADate(const Date: double): TDateTime", [](Workbook &, CallContext &x) { return Variant::fromDateTime(DateTime(x.ArgDouble(0))); });
    m("function ToOADate(const Date: TDateTime): double", [](Workbook &, CallContext &x) { return Variant(double(x.ArgDateTime(0))); });
    m("procedure CopyToClipboard", [](Workbook &b, CallContext &) {
        // TextBytes returns encoded bytes while the clipboard holds Unicode text, so they are
        // decoded here.
        const QString text = Codepage::fromAnsi(b.TextBytes(u'\t'));
        // The cast gives null when there is no application object or when it is a console one; the
        // text then goes to the process-wide variable. PasteFromClipboard makes the same test, so
        // copy and paste meet in the same place.
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->clipboard())
            app->clipboard()->setText(text);
        else
            localClipboard() = text;
        return Variant();
    });
    m("procedure PasteFromClipboard(const Row, Col: integer)", [](Workbook &b, CallContext &x) {
        QString text = localClipboard();
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->clipboard())
            text = app->clipboard()->text();
        // The text is parsed into a separate workbook, so the target keeps its other cells and
        // sheets; LoadText on b itself would load into the script's own workbook.
        Workbook pasted;
        // LoadText takes bytes, not a string. The text is therefore encoded as UTF-8 with the
        // UTF-8 signature EF BB BF in front to mark the encoding.
        pasted.LoadText(text.toUtf8().prepend("\xEF\xBB\xBF"), u'\t');
        // Keys are row and column counted from 1, hence the minus 1: pasting at row 5, column 3
        // puts the parsed cell (1, 1) at (5, 3) and (2, 4) at (6, 6). Target cells with no
        // counterpart in the parsed text are left as they are.
        for (const auto &[k, cell] : pasted.Sheet().Cells)
            b.SetValue(x.ArgInteger(0) + k.first - 1, x.ArgInteger(1) + k.second - 1, cell.Value);
        return Variant();
    });

    // ---- sheets
    p("SheetCount", "integer", [](Workbook &b) { return Variant(b.SheetCount()); });
    p("ActiveSheet", "integer", [](Workbook &b) { return Variant(b.ActiveSheet()); },
      [](Workbook &b, const Variant &v) { b.SetActiveSheet(v.toInt()); });
    p("ActiveSheetName", "string", [](Workbook &b) { return Variant(b.Sheet().Name); },
      [](Workbook &b, const Variant &v) { b.Sheet().Name = v.toString(); });
    p("ActiveSheetCodeName", "string", [](Workbook &b) { return Variant(b.Sheet().CodeName); },
      [](Workbook &b, const Variant &v) { b.Sheet().CodeName = v.toString(); });
    m("procedure InsertAndCopySheets(const CopyFromSheet, InsertBeforeSheet, SheetCount: integer)", [](Workbook &b, CallContext &x) {
        b.InsertAndCopySheets(x.ArgInteger(0), x.ArgInteger(1), x.ArgInteger(2));
        return Variant();
    });
    m("procedure InsertEmptySheets(const InsertBeforeSheet, SheetCount: integer)", [](Workbook &b, CallContext &x) {
        b.InsertEmptySheets(x.ArgInteger(0), x.ArgInteger(1));
        return Variant();
    });
    m("procedure ClearSheet", [](Workbook &b, CallContext &) {
        WbSheet &s = b.Sheet();
        // A default sheet replaces the current one in place. The two names are carried over;
        // cells, merges, comments, sizes, page breaks and the filter go back to their defaults.
        // Formats, palette and named ranges belong to the workbook and are not touched.
        WbSheet fresh;
        fresh.Name = s.Name;
        fresh.CodeName = s.CodeName;
        s = fresh;
        return Variant();
    });
    m("procedure DeleteSheet(aSheetCount: integer)", [](Workbook &b, CallContext &x) { b.DeleteSheets(x.ArgInteger(0)); return Variant(); });

    // ---- cells
    p("MaxRow", "integer", [](Workbook &b) { return Variant(b.Sheet().MaxRow()); });
    p("MaxCol", "integer", [](Workbook &b) { return Variant(b.Sheet().MaxCol()); });
    m("function IsEmptyRow(const aRow: integer): boolean", [](Workbook &b, CallContext &x) {
        // Only cells of the active sheet that hold a value count, so a cell that exists merely for
        // its format leaves the row empty. The search walks the sheet's cell map until it finds
        // one, which is worth knowing when a script calls it for many rows.
        for (const auto &[k, cell] : b.Sheet().Cells)
            if (k.first == x.ArgInteger(0) && !cell.Value.isNullOrEmpty())
                return Variant(false);
        return Variant(true);
    });
    ip("CellValue", "Row, Col: integer", "Variant", [](Workbook &b, CallContext &x) { return b.Value(x.ArgInteger(0), x.ArgInteger(1)); },
       [](Workbook &b, CallContext &x, const Variant &v) { b.SetValue(x.ArgInteger(0), x.ArgInteger(1), v); });
    ip("CellFormat", "Row, Col: integer", "integer",
       [](Workbook &b, CallContext &x) {
           // A cell that does not exist reports format 0, and asking does not create it.
           const WbCell *cell = b.CellAt(x.ArgInteger(0), x.ArgInteger(1));
           return Variant(cell ? cell->Format : 0);
       },
       [](Workbook &b, CallContext &x, const Variant &v) {
           // The write below creates a missing cell through operator[], so without this check an
           // index of 0 would add an entry outside the grid, whose rows and columns start at 1.
           if (x.ArgInteger(0) < 1 || x.ArgInteger(1) < 1)
               throw ERangeError(QStringLiteral("Неверная ячейка"));
           // The index is forced into the workbook's format list: with 5 formats, 9 becomes 4 and
           // -1 becomes 0.
           b.Sheet().Cells[{x.ArgInteger(0), x.ArgInteger(1)}].Format = std::clamp(v.toInt(), 0, int(b.Formats().size()) - 1);
       });
    m("procedure SetCellString(Row, Col: integer; const Text: String)", [](Workbook &b, CallContext &x) {
        // a text that reads as a number is stored as one, as the platform's operation does
        double d = 0;
        const QString t = x.ArgString(2);
        // "0012" is stored as the number 12, so its leading zeros are gone from the value; a text
        // that does not parse, such as "12 pcs", is stored as it stands.
        b.SetValue(x.ArgInteger(0), x.ArgInteger(1), TryStrToFloat(t, d) ? Variant(d) : Variant(t));
        return Variant();
    });
    m("function FormatValue1904(const CellValue: Variant; const Format: String; var Color: Integer): String", [](Workbook &, CallContext &x) {
        // Writes the var parameter Color. It comes from the format text alone: "[Red]0" gives 2,
        // and "0.00" gives -1.
        x.SetArg(2, Variant(formatColor(x.ArgString(1))));
        return Variant(FormatSpreadsheetValue(x.Arg(0), x.ArgString(1), GetFormatSettings(), true));
    });
    ip("IsFormula", "Row, Col: integer", "boolean", [](Workbook &b, CallContext &x) {
        const WbCell *cell = b.CellAt(x.ArgInteger(0), x.ArgInteger(1));
        return Variant(cell && !cell->Formula.isEmpty());
    });
    ip("CellFormula", "Row, Col: integer", "string",
       [](Workbook &b, CallContext &x) {
           // Formulas are kept without the equals sign, which is put back on reading: a stored
           // "A1+B1" reads as "=A1+B1". A cell with no formula, or no cell at all, reads as an
           // empty string.
           const WbCell *cell = b.CellAt(x.ArgInteger(0), x.ArgInteger(1));
           return Variant(cell && !cell->Formula.isEmpty() ? u'=' + cell->Formula : QString());
       },
       [](Workbook &b, CallContext &x, const Variant &v) {
           // One leading "=" is removed, so scripts may write the formula with or without it. The
           // cell's value is not changed here, and writing an empty text turns the cell back into
           // one for which IsFormula is false.
           QString f = v.toString();
           if (f.startsWith(u'='))
               f.remove(0, 1);
           if (x.ArgInteger(0) < 1 || x.ArgInteger(1) < 1)
               throw ERangeError(QStringLiteral("Неверная ячейка"));
           b.Sheet().Cells[{x.ArgInteger(0), x.ArgInteger(1)}].Formula = f;
       });
    m("procedure AssignCellFormulaX(const aRow, aCol: integer; const Formula: string; const FormulaResult: variant)", [](Workbook &b, CallContext &x) {
        // The result goes in first because the formula is then written through the pointer CellAt
        // returns, and the cell has to exist by that point.
        b.SetValue(x.ArgInteger(0), x.ArgInteger(1), x.Arg(3));
        QString f = x.ArgString(2);
        if (f.startsWith(u'='))
            f.remove(0, 1);
        b.CellAt(x.ArgInteger(0), x.ArgInteger(1))->Formula = f;
        return Variant();
    });
    c->AddProperty(QStringLiteral("InvalidateFormulas"), QStringLiteral("boolean"),
                   [](QObject *o, ClassEntry *, const QString &) { return Variant(CallContext::Cast<FlexCelImport>(o)->invalidateFormulas); },
                   [](QObject *o, ClassEntry *, const QString &, const Variant &v) { CallContext::Cast<FlexCelImport>(o)->invalidateFormulas = v.toBool(); });
    // the used cells of a row, by position: the column of the index-th, and the index of a column
    auto rowCols = [](Workbook &b, int row) {
        // Filled in the order in which Cells is walked. ColIndex does a binary search on the
        // result, so the map must go on yielding a row's columns in ascending order. Cells without
        // a value are left out.
        std::vector<int> cols;
        for (const auto &[k, cell] : b.Sheet().Cells)
            if (k.first == row && !cell.Value.isNullOrEmpty())
                cols.push_back(k.second);
        return cols;
    };
    ip("ColByIndex", "Row, ColIndex: integer", "integer", [rowCols](Workbook &b, CallContext &x) {
        const std::vector<int> cols = rowCols(b, x.ArgInteger(0));
        const int i = x.ArgInteger(1);
        // Positions start at 1. With values in columns 2, 5 and 7, position 2 gives column 5, and
        // position 0 or 4 gives 0, which is no column.
        return Variant(i >= 1 && i <= int(cols.size()) ? cols[size_t(i - 1)] : 0);
    });
    ip("ColIndex", "Row, Col: integer", "integer", [rowCols](Workbook &b, CallContext &x) {
        const std::vector<int> cols = rowCols(b, x.ArgInteger(0));
        // Finds the first used column not left of the one asked for. With columns 2, 5 and 7 in
        // use, column 5 gives 2, the unused column 6 gives 3, and column 9 gives 4, one past the
        // count.
        const auto it = std::lower_bound(cols.begin(), cols.end(), x.ArgInteger(1));
        return Variant(int(it - cols.begin()) + 1);
    });
    ip("ColIndexCount", "Row: integer", "integer", [rowCols](Workbook &b, CallContext &x) { return Variant(int(rowCols(b, x.ArgInteger(0)).size())); });

    // ---- colours and formats (TColor is BGR, the palette RGB)
    auto bgr = [](quint32 v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); };
    // Swapping the outer bytes undoes itself, so one helper serves reading, writing and
    // NearestColorIndex: the TColor 0x0000FF (red) becomes 0xFF0000 and back. The mask also drops
    // whatever is above the low 24 bits.
    ip("ColorPalette", "Index: integer", "integer", [bgr](Workbook &b, CallContext &x) { return Variant(int(bgr(b.PaletteColor(x.ArgByte(0))))); },
       [bgr](Workbook &b, CallContext &x, const Variant &v) { b.SetPaletteColor(x.ArgByte(0), bgr(quint32(v.toInt()))); });
    p("ColorPaletteCount", "integer", [](Workbook &) { return Variant(Workbook::PaletteSize); });
    m("function NearestColorIndex(const aColor: TColor): integer",
      [bgr](Workbook &b, CallContext &x) { return Variant(b.NearestColorIndex(bgr(quint32(x.ArgInteger(0))))); });
    p("FormatListCount", "Integer", [](Workbook &b) { return Variant(int(b.Formats().size())); });
    p("FontListCount", "Integer", [](Workbook &) { return Variant(1); });

    // ---- rows and columns
    auto intMap = [ip](const char *name, const char *param, std::map<int, int> WbSheet::*field, int def) {
        // Registers an integer property kept in one of the sheet's maps, chosen by the member
        // pointer. The sheet is looked up at call time, so the property follows the active sheet.
        ip(name, param, "integer",
           [field, def](Workbook &b, CallContext &x) {
               const auto &m = b.Sheet().*field;
               // Looked up with find, not operator[], so that reading a row or column without a
               // setting returns the default and leaves no entry behind in the map.
               const auto it = m.find(x.ArgInteger(0));
               return Variant(it == m.end() ? def : it->second);
           },
           [field](Workbook &b, CallContext &x, const Variant &v) { (b.Sheet().*field)[x.ArgInteger(0)] = v.toInt(); });
    };
    intMap("ColumnWidth", "Col: integer", &WbSheet::ColWidth, Workbook::DefaultColWidth);
    intMap("RowHeight", "Row: integer", &WbSheet::RowHeight, Workbook::DefaultRowHeight);
    // Registers a boolean property kept as membership in a set of row or column numbers. With
    // invert the set lists those for which the property is False: row 4 in ManualRowHeight makes
    // AutoRowHeight[4] read False, since true != true is false.
    auto flagSet = [ip](const char *name, const char *param, std::set<int> WbSheet::*field, bool invert) {
        ip(name, param, "boolean",
           [field, invert](Workbook &b, CallContext &x) { return Variant(bool((b.Sheet().*field).count(x.ArgInteger(0))) != invert); },
           [field, invert](Workbook &b, CallContext &x, const Variant &v) {
               // The mirror of the read. Without invert, True inserts the number; with invert,
               // True erases it and False inserts it.
               if (v.toBool() != invert)
                   (b.Sheet().*field).insert(x.ArgInteger(0));
               else
                   (b.Sheet().*field).erase(x.ArgInteger(0));
           });
    };
    flagSet("ColumnHidden", "Col: integer", &WbSheet::HiddenCols, false);
    flagSet("RowHidden", "Row: integer", &WbSheet::HiddenRows, false);
    // a row whose height was set by hand is not automatic
    flagSet("AutoRowHeight", "Row: integer", &WbSheet::ManualRowHeight, true);
    p("DefaultRowHeight", "integer", [](Workbook &) { return Variant(Workbook::DefaultRowHeight); });
    p("DefaultColWidth", "integer", [](Workbook &) { return Variant(Workbook::DefaultColWidth); });
    intMap("ColumnFormat", "Col: integer", &WbSheet::ColFormat, 0);
    intMap("RowFormat", "Row: integer", &WbSheet::RowFormat, 0);
    m("procedure InsertAndCopyRows(const FirstRow, LastRow, DestRow, aCount: integer)", [](Workbook &b, CallContext &x) {
        b.InsertAndCopyRows(x.ArgInteger(0), x.ArgInteger(1), x.ArgInteger(2), x.ArgInteger(3));
        return Variant();
    });
    m("procedure InsertAndCopyCols(const FirstCol, LastCol, DestCol, aCount: integer)", [](Workbook &b, CallContext &x) {
        b.InsertAndCopyCols(x.ArgInteger(0), x.ArgInteger(1), x.ArgInteger(2), x.ArgInteger(3));
        return Variant();
    });
    m("procedure DeleteRows(const aRow, aCount: integer)", [](Workbook &b, CallContext &x) { b.DeleteRows(x.ArgInteger(0), x.ArgInteger(1)); return Variant(); });
    m("procedure DeleteCols(const aCol, aCount: integer)", [](Workbook &b, CallContext &x) { b.DeleteCols(x.ArgInteger(0), x.ArgInteger(1)); return Variant(); });

    // ---- merged cells
    auto mergeBound = [ip](const char *name, int WbRange::*field, bool row) {
        ip(name, "Row, Col: integer", "integer", [field, row](Workbook &b, CallContext &x) {
            const WbRange *r = b.Sheet().MergedAt(x.ArgInteger(0), x.ArgInteger(1));
            return Variant(r ? r->*field : (row ? x.ArgInteger(0) : x.ArgInteger(1)));
        });
    };
    mergeBound("CellMergeLeft", &WbRange::Left, false);
    mergeBound("CellMergeTop", &WbRange::Top, true);
    mergeBound("CellMergeRight", &WbRange::Right, false);
    mergeBound("CellMergeBottom", &WbRange::Bottom, true);
    // The members of WbRange are filled by position, in the order top, left, bottom, right. It
    // works because the script declarations list their parameters in that same order.
    auto range = [](CallContext &x) { return WbRange{x.ArgInteger(0), x.ArgInteger(1), x.ArgInteger(2), x.ArgInteger(3)}; };
    m("procedure MergeCells(const FirstRow, FirstCol, LastRow, LastCol: integer)", [range](Workbook &b, CallContext &x) {
        b.MergeCells(range(x));
        return Variant();
    });
    m("procedure UnMergeCells(const FirstRow, FirstCol, LastRow, LastCol: integer)", [range](Workbook &b, CallContext &x) {
        b.UnMergeCells(range(x));
        return Variant();
    });
    m("function CellMergedListCount: integer", [](Workbook &b, CallContext &) { return Variant(int(b.Sheet().Merged.size())); });
    auto mergedList = [ip](const char *name, int WbRange::*field) {
        ip(name, "Index: integer", "integer", [field](Workbook &b, CallContext &x) {
            const auto &l = b.Sheet().Merged;
            const int i = x.ArgInteger(0);
            // These indices start at 0, unlike those of the named ranges: with CellMergedListCount
            // equal to 3, the valid ones are 0 to 2. Others raise the range error before the
            // vector is accessed.
            if (i < 0 || i >= int(l.size()))
                throw ERangeError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
            return Variant(l[size_t(i)].*field);
        });
    };
    mergedList("CellMergedListLeft", &WbRange::Left);
    mergedList("CellMergedListTop", &WbRange::Top);
    mergedList("CellMergedListRight", &WbRange::Right);
    mergedList("CellMergedListBottom", &WbRange::Bottom);

    // ---- named ranges (numbered from 1)
    auto nameAt = [](Workbook &b, int i) -> WbName & {
        // With 3 names, 1 to 3 are accepted. The lambda's explicit reference return type matters:
        // a returned copy would make the bound setters below change a temporary and lose the
        // write.
        if (i < 1 || i > int(b.Names().size()))
            throw ERangeError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
        return b.Names()[size_t(i - 1)];
    };
    p("RangeCount", "Integer", [](Workbook &b) { return Variant(int(b.Names().size())); });
    ip("RangeName", "Index: integer", "string", [nameAt](Workbook &b, CallContext &x) { return Variant(nameAt(b, x.ArgInteger(0)).Name); });
    ip("RangeSheet", "Index: integer", "string", [nameAt](Workbook &b, CallContext &x) { return Variant(nameAt(b, x.ArgInteger(0)).RangeSheet); });
    // One helper for the four sides of a named range. A write goes through nameAt's reference
    // straight into the workbook's list, and a bad index raises the same error for reading and
    // writing.
    auto rangeBound = [ip, nameAt](const char *name, int WbRange::*field) {
        ip(name, "Index: integer", "string", [nameAt, field](Workbook &b, CallContext &x) { return Variant(nameAt(b, x.ArgInteger(0)).Range.*field); },
           [nameAt, field](Workbook &b, CallContext &x, const Variant &v) { nameAt(b, x.ArgInteger(0)).Range.*field = v.toInt(); });
    };
    rangeBound("RangeR1", &WbRange::Top);
    rangeBound("RangeR2", &WbRange::Bottom);
    rangeBound("RangeC1", &WbRange::Left);
    rangeBound("RangeC2", &WbRange::Right);

    // ---- comments
    auto rowComments = [](Workbook &b, int row) {
        // Collects the keys of a row's comments in the order of the map. A comment's position in
        // this list is what scripts pass as aPos, so adding or removing a comment can shift the
        // positions of others in that row.
        std::vector<std::pair<int, int>> out;
        for (const auto &[k, t] : b.Sheet().Comments)
            if (k.first == row)
                out.push_back(k);
        return out;
    };
    ip("CommentsCount", "Row: integer", "integer", [rowComments](Workbook &b, CallContext &x) { return Variant(int(rowComments(b, x.ArgInteger(0)).size())); });
    ip("Comments", "Row, aPos: integer", "string",
       [rowComments](Workbook &b, CallContext &x) {
           const auto l = rowComments(b, x.ArgInteger(0));
           const int i = x.ArgInteger(1);
           // Positions start at 0, and one past the end reads as an empty text. The range test
           // comes first, so operator[] is given a key taken from the map and creates nothing.
           return Variant(i >= 0 && i < int(l.size()) ? b.Sheet().Comments[l[size_t(i)]] : QString());
       },
       [rowComments](Workbook &b, CallContext &x, const Variant &v) {
           const auto l = rowComments(b, x.ArgInteger(0));
           const int i = x.ArgInteger(1);
           // A position can only replace the text of a comment that is already there, so one
           // outside the list is an error here, although it reads as empty. New comments are made
           // with SetCellComment, which takes the column.
           if (i < 0 || i >= int(l.size()))
               throw ERangeError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
           b.Sheet().Comments[l[size_t(i)]] = v.toString();
       });
    m("function GetCellComment(Row, Col: integer): String", [](Workbook &b, CallContext &x) {
        const auto &c = b.Sheet().Comments;
        const auto it = c.find({x.ArgInteger(0), x.ArgInteger(1)});
        return Variant(it == c.end() ? QString() : it->second);
    });
    m("procedure SetCellComment(Row, Col: integer; const Value: String)", [](Workbook &b, CallContext &x) {
        // An empty text removes the comment instead of storing a blank one, so CommentsCount goes
        // down by one if there was a comment. Erasing where there is none does nothing.
        if (x.ArgString(2).isEmpty())
            b.Sheet().Comments.erase({x.ArgInteger(0), x.ArgInteger(1)});
        else
            b.Sheet().Comments[{x.ArgInteger(0), x.ArgInteger(1)}] = x.ArgString(2);
        return Variant();
    });

    // ---- page and view
    p("PageHeader", "string", [](Workbook &b) { return Variant(b.Sheet().Header); }, [](Workbook &b, const Variant &v) { b.Sheet().Header = v.toString(); });
    p("PageFooter", "string", [](Workbook &b) { return Variant(b.Sheet().Footer); }, [](Workbook &b, const Variant &v) { b.Sheet().Footer = v.toString(); });
    m("procedure FillPageHeaderFooter(const Text: string; var Left, Center, Right: string)", [](Workbook &, CallContext &x) {
        QString l, c, r;
        // The text is the argument, not the sheet's own header, so a script passes PageHeader or
        // PageFooter itself. The three parts go back through var parameters 1 to 3; a section not
        // mentioned comes back empty.
        splitHeaderFooter(x.ArgString(0), l, c, r);
        x.SetArg(1, Variant(l));
        x.SetArg(2, Variant(c));
        x.SetArg(3, Variant(r));
        return Variant();
    });
    // Registers a boolean field of the active sheet as a property, with the member pointer saying
    // which one.
    auto flag = [p](const char *name, bool WbSheet::*field) {
        p(name, "boolean", [field](Workbook &b) { return Variant(b.Sheet().*field); }, [field](Workbook &b, const Variant &v) { b.Sheet().*field = v.toBool(); });
    };
    flag("ShowGridLines", &WbSheet::ShowGridLines);
    flag("PrintGridLines", &WbSheet::PrintGridLines);
    flag("ShowGridHeaders", &WbSheet::ShowGridHeaders);
    p("SheetZoom", "integer", [](Workbook &b) { return Variant(b.Sheet().Zoom); }, [](Workbook &b, const Variant &v) { b.Sheet().Zoom = v.toInt(); });
    m("procedure DeleteHPageBreak(const aRow: word)", [](Workbook &b, CallContext &x) { b.Sheet().HBreaks.erase(x.ArgWord(0)); return Variant(); });
    m("procedure DeleteVPageBreak(const aCol: word)", [](Workbook &b, CallContext &x) { b.Sheet().VBreaks.erase(x.ArgWord(0)); return Variant(); });
    // Breaks are kept as sets of row and column numbers, so inserting the same one twice leaves a
    // single break, and deleting one that is not there has no effect.
    m("procedure InsertHPageBreak(const aRow: word)", [](Workbook &b, CallContext &x) { b.Sheet().HBreaks.insert(x.ArgWord(0)); return Variant(); });
    m("procedure InsertVPageBreak(const aCol: word)", [](Workbook &b, CallContext &x) { b.Sheet().VBreaks.insert(x.ArgWord(0)); return Variant(); });
    m("function HasHPageBreak(const Row: integer): boolean", [](Workbook &b, CallContext &x) { return Variant(b.Sheet().HBreaks.count(x.ArgInteger(0)) > 0); });
    m("function HasVPageBreak(const Col: integer): boolean", [](Workbook &b, CallContext &x) { return Variant(b.Sheet().VBreaks.count(x.ArgInteger(0)) > 0); });

    // ---- outline, panes, fit
    m("function GetRowOutlineLevel(const aRow: integer): integer", [](Workbook &b, CallContext &x) {
        const auto &l = b.Sheet().RowLevel;
        // A row with no entry is at level 0, and the lookup does not add one.
        const auto it = l.find(x.ArgInteger(0));
        return Variant(it == l.end() ? 0 : it->second);
    });
    m("procedure SetRowOutlineLevel(const FirstRow, LastRow, Level: integer)", [](Workbook &b, CallContext &x) {
        // Both ends are included, and a LastRow below FirstRow changes nothing. Levels are held to
        // 0-7, the range the xlsx format allows: 9 is stored as 7 and -1 as 0.
        for (int r = x.ArgInteger(0); r <= x.ArgInteger(1); ++r)
            b.Sheet().RowLevel[r] = std::clamp(x.ArgInteger(2), 0, 7);
        return Variant();
    });
    m("function GetColOutlineLevel(const aCol: integer):integer", [](Workbook &b, CallContext &x) {
        const auto &l = b.Sheet().ColLevel;
        const auto it = l.find(x.ArgInteger(0));
        return Variant(it == l.end() ? 0 : it->second);
    });
    m("procedure SetColOutlineLevel(const FirstCol, LastCol, Level: integer)", [](Workbook &b, CallContext &x) {
        // Works as for rows: both ends included, the level limited to 0-7.
        for (int c = x.ArgInteger(0); c <= x.ArgInteger(1); ++c)
            b.Sheet().ColLevel[c] = std::clamp(x.ArgInteger(2), 0, 7);
        return Variant();
    });
    m("procedure FreezePanes(const Row, Col: integer)", [](Workbook &b, CallContext &x) {
        // Negative counts are stored as 0, so GetFrozenPanes does not hand back a number below
        // zero.
        b.Sheet().FreezeRow = std::max(0, x.ArgInteger(0));
        b.Sheet().FreezeCol = std::max(0, x.ArgInteger(1));
        return Variant();
    });
    m("procedure GetFrozenPanes(var Row, Col: integer)", [](Workbook &b, CallContext &x) {
        x.SetArg(0, Variant(b.Sheet().FreezeRow));
        x.SetArg(1, Variant(b.Sheet().FreezeCol));
        return Variant();
    });
    m("procedure SplitWindow(const xOffset, yOffset: integer)", [](Workbook &b, CallContext &x) {
        b.Sheet().SplitX = std::max(0, x.ArgInteger(0));
        b.Sheet().SplitY = std::max(0, x.ArgInteger(1));
        return Variant();
    });
    m("procedure GetSplitWindow(var xOffset, yOffset: integer)", [](Workbook &b, CallContext &x) {
        x.SetArg(0, Variant(b.Sheet().SplitX));
        x.SetArg(1, Variant(b.Sheet().SplitY));
        return Variant();
    });
    // widths by the widest shown text of the column, heights by the tallest of the row
    auto fitCols = [](Workbook &b, int c1, int c2, bool ignoreStrings, double adjustment) {
        // Works on the active sheet, with c2 included. The cell map is walked once per column, so
        // the time grows with the number of columns times the number of cells.
        for (int c = c1; c <= c2; ++c) {
            int px = 0;
            // With ignoreStrings, cells holding text are passed over, so that a long caption does
            // not widen a column of numbers.
            for (const auto &[k, cell] : b.Sheet().Cells)
                if (k.second == c && !(ignoreStrings && cell.Value.type() == Variant::String))
                    px = std::max(px, WorkbookTextWidth(shown(b, k.first, k.second)));
            // A column with nothing to show keeps its width. Otherwise a widest text of 65 gives
            // (65 + 5) * 256 / 7 = 2560, and an adjustment of 1.5 makes that 3840. The division is
            // in integers and drops its fraction before the adjustment is applied. An adjustment
            // of 0 or less counts as 1.
            if (px > 0)
                b.Sheet().ColWidth[c] = int(((px + 5) * 256 / 7) * (adjustment > 0 ? adjustment : 1.0));
        }
    };
    // Sets row heights from the number of text lines. With all false, rows listed in
    // ManualRowHeight are skipped. The list itself is not changed, so a fitted row that was
    // automatic remains so.
    auto fitRows = [](Workbook &b, int r1, int r2, bool all, double adjustment) {
        WbSheet &s = b.Sheet();
        for (int r = r1; r <= r2; ++r) {
            if (!all && s.ManualRowHeight.count(r))
                continue;
            int lines = 0;
            // Lines are line breaks plus one: "a\nb\nc" gives 3. A cell that exists but shows
            // nothing still counts as one line, so lines stays 0 only for a row without cells.
            for (const auto &[k, cell] : s.Cells)
                if (k.first == r)
                    lines = std::max(lines, int(shown(b, k.first, k.second).count(u'\n')) + 1);
            // A row without cells keeps its height. Three lines give three times the default
            // height, multiplied by the adjustment when that is above 0.
            if (lines > 0)
                s.RowHeight[r] = int(lines * Workbook::DefaultRowHeight * (adjustment > 0 ? adjustment : 1.0));
        }
    };
    m("procedure AutofitRow(const row1, row2: integer; const AutofitNotAutofittingRows: Boolean; const keepHeightAutomatic: Boolean; const adjustment: double)",
      [fitRows](Workbook &b, CallContext &x) {
          fitRows(b, x.ArgInteger(0), x.ArgInteger(1), x.ArgBoolean(2), x.ArgDouble(4));
          return Variant();
      });
    m("procedure AutofitRow1(const row: integer; const keepHeightAutomatic: Boolean; const adjustment: double)", [fitRows](Workbook &b, CallContext &x) {
        // A row named by the script is fitted even if its height was set by hand, hence the fixed
        // true.
        fitRows(b, x.ArgInteger(0), x.ArgInteger(0), true, x.ArgDouble(2));
        return Variant();
    });
    m("procedure AutofitCol(const Col1, Col2: integer; const IgnoreStrings: Boolean; const Adjustment: double)", [fitCols](Workbook &b, CallContext &x) {
        fitCols(b, x.ArgInteger(0), x.ArgInteger(1), x.ArgBoolean(2), x.ArgDouble(3));
        return Variant();
    });
    m("procedure AutofitCol1(const Col: integer; const IgnoreStrings: Boolean; const Adjustment: double)", [fitCols](Workbook &b, CallContext &x) {
        fitCols(b, x.ArgInteger(0), x.ArgInteger(0), x.ArgBoolean(1), x.ArgDouble(2));
        return Variant();
    });
    m("procedure AutofitRowsOnWorkbook(const AutofitNotAutofittingRows: Boolean; const KeepSizesAutomatic: Boolean; const Adjustment: double)",
      [fitRows](Workbook &b, CallContext &x) {
          // fitRows works on the active sheet, so the sheets, numbered from 1, are made active in
          // turn. The script's own sheet is remembered here and put back after the loop.
          const int active = b.ActiveSheet();
          for (int i = 1; i <= b.SheetCount(); ++i) {
              b.SetActiveSheet(i);
              fitRows(b, 1, b.Sheet().MaxRow(), x.ArgBoolean(0), x.ArgDouble(2));
          }
          b.SetActiveSheet(active);
          return Variant();
      });
    m("procedure SetAutoFilter(const row: Integer; const col1: Integer; const col2: Integer)", [](Workbook &b, CallContext &x) {
        // The filter is stored as a range one row high: row is both top and bottom, col1 the left
        // side and col2 the right.
        b.Sheet().AutoFilter = WbRange{x.ArgInteger(0), x.ArgInteger(1), x.ArgInteger(0), x.ArgInteger(2)};
        return Variant();
    });
    m("procedure RemoveAutoFilter()", [](Workbook &b, CallContext &) { b.Sheet().AutoFilter = WbRange{}; return Variant(); });
    // Rows start at 1, so a top of 0 stands for no filter; RemoveAutoFilter relies on this when it
    // stores a default range.
    m("function HasAutoFilter(): Boolean", [](Workbook &b, CallContext &) { return Variant(b.Sheet().AutoFilter.Top > 0); });
    m("function HasAutoFilter1(const row, col: integer): Boolean", [](Workbook &b, CallContext &x) {
        const WbRange &f = b.Sheet().AutoFilter;
        // The stored range covers the filter's own row: with SetAutoFilter(3, 2, 5), cell (3, 4)
        // answers True and (4, 4), below it, False.
        return Variant(f.Top > 0 && f.contains(x.ArgInteger(0), x.ArgInteger(1)));
    });
    // The declarations below use these type names, so the classes are registered first.
    // AddClassIfNew is used because another module may have added them to the scope already.
    for (const char *record : {"TXlsCellRange", "THyperLink", "TXlsNamedRange"})
        s.AddClassIfNew(QString::fromLatin1(record), QStringLiteral("TObject"));
    m("function HyperLinkCount: integer", [](Workbook &, CallContext &) { return Variant(0); });
    // records scripts cannot build: offered, and doing nothing
    for (const char *decl : {"function GetHyperLink(const HyperLinkIndex:integer):THyperLink",
                             "procedure SetHyperLink(const HyperLinkIndex:integer; const value: THyperLink)",
                             "function GetHyperLinkCellRange(const HyperLinkIndex: integer):TXlsCellRange",
                             "procedure SetHyperLinkCellRange(const HyperLinkIndex: integer; const CellRange:TXlsCellRange )",
                             "procedure AddHyperLink(const CellRange: TXlsCellRange; const value: THyperLink)",
                             "procedure DeleteHyperLink(const HyperLinkIndex: integer)",
                             "procedure SetNamedRange(var NamedRange: TXlsNamedRange)",
                             "function GetAutoFilterRange(): TXlsCellRange"})
        m(decl, [](Workbook &, CallContext &) { return Variant(); });
    // The adapter is a child of the component and is destroyed with it, so a script must not go on
    // using it after freeing the TFlexCelImport.
    c->AddProperty(QStringLiteral("Adapter"), QStringLiteral("TComponent"), [](QObject *o, ClassEntry *, const QString &) {
        return ScriptResult::Object(CallContext::Cast<FlexCelImport>(o)->adapter, QStringLiteral("TComponent"));
    });
}
} // namespace fs_flexcel

// The entry point outside the namespace. Members are added to the given scope, and calling it
// again for the same scope ends at the FindClass test.
void RegisterTCallMethodFlexCEL(ScriptScope &scope) { fs_flexcel::registerFlexCel(scope); }
