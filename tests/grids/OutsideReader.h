#pragma once
// A Python script of an outside reader (openpyxl, dbfread) run over a file the program wrote.
#include <QFile>
#include <QProcess>
#include <QString>

// The script's standard output, trimmed; "refused: " and the last line of its errors when it
// fails (the reader refusing the file).
inline QString OutsideReaderOutput(const char *script, const QString &file)
{
    QProcess py;
    py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", QString::fromUtf8(script), file});
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return QStringLiteral("refused: ") + QString::fromUtf8(py.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}
