/*
 * Loads an external table file (Paradox, DBF, delimited text, Excel, XML or a client dataset
 * packet) into a memory dataset. The source is first copied, with its same-named companions, into
 * a private temporary folder, and the readers are given that copy. The driver number, or the file
 * type when it is 0, picks the reader. DBF data goes straight into text fields when it has no
 * memos and needs no conversion; otherwise a typed table is read and copied row by row. On the
 * direct route a background task may still be writing the copy, so it is awaited before the typed
 * reader opens it.
 */
#include "ReadTableUnit.h"

#include "DataSetLoading.h"
#include "DbfTable.h"
#include "DesktopTable.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "Tab2TabVariants.h"
#include "zvBDE.h"
#include "zvDB.h"
#include "zvFiles.h"
#include "zvStringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

// The position in this list is the driver number (0 to 10), so entries may not be reordered or
// dropped, even those no longer offered.
const QStringList TableDriverCaptions = {
    QStringLiteral("Универсальный"),
    QStringLiteral("DB - файлы Paradox"),
    QStringLiteral("DBF - файлы DBase"),
    QStringLiteral("DBF - файлы FoxPro"),
    QStringLiteral("TXT - драйвер текстовых файлов"),
    QStringLiteral("TXT - текстовый файл с разделителями"),
    QStringLiteral("DBF - файлы DBase"),
    QStringLiteral("XLS - файлы Excel (встроенный драйвер)"),
    QStringLiteral("XLS - файлы Excel"),
    QStringLiteral("XLS - файлы Excel (построчно)"),
    QStringLiteral("DBF - файлы DBase (встроенный драйвер)"),
};
// The offered drivers carry their number beside the caption, because here the position differs
// from it: the third entry is driver 10.
const std::vector<TTableDriverChoice> &TableDriverChoices()
{
    static const std::vector<TTableDriverChoice> choices = {
        {0, QStringLiteral("Универсальный (по типу файла)")},
        {1, QStringLiteral("Таблица Paradox (*.db)")},
        {10, QStringLiteral("Таблица dBase или FoxPro (*.dbf)")},
        {5, QStringLiteral("Текстовый файл с разделителями (*.txt, *.csv)")},
        {7, QStringLiteral("Книга Excel (*.xls, *.xlsx)")},
    };
    return choices;
}

// Maps a stored driver number to the offered one that reads the same kind of file, e.g. 3 becomes
// 10 and 9 becomes 7. Numbers already on offer pass through unchanged.
int OfferedTableDriver(int Driver)
{
    switch (Driver) {
    case 2:
    case 3:
    case 6: return 10;
    case 8:
    case 9: return 7;
    case 4: return 5;
    default: return Driver;
    }
}

// The position is the Decode value: 0 to 2 are cast to ConversionTypes by rtConversionOf, 3 is
// kDecodeUtf8.
const QStringList TableDecodeCaptions = {QStringLiteral("ANSI->OEM"), QStringLiteral("Без изменений"),
                                         QStringLiteral("OEM->ANSI"), QStringLiteral("UTF-8 -> текст программы")};
// The position is the DecodeDBF value that TableDecodeDBFByte looks up, so both lists must keep
// the same length and order.
const QStringList TableDecodeDBFCaptions = {QStringLiteral("Без изменений"), QStringLiteral("ANSI (Windows)"),
                                            QStringLiteral("OEM (DOS)"), QStringLiteral("Русская Windows (1251)"),
                                            QStringLiteral("Русская DOS (866)")};
const QStringList TableFormatCellsCaptions = {QStringLiteral("По-умолчанию для метода"),
                                              QStringLiteral("Внутреннее представление (не отформатированный вид)"),
                                              QStringLiteral("Отформатированный вид (как видно на экране)")};

namespace {
// These numbers are compared with the result of GetTableFileType and must stay equal to the ones
// it returns.
enum RtFileKind { rtDB = 0, rtDBF = 1, rtTXT = 2, rtXLS = 3, rtCSV = 4, rtXML = 5, rtCDS = 6 };

const QString RtCommon = QStringLiteral("common");
const QString RtXlsTxt = QStringLiteral("xls_txt");
const QString RtTxt = QStringLiteral("txt");
const QString RtXls = QStringLiteral("xls");

// Driver 4 counts as a table driver here, though rtCheckBdeText rejects it before any reader runs.
// Text (5) and Excel (7 to 9) have branches of their own.
bool rtIsTableDriver(int d) { return (d >= 1 && d <= 4) || d == 6 || d == 10; }
bool rtIsDbfDriver(int d) { return d == 2 || d == 3 || d == 6 || d == 10; }

// The decode choice of a text file read as UTF-8 (with or without its byte-order mark).
constexpr int kDecodeUtf8 = 3;

// The lines of a delimited text: UTF-8 for that choice, else as the file's mark says (CP1251 without one).
StringList rtTextLines(const QString &file, int decode)
{
    StringList lines;
    if (decode != kDecodeUtf8) {
        lines.LoadFromFile(file);
        return lines;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + file + QStringLiteral(": ") + f.errorString());
    // The three mark bytes are cut off before decoding, else they would become an invisible first
    // character of the first column name.
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    lines.SetText(QString::fromUtf8(bytes));
    return lines;
}

// The UTF-8 choice (3) gives ctNone as well: its text is already decoded when the lines are read,
// and a second conversion would garble it. Any other number out of range also means no conversion.
ConversionTypes rtConversionOf(int decode)
{
    return decode >= 0 && decode <= 2 ? ConversionTypes(decode) : ConversionTypes::ctNone;
}

// The handler lives inside a function so that it is constructed on first use, whatever the order
// in which the program's globals are initialised.
TReadTableDialog &readTableDialogHook()
{
    static TReadTableDialog hook;
    return hook;
}

// Must run before a reader is chosen: rtReadDesktopTable sends every driver except 1 to the DBF
// reader, so driver 4 would end up there.
void rtCheckBdeText(int driver)
{
    if (driver == 4)
        throw Exception(QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
}

// The table of a table driver, read by our own readers.
void rtReadDesktopTable(int driver, const QString &file, MemDataSet &out)
{
    rtCheckBdeText(driver);
    if (driver == 1)
        ParadoxTable::ReadFile(file, out);
    else
        DbfTable::ReadFile(file, out);
}

// A source column as the destination sees it.
struct RtSourceField
{
    QString Name;
    DataType Type;
    bool Blob;
    int TextSize; // width of its text field
};

// The destination of a table driver: the id field, the additional field, then a text field per
// source field (memo and blob keep their type), names made safe and unique. Gives for each
// source field whether it is copied as text.
std::vector<bool> rtDestinationDefs(const std::vector<RtSourceField> &source, FieldDefs &defs,
                                    const TReadTableParams &p, bool paradox)
{
    const ConversionTypes conv = rtConversionOf(p.Decode);
    defs.Clear();
    // Names are kept in upper case, so "Code" and "CODE" count as duplicates. The id and
    // additional fields are entered first, which makes a source column of the same name the one
    // that gets renamed.
    QSet<QString> used;
    auto addName = [&](const QString &name) { used.insert(name.toUpper()); };
    if (!p.IDFieldName.isEmpty()) {
        defs.Add(p.IDFieldName, paradox ? ftAutoInc : ftInteger);
        addName(p.IDFieldName);
    }
    if (!p.DopFieldName.isEmpty()) {
        defs.Add(p.DopFieldName, ftString, 10);
        addName(p.DopFieldName);
    }
    std::vector<bool> text;
    for (const RtSourceField &f : source) {
        QString name = FieldNameFromText(f.Name);
        // NextStr proposes a next name until one is free; the guard bounds the search at 100000
        // tries.
        for (int guard = 0; used.contains(name.toUpper()) && guard < 100000; ++guard)
            name = NextStr(name, 2, 10, 10, lpONlyDigits);
        addName(name);
        name = ConversionString(name, conv);
        if (f.Blob)
            defs.Add(name, f.Type);
        else
            defs.Add(name, ftString, f.TextSize);
        text.push_back(!f.Blob);
    }
    return text;
}

// Copies an already typed table into dst, which gets its definitions and is created here. Rows are
// packed by position, so the order must be exactly that of rtDestinationDefs: id, additional
// field, then the source fields.
void rtCopyDesktopTable(MemDataSet &src, MemDataSet &dst, const TReadTableParams &p, bool paradox, ScopedWait &wait)
{
    const ConversionTypes conv = rtConversionOf(p.Decode);
    const bool hasId = !p.IDFieldName.isEmpty();
    std::vector<RtSourceField> source;
    for (int i = 0; i < src.FieldCount(); ++i) {
        // A string field keeps its own width; a number, date or other type, which has no text
        // width, gets 100 characters.
        Field *f = src.Fields(i);
        source.push_back({f->FieldName(), f->DataType(), f->IsBlobField(),
                          f->IsStringField() && f->Size() > 0 ? f->Size() : 100});
    }
    const std::vector<bool> text = rtDestinationDefs(source, dst.GetFieldDefs(), p, paradox);
    dst.CreateDataSet();
    const int total = src.RecordCount();
    dst.ReserveRows(size_t(total));
    wait.SetProgressMax(100);
    PackedRowBuilder b;
    const int extra = (hasId ? 1 : 0) + (p.DopFieldName.isEmpty() ? 0 : 1);
    const int count = extra + int(text.size());
    int n = 0;
    for (src.First(); !src.Eof(); src.Next()) {
        ++n;
        // The stored row is read directly where there is one; without it each value comes through
        // the field object.
        const PackedRow *row = src.CurrentStoredRow();
        b.begin(count);
        int c = 0;
        // The id is the running row number, counted from 1.
        if (hasId)
            b.setInt32(c++, n);
        if (!p.DopFieldName.isEmpty())
            b.setNull(c++);
        for (int i = 0; i < int(text.size()); ++i) {
            const Variant v = row ? row->at(src.Fields(i)->Index()) : src.Fields(i)->Value();
            if (v.isNullOrEmpty())
                b.setNull(c);
            else if (!text[size_t(i)])
                b.setVariant(c, v);
            else if (conv == ConversionTypes::ctNone)
                b.setString(c, v.toString());
            else
                b.setString(c, ConversionString(v.toString(), conv));
            ++c;
        }
        dst.AppendPackedRow(b.finish());
        // Progress is reported once per 1024 rows and at the last one. The product is taken in 64
        // bits because n * 100 leaves the int range beyond about 21 million rows.
        if (total > 0 && (n % 1024 == 0 || n == total))
            wait.SetProgress(int(qint64(n) * 100 / total));
    }
}

// A DBF table without memos read straight into the destination as texts, without a typed
// copy in between; false (nothing done) for a table with memos or a conversion of texts,
// which go the typed way.
// Bytes: the file's bytes when the caller has them already, else empty.
bool rtReadDbfAsText(const QString &file, QByteArray bytes, MemDataSet &dst, const TReadTableParams &p, ScopedWait &wait)
{
    // Each return of false comes before dst is touched, so the caller can still take the typed way
    // with the same dataset.
    if (rtConversionOf(p.Decode) != ConversionTypes::ctNone)
        return false;
    if (bytes.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        bytes = f.readAll();
    }
    // A DBF file begins with a fixed 32-byte header; anything shorter cannot be parsed.
    if (bytes.size() < 32)
        return false;
    const DbfTable::Header h = DbfTable::ParseHeader(bytes.constData(), bytes.size(), true);
    if (h.HasMemo())
        return false;
    std::vector<RtSourceField> source;
    // Columns of unknown type get no destination field. Texts keep the column's length, other
    // types get 100 characters, the same widths as on the typed way.
    for (const DbfTable::Column &c : h.Columns)
        if (c.FieldType != ftUnknown)
            source.push_back({c.Name, c.FieldType, false, c.FieldType == ftString ? c.Length : 100});
    rtDestinationDefs(source, dst.GetFieldDefs(), p, false);
    dst.CreateDataSet();
    wait.SetProgressMax(100);
    // The number of destination fields in front of the file's columns, 0 to 2; the last argument
    // of the reader tells whether the first of them is the id.
    const int leading = (p.IDFieldName.isEmpty() ? 0 : 1) + (p.DopFieldName.isEmpty() ? 0 : 1);
    DbfTable::ReadBytesAsText(bytes, h, dst, leading, !p.IDFieldName.isEmpty());
    wait.SetProgress(100);
    return true;
}

// The handler is set on field objects, so this has to run once the dataset is open and its fields
// exist.
void rtShowMemoLines(MemDataSet *ds)
{
    for (Field *f : ds->FieldList())
        if (f->IsMemoField())
            f->OnGetText = TClassMemoTExt::TableMemoFieldWithCRGetText;
}
} // namespace

// Gives the byte that CheckDBFCP puts to work on a DBF header, e.g. choice 3 gives 201. Zero,
// which choice 0 and any number out of range give, means the header is left as it is; callers test
// for it.
int TableDecodeDBFByte(int DecodeDBF)
{
    static const int bytes[] = {0, 87, 38, 201, 101};
    return DecodeDBF >= 0 && DecodeDBF <= 4 ? bytes[DecodeDBF] : 0;
}

// Each current value serves as the default, so a key missing from the variant leaves that setting
// alone. The file name and the id and additional field names are not read: they stay those of the
// caller.
void TReadTableParams::ReadFrom(CustomIniFile &Ini)
{
    Driver = Ini.ReadInteger(RtCommon, QStringLiteral("driver"), Driver);
    Decode = Ini.ReadInteger(RtCommon, QStringLiteral("decode"), Decode);
    DecodeDBF = Ini.ReadInteger(RtCommon, QStringLiteral("decode_dbf"), DecodeDBF);
    NoHeader = Ini.ReadBool(RtXlsTxt, QStringLiteral("no_header"), NoHeader);
    MissRows = Ini.ReadInteger(RtXlsTxt, QStringLiteral("miss_rows"), MissRows);
    MissRowsToString = Ini.ReadString(RtXlsTxt, QStringLiteral("miss_to_text"), MissRowsToString);
    StopField = Ini.ReadString(RtXlsTxt, QStringLiteral("stop_field"), StopField);
    CheckTab = Ini.ReadBool(RtTxt, QStringLiteral("check_tab"), CheckTab);
    Delimiter = Ini.ReadString(RtTxt, QStringLiteral("delimiter"), Delimiter);
    NoCSVAlgoritm = Ini.ReadBool(RtTxt, QStringLiteral("no_csv"), NoCSVAlgoritm);
    NullF = Ini.ReadBool(RtTxt, QStringLiteral("check_null_field"), NullF);
    NullFNum = Ini.ReadInteger(RtTxt, QStringLiteral("null_field_num"), NullFNum);
    NoString = Ini.ReadString(RtTxt, QStringLiteral("miss_text"), NoString);
    // The number is checked before the cast, so a damaged variant cannot produce a value outside
    // the enumeration. A missing key counts as 0 here, not as the current value.
    const int fc = Ini.ReadInteger(RtXls, QStringLiteral("UseFormatCells"), 0);
    UseFormatCells = fc >= 0 && fc <= 2 ? TXLSFormatCells(fc) : xfcDefault;
}

// Sections and keys must match ReadFrom one for one. The file name is written in addition, though
// ReadFrom does not take it back; the id and additional field names are not stored.
void TReadTableParams::WriteTo(CustomIniFile &Ini) const
{
    Ini.WriteString(RtCommon, QStringLiteral("filename"), FileName);
    Ini.WriteInteger(RtCommon, QStringLiteral("driver"), Driver);
    Ini.WriteInteger(RtCommon, QStringLiteral("decode"), Decode);
    Ini.WriteInteger(RtCommon, QStringLiteral("decode_dbf"), DecodeDBF);
    Ini.WriteBool(RtXlsTxt, QStringLiteral("no_header"), NoHeader);
    Ini.WriteInteger(RtXlsTxt, QStringLiteral("miss_rows"), MissRows);
    Ini.WriteString(RtXlsTxt, QStringLiteral("miss_to_text"), MissRowsToString);
    Ini.WriteString(RtXlsTxt, QStringLiteral("stop_field"), StopField);
    Ini.WriteBool(RtTxt, QStringLiteral("check_tab"), CheckTab);
    Ini.WriteString(RtTxt, QStringLiteral("delimiter"), Delimiter);
    Ini.WriteBool(RtTxt, QStringLiteral("no_csv"), NoCSVAlgoritm);
    Ini.WriteBool(RtTxt, QStringLiteral("check_null_field"), NullF);
    Ini.WriteInteger(RtTxt, QStringLiteral("null_field_num"), NullFNum);
    Ini.WriteString(RtTxt, QStringLiteral("miss_text"), NoString);
    Ini.WriteInteger(RtXls, QStringLiteral("UseFormatCells"), int(UseFormatCells));
}

namespace {
// An open file, closed with its owner.
struct RtFd
{
    int Fd;
    explicit RtFd(int fd) : Fd(fd) {}
    ~RtFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // Not copyable: two owners would close the same descriptor number twice, and by then it could
    // belong to another file.
    RtFd(const RtFd &) = delete;
    RtFd &operator=(const RtFd &) = delete;
};

// Returns the descriptor or -1 with errno set. An open interrupted by a signal is repeated, and
// O_CLOEXEC keeps the descriptor out of programs started meanwhile.
int rtOpen(const QString &name, int flags, mode_t mode = 0)
{
    const QByteArray n = QFile::encodeName(name);
    int fd;
    do
        fd = ::open(n.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A single write may accept only part of the data, so the loop advances by what was taken. A
// result of 0 counts as failure, since repeating it might never end.
bool rtWriteAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// The open file In, from its start, copied into To, a new file readable and writable by its owner
// only; false on any failure. With Bytes (the file's bytes as read) exactly those bytes are
// copied, else the whole file.
// The kernel copies file to file (copy_file_range, else sendfile), so the bytes never pass
// through this process: a copy written from the process's memory waits for its address space,
// and a thread filling rows keeps that busy with page faults (a 10 MB copy written alongside the
// first load took 120 ms instead of 3). Where the kernel cannot copy between the two files,
// the bytes are written from Bytes or read and written in turn.
bool rtCopyOpenFile(int in, const QString &to, const QByteArray *bytes)
{
    // O_EXCL refuses a name that already exists, a link included. The process's umask can strip
    // bits from the mode given to open, so fchmod sets the exact mode afterwards.
    RtFd out(rtOpen(to, O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR));
    if (out.Fd < 0 || ::fchmod(out.Fd, S_IRUSR | S_IWUSR) != 0)
        return false;
    enum { Range, Send, Plain } how = Range;
    // -1 stands for an unknown size: copy until the end of the file is met.
    const qint64 size = bytes ? bytes->size() : -1;
    // At most 1 GiB is asked for per call; 2.5 GiB of bytes would take at least three rounds of 1,
    // 1 and 0.5.
    constexpr qint64 chunk = qint64(1) << 30;
    std::vector<char> buf;
    qint64 done = 0;
    while (size < 0 || done < size) {
        const size_t want = size_t(size < 0 ? chunk : qMin(size - done, chunk));
        ssize_t n;
        if (how == Range) {
            // The source position is passed explicitly in each of the three ways, because the
            // descriptor's own position may be at the end after the constructor's readAll. As done
            // alone tells where to go on, the way of copying can change in mid-file without losing
            // or repeating bytes.
            loff_t from = done;
            n = ::copy_file_range(in, &from, out.Fd, nullptr, want, 0);
        } else if (how == Send) {
            off_t from = done;
            n = ::sendfile(out.Fd, in, &from, want);
        } else if (bytes) {
            if (!rtWriteAll(out.Fd, bytes->constData() + done, want))
                return false;
            n = ssize_t(want);
        } else {
            // The 4 MiB buffer is allocated in the first round only; later calls to resize change
            // nothing.
            buf.resize(size_t(4) << 20);
            n = ::pread(in, buf.data(), buf.size(), done);
            if (n > 0 && !rtWriteAll(out.Fd, buf.data(), size_t(n)))
                return false;
            if (n == 0)
                break;
        }
        if (n < 0) {
            // Interrupted by a signal before anything was copied: the same range is tried again
            // the same way.
            if (errno == EINTR)
                continue;
            // These errors mean that the call does not work for this pair of files or this kernel,
            // not that the data is bad, so the next way is tried. Others, such as a full disk, end
            // the copy with false.
            if (how == Range && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                how = Send;
                continue;
            }
            if (how == Send && (errno == EINVAL || errno == ENOSYS))
                how = Plain;
            else
                return false;
            continue;
        }
        // The kernel's end of file: what is left comes from the bytes, or is read until the end
        // (a file whose length the system does not know reads as empty to the kernel's copy).
        if (n == 0)
            how = Plain;
        done += n;
    }
    // Closed by hand because close can still report a write error, and the copy counts as made
    // only if it does not. Fd is cleared first so that the destructor does not close it again.
    const int fd = out.Fd;
    out.Fd = -1;
    return ::close(fd) == 0;
}
} // namespace

// Copies every file of the source's folder that shares its base name, whatever the extension and
// letter case: for Data.dbf also data.fpt, which a reader needs for the memos. With KeepBytes the
// main file is also read into memory and its copy is written in the background, so FileName may be
// incomplete until WaitWritten returns.
TTableFileCopy::TTableFileCopy(const QString &FileName, bool KeepBytes)
    : FDir(std::make_unique<QTemporaryDir>(GetTempDir() + QStringLiteral("vex_readtable_XXXXXX")))
{
    if (!FDir->isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временный каталог: ") + FDir->errorString());
    QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo fi(FileName);
    const QString base = fi.completeBaseName();
    const QDir src = fi.absoluteDir();
    for (const QFileInfo &c : src.entryInfoList(QDir::Files)) {
        if (c.completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString to = FDir->filePath(c.fileName());
        // Noted before the file is created, so that the destructor also removes a copy that broke
        // off halfway in the background.
        FMade.push_back(QFile::encodeName(to));
        // The companions match by base name only; the main file is the one whose whole name is
        // equal, letter case included.
        const bool main = c.fileName() == fi.fileName();
        auto in = std::make_shared<RtFd>(rtOpen(c.filePath(), O_RDONLY));
        if (in->Fd < 0)
            throw EInOutError(QStringLiteral("Не удалось скопировать файл ") + c.filePath());
        if (main && KeepBytes) {
            QFile f;
            // The descriptor stays with RtFd, which the background copy goes on using; a QFile
            // that closed it would pull it away from that task.
            if (!f.open(in->Fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                throw EInOutError(QStringLiteral("Не удалось скопировать файл ") + c.filePath());
            FBytes = f.readAll();
            if (f.error() != QFileDevice::NoError)
                throw EInOutError(QStringLiteral("Не удалось скопировать файл ") + c.filePath());
            // The copy is made from the same open file while the caller parses the bytes (the
            // array is shared read-only between the two).
            FSource = c.filePath();
            // The task holds its own share of the descriptor and of the byte array, so both
            // outlive this pass of the loop.
            FWritten = std::async(std::launch::async,
                                  [in, to, bytes = FBytes] { return rtCopyOpenFile(in->Fd, to, &bytes); });
            FFile = to;
            continue;
        }
        if (!rtCopyOpenFile(in->Fd, to, nullptr))
            throw EInOutError(QStringLiteral("Не удалось скопировать файл ") + c.filePath());
        if (main)
            FFile = to;
    }
    // The folder was listed without meeting the requested name, so there is nothing for the
    // readers to open.
    if (FFile.isEmpty())
        throw EInOutError(QStringLiteral("Файл ") + FileName + QStringLiteral(" не найден"));
}

// The background copy has to finish first: it could otherwise still create its file in the folder
// being removed. Its result no longer matters here, hence wait and not get.
TTableFileCopy::~TTableFileCopy()
{
    if (FWritten.valid())
        FWritten.wait();
    // The copies are removed by name and then the folder, which is then empty unless a reader
    // left a file of its own there: only then is the folder listed and emptied whole.
    for (const QByteArray &f : FMade)
        ::unlink(f.constData());
    // Once rmdir has succeeded nothing is left to clean, and the automatic removal is switched
    // off.
    if (::rmdir(QFile::encodeName(FDir->path()).constData()) == 0)
        FDir->setAutoRemove(false);
}

// Returns at once when no background copy was started. get empties the future, so a second call
// does nothing and a failure is reported a single time.
void TTableFileCopy::WaitWritten()
{
    if (FWritten.valid() && !FWritten.get())
        throw EInOutError(QStringLiteral("Не удалось скопировать файл ") + FSource);
}

QString TTableFileCopy::Folder() const { return FDir->path(); }

// An explicit driver wins over the file type. For 0 a DBF file gives 3 and an Excel file 7; other
// types stay 0, and XML and client dataset packets are then recognised by type in
// ReadTableFromParams.
int EffectiveTableDriver(int Driver, const QString &FileName)
{
    if (Driver != 0)
        return Driver;
    switch (GetTableFileType(FileName)) {
    case rtDBF: return 3;
    case rtXLS: return 7;
    default: return 0;
    }
}

// Loads the file into pCDS and tells whether the dataset is open afterwards. The order matters: a
// missing file, the unavailable driver 4 or a failed copy throws before pCDS is closed and
// cleared, so its old contents survive those errors. p is taken by value because the stored
// variant overwrites its settings.
bool ReadTableFromParams(MemDataSet *pCDS, TReadTableParams p, const QString &StoredVariantName)
{
    p.FileName = UnquoteString(p.FileName);
    if (!QFileInfo(p.FileName).isFile())
        throw Exception(QStringLiteral("Файл ") + p.FileName + QStringLiteral(" не найден"));
    if (!StoredVariantName.trimmed().isEmpty()) {
        MemIniFile ini;
        if (LoadTab2TabVariant(StoredVariantName, ini))
            p.ReadFrom(ini);
    }
    const int type = GetTableFileType(p.FileName);
    const int driver = EffectiveTableDriver(p.Driver, p.FileName);
    rtCheckBdeText(driver);
    const int dbfByte = TableDecodeDBFByte(p.DecodeDBF);
    // The header is corrected in the copy on disk, so bytes read beforehand would still carry the
    // old one. A corrected file is therefore copied completely in the constructor and read from
    // disk.
    const bool corrected = dbfByte && rtIsDbfDriver(driver);
    // The DBF read straight into texts takes the bytes the copy was made from, unless the copy's
    // header is corrected.
    const bool direct = rtIsTableDriver(driver) && driver != 1 && !corrected
        && rtConversionOf(p.Decode) == ConversionTypes::ctNone;
    TTableFileCopy copy(p.FileName, direct);
    ControlsDisabler off(pCDS);
    pCDS->Close();
    pCDS->ClearFields();
    pCDS->GetFieldDefs().Clear();
    ScopedWait wait(true, nullptr, QStringLiteral("Идет загрузка файла ") + p.FileName, true);
    // Works on the private copy; the user's own file keeps its header.
    if (corrected)
        CheckDBFCP(copy.FileName(), quint8(dbfByte), true);
    const ConversionTypes conv = rtConversionOf(p.Decode);
    if (rtIsTableDriver(driver)) {
        const bool read = driver != 1 && rtReadDbfAsText(copy.FileName(), copy.TakeBytes(), *pCDS, p, wait);
        try {
            // Has to come before the typed reader below, which opens the copy by name and could
            // otherwise find it half written.
            copy.WaitWritten();
        } catch (...) {
            // A load without its private copy is no load.
            pCDS->Close();
            throw;
        }
        if (!read) {
            MemDataSet table;
            rtReadDesktopTable(driver, copy.FileName(), table);
            rtCopyDesktopTable(table, *pCDS, p, driver == 1, wait);
        }
    } else if (type == rtXML || type == rtCDS) {
        MemDataSet packet;
        if (ReadXML(&packet, copy.FileName()))
            CopyClientDataSetData(&packet, pCDS);
    } else if (driver == 5) {
        // An empty delimiter means a tab, just as the tab setting does, and that setting wins over
        // a delimiter given beside it.
        const QString delimiter = p.CheckTab || p.Delimiter.isEmpty() ? QStringLiteral("\t") : p.Delimiter;
        // ReadTXT takes a file name and is not told about UTF-8, so for that choice the lines are
        // decoded here and handed over as a list with the same options.
        if (p.Decode == kDecodeUtf8)
            ReadTXTList(pCDS, rtTextLines(copy.FileName(), p.Decode), delimiter, !p.NoHeader, p.NoString, conv, p.NullF,
                        p.NullFNum, p.NoCSVAlgoritm, p.MissRows, p.MissRowsToString, p.StopField);
        else
            ReadTXT(pCDS, copy.FileName(), delimiter, !p.NoHeader, p.NoString, conv, p.NullF, p.NullFNum,
                    p.NoCSVAlgoritm, p.MissRows, p.MissRowsToString, p.StopField);
    } else if (driver >= 7 && driver <= 9) {
        ReadXLS(pCDS, copy.FileName(), driver >= 8, !p.NoHeader, p.MissRows, driver == 9, p.MissRowsToString,
                p.StopField, true, nullptr, false, p.UseFormatCells);
    }
    // The dataset is still closed when no branch matched or the reader loaded nothing; that is the
    // false result.
    if (pCDS->Active()) {
        pCDS->First();
        rtShowMemoLines(pCDS);
    }
    return pCDS->Active();
}

// Packs the separate arguments into the parameter structure. A stored variant, when named and
// found, still overrides the reading options given here, but not the file or field names.
bool ReadTableFromParams(MemDataSet *pCDS, const QString &pFilename, const QString &StoredVariantName,
                         const QString &pIDFieldName, const QString &pDopFieldName, int pDriver, int pDecode,
                         int pDecodeDBF, bool pNoHeader, int pMissRows, const QString &pMissRowsToString,
                         bool pCheckTab, const QString &pDelimiter, bool pNoCSVAlgoritm, bool pNullF, int pNullFNum,
                         const QString &pNoString, const QString &pStopField, TXLSFormatCells UseFormatCells)
{
    TReadTableParams p;
    p.FileName = pFilename;
    p.IDFieldName = pIDFieldName;
    p.DopFieldName = pDopFieldName;
    p.Driver = pDriver;
    p.Decode = pDecode;
    p.DecodeDBF = pDecodeDBF;
    p.NoHeader = pNoHeader;
    p.MissRows = pMissRows;
    p.MissRowsToString = pMissRowsToString;
    p.CheckTab = pCheckTab;
    p.Delimiter = pDelimiter;
    p.NoCSVAlgoritm = pNoCSVAlgoritm;
    p.NullF = pNullF;
    p.NullFNum = pNullFNum;
    p.NoString = pNoString;
    p.StopField = pStopField;
    p.UseFormatCells = UseFormatCells;
    return ReadTableFromParams(pCDS, p, StoredVariantName);
}

// Keeps the chosen driver when it suits the file's type and otherwise gives that type's usual one:
// for a DBF file 10 stays 10, but 5 becomes 3. An Excel file also accepts 0, and an unlisted type
// leaves the choice alone.
int PreviewDriverForFile(int Driver, const QString &FileName)
{
    switch (GetTableFileType(FileName)) {
    case rtDB: return 1;
    case rtDBF: return rtIsDbfDriver(Driver) ? Driver : 3;
    case rtXLS: return Driver == 0 || (Driver >= 7 && Driver <= 9) ? Driver : 7;
    case rtTXT:
    case rtCSV: return Driver == 4 || Driver == 5 ? Driver : 5;
    default: return Driver;
    }
}

// For CSV all the text options are reset, so nothing remains of a file chosen earlier. For other
// types just the delimiter pair changes, and the remaining options keep their values.
void SetTextDefaults(TReadTableParams &p)
{
    if (GetTableFileType(p.FileName) == rtCSV) {
        p.Delimiter = QStringLiteral(";");
        p.CheckTab = false;
        p.NoHeader = false;
        p.NoString.clear();
        p.NullFNum = 0;
        p.NullF = false;
        p.NoCSVAlgoritm = false;
    } else {
        p.CheckTab = true;
        p.Delimiter.clear();
    }
}

// Collects the characters that could separate columns, each once and in order of appearance:
// "a;b;c|1" gives ";|". A tab qualifies, a blank does not.
QString PreviewDelimiters(const QString &Preview)
{
    QString out;
    for (const QChar c : Preview)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && !c.isLetterOrNumber() &&
            !out.contains(c))
            out += c;
    return out;
}

// Shows the first lines under the current settings without touching any dataset of the caller. The
// copy is made without KeepBytes, so it is complete once constructed and its header can be
// corrected straight away. The result is empty when no branch fits the driver and type.
QString ReadTablePreview(const TReadTableParams &p)
{
    const QString file = UnquoteString(p.FileName);
    TTableFileCopy copy(file);
    const int type = GetTableFileType(file);
    const int driver = p.Driver;
    const ConversionTypes conv = rtConversionOf(p.Decode);
    const int dbfByte = TableDecodeDBFByte(p.DecodeDBF);
    if (dbfByte && rtIsDbfDriver(driver))
        CheckDBFCP(copy.FileName(), quint8(dbfByte), true);
    QStringList lines;
    if (rtIsTableDriver(driver) || type == rtXML || type == rtCDS) {
        MemDataSet table;
        if (rtIsTableDriver(driver))
            rtReadDesktopTable(driver, copy.FileName(), table);
        else
            table.LoadFromFile(copy.FileName());
        QString header;
        for (Field *f : table.FieldList())
            header += QStringLiteral("  ") + ConversionString(f->FieldName(), conv);
        lines << header;
        int n = 0;
        // At most 11 records follow the line of field names; delimited text shows 10 lines and
        // Excel 20 rows.
        for (table.First(); !table.Eof() && n < 11; table.Next(), ++n) {
            QString line;
            for (Field *f : table.FieldList())
                line += QStringLiteral("  ") + ConversionString(f->AsString(), conv);
            lines << line;
        }
    } else if (driver == 5) {
        const StringList all = rtTextLines(copy.FileName(), p.Decode);
        for (int i = 0; i < all.Count() && i < 10; ++i)
            lines << ConversionString(all[i], conv);
    } else if ((driver >= 7 && driver <= 9) || (driver == 0 && type == rtXLS)) {
        MemDataSet sheet;
        // The preview asks for the formatted look unless the unformatted one was chosen
        // explicitly, so the default setting previews as formatted.
        ReadXLS(&sheet, copy.FileName(), false, false, -1, false, QString(), QString(), false, nullptr, false,
                p.UseFormatCells == xfcNoFormat ? xfcNoFormat : xfcFormat);
        const QString pad = p.UseFormatCells == xfcNoFormat ? QStringLiteral(" ") : QStringLiteral("  ");
        int n = 0;
        for (sheet.First(); sheet.Active() && !sheet.Eof() && n < 20; sheet.Next(), ++n) {
            QString line;
            for (Field *f : sheet.FieldList())
                line += pad + f->AsString();
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\r'));
}

// Replaces the earlier dialog; an empty function makes ReadTable return false.
void SetReadTableDialog(TReadTableDialog Dialog) { readTableDialogHook() = std::move(Dialog); }

// The installed dialog does the loading through the request. The caller's variant name is updated
// only when the dialog succeeds, and the result still depends on the dataset being open.
bool ReadTable(MemDataSet *CDS, const QString &FileName, const QString &IDFieldName, const QString &DopFieldName,
               const QString &SessionVarName, QString &StoredVariantName)
{
    const auto &hook = readTableDialogHook();
    if (!hook || !CDS)
        return false;
    TReadTableRequest r{CDS, FileName, IDFieldName, DopFieldName, SessionVarName, StoredVariantName};
    if (!hook(r))
        return false;
    StoredVariantName = r.StoredVariantName;
    return CDS->Active();
}

bool ReadTableToMemTable(MemDataSet *Table, const QString &FileName, const QString &IDFieldName,
                         const QString &DopFieldName, const QString &SessionVarName, QString &VariantName)
{
    return ReadTable(Table, FileName, IDFieldName, DopFieldName, SessionVarName, VariantName);
}

// Loads through the dialog into memory, then writes the rows to a new dBase table and returns its
// absolute path, or an empty string when nothing was loaded. On success the table stays on disk
// for the caller.
QString ReadTableToTempTable(const QString &TableBase, const QString &FileName, const QString &IDFieldName,
                             const QString &DopFieldName, const QString &SessionVarName, QString &VariantName)
{
    MemDataSet loaded;
    if (!ReadTable(&loaded, FileName, IDFieldName, DopFieldName, SessionVarName, VariantName))
        return QString();
    loaded.Open();
    TTable table;
    table.DatabaseName = TableBase;
    table.TableType = ttDBase;
    table.TableName = GetTempTableName(TableBase, QString(), QStringLiteral(".DBF"));
    const QString folder = table.DatabaseFolder();
    // A relative name is tied to the database's folder, so that it does not depend on the current
    // directory.
    if (!folder.isEmpty() && QFileInfo(table.TableName).isRelative())
        table.TableName = QDir(folder).filePath(table.TableName);
    try {
        BatchMoveToTable(&table, &loaded);
        const QString path = table.FilePath();
        // Both the table and its memo file, e.g. ab.DBF and ab.DBT, are limited to their owner.
        // The memo file need not exist, hence the test.
        for (const QString &file : {path, QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".DBT")})
            if (QFileInfo::exists(file))
                ::chmod(QFile::encodeName(file).constData(), 0600);
        return QFileInfo(path).absoluteFilePath();
    } catch (...) {
        // A table left half written by a failed move is removed before the error goes on to the
        // caller.
        DeleteTableIfExists(&table);
        throw;
    }
}
