// A time of day written to a DBF table, which has no type for it: a character field
// "hh:nn:ss" in dBase and FoxPro alike, as dbfread reads it, never a date of 30.12.1899.
#include "DateTime.h"
#include "DbfTable.h"
#include "MemDataSet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(data_DbfTimeOfDay, WrittenAsTextInDBaseAndFoxPro)
{
    MemDataSet src;
    src.GetFieldDefs().Add(QStringLiteral("DT"), ftDate);
    src.GetFieldDefs().Add(QStringLiteral("TM"), ftTime);
    src.CreateDataSet();
    src.Append();
    src.Fields(0)->SetAsDateTime(DateTime(45000));
    src.Fields(1)->SetAsDateTime(dt::EncodeTime(0, 47, 32, 0));
    src.Post();
    QTemporaryDir dir;
    for (const bool foxPro : {false, true}) {
        SCOPED_TRACE(foxPro ? "FoxPro" : "dBase");
        const QString file = dir.filePath(foxPro ? QStringLiteral("fox.dbf") : QStringLiteral("dbase.dbf"));
        DbfTable::WriteOptions o;
        o.FoxPro = foxPro;
        o.Level = 4;
        DbfTable::WriteFile(file, src, o);
        QProcess py;
        py.start(QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, dbfread\n"
                                 "t = dbfread.DBF(sys.argv[1])\n"
                                 "r = next(iter(t))\n"
                                 "print(t.fields[1].type, repr(r['DT']), repr(r['TM']))\n"),
                  file});
        ASSERT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), "C datetime.date(2023, 3, 15) '00:47:32'");
    }
}
