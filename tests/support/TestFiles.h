#pragma once
// Small files of a test: written with their missing folders, read back whole (empty when absent).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace vex::test {

inline bool WriteTestFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray ReadTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks a folder as a portable install: a program file set inside it keeps its data folder
// there (without the marker the data folder is the user's one).
inline bool MarkPortableFolder(const QString &dir) { return WriteTestFile(dir + QStringLiteral("/portable.flag"), "portable"); }

} // namespace vex::test
