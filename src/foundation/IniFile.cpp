#include "IniFile.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "zvFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <sys/stat.h>

namespace {
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Splits file text into lines without their CR LF; a final line end adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" lines: the trimmed text between the brackets.
bool sectionHeader(const QString &line, QString &name)
{
    QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    int close = t.indexOf(QLatin1Char(']'));
    name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.length() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.length() - 2);
    return v;
}
} // namespace

// IniFile ---------------------------------------------------------------------------------

IniFile::IniFile(const QString &fileName) : IniFile(fileName, fileName) {}

IniFile::IniFile(const QString &fileName, const QString &path) : CustomIniFile(fileName), FPath(path) {}

IniFile::Stamp IniFile::currentStamp() const
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(FPath).constData(), &st) == 0) {
        s.exists = true;
        s.size = st.st_size;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.inode = qint64(st.st_ino);
    }
    return s;
}

void IniFile::refresh()
{
    Stamp now = currentStamp();
    if (FLoaded && now == FStamp)
        return;
    FPreamble.clear();
    FSections.clear();
    FEncoding = Encoding::Ansi;
    FStamp = now;
    FLoaded = true;
    if (!now.exists)
        return;
    QFile f(FPath);
    if (!f.open(QIODevice::ReadOnly))
        return; // an unreadable file reads as empty, as the profile routines do
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FEncoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        FEncoding = Encoding::Utf16Le;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        FEncoding = Encoding::Utf16Be;
        QStringDecoder dec(QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else
        text = Codepage::fromAnsi(bytes);

    Section *current = nullptr;
    for (const QString &raw : splitLines(text)) {
        QString name;
        if (sectionHeader(raw, name)) {
            FSections.push_back({raw, name, {}});
            current = &FSections.back();
            continue;
        }
        Line line{raw, QString(), false};
        QString t = raw.trimmed();
        int eq = raw.indexOf(QLatin1Char('='));
        if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && eq >= 0) {
            line.key = raw.left(eq).trimmed();
            line.isKey = true;
        }
        (current ? current->lines : FPreamble).push_back(line);
    }
}

void IniFile::save()
{
    QString text;
    auto add = [&text](const QString &l) { text += l; text += QLatin1String("\r\n"); };
    for (const Line &l : FPreamble)
        add(l.raw);
    for (const Section &s : FSections) {
        add(s.header);
        for (const Line &l : s.lines)
            add(l.raw);
    }
    QByteArray bytes;
    switch (FEncoding) {
    case Encoding::Ansi: bytes = Codepage::toAnsi(text); break;
    case Encoding::Utf8Bom: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
    case Encoding::Utf16Le: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        bytes = QByteArray("\xFF\xFE") + QByteArray(enc(text));
        break;
    }
    case Encoding::Utf16Be: {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        bytes = QByteArray("\xFE\xFF") + QByteArray(enc(text));
        break;
    }
    }
    QString dir = QFileInfo(FPath).absolutePath();
    QDir().mkpath(dir);
    QSaveFile f(FPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        FLoaded = false; // re-read the file as it is at the next call
        throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(FPath, f.errorString()));
    }
    FStamp = currentStamp();
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : FSections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Line *IniFile::findKey(Section &s, const QString &key)
{
    for (Line &l : s.lines)
        if (l.isKey && sameName(l.key, key))
            return &l;
    return nullptr;
}

QString IniFile::valueOf(const Line &line)
{
    return unquoted(line.raw.mid(line.raw.indexOf(QLatin1Char('=')) + 1));
}

QString IniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    std::lock_guard lock(FLock);
    refresh();
    Section *s = findSection(section);
    Line *l = s ? findKey(*s, ident) : nullptr;
    return l ? valueOf(*l) : defaultValue;
}

void IniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    CheckTextEntry(section, ident, value);
    std::lock_guard lock(FLock);
    refresh();
    Section *s = findSection(section);
    if (!s) {
        FSections.push_back({QLatin1Char('[') + section + QLatin1Char(']'), section, {}});
        s = &FSections.back();
    }
    if (Line *l = findKey(*s, ident)) {
        const QString raw = l->raw.left(l->raw.indexOf(QLatin1Char('='))) + QLatin1Char('=') + value;
        // The file read at this call holds the line already: writing it again would change nothing.
        if (raw == l->raw)
            return;
        l->raw = raw;
    } else {
        // a new key follows the section's last key, before trailing blank lines and comments
        auto pos = s->lines.end();
        while (pos != s->lines.begin() && !(pos - 1)->isKey)
            --pos;
        if (pos == s->lines.begin())
            pos = s->lines.end();
        s->lines.insert(pos, Line{ident + QLatin1Char('=') + value, ident, true});
    }
    save();
}

void IniFile::ReadSection(const QString &section, StringList &keys)
{
    std::lock_guard lock(FLock);
    refresh();
    keys.Clear();
    if (Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (l.isKey)
                keys.Add(l.key);
}

void IniFile::ReadSections(StringList &sections)
{
    std::lock_guard lock(FLock);
    refresh();
    sections.Clear();
    for (const Section &s : FSections)
        sections.Add(s.name);
}

void IniFile::ReadSectionValues(const QString &section, StringList &values)
{
    std::lock_guard lock(FLock);
    refresh();
    values.Clear();
    if (Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (l.isKey)
                values.Add(l.key + QLatin1Char('=') + valueOf(l));
}

void IniFile::EraseSection(const QString &section)
{
    std::lock_guard lock(FLock);
    refresh();
    auto it = std::find_if(FSections.begin(), FSections.end(), [&](const Section &s) { return sameName(s.name, section); });
    if (it == FSections.end())
        return;
    FSections.erase(it);
    save();
}

void IniFile::DeleteKey(const QString &section, const QString &ident)
{
    std::lock_guard lock(FLock);
    refresh();
    Section *s = findSection(section);
    if (!s)
        return;
    auto it = std::find_if(s->lines.begin(), s->lines.end(), [&](const Line &l) { return l.isKey && sameName(l.key, ident); });
    if (it == s->lines.end())
        return;
    s->lines.erase(it);
    save();
}

// MemIniFile ------------------------------------------------------------------------------

MemIniFile::MemIniFile(const QString &fileName) : CustomIniFile(fileName)
{
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        StringList list;
        list.LoadFromFile(fileName);
        SetStrings(list);
    }
}

MemIniFile::Section *MemIniFile::findSection(const QString &name)
{
    for (Section &s : FSections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

QString MemIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    Section *s = findSection(section);
    if (!s)
        return defaultValue;
    int i = s->lines.IndexOfName(ident);
    return i < 0 ? defaultValue : s->lines.ValueFromIndex(i);
}

void MemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    CheckTextEntry(section, ident, value);
    Section *s = findSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    QString line = ident + QLatin1Char('=') + value;
    int i = s->lines.IndexOfName(ident);
    if (i < 0)
        s->lines.Add(line);
    else
        s->lines.SetStrings(i, line);
}

void MemIniFile::ReadSection(const QString &section, StringList &keys)
{
    keys.Clear();
    if (Section *s = findSection(section))
        for (int i = 0; i < s->lines.Count(); ++i)
            keys.Add(s->lines.Names(i));
}

void MemIniFile::ReadSections(StringList &sections)
{
    sections.Clear();
    for (const Section &s : FSections)
        sections.Add(s.name);
}

void MemIniFile::ReadSectionValues(const QString &section, StringList &values)
{
    values.Clear();
    if (Section *s = findSection(section))
        values.AddStrings(s->lines);
}

void MemIniFile::EraseSection(const QString &section)
{
    auto it = std::find_if(FSections.begin(), FSections.end(), [&](const Section &s) { return sameName(s.name, section); });
    if (it != FSections.end())
        FSections.erase(it);
}

void MemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    if (Section *s = findSection(section)) {
        int i = s->lines.IndexOfName(ident);
        if (i >= 0)
            s->lines.Delete(i);
    }
}

void MemIniFile::UpdateFile()
{
    if (FileName().isEmpty())
        return;
    StringList list;
    GetStrings(list);
    QDir().mkpath(QFileInfo(FileName()).absolutePath());
    list.SaveToFile(FileName());
}

void MemIniFile::GetStrings(StringList &list) const
{
    list.Clear();
    for (const Section &s : FSections) {
        list.Add(QLatin1Char('[') + s.name + QLatin1Char(']'));
        list.AddStrings(s.lines);
        list.Add(QString());
    }
}

void MemIniFile::SetStrings(const StringList &list)
{
    FSections.clear();
    Section *current = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        QString t = list[i].trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            FSections.push_back({t.mid(1, t.length() - 2).trimmed(), {}});
            current = &FSections.back();
        } else if (current) {
            int eq = t.indexOf(QLatin1Char('='));
            current->lines.Add(eq > 0 ? t.left(eq).trimmed() + QLatin1Char('=') + t.mid(eq + 1).trimmed() : t);
        }
    }
}

// RegistryIni -----------------------------------------------------------------------------

QString RegistryIni::FileForKey(const QString &keyPath)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Drontex/registry/")
           + CorrectFilename(keyPath) + QStringLiteral(".ini");
}

RegistryIni::RegistryIni(const QString &keyPath) : IniFile(keyPath, FileForKey(keyPath)) {}
