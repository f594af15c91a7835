#include "Schema.h"

#include "FbClient.h"
#include "FbScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace schema {

namespace {

std::vector<Script> scriptsOf(const QString &folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    std::vector<Script> out;
    for (const QString &n : names) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось прочитать скрипт схемы ") + n);
        out.push_back({n, QString::fromUtf8(f.readAll())});
    }
    if (out.empty())
        throw EInOutError(QStringLiteral("Скрипты схемы не найдены"));
    return out;
}

} // namespace

std::vector<Script> BaseScripts() { return scriptsOf(QStringLiteral(":/schema/base")); }

std::vector<Script> FirstUseScripts() { return scriptsOf(QStringLiteral(":/schema/first_use")); }

std::vector<Script> CreationScripts(Contents contents)
{
    std::vector<Script> scripts = BaseScripts();
    if (contents == Contents::ForUse)
        for (Script &s : FirstUseScripts())
            scripts.push_back(std::move(s));
    return scripts;
}

void FillCreated(fb::Database &db, const std::vector<Script> &scripts)
{
    // The scripts commit hundreds of times; a half-made file is of no use anyway, so they run
    // without waiting for the disk, and the finished file gets forced writes back.
    fb::ScriptRunner runner(&db);
    for (const Script &s : scripts)
        runner.Run(s.Text, s.Name);
    db.Detach();
    db.ForcedWrites = 1;
    db.Attach();
    db.Detach();
}

void CreateDatabase(const QString &path, Contents contents)
{
    std::vector<Script> scripts = CreationScripts(contents);
    if (QFileInfo::exists(path))
        throw EInOutError(QStringLiteral("Файл уже существует: ") + path);
    fb::Database db;
    db.DatabaseName = path;
    db.UserName = QStringLiteral("SYSDBA");
    db.ForcedWrites = 0;
    db.Create(16384);
    try {
        FillCreated(db, scripts);
    } catch (...) {
        try {
            db.Detach();
        } catch (...) {
        }
        QFile::remove(path);
        throw;
    }
}

} // namespace schema
