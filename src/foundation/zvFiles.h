#pragma once
// File and folder utilities used across the program and by user scripts: lists of files and
// folders by masks, the choice of one file by date or name, unique names, temporary folders
// and file-name checks. On disk "/" is the delimiter; entries of one folder are taken in
// name order.
#include "DateTime.h"
#include "StringList.h"

#include <QString>

// The chosen file of FindFileByMasks: its name and last-write time.
struct OneFileRec
{
    QString Filename;
    DateTime FileDT = 0;
};

enum NameType { ntRandomNumber = 0, ntNumber = 1, ntSysDateTime = 2, ntGUID = 3 };

// The system temporary folder with a trailing "/".
QString GetTempDir();
// Why a file could not be opened, read or written, in Russian (Qt and the system tell it in
// English): the file's error kind, and for an open whether the file is missing or not readable.
QString FileErrorText(const class QFileDevice &file);
// Trimmed; a trailing "/" added unless empty.
QString NormalizeDirName(const QString &dir);
// The path with a trailing "/" added when it has none (an empty path too); without its trailing
// "/" when it has one. Only "/" counts: a "\\" is part of a name here.
QString IncludeTrailingPathDelimiter(const QString &path);
QString ExcludeTrailingPathDelimiter(const QString &path);
QString ExtractFileNameWithoutExt(const QString &fileName, bool withPath = false);
// The size in bytes; -1 when there is no such file.
qint64 GetFileSize(const QString &fileName);
qint64 GetDirSize(const QString &directories, const QString &mask = QString(), const QString &exclusionMask = QString(),
                  bool recurse = true);

// Fills list with the files of the ";"-separated directories matching the ";"-separated masks.
// Sub-folders' files come first as "sub/name"; with showAccessTime each entry is followed by
// "?", the last-access time and the creation time as 100-ns intervals since 1601.
void GetFileList(const QString &directories, StringList *list, const QString &mask = QString(),
                 bool returnFullPath = false, bool subDirs = false, bool showAccessTime = false, bool withExt = true);
void GetFileList1(const QString &directories, StringList *list, const QString &mask = QString(),
                  bool returnFullPath = false, bool subDirs = false, bool showAccessTime = false, bool withExt = true,
                  const QString &exclusionMask = QString());
void GetDirList(const QString &directory, StringList *list, const QString &mask = QString(), bool returnFullPath = true,
                int subDirsLevel = 10000, bool showAccessTime = false, const QString &exclusionMask = QString());

// mode 0: the oldest file, 1: the newest, 2: the first by name, 3: the last by name.
bool FindFileByMasks(const QString &directory, int mode, const QString &masks, bool recurse, bool withPath,
                     OneFileRec &result);
// Deletes the files matching a path with wildcards; false when nothing matched, otherwise the
// result of the last deletion (with stopOnError: of the first failing one). A symbolic link
// is removed itself, never followed.
bool DeleteFilesByMask(const QString &fileMask, bool stopOnError);
// The file exists and no other descriptor holds an exclusive lock on it.
bool CanExclusiveOpen(const QString &fileName);
// One pair of enclosing quotes removed; characters other than letters, digits and
// " .$%-_@~`!(){}^#&+,;=[]'" (with withPath also ":", "\" and "/") become "_".
QString CorrectFilename(const QString &fileName, bool withPath = false);
// Windows file-name masks: "*" and "?" wildcards, case ignored unless caseSensitive,
// "*" and "*.*" match everything, a name without a dot matches as if it ended with ".".
bool MatchesMasks(const QString &fileName, const QString &masks, bool caseSensitive = false);
// Plain wildcard match of ";"-separated masks against name from position index (1-based).
bool MatchesMaskList(const QString &masks, const QString &name, int index = 1);

QString GetUniqueDirName(const QString &directory = QString(), const QString &predicate = QString(),
                         NameType nameType = ntGUID);
// Creates the folder (and missing parents); a name taken meanwhile is skipped.
QString CreateUniqueDir(const QString &directory = QString(), const QString &predicate = QString(),
                        NameType nameType = ntGUID);
QString GetUniqueFileName1(const QString &directory = QString(), const QString &predicate = QString(),
                           const QString &ext = QString(), NameType nameType = ntGUID);
QString GetUniqueFileName(const QString &directory = QString(), const QString &fileName = QString(),
                          bool useCurrentTimeInFileName = false);
// Creates a file that did not exist under a name of GetUniqueFileName1 (O_EXCL) and returns it.
QString CreateUniqueFile(const QString &directory = QString(), const QString &predicate = QString(),
                         const QString &ext = QString(), NameType nameType = ntGUID);
// The temporary folder + "_TMPPack_" (no trailing "/"), created when missing; files in it
// older than three whole days are deleted, errors ignored.
QString GetTempPackDir();
