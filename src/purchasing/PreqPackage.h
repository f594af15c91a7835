#pragma once
// The standard package of customer requests: one zip holding three data packets at its root,
// "preq.cds" (the new request headers), "preqrows.cds" (their rows with the goods, producer and
// country names) and "preqai.cds" (their additional values).
//
// ExportPreqs writes every request whose DATE_EXPORT is empty into
// "exportpreq<dd_mm_yyyy_hh_nn_ss>.zip" in the export folder and stamps those requests as sent.
// Promises:
// - The three selections and the stamp run in one snapshot write transaction: a request another
//   workstation adds meanwhile is neither packed nor stamped, and the stamp commits only after
//   the package file is in place. Any failure before that leaves every request unstamped.
// - No existing package is replaced: when the moment's name is taken, the next free second is
//   used. The file is written under a temporary name in the export folder and renamed; nothing is
//   left in the temporary folder (the zip is built in memory).
// - No folder set: "Экспорт невозможен, потому что в настройках программы не указан каталог
//   экспорта", nothing written or stamped.
//
// ImportPreqs opens such a package and checks it: a missing file ("Файл <имя> не найден."), a
// missing entry (the three messages below, in entry order), an entry whose name would leave a
// folder (EZipEntryName) or a package that unpacks to more than PreqPackageMaxUnpacked bytes
// (EZipTooLarge) stop it. Entries are found at the root, letter case ignored. It walks the
// headers in file order with their rows and additional values; storing an imported request has
// no step of its own yet, so the database is never touched. Returns the number of headers walked.
#include <QDateTime>
#include <QString>
#include <functional>

namespace fb {
class Database;
}

extern const qint64 PreqPackageMaxUnpacked;

// Folder: the export folder (the local setting ExportPreqPath when called without one).
QString ExportPreqs(fb::Database *db, const QString &Folder, const std::function<QDateTime()> &Now = {});
QString ExportPreqs();

// MaxUnpacked: the bytes the package may unpack to (PreqPackageMaxUnpacked unless told).
int ImportPreqs(const QString &FileName, qint64 MaxUnpacked = PreqPackageMaxUnpacked);

// The script module with "procedure ImportPreqs(const FileName :string);".
void RegisterPreqPackageScripts();
