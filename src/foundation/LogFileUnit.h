#pragma once
// Named, time-stamped text logs in the logs folder of the user's data folder.
// A line: "<time stamp>  <message>" in Windows-1251 ended by CR LF, the time stamp being the
// local time as "yyyy/mm/dd hh:nn:ss.zzz" with the process' date and time separators.
// Every write opens the file for appending, writes one line and closes it; a file that cannot
// be opened drops the line silently, a failing write throws EInOutError. Folders are created
// 0700 and files 0600: they are the user's own; never log passwords or other secrets.
#include <QByteArray>
#include <QString>
#include <mutex>

class ScriptRegistry;

// The data folder + "logs/" (not created).
QString GetLogFilesDir();
// A relative name goes into "logs/SQL/" (created), ".sql" added when it has no extension;
// an absolute name is returned unchanged and its folder created.
QString GetSQLLogFileName(const QString &fileName);

class TLogFile
{
public:
    // A name without extension (or ending in a bare ".") gets ".log"; a relative name lies in
    // the logs folder. When createNew is false and maxFileSize > 0, a file of at least that size
    // is set aside as <name>N<ext> (the first free N from 1) and the next line starts a new file.
    explicit TLogFile(const QString &fileName, bool createNew = false, qint64 maxFileSize = 0);

    const QString &Filename() const { return FFilename; }

    // Starts the current line: time stamp, two blanks, mess.
    QString CreateStr(const QString &mess);
    // Appends a blank and mess.
    QString AddToStr(const QString &mess);
    // Appends a blank and mess and writes the line.
    QString CloseStr(const QString &mess);
    // CreateStr(mess) then CloseStr(""): the written line ends with one blank.
    QString AddStr(const QString &mess);

    // For a log shared between threads: callers bracket their calls.
    void Lock() { FCS.lock(); }
    void UnLock() { FCS.unlock(); }

private:
    QString FFilename;
    QByteArray FLine;
    std::mutex FCS;
};

// Creates missing folders of a path with user-only rights; false when one cannot be made.
bool ForceUserDirectories(const QString &dir);

// Records the script binding of TLogFile and GetLogFilesDir.
void RegisterLogFileScriptBinding(ScriptRegistry &registry);
