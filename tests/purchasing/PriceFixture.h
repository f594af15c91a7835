#pragma once
// A data module on a fresh database with Russian formats, the recording user-interface port
// and the clock fixed at 2024-03-10 09:30; suppliers, price-list headers, supplier files
// written as the suppliers send them (Windows-1251, CR LF) and readers of the stored rows.
#include "DM.h"

#include "Codepage.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "AppIniFile.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "UibHelpers.h"
#include "p2PriceLoaderUnit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "QStringPrinter.h"

class PriceTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The program's settings load once per process and hand their format keys over; load
        // them first so that they never replace the Russian formats in the middle of a test.
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        dt::SetNowForTests(Now());
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
    }
    void TearDown() override
    {
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }
    TDM *dm() { return FDM.get(); }
    void CloseDM()
    {
        FDM.reset();
        CloseAll();
    }
    static DateTime Now() { return dt::EncodeDate(2024, 3, 10) + dt::EncodeTime(9, 30, 0, 0); }

    Variant Exec(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, db()); }
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    // Every row of a select, its columns joined by "|" (Null as "null").
    QStringList Rows(const QString &sql, const fb::VarArr &params = {})
    {
        MemDataSet ds;
        FDM->ReadQuery(&ds, sql, params);
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cols;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cols << (ds.Fields(i)->IsNull() ? QStringLiteral("null") : ds.Fields(i)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // The named columns of every row of a select (run as it stands, not as a derived table).
    QStringList Columns(const QString &sql, const QStringList &names)
    {
        QStringList out;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(sql);
            for (q.Execute(); !q.Eof(); q.Next()) {
                QStringList cols;
                for (const QString &n : names) {
                    const Variant v = q.Value(n);
                    cols << (v.isNull() ? QStringLiteral("null") : v.toString());
                }
                out << cols.join(QLatin1Char('|'));
            }
        });
        return out;
    }

    qint64 Supplier(const QString &name = QStringLiteral("Поставщик"))
    {
        return Id(QStringLiteral("insert into orgs (name) values (:n) returning id"), {name});
    }
    qint64 Header(qint64 org, const QString &code = QString(), int canUse = 1)
    {
        return Id(QStringLiteral("insert into prices_headers (id_orgs, code, can_use) values (:o, :c, :u) returning id"),
                  {org, code, canUse});
    }

    // A supplier file: the lines in Windows-1251, each ended by CR LF.
    QString File(const QString &name, const QStringList &lines)
    {
        const QString p = FDir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codepage::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return p;
    }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }
    // A workbook written by python3's openpyxl: rows of cells from the first sheet row.
    QString Xlsx(const QString &name, const QString &rowsLiteral)
    {
        const QString p = FDir.filePath(name);
        QProcess py;
        py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\nwb = openpyxl.Workbook(); ws = wb.active\n"
                                 "for r in ") + rowsLiteral + QStringLiteral(":\n    ws.append(r)\nwb.save(sys.argv[1])\n"),
                  p});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return p;
    }

    // A loader of one list with the mapping of the usual test file
    // "code;name_goods;name_producer;price;price_first;nds;amount".
    std::unique_ptr<TPriceLoader> Loader(qint64 header)
    {
        auto l = std::make_unique<TPriceLoader>();
        l->Field_Code = QStringLiteral("code");
        l->Field_Name_Goods = QStringLiteral("name_goods");
        l->Field_Name_producer = QStringLiteral("name_producer");
        l->SetField_Price(QStringLiteral("price"));
        l->Field_Price_first = QStringLiteral("price_first");
        l->Field_NDS = QStringLiteral("nds");
        l->SetField_Quantity(QStringLiteral("amount"));
        l->SetID_Price(header);
        l->NowFunc = [] { return Now(); };
        return l;
    }
    // The message of what fn throws (empty when it throws nothing).
    template <class F>
    static QString Refusal(F fn)
    {
        try {
            fn();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir FDir;
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
};

using purchasing = PriceTest;
