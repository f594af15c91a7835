#pragma once
// The program's self-update. At start the program compares its own file with a copy an
// administrator put into the database's file catalogue ("exe\" + the program's file name) or,
// when the catalogue has none, into the shared folder; a newer copy (with CompareSize also one
// of another size) replaces the running file, which then goes on until the caller ends the
// application. "Обновить программу" first downloads "<program>.7z" from the update address,
// takes the program file out of it in memory (nothing downloaded is ever run), puts it into the
// catalogue or the shared folder and replaces the program from there without questions.
//
// Replacement never leaves a workstation without a program: the new file is written beside the
// running one ("<program>.new", with the old file's mode bits and the source's date), synced,
// and only then is the running file set aside ("<program>dd_mm_yyyy_hh_nn_ss" + its extension,
// kept in the program's folder) and the new one renamed onto its name; a failure after setting
// aside renames the old file back. Failures show the error alert "Не удалось обновить
// программу" and answer false; they never stop the start.
//
// A copy is taken only with its signed list ("<program>.manifest" beside it in the catalogue,
// the shared folder and the archive, lines "file=", "version=", "sha256=" and one
// "plugin=<file> <sha256>" per plugin), whose detached signature ("<program>.manifest.sig") is
// verified against the public key fixed when the program was built (VEX_UPDATE_PUBLIC_KEY): the
// list must name the program's file, give a version newer than the running one ("Обновление
// отклонено: версия … не новее установленной …"), and every file written must have its SHA-256.
// The plugins beside the copy must all stand in the list and are replaced with the program, so
// whoever may write the catalogue or the shared folder can neither put a program of his own on
// every workstation nor put back an older signed one. A build without a key refuses every
// update. The archive is downloaded over https only.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class IDBFilesInterface;

// True when the program file was replaced; the caller then ends the application.
bool CheckProgramUpdate(IDBFilesInterface *DBFiles, const QString &DBFolder, const QString &SharedFolder, bool Ask,
                        bool CompareSize);

// URL: an https folder ending in "/". True when the program file was replaced. CAFile: trusted
// CA certificates for the download (empty: the system's store).
bool DownloadUpdateArchive(const QString &URL, IDBFilesInterface *DBFiles, const QString &DBFolder,
                           const QString &SharedFolder, const QString &CAFile = QString());

// The public key updates are checked against (PEM; empty: none). The build's key, unless a test
// set another.
QByteArray ProgramUpdatePublicKey();
void SetProgramUpdatePublicKey(const QByteArray &Pem);
// The signed list of an update.
struct TUpdateManifest
{
    QString File;      // the program's file name
    QString Version;   // dotted numbers ("1.4.2")
    QByteArray Sha256; // lower-case hex
    QList<QPair<QString, QByteArray>> Plugins; // plugin file name, its SHA-256
};
QByteArray MakeUpdateManifest(const TUpdateManifest &M);
// False with the reason (Russian) in *Why when a line, the name, the version or a sum is not
// as MakeUpdateManifest writes them.
bool ParseUpdateManifest(const QByteArray &Text, TUpdateManifest &M, QString *Why = nullptr);
// "<copy>.manifest".
QString UpdateManifestName(const QString &CopyName);
// The running program's version (the build's file version, unless a test set another).
QString ProgramVersion();
void SetProgramVersion(const QString &Version);
// Below 0, 0, above 0 as A is older than, the same as, newer than B (dotted numbers, missing
// parts count 0).
int CompareProgramVersions(const QString &A, const QString &B);

// The name of a signature file: the signed file's name + ".sig".
QString UpdateSignatureName(const QString &CopyName);

// The catalogue folder of the program copy ("exe\\") and the shared one: the local setting
// SharedDir + "exe/" (empty when no shared folder is set).
QString ProgramUpdateDBFolder();
QString ProgramUpdateSharedFolder();

// The update archive's name: the program file's name without extension + ".7z".
QString UpdateArchiveName();
