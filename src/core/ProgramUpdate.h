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
// A copy is taken only with its detached signature ("<program>.sig" beside it in the catalogue,
// the shared folder and the archive) verified against the public key fixed when the program was
// built (VEX_UPDATE_PUBLIC_KEY): whoever may write the catalogue or the shared folder cannot put
// a program of his own on every workstation. A build without a key refuses every update. The
// archive is downloaded over https only.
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
// The name of a program copy's signature file: the copy's name + ".sig".
QString UpdateSignatureName(const QString &CopyName);

// The catalogue folder of the program copy ("exe\\") and the shared one: the local setting
// SharedDir + "exe/" (empty when no shared folder is set).
QString ProgramUpdateDBFolder();
QString ProgramUpdateSharedFolder();

// The update archive's name: the program file's name without extension + ".7z".
QString UpdateArchiveName();
