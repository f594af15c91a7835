#pragma once
// The requests of the MDLP test window, free of widgets: create, test and close the token of
// one of our organisations, send any REST request and a typed document, and keep every request
// as a new folder of four files ("Method.txt", "Method_Data.txt", "ResultData.txt", "Log.txt",
// Windows-1251) under the log folder.
//
// A token is a live credential: the log never shows it, only "***(" + its length + ")" (an
// empty token shows as nothing between its quotation marks), so neither the window nor
// "Log.txt" holds it. Every failure is written to the log, never raised; the request folders
// are new unique folders only.
#include <QString>
#include <functional>

class TMyWait;

extern const char *const MdlpTestPaths[7];  // the paths offered in "- адрес запроса"
extern const char *const MdlpTestEmptyFilter; // "Вставить строку пустого фильтра"

// POST when the trimmed data is not empty, else GET.
QString MdlpTestMethod(const QString &Data);
// The typed folder with a trailing delimiter, or the program's logs folder + "MDLPTest/".
QString MdlpTestLogDir(const QString &Typed);
// "***(<length>)", empty for an empty token.
QString MdlpTestMaskToken(const QString &Token);

class MdlpTestSession
{
public:
    qint64 OrgID = 0;
    QString Method;    // the path or address typed
    QString Data;      // the data to send
    int Timeout = 0;   // seconds
    QString LogDirText; // "- логгировать в каталог"
    QString Result;    // the answer shown
    // A log line (the window adds the time).
    std::function<void(const QString &)> AddLog;
    // The whole log text, for "Log.txt".
    std::function<QString()> LogText;

    void CreateConnect();
    void TestConnect();
    void CloseConnect();
    void Execute(TMyWait *Wait);
    void SendDocument(TMyWait *Wait);
    // Writes the four files into a new unique folder of the log folder; the folder ("" when
    // it could not be made, which is logged).
    QString SaveLogFiles();

private:
    void log(const QString &Text) const;
};
