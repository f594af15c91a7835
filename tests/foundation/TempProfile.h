/*
 * Gives each test its own temporary directory and points environment variables and process-wide
 * settings into it. SetUp must run before code under test asks for a folder, and a derived fixture
 * with its own SetUp has to call this one. The directory goes away with the fixture object, after
 * TearDown.
 */
#pragma once
// A fresh user profile for a test: temporary data, config and temp folders, a program file
// path inside the temporary folder and the Russian format settings.
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ctime>

class TempProfile : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
    QString programDir() const { return path(QStringLiteral("prog")) + QLatin1Char('/'); }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        qputenv("TZ", "Europe/Moscow");
        // The C library takes over a changed TZ for certain only after this call.
        tzset();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        QDir().mkpath(path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
        QDir().mkpath(programDir());
        SetProgramFilePath(programDir() + QStringLiteral("vexlager"));
        vex::test::MarkPortableFolder(programDir());
    }
    void TearDown() override
    {
        SetProgramFilePath(QString());
        qunsetenv("TMPDIR");
    }

    static QByteArray fileBytes(const QString &p)
    {
        QFile f(p);
        // A file that cannot be opened looks the same as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void putFile(const QString &p, const QByteArray &bytes)
    {
        QDir().mkpath(p.left(p.lastIndexOf(QLatin1Char('/'))));
        QFile f(p);
        // A failed ASSERT leaves just this function; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};
