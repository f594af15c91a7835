// Ini files. The input's first part (parts are separated by "\x01\x01") is a file read through
// the profile-file store and the in-memory store; the following parts, three at a time, are a
// section, a key and a value (UTF-8) written into a fresh file. A write is either refused with
// EIniFileException, the file keeping its bytes, or reads back as written (for entries the
// format keeps as they are: no blanks around them, no enclosing quotes, Windows-1251 text).
#include "Codepage.h"
#include "CustomIniFile.h"
#include "FuzzSupport.h"
#include "IniFile.h"

#include <QFile>
#include <QHash>

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

bool ansi(const QString &s)
{
    for (QChar c : s)
        if (Codepage::charToByte(c) < 0)
            return false;
    return true;
}

// An entry that the profile format reads back exactly as it was written.
bool keptAsWritten(const QString &section, const QString &key, const QString &value)
{
    auto quoted = [](const QString &v) {
        return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
    };
    return ansi(section + key + value) && section == section.trimmed() && key == key.trimmed() &&
           value == value.trimmed() && !section.contains(u']') && !quoted(value);
}

void readAll(CustomIniFile &ini)
{
    StringList sections, values, keys;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count() && i < 64; ++i) {
        ini.ReadSectionValues(sections[i], values);
        ini.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count() && k < 64; ++k) {
            ini.ReadString(sections[i], keys[k], QString());
            ini.ReadInteger(sections[i], keys[k], 0);
            ini.ReadFloat(sections[i], keys[k], 0);
            ini.ReadDate(sections[i], keys[k], 0);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));

    const QString file = fuzz::WriteScratch(parts[0], "ini");
    fuzz::OnlyOwnExceptions([&] {
        IniFile ini(file);
        readAll(ini);
    });
    fuzz::OnlyOwnExceptions([&] {
        MemIniFile mem;
        StringList text;
        text.SetText(Codepage::decodeWithBom(parts[0]));
        mem.SetStrings(text);
        readAll(mem);
    });

    const QString fresh = fuzz::WriteScratch(QByteArray(), "out.ini");
    QFile::remove(fresh);
    IniFile out(fresh);
    MemIniFile mem;
    QHash<QPair<QString, QString>, QString> expected;
    for (int i = 1; i + 2 < parts.size() && i < 1 + 3 * 16; i += 3) {
        const QString section = QString::fromUtf8(parts[i]), key = QString::fromUtf8(parts[i + 1]),
                      value = QString::fromUtf8(parts[i + 2]);
        const QByteArray before = fileBytes(fresh);
        StringList memBefore, memAfter;
        mem.GetStrings(memBefore);
        try {
            out.WriteString(section, key, value);
        } catch (const EIniFileException &) {
            if (fileBytes(fresh) != before)
                fuzz::Fail("a refused write changed the file");
            if (!fuzz::OnlyOwnExceptions([&] { mem.WriteString(section, key, value); })) {
                mem.GetStrings(memAfter);
                if (memAfter.toQStringList() != memBefore.toQStringList())
                    fuzz::Fail("a refused write changed the in-memory ini");
            }
            continue;
        }
        mem.WriteString(section, key, value);
        if (keptAsWritten(section, key, value))
            expected.insert({section.toCaseFolded(), key.toCaseFolded()}, value);
        else
            expected.remove({section.toCaseFolded(), key.toCaseFolded()});
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString got = out.ReadString(it.key().first, it.key().second, QStringLiteral("\x01missing"));
            if (got != it.value())
                fuzz::Fail("a written value reads back otherwise:", it.key().first + u'/' + it.key().second + u'=' + got);
        }
    }
    return 0;
}
