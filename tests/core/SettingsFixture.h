#pragma once
// A program folder of its own for each test: the program file, its settings file and flag
// files live in a temporary folder; the user's config folder is temporary too, and the
// process-wide format settings are the Russian ones.
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Codepage.h"
#include "FormatSettings.h"
#include "SettingsLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class core_Settings : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
    QString programDir() const { return path(QStringLiteral("prog")) + QLatin1Char('/'); }
    QString iniPath() const { return programDir() + QStringLiteral("vexlager.ini"); }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        QDir().mkpath(programDir());
        SetProgramFilePath(programDir() + QStringLiteral("vexlager"));
        vex::test::MarkPortableFolder(programDir());
        SetScriptsPath(QString());
    }
    void TearDown() override
    {
        SetProgramFilePath(QString());
        SetProcessFormatSettings(RussianFormatSettings());
    }

    // Writes the settings file as the program keeps it: Windows-1251 with CR LF.
    void writeIni(const QString &text) const
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString t = text;
        t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        f.write(Codepage::toAnsi(t));
    }
    QString readIni() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? Codepage::fromAnsi(f.readAll()) : QString();
    }
    static std::unique_ptr<TAppIniFile> load() { return TAppIniFile::CreateLoaded(); }
};
