/*
 * Holds a spreadsheet in memory as sheets of sparse maps keyed by 1-based rows and columns, fills
 * it from spreadsheet or delimited text files, and writes it through libxlsxwriter or as text.
 * Loading resets the workbook through NewFile before filling it. Cell, row, column, merge and text
 * calls work on the active sheet, so the sheet has to be chosen before them. Number formats are
 * shared by the workbook: a cell holds an index into one list, where 0 is "General". The reader
 * and the writer count cells from 0, so Open adds one and Save takes it off again.
 */
#include "Workbook.h"

#include "Codepage.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "SpreadsheetReader.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace {
// The message texts are UTF-8 bytes, so they pass through fromUtf8 before the placeholders are
// filled.
const char *const NoSheet = "Нет листа с номером %1";
const char *const NotOpen = "Не удается открыть файл \"%1\". %2";
const char *const NotWritten = "Не удается записать файл \"%1\". %2";

// The spreadsheet's 56 colours of the default palette (RGB).
const quint32 DefaultPalette[Workbook::PaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

QString sheetName(int n) { return QStringLiteral("Лист%1").arg(n); }

// Moves every key at or after `from` of a row- or column-keyed map by `delta` (a negative delta
// drops the keys of the deleted span first).
template <class Map> void shiftKeys(Map &m, int from, int delta)
{
    // Map keys cannot be changed in place, so a new map is built. With from = 5 and delta = 2 key
    // 5 becomes 7; with delta = -2 keys 5 and 6 are dropped and 7 becomes 5.
    Map out;
    for (auto &[k, v] : m) {
        if (k < from)
            out.emplace(k, v);
        else if (delta < 0 && k < from - delta)
            continue;
        else
            out.emplace(k + delta, v);
    }
    m.swap(out);
}

// The same move for a set of row or column numbers, used for hidden lines and page breaks, so that
// they stay with the rows and columns shiftKeys moves.
void shiftSet(std::set<int> &s, int from, int delta)
{
    std::set<int> out;
    for (int k : s) {
        if (k < from)
            out.insert(k);
        else if (delta < 0 && k < from - delta)
            continue;
        else
            out.insert(k + delta);
    }
    s.swap(out);
}

// Splits delimited text into rows of fields; quoted fields may hold the delimiter, doubled
// quotes and line breaks.
QList<QStringList> splitDelimited(const QString &text, QChar delim)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // "any" tells whether the current row has begun. It keeps a last line without a line break,
    // even one that is just a quoted empty field, while text that ends in a line break gives no
    // extra row.
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one character, so "a""b" in the text
                // gives a"b. The second quote is skipped here, otherwise it would close the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is still empty; in 5"x it stays an
        // ordinary character.
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == delim) {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one break. A blank line still gives a row with one empty field, so
            // the rows after it keep their numbers.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty())
        rows << (row << field);
    return rows;
}

// The counterpart of splitDelimited: a field is quoted just when it holds the delimiter, a quote
// or a line break, and quotes inside are doubled, so a"b is written as "a""b".
QString quoteField(const QString &s, QChar delim)
{
    if (!s.contains(delim) && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Turns a libxlsxwriter error code into an exception that names the file, so that a failed call
// stops Save.
void check(lxw_error err, const QString &file)
{
    if (err != LXW_NO_ERROR)
        throw Exception(QString::fromUtf8(NotWritten).arg(file, QString::fromUtf8(lxw_strerror(err))));
}

// Column letters have no zero digit, hence the c - 1 in both steps. Column 28 gives B from 27 % 26
// = 1, then c = 27 / 26 = 1 gives A, so "AB"; column 26 gives "Z" and ends there.
QString colName(int col)
{
    QString s;
    for (int c = col; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// An absolute reference with both corners, even for a single cell: rows 2 to 5 of columns 1 to 3
// give $A$2:$C$5.
QString absRef(const WbRange &r)
{
    return QStringLiteral("$%1$%2:$%3$%4").arg(colName(r.Left)).arg(r.Top).arg(colName(r.Right)).arg(r.Bottom);
}
} // namespace

// The last row that has a value or a formula, 0 for an empty sheet. Cells that carry just a format
// do not count, so formatting alone does not lengthen the text written by TextBytes.
int WbSheet::MaxRow() const
{
    int m = 0;
    for (const auto &[k, c] : Cells)
        if (!c.Value.isEmpty() || !c.Formula.isEmpty())
            m = std::max(m, k.first);
    return m;
}

int WbSheet::MaxCol() const
{
    int m = 0;
    for (const auto &[k, c] : Cells)
        if (!c.Value.isEmpty() || !c.Formula.isEmpty())
            m = std::max(m, k.second);
    return m;
}

// The pointer leads into the sheet's own list of ranges, so it must not be kept across calls that
// merge, unmerge, insert or delete. Null means the cell lies in no merged range.
const WbRange *WbSheet::MergedAt(int row, int col) const
{
    for (const WbRange &r : Merged)
        if (r.contains(row, col))
            return &r;
    return nullptr;
}

// NewFile marks the workbook as loaded, so the flag is cleared after it. The palette is filled
// here and not in NewFile, so colours set later outlive a new or opened file.
Workbook::Workbook()
{
    FPalette.assign(std::begin(DefaultPalette), std::end(DefaultPalette));
    NewFile(1);
    FLoaded = false;
}

// A count below 1 still gives one sheet, because Sheet() needs one to return. The format list
// starts with "General", which makes index 0 the mark of a cell without a format of its own.
void Workbook::NewFile(int sheetCount)
{
    FSheets.clear();
    for (int i = 1; i <= std::max(1, sheetCount); ++i) {
        WbSheet s;
        s.Name = sheetName(i);
        s.CodeName = QStringLiteral("Sheet%1").arg(i);
        FSheets.push_back(std::move(s));
    }
    FActive = 1;
    FFormats = QStringList{QStringLiteral("General")};
    FNames.clear();
    FFileName.clear();
    FLoaded = true;
}

void Workbook::Open(const QString &fileName)
{
    // The file object is built before NewFile clears the sheets, so an exception from its
    // constructor leaves the present workbook as it was.
    SpreadsheetFile file(fileName);
    NewFile(int(file.SheetNames().size()));
    for (int i = 0; i < file.SheetNames().size(); ++i) {
        WbSheet &s = FSheets[size_t(i)];
        s.Name = file.SheetNames()[i];
        const SheetData data = file.ReadSheet(i);
        for (const SheetData::Entry &e : data.Cells) {
            const int format = e.Cell.Format.isEmpty() ? 0 : AddFormat(e.Cell.Format);
            // Cells with no value, formula or format are left out to keep the map sparse. A blank
            // cell with a format is stored, so the format is still there on saving.
            if (e.Cell.Value.isNull() && e.Cell.Formula.isEmpty() && format == 0)
                continue;
            WbCell &c = s.Cells[{e.Row + 1, e.Col + 1}];
            c.Value = e.Cell.Value.isNull() ? Variant() : e.Cell.Value;
            c.Formula = e.Cell.Formula;
            c.Format = format;
        }
        // Widths are kept in 1/256 of a character and heights in 1/20 of a point, both rounded by
        // the added 0.5. A stored width of 10.7142857 loses the padding of 5/7 and becomes 10 *
        // 256 = 2560; a height of 15 becomes 300. Save divides by the same factors.
        const SheetLayout &l = data.Layout;
        for (const SheetLayout::Range &m : l.Merged)
            s.Merged.push_back(WbRange{m.Top + 1, m.Left + 1, m.Bottom + 1, m.Right + 1});
        // a stored width holds the cell padding the writer adds (5 pixels of 7)
        for (const auto &[c, w] : l.ColWidth)
            s.ColWidth[c + 1] = int(std::max(0.0, w - 5.0 / 7.0) * 256 + 0.5);
        for (const auto &[r, h] : l.RowHeight) {
            s.RowHeight[r + 1] = int(h * 20 + 0.5);
            s.ManualRowHeight.insert(r + 1);
        }
        for (const auto &[c, v] : l.ColLevel)
            s.ColLevel[c + 1] = v;
        for (const auto &[r, v] : l.RowLevel)
            s.RowLevel[r + 1] = v;
        for (int c : l.HiddenCols)
            s.HiddenCols.insert(c + 1);
        for (int r : l.HiddenRows)
            s.HiddenRows.insert(r + 1);
        // These are the numbers of rows and columns before the split, not cell numbers, so they
        // are taken over without adding one and Save passes them on unchanged.
        s.FreezeRow = l.FreezeRow;
        s.FreezeCol = l.FreezeCol;
        s.SplitX = l.SplitX;
        s.SplitY = l.SplitY;
        // The reader marks a missing filter by a negative top, the sheet by a top of 0, which is
        // what Save tests. The heading row alone is kept: the bottom is set to the top.
        if (l.AutoFilter.Top >= 0)
            s.AutoFilter = WbRange{l.AutoFilter.Top + 1, l.AutoFilter.Left + 1, l.AutoFilter.Top + 1, l.AutoFilter.Right + 1};
        // A page break is given by the number of the row or column before it, which is the same in
        // both ways of counting, so no shift is applied.
        s.HBreaks = l.RowBreaks;
        s.VBreaks = l.ColBreaks;
        s.Header = l.Header;
        s.Footer = l.Footer;
        for (const auto &[k, t] : l.Comments)
            s.Comments[{k.first + 1, k.second + 1}] = t;
    }
    for (const SheetDefinedName &n : file.DefinedNames()) {
        // indexOf gives -1 for an unknown sheet, which becomes 0 here, and the name is skipped. In
        // the stored name a local sheet of 0 means the name belongs to the whole workbook.
        const int sheet = int(file.SheetNames().indexOf(n.Sheet)) + 1;
        if (sheet < 1)
            continue;
        FNames.push_back(WbName{n.Name, n.LocalSheet >= 0 ? n.LocalSheet + 1 : 0, sheet,
                                WbRange{n.Range.Top + 1, n.Range.Left + 1, n.Range.Bottom + 1, n.Range.Right + 1}});
    }
    // The active sheet and the file name are set last because NewFile resets both.
    FActive = file.ActiveSheet() + 1;
    FFileName = fileName;
}

void Workbook::OpenText(const QString &fileName, QChar delimiter)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QString::fromUtf8(NotOpen).arg(fileName, f.errorString()));
    // LoadText clears the file name through NewFile, so the name is stored after it. A file that
    // cannot be opened throws before anything is changed.
    LoadText(f.readAll(), delimiter);
    FFileName = fileName;
}

void Workbook::LoadText(const QByteArray &bytes, QChar delimiter)
{
    NewFile(1);
    const QList<QStringList> rows = splitDelimited(Codepage::decodeWithBom(bytes), delimiter);
    WbSheet &s = Sheet();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString &t = rows[r][c];
            if (t.isEmpty())
                continue;
            double d = 0;
            // Text that TryStrToFloat accepts is stored as a number, so its exact spelling is not
            // kept; other text stays as it is. Empty fields create no cell.
            s.Cells[{r + 1, c + 1}].Value = TryStrToFloat(t, d) ? Variant(d) : Variant(t);
        }
}

// Writes the active sheet as a full rectangle from cell (1, 1) to the last used row and column.
// Missing cells become empty fields, so the columns stay aligned, and a row of three columns has
// two delimiters whatever it holds.
QByteArray Workbook::TextBytes(QChar delimiter) const
{
    const WbSheet &s = Sheet();
    QString out;
    const int rows = s.MaxRow(), cols = s.MaxCol();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (c > 1)
                out += delimiter;
            const WbCell *cell = CellAt(r, c);
            // Values are written as they are displayed, by the cell's number format. For a formula
            // cell the stored result is written, not the formula.
            if (cell && !cell->Value.isNullOrEmpty())
                out += quoteField(FormatSpreadsheetValue(cell->Value, FormatOf(cell->Format), GetFormatSettings()), delimiter);
        }
        out += QStringLiteral("\r\n");
    }
    return Codepage::toAnsi(out);
}

void Workbook::SaveAsText(const QString &fileName, QChar delimiter) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit, so when opening,
    // writing or committing fails an existing file keeps its content.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(TextBytes(delimiter)) < 0 || !f.commit())
        throw EInOutError(QString::fromUtf8(NotWritten).arg(fileName, f.errorString()));
}

void Workbook::Save(const QString &fileName) const
{
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options{};
    // In constant memory mode libxlsxwriter needs cells in row order and drops finished rows. Here
    // merged ranges are written ahead of the cells, which go back over the same rows, so the whole
    // sheet has to stay in memory.
    options.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb)
        throw Exception(QString::fromUtf8(NotWritten).arg(fileName, QStringLiteral("нет памяти")));
    // Closes and thereby releases the workbook when an exception leaves Save halfway. It is
    // disarmed before the regular close at the end.
    struct Guard
    {
        lxw_workbook *wb;
        ~Guard()
        {
            if (wb)
                workbook_close(wb), void();
        }
    } guard{wb};
    // The positions match FFormats, because cells hold indexes into that list. Entry 0 is created
    // just to keep them aligned; fmt gives null for it and for an index out of range, which means
    // no format.
    std::vector<lxw_format *> formats;
    for (int i = 0; i < FFormats.size(); ++i) {
        lxw_format *f = workbook_add_format(wb);
        if (i > 0)
            format_set_num_format(f, FFormats[i].toUtf8().constData());
        formats.push_back(f);
    }
    auto fmt = [&](int i) { return i > 0 && i < int(formats.size()) ? formats[size_t(i)] : nullptr; };
    // a format for dates that carry none of their own
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd.mm.yyyy");

    for (size_t si = 0; si < FSheets.size(); ++si) {
        const WbSheet &s = FSheets[si];
        lxw_worksheet *ws = workbook_add_worksheet(wb, s.Name.toUtf8().constData());
        if (!ws)
            throw Exception(QString::fromUtf8(NotWritten).arg(fileName, QStringLiteral("неверное имя листа \"%1\"").arg(s.Name)));
        if (int(si) + 1 == FActive)
            worksheet_activate(ws);
        // The library sets width, format, visibility and level of a column in one call, so the
        // columns with at least one of these are gathered first and then set once. A column that
        // is merely hidden or grouped gets the default width.
        std::set<int> cols;
        for (const auto &m : {s.ColWidth, s.ColFormat, s.ColLevel})
            for (const auto &[c, v] : m)
                cols.insert(c);
        cols.insert(s.HiddenCols.begin(), s.HiddenCols.end());
        for (int c : cols) {
            lxw_row_col_options o{};
            o.hidden = s.HiddenCols.count(c) ? 1 : 0;
            // Outline levels in the file format run from 0 to 7.
            o.level = uint8_t(std::clamp(s.ColLevel.count(c) ? s.ColLevel.at(c) : 0, 0, 7));
            const double width = (s.ColWidth.count(c) ? s.ColWidth.at(c) : DefaultColWidth) / 256.0;
            check(worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), width,
                                           fmt(s.ColFormat.count(c) ? s.ColFormat.at(c) : 0), &o),
                  fileName);
        }
        // Rows are gathered and set in the same way; a height of 300 is written as 15 points, and
        // a row without a height gets the library's default.
        std::set<int> rows;
        for (const auto &m : {s.RowHeight, s.RowFormat, s.RowLevel})
            for (const auto &[r, v] : m)
                rows.insert(r);
        rows.insert(s.HiddenRows.begin(), s.HiddenRows.end());
        for (int r : rows) {
            lxw_row_col_options o{};
            o.hidden = s.HiddenRows.count(r) ? 1 : 0;
            o.level = uint8_t(std::clamp(s.RowLevel.count(r) ? s.RowLevel.at(r) : 0, 0, 7));
            const double height = s.RowHeight.count(r) ? s.RowHeight.at(r) / 20.0 : LXW_DEF_ROW_HEIGHT;
            check(worksheet_set_row_opt(ws, lxw_row_t(r - 1), height, fmt(s.RowFormat.count(r) ? s.RowFormat.at(r) : 0), &o),
                  fileName);
        }
        // Merging must come before the cells: worksheet_merge_range writes an empty first cell and
        // blanks over the rest of the range, and the loop below then puts the real content in. In
        // the reverse order the merged cells would lose their text.
        for (const WbRange &m : s.Merged)
            check(worksheet_merge_range(ws, lxw_row_t(m.Top - 1), lxw_col_t(m.Left - 1), lxw_row_t(m.Bottom - 1),
                                        lxw_col_t(m.Right - 1), "", nullptr),
                  fileName);
        for (const auto &[pos, cell] : s.Cells) {
            const lxw_row_t r = lxw_row_t(pos.first - 1);
            const lxw_col_t c = lxw_col_t(pos.second - 1);
            lxw_format *f = fmt(cell.Format);
            const Variant &v = cell.Value;
            // A formula is tested first, since its cell may also hold a value: that value goes
            // along as the stored result, which programs that do not recalculate will show. The
            // formula is kept without its leading "=".
            if (!cell.Formula.isEmpty()) {
                const QByteArray formula = (u'=' + cell.Formula).toUtf8();
                if (v.isNumeric() && v.type() != Variant::DateTimeT)
                    check(worksheet_write_formula_num(ws, r, c, formula.constData(), f, v.toDouble()), fileName);
                else
                    check(worksheet_write_formula_str(ws, r, c, formula.constData(), f,
                                                      v.isNullOrEmpty() ? "" : v.toString().toUtf8().constData()),
                          fileName);
            } else if (v.type() == Variant::Bool) {
                check(worksheet_write_boolean(ws, r, c, v.toBool(), f), fileName);
            } else if (v.type() == Variant::DateTimeT) {
                // Dates also pass isNumeric, as the formula test above shows, so they are handled
                // before the plain numbers; otherwise a date without a format would appear as a
                // bare number.
                check(worksheet_write_number(ws, r, c, v.toDouble(), f ? f : dateFormat), fileName);
            } else if (v.isNumeric()) {
                check(worksheet_write_number(ws, r, c, v.toDouble(), f), fileName);
            } else if (!v.isNullOrEmpty()) {
                check(worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), f), fileName);
            } else if (f || s.MergedAt(pos.first, pos.second)) {
                check(worksheet_write_blank(ws, r, c, f), fileName);
            }
        }
        for (const auto &[pos, text] : s.Comments)
            check(worksheet_write_comment(ws, lxw_row_t(pos.first - 1), lxw_col_t(pos.second - 1), text.toUtf8().constData()), fileName);
        // Frozen panes win over a plain split when both are set. The split call takes the vertical
        // position first, hence SplitY before SplitX.
        if (s.FreezeRow > 0 || s.FreezeCol > 0)
            worksheet_freeze_panes(ws, lxw_row_t(s.FreezeRow), lxw_col_t(s.FreezeCol));
        else if (s.SplitX > 0 || s.SplitY > 0)
            worksheet_split_panes(ws, s.SplitY, s.SplitX);
        if (s.AutoFilter.Top > 0)
            check(worksheet_autofilter(ws, lxw_row_t(s.AutoFilter.Top - 1), lxw_col_t(s.AutoFilter.Left - 1),
                                       lxw_row_t(s.AutoFilter.Top - 1), lxw_col_t(s.AutoFilter.Right - 1)),
                  fileName);
        // The library reads page breaks up to a closing 0, so one is added to the list, and a size
        // above 1 means there is at least one real break. The column breaks below work alike.
        std::vector<lxw_row_t> hb;
        for (int b : s.HBreaks)
            hb.push_back(lxw_row_t(b));
        hb.push_back(0);
        if (hb.size() > 1)
            check(worksheet_set_h_pagebreaks(ws, hb.data()), fileName);
        std::vector<lxw_col_t> vb;
        for (int b : s.VBreaks)
            vb.push_back(lxw_col_t(b));
        vb.push_back(0);
        if (vb.size() > 1)
            check(worksheet_set_v_pagebreaks(ws, vb.data()), fileName);
        if (!s.Header.isEmpty())
            check(worksheet_set_header(ws, s.Header.toUtf8().constData()), fileName);
        if (!s.Footer.isEmpty())
            check(worksheet_set_footer(ws, s.Footer.toUtf8().constData()), fileName);
        worksheet_gridlines(ws, uint8_t((s.ShowGridLines ? LXW_SHOW_SCREEN_GRIDLINES : 0) | (s.PrintGridLines ? LXW_SHOW_PRINT_GRIDLINES : 0)));
        // 100 is the library's default, and the clamp keeps other values in the range of 10 to 400
        // percent it accepts.
        if (s.Zoom != 100)
            worksheet_set_zoom(ws, uint16_t(std::clamp(s.Zoom, 10, 400)));
    }
    for (const WbName &n : FNames) {
        // Names refer to sheets by number, so one whose number lies beyond the present sheets is
        // passed over instead of indexing outside the list.
        if (n.RangeSheet < 1 || n.RangeSheet > int(FSheets.size()) || n.Sheet > int(FSheets.size()))
            continue;
        // Sheet names are put in apostrophes and inner ones doubled, as formulas require: Q'1
        // becomes 'Q''1'. A name local to a sheet gets that sheet as a prefix, which is how the
        // library tells it from a workbook-wide one.
        const auto quoted = [&](int sheet) { return u'\'' + QString(FSheets[size_t(sheet - 1)].Name).replace(u'\'', QStringLiteral("''")) + u'\''; };
        const QString quotedSheet = quoted(n.RangeSheet);
        const QString name = n.Sheet > 0 ? quoted(n.Sheet) + u'!' + n.Name : n.Name;
        check(workbook_define_name(wb, name.toUtf8().constData(), (u'=' + quotedSheet + u'!' + absRef(n.Range)).toUtf8().constData()), fileName);
    }
    // workbook_close releases the workbook even when it reports an error, so the guard is disarmed
    // first; otherwise the exception from check would close it a second time.
    guard.wb = nullptr;
    check(workbook_close(wb), fileName);
}

// One empty sheet remains, so Sheet() and the cell calls still work on a closed workbook. The flag
// is cleared after NewFile, which sets it.
void Workbook::Close()
{
    NewFile(1);
    FLoaded = false;
}

void Workbook::SetActiveSheet(int n)
{
    if (n < 1 || n > SheetCount())
        throw ERangeError(QString::fromUtf8(NoSheet).arg(n));
    FActive = n;
}

// There is no range check here: FActive has to stay between 1 and the sheet count, which
// SetActiveSheet and DeleteSheets see to. The reference does not survive inserting or deleting
// sheets.
WbSheet &Workbook::Sheet() { return FSheets[size_t(FActive - 1)]; }
const WbSheet &Workbook::Sheet() const { return FSheets[size_t(FActive - 1)]; }

WbSheet &Workbook::SheetAt(int n)
{
    if (n < 1 || n > SheetCount())
        throw ERangeError(QString::fromUtf8(NoSheet).arg(n));
    return FSheets[size_t(n - 1)];
}

void Workbook::InsertEmptySheets(int before, int count)
{
    // A position past the end means appending, one below 1 means the front.
    before = std::clamp(before, 1, SheetCount() + 1);
    for (int i = 0; i < count; ++i) {
        WbSheet s;
        // The number starts at the new sheet count and goes up until the name is free: with three
        // sheets, one of them named "Лист4", the new sheet becomes "Лист5".
        int k = SheetCount() + 1;
        auto taken = [&](const QString &n) {
            return std::any_of(FSheets.begin(), FSheets.end(), [&](const WbSheet &x) { return x.Name == n; });
        };
        while (taken(sheetName(k)))
            ++k;
        s.Name = sheetName(k);
        s.CodeName = QStringLiteral("Sheet%1").arg(k);
        FSheets.insert(FSheets.begin() + (before - 1 + i), std::move(s));
    }
    // Keeps the same sheet active: with sheet 2 active, two sheets inserted before sheet 1 make it
    // sheet 4.
    if (FActive >= before)
        FActive += count;
}

void Workbook::InsertAndCopySheets(int from, int before, int count)
{
    // The source is copied by value before inserting, because the insertion moves the sheets and
    // would leave a reference into the list dangling.
    const WbSheet source = SheetAt(from);
    InsertEmptySheets(before, count);
    for (int i = 0; i < count; ++i) {
        WbSheet &s = FSheets[size_t(std::clamp(before, 1, SheetCount()) - 1 + i)];
        // The new sheet's own name and code name are put aside and restored after the copy;
        // otherwise several sheets would share the source's name.
        const QString name = s.Name, code = s.CodeName;
        s = source;
        s.Name = name;
        s.CodeName = code;
    }
}

void Workbook::DeleteSheets(int count)
{
    // Deletes from the active sheet onwards and not past the last one. With three sheets, sheet 1
    // active and count 5, the count drops to 3 and then to 2, and the third sheet remains. With
    // sheet 2 active, sheets 2 and 3 go and sheet 1 becomes active.
    count = std::min(count, SheetCount() - FActive + 1);
    if (count >= SheetCount())
        count = SheetCount() - 1; // a workbook keeps one sheet
    if (count <= 0)
        return;
    FSheets.erase(FSheets.begin() + (FActive - 1), FSheets.begin() + (FActive - 1 + count));
    FActive = std::min(FActive, SheetCount());
}

// Looks the cell up without creating it, as [] would, and gives null when it is missing. The
// pointer must not be kept across inserting or deleting rows or columns, which rebuild the map.
WbCell *Workbook::CellAt(int row, int col)
{
    auto &cells = Sheet().Cells;
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

const WbCell *Workbook::CellAt(int row, int col) const
{
    const auto &cells = Sheet().Cells;
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

Variant Workbook::Value(int row, int col) const
{
    const WbCell *c = CellAt(row, col);
    return c ? c->Value : Variant();
}

void Workbook::SetValue(int row, int col, const Variant &v)
{
    if (row < 1 || col < 1 || row > MaxSheetRows || col > MaxSheetCols)
        throw ERangeError(QStringLiteral("Неверная ячейка (%1, %2)").arg(row).arg(col));
    // Creates the cell if needed. An existing one keeps its format but loses its formula, since
    // the new value would otherwise be saved as that formula's result.
    WbCell &c = Sheet().Cells[{row, col}];
    c.Value = v.isNull() ? Variant() : v;
    c.Formula.clear();
}

int Workbook::AddFormat(const QString &numberFormat)
{
    // An equal format is reused, and new ones are added at the end, so the indexes already held by
    // cells stay valid until NewFile starts a new list.
    const int i = int(FFormats.indexOf(numberFormat));
    if (i >= 0)
        return i;
    FFormats << numberFormat;
    return int(FFormats.size()) - 1;
}

// Index 0 and indexes out of range both give "General", so a cell without a format needs no
// special case.
QString Workbook::FormatOf(int index) const
{
    return index > 0 && index < FFormats.size() ? FFormats[index] : QStringLiteral("General");
}

quint32 Workbook::PaletteColor(int index) const
{
    return index >= 0 && index < PaletteSize ? FPalette[size_t(index)] : 0;
}

void Workbook::SetPaletteColor(int index, quint32 rgb)
{
    // An index outside the palette is ignored, and the byte above the RGB value is cut off.
    if (index >= 0 && index < PaletteSize)
        FPalette[size_t(index)] = rgb & 0xFFFFFF;
}

// Compares squared distances in RGB; -1 marks that nothing has been compared yet. The strict "<"
// keeps the lowest index on a tie: 0x0000FF stands in the default palette at 4 and at 31, and 4 is
// returned.
int Workbook::NearestColorIndex(quint32 rgb) const
{
    int best = 0;
    qint64 bestDistance = -1;
    for (int i = 0; i < PaletteSize; ++i) {
        const quint32 p = FPalette[size_t(i)];
        const qint64 dr = qint64((p >> 16) & 0xFF) - ((rgb >> 16) & 0xFF), dg = qint64((p >> 8) & 0xFF) - ((rgb >> 8) & 0xFF),
                     db = qint64(p & 0xFF) - (rgb & 0xFF);
        const qint64 d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Inserts count copies of rows first..last before row dest. With rows 2 to 3, dest 5 and count 2
// the span is 2 and delta 4: old row 5 moves to 9, and the copies take rows 5 to 6 and 7 to 8. The
// source is put aside first, with rows counted from its top, because it may itself lie at or below
// dest and move. Bad ranges and a count below 1 do nothing.
void Workbook::InsertAndCopyRows(int first, int last, int dest, int count)
{
    if (first < 1 || last < first || dest < 1 || count <= 0)
        return;
    WbSheet &s = Sheet();
    const int span = last - first + 1;
    // copies of the source rows before anything moves
    std::map<std::pair<int, int>, WbCell> band;
    for (const auto &[k, c] : s.Cells)
        if (k.first >= first && k.first <= last)
            band.emplace(std::make_pair(k.first - first, k.second), c);
    std::vector<WbRange> bandMerges;
    // Merged ranges are copied just when they lie wholly inside the source rows.
    for (const WbRange &m : s.Merged)
        if (m.Top >= first && m.Bottom <= last)
            bandMerges.push_back(m);
    std::map<int, int> heights, formats;
    for (int r = first; r <= last; ++r) {
        if (s.RowHeight.count(r))
            heights[r - first] = s.RowHeight[r];
        if (s.RowFormat.count(r))
            formats[r - first] = s.RowFormat[r];
    }
    const int delta = span * count;
    std::map<std::pair<int, int>, WbCell> cells;
    // The cells are moved into a new map under their new keys, as the keys of a map cannot be
    // changed; the source rows were copied above, so moving loses nothing.
    for (auto &[k, c] : s.Cells)
        cells.emplace(std::make_pair(k.first >= dest ? k.first + delta : k.first, k.second), std::move(c));
    s.Cells.swap(cells);
    std::map<std::pair<int, int>, QString> comments;
    for (auto &[k, t] : s.Comments)
        comments.emplace(std::make_pair(k.first >= dest ? k.first + delta : k.first, k.second), t);
    s.Comments.swap(comments);
    for (WbRange &m : s.Merged)
        if (m.Top >= dest) {
            m.Top += delta;
            m.Bottom += delta;
        }
    shiftKeys(s.RowHeight, dest, delta);
    shiftKeys(s.RowFormat, dest, delta);
    shiftKeys(s.RowLevel, dest, delta);
    shiftSet(s.HiddenRows, dest, delta);
    shiftSet(s.HBreaks, dest, delta);
    for (WbName &n : FNames)
        if (n.Range.Top >= dest) {
            n.Range.Top += delta;
            n.Range.Bottom += delta;
        } else if (n.Range.Bottom >= dest) {
            n.Range.Bottom += delta;
        }
    for (int i = 0; i < count; ++i) {
        const int base = dest + i * span;
        for (const auto &[k, c] : band)
            s.Cells[{base + k.first, k.second}] = c;
        for (WbRange m : bandMerges) {
            // The bottom is worked out first because it needs the old top. With first = 2, a merge
            // of rows 2 to 3 and base = 7, the bottom becomes 7 + 1 + 0 = 8 and the top 7.
            m.Bottom = base + (m.Bottom - m.Top) + (m.Top - first);
            m.Top = base + (m.Top - first);
            s.Merged.push_back(m);
        }
        for (const auto &[r, h] : heights)
            s.RowHeight[base + r] = h;
        for (const auto &[r, f] : formats)
            s.RowFormat[base + r] = f;
    }
}

// The column counterpart of InsertAndCopyRows, carrying over cells and widths. With column 1 as
// the source, dest 3 and count 2, old column 3 moves to 5 and the copies become columns 3 and 4.
void Workbook::InsertAndCopyCols(int first, int last, int dest, int count)
{
    if (first < 1 || last < first || dest < 1 || count <= 0)
        return;
    WbSheet &s = Sheet();
    const int span = last - first + 1, delta = span * count;
    std::map<std::pair<int, int>, WbCell> band;
    for (const auto &[k, c] : s.Cells)
        if (k.second >= first && k.second <= last)
            band.emplace(std::make_pair(k.first, k.second - first), c);
    std::map<int, int> widths;
    for (int c = first; c <= last; ++c)
        if (s.ColWidth.count(c))
            widths[c - first] = s.ColWidth[c];
    std::map<std::pair<int, int>, WbCell> cells;
    for (auto &[k, c] : s.Cells)
        cells.emplace(std::make_pair(k.first, k.second >= dest ? k.second + delta : k.second), std::move(c));
    s.Cells.swap(cells);
    for (WbRange &m : s.Merged)
        if (m.Left >= dest) {
            m.Left += delta;
            m.Right += delta;
        }
    shiftKeys(s.ColWidth, dest, delta);
    shiftKeys(s.ColFormat, dest, delta);
    shiftKeys(s.ColLevel, dest, delta);
    shiftSet(s.HiddenCols, dest, delta);
    shiftSet(s.VBreaks, dest, delta);
    for (int i = 0; i < count; ++i) {
        const int base = dest + i * span;
        for (const auto &[k, c] : band)
            s.Cells[{k.first, base + k.second}] = c;
        for (const auto &[c, w] : widths)
            s.ColWidth[base + c] = w;
    }
}

// Deleting rows 4 and 5 (row 4, count 2) drops their cells and moves row 6 to 4. Heights, formats,
// levels, hidden rows and page breaks follow through the shift helpers, whose negative delta drops
// the same span.
void Workbook::DeleteRows(int row, int count)
{
    if (row < 1 || count <= 0)
        return;
    WbSheet &s = Sheet();
    std::map<std::pair<int, int>, WbCell> cells;
    for (auto &[k, c] : s.Cells)
        if (k.first < row)
            cells.emplace(k, std::move(c));
        else if (k.first >= row + count)
            cells.emplace(std::make_pair(k.first - count, k.second), std::move(c));
    s.Cells.swap(cells);
    std::vector<WbRange> merged;
    for (WbRange m : s.Merged) {
        // A merged range wholly inside the deleted rows goes with them; one that starts below them
        // moves up with its cells.
        if (m.Top >= row && m.Bottom < row + count)
            continue;
        if (m.Top >= row + count) {
            m.Top -= count;
            m.Bottom -= count;
        }
        merged.push_back(m);
    }
    s.Merged.swap(merged);
    shiftKeys(s.RowHeight, row, -count);
    shiftKeys(s.RowFormat, row, -count);
    shiftKeys(s.RowLevel, row, -count);
    shiftSet(s.HiddenRows, row, -count);
    shiftSet(s.HBreaks, row, -count);
}

// The same for columns: with col 2 and count 1, column 2 is dropped, column 3 becomes 2, and
// widths and the other column settings move along.
void Workbook::DeleteCols(int col, int count)
{
    if (col < 1 || count <= 0)
        return;
    WbSheet &s = Sheet();
    std::map<std::pair<int, int>, WbCell> cells;
    for (auto &[k, c] : s.Cells)
        if (k.second < col)
            cells.emplace(k, std::move(c));
        else if (k.second >= col + count)
            cells.emplace(std::make_pair(k.first, k.second - count), std::move(c));
    s.Cells.swap(cells);
    std::vector<WbRange> merged;
    for (WbRange m : s.Merged) {
        if (m.Left >= col && m.Right < col + count)
            continue;
        if (m.Left >= col + count) {
            m.Left -= count;
            m.Right -= count;
        }
        merged.push_back(m);
    }
    s.Merged.swap(merged);
    shiftKeys(s.ColWidth, col, -count);
    shiftKeys(s.ColFormat, col, -count);
    shiftKeys(s.ColLevel, col, -count);
    shiftSet(s.HiddenCols, col, -count);
    shiftSet(s.VBreaks, col, -count);
}

void Workbook::MergeCells(const WbRange &r)
{
    if (r.Top < 1 || r.Left < 1 || r.Bottom < r.Top || r.Right < r.Left)
        throw ERangeError(QStringLiteral("Неверный диапазон ячеек"));
    // Ranges that overlap the new one are removed first, so that it does not share cells with
    // another in the list. A range of one cell ends here, as libxlsxwriter refuses to merge a
    // single cell and Save would throw.
    UnMergeCells(r);
    if (r.Top != r.Bottom || r.Left != r.Right)
        Sheet().Merged.push_back(r);
}

// Removes the merged ranges that share at least one cell with r, not just an equal one: r as the
// single cell (3, 2) undoes a merge of rows 2 to 5 and columns 2 to 4. Two ranges overlap unless
// one lies wholly to the left, right, above or below the other.
void Workbook::UnMergeCells(const WbRange &r)
{
    auto &m = Sheet().Merged;
    m.erase(std::remove_if(m.begin(), m.end(),
                           [&](const WbRange &x) { return !(x.Right < r.Left || x.Left > r.Right || x.Bottom < r.Top || x.Top > r.Bottom); }),
            m.end());
}

// The width in pixels of the widest line of the text, 0 for an empty one. Without a GUI
// application "abc" and "de" on two lines give 3 * 7 = 21.
int WorkbookTextWidth(const QString &text)
{
    int w = 0;
    // fonts are measured where the program has its fonts (a GUI application); elsewhere the
    // spreadsheet's own measure serves: seven pixels a character
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(15);
        const QFontMetrics fm(font);
        for (const QString &line : text.split(u'\n'))
            w = std::max(w, fm.horizontalAdvance(line));
    } else {
        for (const QString &line : text.split(u'\n'))
            w = std::max(w, int(line.size()) * 7);
    }
    return w;
}
