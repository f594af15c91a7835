/*
 * Keeps settings in an inner store chosen at construction and passes reads and writes to it under
 * one recursive lock, so a call may nest inside a stretch that the caller has locked through CS().
 * UpdateFile asks that store to save, and it runs on a direct call, on a timer tick or in the
 * destructor. The free functions move ini content along a chain: ini to lines, lines to
 * Windows-1251 bytes, bytes to zlib data, and back by the reverse steps. Each step holds its whole
 * content in memory, so there is no partial reading of a stream.
 */
#include "zvIniUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "IniFile.h"
#include "MoneyText.h"

#include <QBuffer>
#include <zlib.h>

namespace {
// Only points at the object and does not own it. It is atomic because objects may be created and
// destroyed in different threads.
std::atomic<TzvIniFile *> gDefaultIniFile{nullptr};

FormatSettings iniDateSettings()
{
    FormatSettings fs = GetFormatSettings();
    // Only the separator and the short date format are replaced; the other settings stay those of
    // GetFormatSettings.
    fs.DateSeparator = QLatin1Char('/');
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}
} // namespace

TzvIniFile *DefaultIniFile() { return gDefaultIniFile.load(); }

QString IniDateToStr(DateTime value)
{
    int y, m, d;
    dt::DecodeDate(value, y, m, d);
    // Built digit by digit rather than through the format settings, so no locale separator can get
    // in: 7 March 2024 gives "07/03/2024".
    return QStringLiteral("%1/%2/%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y, 4, 10, QLatin1Char('0'));
}

TzvIniFile::TzvIniFile(const QString &fileName, bool asFile) : CustomIniFile(fileName)
{
    if (asFile)
        FIni = std::make_unique<IniFile>(fileName);
    else
        FIni = std::make_unique<RegistryIni>(fileName);
    // Publishing comes last, when FIni is already set, so a thread that picks up the default
    // object finds its store in place. The exchange succeeds only while the pointer is null; a
    // second object leaves the first one registered.
    TzvIniFile *none = nullptr;
    gDefaultIniFile.compare_exchange_strong(none, this);
}

TzvIniFile::~TzvIniFile()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped here.
    // The save has to run while FIni still exists.
    try {
        UpdateFile();
    } catch (...) {
    }
    // The timer's handler captures this object, so the timer goes before the members that the
    // handler would use.
    FTimerAutoSave.reset();
    // Clears the global only if it points at this object; destroying any other TzvIniFile leaves
    // the default alone.
    TzvIniFile *self = this;
    gDefaultIniFile.compare_exchange_strong(self, nullptr);
}

QString TzvIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    std::lock_guard lock(FCS);
    return FIni->ReadString(section, ident, defaultValue);
}

void TzvIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    std::lock_guard lock(FCS);
    FIni->WriteString(section, ident, value);
    ++FChangeCNT;
}

bool TzvIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    // The default travels as "1" or "0", so a missing key passes through the same conversion as a
    // stored text. The lock is taken inside ReadString.
    return StrToBoolProtected(ReadString(section, ident, defaultValue ? QStringLiteral("1") : QStringLiteral("0")));
}

DateTime TzvIniFile::ReadDate(const QString &section, const QString &ident, DateTime defaultValue)
{
    std::lock_guard lock(FCS);
    QString s = FIni->ReadString(section, ident, QString());
    if (s.isEmpty())
        return defaultValue;
    DateTime v;
    // The fixed day-first form is tried before the locale's, so a text that fits both, such as
    // "03/04/2024", is read as 3 April.
    if (TryStrToDate(s, v, iniDateSettings()))
        return v;
    return StrToDate(s);
}

void TzvIniFile::WriteDate(const QString &section, const QString &ident, DateTime value)
{
    std::lock_guard lock(FCS);
    FIni->WriteString(section, ident, IniDateToStr(value));
}

void TzvIniFile::ReadSection(const QString &section, StringList &keys)
{
    std::lock_guard lock(FCS);
    FIni->ReadSection(section, keys);
}

void TzvIniFile::ReadSections(StringList &sections)
{
    std::lock_guard lock(FCS);
    FIni->ReadSections(sections);
}

void TzvIniFile::ReadSectionValues(const QString &section, StringList &values)
{
    std::lock_guard lock(FCS);
    FIni->ReadSectionValues(section, values);
}

void TzvIniFile::EraseSection(const QString &section)
{
    std::lock_guard lock(FCS);
    FIni->EraseSection(section);
    ++FChangeCNT;
}

void TzvIniFile::DeleteKey(const QString &section, const QString &ident)
{
    std::lock_guard lock(FCS);
    FIni->DeleteKey(section, ident);
    ++FChangeCNT;
}

void TzvIniFile::UpdateFile()
{
    std::lock_guard lock(FCS);
    // The counter is cleared after the save and under the same lock. If the store throws, the
    // count stays above zero and the next call tries again.
    if (FChangeCNT > 0)
        FIni->UpdateFile();
    FChangeCNT = 0;
}

qint64 TzvIniFile::ReadInt64(const QString &section, const QString &ident, qint64 defaultValue)
{
    std::lock_guard lock(FCS);
    // The default is turned into text and parsed back with the stored values, so only a missing
    // key can yield it; a stored "abc" gives 0.
    QString s = FIni->ReadString(section, ident, QString::number(defaultValue));
    return StrToInt64Def(s, 0);
}

void TzvIniFile::WriteInt64(const QString &section, const QString &ident, qint64 value)
{
    std::lock_guard lock(FCS);
    FIni->WriteString(section, ident, QString::number(value));
}

int TzvIniFile::ReadSplitter(const QString &section, const QString &ident, int defaultValue, int minValue, int maxValue)
{
    int v = ReadInteger(section, ident, defaultValue);
    // The upper limit is applied last and so wins over the lower ones: with minValue 50 and
    // maxValue 30 the result is 30. A maxValue of 0 or less means no upper limit.
    if (v <= minValue)
        v = minValue;
    if (v <= 1)
        v = 1;
    if (maxValue > 0 && v >= maxValue)
        v = maxValue;
    return v;
}

void TzvIniFile::SetAutoSaveTimer(QTimer *timer)
{
    // Deletes the timer held before; null just removes it. The timer is also the context object of
    // the connection, so the connection ends with it. Starting the timer and setting its interval
    // are left to the caller.
    FTimerAutoSave.reset(timer);
    if (timer)
        QObject::connect(timer, &QTimer::timeout, timer, [this] { DoTimerAutoSave(); });
}

// Text and stream helpers -----------------------------------------------------------------

void IniToStrings(CustomIniFile &ini, StringList &list)
{
    if (auto *mem = dynamic_cast<MemIniFile *>(&ini)) {
        mem->GetStrings(list);
        return;
    }
    list.Clear();
    StringList sections, values;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        list.Add(QLatin1Char('[') + sections[i] + QLatin1Char(']'));
        ini.ReadSectionValues(sections[i], values);
        list.AddStrings(values);
    }
}

void StringsToIni(CustomIniFile &ini, const StringList &list)
{
    if (auto *mem = dynamic_cast<MemIniFile *>(&ini)) {
        mem->SetStrings(list);
        return;
    }
    // The section names are collected before anything is erased, so the loop does not walk a list
    // that its own deletions change.
    StringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        ini.EraseSection(sections[i]);
    // A temporary in-memory ini parses the lines, and its keys are then copied one by one. Saving
    // the target afterwards is left to the caller.
    MemIniFile text;
    text.SetStrings(list);
    StringList keys;
    text.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        text.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k)
            ini.WriteString(sections[i], keys[k], text.ReadString(sections[i], keys[k], QString()));
    }
}

namespace {
QByteArray readAllFromStart(QIODevice &d)
{
    d.seek(0);
    return d.readAll();
}

void writeAndRewind(QIODevice &d, const QByteArray &bytes)
{
    // A short write counts as an error too, not just a result of -1, so a full device cannot pass
    // off cut data as complete.
    if (d.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Ошибка записи в поток: %1").arg(d.errorString()));
    d.seek(0);
}

StringList linesOf(const QString &text)
{
    StringList l;
    l.SetText(text);
    return l;
}
} // namespace

void IniToStream(CustomIniFile &ini, QIODevice &stream)
{
    StringList list;
    IniToStrings(ini, list);
    writeAndRewind(stream, Codepage::toAnsi(list.Text()));
}

void StreamToIni(CustomIniFile &ini, QIODevice &stream)
{
    StringsToIni(ini, linesOf(Codepage::fromAnsi(readAllFromStart(stream))));
}

QByteArray PackBytes(const QByteArray &source, int level)
{
    // compressBound gives the largest size the packed data can take, so one call is enough. The
    // variable goes in as the room available and comes back as the length used, to which the array
    // is then cut.
    uLongf size = compressBound(uLong(source.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(source.constData()),
                       uLong(source.size()), level);
    if (rc != Z_OK)
        throw EInOutError(QStringLiteral("Ошибка упаковки данных (zlib %1)").arg(rc));
    out.resize(qsizetype(size));
    return out;
}

QByteArray UnpackBytes(const QByteArray &source)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EInOutError(QStringLiteral("Ошибка распаковки данных (zlib)"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData()));
    zs.avail_in = uInt(source.size());
    QByteArray out;
    char buf[65536];
    int rc;
    // Each turn yields up to 65536 bytes: 150000 unpacked bytes arrive as 65536, 65536 and 18928.
    // The loop ends only at the stream's own end mark, and bytes after that mark are ignored.
    do {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Empty input ends here as well, because inflate reports a buffer error when it can make
        // no progress. inflateEnd must run before the throw to free zlib's state.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw EInOutError(QStringLiteral("Ошибка распаковки данных (zlib %1)").arg(rc));
        }
        out.append(buf, qsizetype(sizeof buf - zs.avail_out));
        // Input used up with room left in the buffer means the data stops before the end mark.
        // With a full buffer, output may still be waiting inside zlib, so the loop goes on.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw EInOutError(QStringLiteral("Ошибка распаковки данных: данные обрываются"));
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

void PackStream(QIODevice &source, QIODevice &dest, int level)
{
    writeAndRewind(dest, PackBytes(readAllFromStart(source), level));
}

void UnpackStream(QIODevice &source, QIODevice &dest)
{
    writeAndRewind(dest, UnpackBytes(readAllFromStart(source)));
}

void StringToPackedStream(const QString &text, QIODevice &stream, int level)
{
    writeAndRewind(stream, PackBytes(Codepage::toAnsi(text), level));
}

QString UnpackStreamToString(QIODevice &stream)
{
    return Codepage::fromAnsi(UnpackBytes(readAllFromStart(stream)));
}

void IniToPackedStream(CustomIniFile &ini, QIODevice &stream, int level)
{
    StringList list;
    IniToStrings(ini, list);
    // Joined by hand, so no CR LF follows the last line.
    StringToPackedStream(list.toQStringList().join(QStringLiteral("\r\n")), stream, level);
}

void PackedStreamToIni(QIODevice &stream, CustomIniFile &ini)
{
    StringsToIni(ini, linesOf(UnpackStreamToString(stream)));
}
