/*
 * Packs unsent customer requests into a zip and reads such a zip back. One table, PreqEntries,
 * drives both directions: export runs its selects and writes the entries, while import looks the
 * entries up by the same names and addresses the loaded sets by the same positions. Export does
 * its reading, file writing and stamping under one transaction, in that order. Import unpacks in
 * memory, demands all three entries, clears the identifiers of the rows and returns how many
 * headers it walked.
 */
#include "PreqPackage.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "Field.h"
#include "MemDataSet.h"
#include "ScriptRegistry.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvDB.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

// 536870912 bytes, the sum the unpacked entries may reach unless the caller of ImportPreqs passes
// another limit.
const qint64 PreqPackageMaxUnpacked = qint64(512) * 1024 * 1024;

namespace {

const char *const NoFolderText = "Экспорт невозможен, потому что в настройках программы не указан каталог экспорта";

// One packet: its entry name in the zip, the select that fills it on export, and the message
// raised on import when the entry is absent.
struct PreqEntry
{
    const char *Name;
    const char *Select;
    const char *Missing;
};
// The three packets in package order: headers, rows with their names, additional values.
const std::array<PreqEntry, 3> PreqEntries = {{
    {"preq.cds", "select * from in_preq where date_export is null", "Не найден файл шапок заявок в архиве"},
    {"preqrows.cds",
     "select b.*,c.name,d.name as name_producer,e.name as name_country from in_preq a "
     "join in_preq_rows b on a.id = b.id_in_preq "
     "left join goods c on b.id_goods = c.id "
     "left join producers d on b.id_producers = d.id "
     "left join countries e on d.id_countries = e.id "
     "where a.date_export is null",
     "Не найден файл состава заявок в архиве"},
    {"preqai.cds",
     "select b.* from in_preq a join in_preq_adv_values b on a.id = b.id_in_preq where a.date_export is null",
     "Не найден файл дополнительных свойст заявок в архиве"},
}};

// Uses the same condition as the three selects. Inside the one snapshot it therefore marks the
// very requests that were packed.
const char *const StampSQL = "update in_preq set date_export = current_date where date_export is null";

// The package name of a moment, moved on by a second while a file of that name exists.
QString FreePackageName(const QDir &dir, QDateTime moment)
{
    // If 14_05_09 is taken, 14_05_10 is tried next. Stepping the moment rather than the text
    // carries 59 seconds correctly into the next minute.
    for (;;) {
        const QString name = QStringLiteral("exportpreq") + moment.toString(QStringLiteral("dd_MM_yyyy_hh_mm_ss"))
                             + QStringLiteral(".zip");
        if (!QFileInfo::exists(dir.filePath(name)))
            return dir.filePath(name);
        moment = moment.addSecs(1);
    }
}

// Storing one imported request: the package is read and checked, but nothing is stored yet.
void StoreImportedPreq(const QString &FieldNames, const QVariantList &, const Variant &AdvValues, qint64 Id,
                       MemDataSet &Rows)
{
    Q_UNUSED(FieldNames);
    Q_UNUSED(AdvValues);
    Q_UNUSED(Id);
    Q_UNUSED(Rows);
}

void FilterByHeader(MemDataSet &ds, const Variant &headerId)
{
    if (!ds.FindField(QStringLiteral("id_preq")))
        return;
    ds.SetFilter({FilterCondition{QStringLiteral("id_preq"), headerId}});
    ds.SetFiltered(true);
    ds.First();
}

} // namespace

// The folder is checked and created before the transaction starts, so a wrong setting fails
// without touching the database. Now lets the caller supply the moment used in the file name; when
// it is empty, the local clock is used.
QString ExportPreqs(fb::Database *db, const QString &Folder, const std::function<QDateTime()> &Now)
{
    if (Folder.trimmed().isEmpty())
        throw Exception(QString::fromUtf8(NoFolderText));
    QDir dir(Folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw Exception(QStringLiteral("Не могу создать каталог ") + Folder);

    // Held across all selects and the stamp. Leaving by an exception skips Commit, so the requests
    // stay unsent.
    fb::WorkScope scope(db, true, true);
    QByteArray zip;
    for (const PreqEntry &e : PreqEntries) {
        // A fresh set per packet, since each select has its own columns.
        MemDataSet ds;
        uib::UIBReadQuery(&ds, QString::fromUtf8(e.Select), {}, scope.transaction());
        ZipReplaceEntry(zip, QString::fromLatin1(e.Name), ds.SaveToBytes(PacketFormat::Binary));
    }
    // Asked for only after the packets are built, so the name carries the time of writing.
    const QString fileName = FreePackageName(dir, Now ? Now() : QDateTime::currentDateTime());
    QSaveFile out(fileName);
    // QSaveFile writes to a temporary file and puts it under the final name only in commit. A
    // short write stops before that, and the unfinished file is then discarded.
    if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size() || !out.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") + out.errorString());
    // Runs after the file is in place; stamping earlier could mark requests as sent that no
    // package holds.
    uib::UIBExecSQLTr(QString::fromUtf8(StampSQL), {}, scope.transaction());
    scope.Commit();
    return fileName;
}

// Takes the program's database and the configured folder; an empty setting ends in the exception
// of the full version.
QString ExportPreqs()
{
    return ExportPreqs(DMDB(), GetAppIniFile()->ExportPreqPath());
}

// Throws at the first problem found; a package whose headers packet is empty is no error and
// returns 0.
int ImportPreqs(const QString &FileName, qint64 MaxUnpacked)
{
    if (!QFileInfo::exists(FileName))
        throw Exception(QStringLiteral("Файл ") + FileName + QStringLiteral(" не найден."));
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + FileName + QStringLiteral(": ") + f.errorString());
    // Declared outside the block because the unpacked entries are needed after the zip buffer is
    // gone.
    TZipStreams streams;
    {
        QBuffer buf;
        buf.setData(f.readAll());
        buf.open(QIODevice::ReadOnly);
        // The limit is checked while unpacking: a package never occupies more than it in memory.
        UnzipStreamNames(QString(), &buf, streams, nullptr, {}, atZip, MaxUnpacked);
        // Checks the name of each entry in the zip, not just the three that are used, before a
        // packet is loaded.
        for (const auto &s : streams)
            if (!SafeZipEntryName(s->FileName))
                throw EZipEntryName(s->FileName);
    }
    std::array<MemDataSet, 3> sets;
    for (size_t i = 0; i < PreqEntries.size(); ++i) {
        // Looked up in table order, so when several entries are absent the message names the first
        // of them.
        const auto s = FindZipStream(streams, QString::fromLatin1(PreqEntries[i].Name));
        if (!s)
            throw Exception(QString::fromUtf8(PreqEntries[i].Missing));
        sets[i].LoadFromBytes(s->Data);
        sets[i].SetLogChanges(false);
    }
    // The positions follow PreqEntries; reordering that table would swap the roles here.
    MemDataSet &heads = sets[0], &rows = sets[1], &adv = sets[2];
    // The rows carry no identifiers of the sending database.
    Field *rowId = rows.FindField(QStringLiteral("id"));
    Field *rowLot = rows.FindField(QStringLiteral("id_pr"));
    // Either field may be absent from the packet. The walk is skipped when both are, and each row
    // clears just what exists.
    if (rowId || rowLot) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            rows.Edit();
            if (rowId)
                rowId->SetValue(Variant::null());
            if (rowLot)
                rowLot->SetValue(Variant::null());
            rows.Post();
        }
    }
    // Built once in column order, the same order in which the values of each header are gathered
    // below.
    QStringList names;
    for (int i = 0; i < heads.FieldCount(); ++i)
        names << heads.Fields(i)->FieldName();
    int walked = 0;
    for (heads.First(); !heads.Eof(); heads.Next()) {
        const Variant id = heads.FieldByName(QStringLiteral("id"))->Value();
        FilterByHeader(adv, id);
        FilterByHeader(rows, id);
        QVariantList values;
        for (int i = 0; i < heads.FieldCount(); ++i)
            values << heads.Fields(i)->Value().toQVariant();
        StoreImportedPreq(names.join(QLatin1Char(';')), values, ReadDataSetToArray(&adv), -1, rows);
        ++walked;
    }
    return walked;
}

// Makes the import callable from scripts under a module key that AddOnce takes once.
void RegisterPreqPackageScripts()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("TcallmethodclassPreqPackage"),
        [](ScriptScope &scope) {
            scope.AddMethod(QStringLiteral("procedure ImportPreqs(const FileName :string);"),
                            [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                                // The script calls a procedure, so the count of headers is
                                // dropped. A call without an argument passes an empty name and
                                // ends in the "не найден" exception. The unpacking limit is the
                                // default one.
                                ImportPreqs(c.Count() > 0 ? c.Arg(0).toString() : QString());
                                return Variant();
                            },
                            QStringLiteral("Peloria"), QStringLiteral("Импортирует пакет с заявками, созданный стандартно."));
        },
        true);
}
