#pragma once
// A data module connected to a fresh database, the clock fixed at 2024-03-10 (a Sunday)
// noon, Russian formats, alerts recorded, a current user who is no administrator, and small
// helpers that insert reference rows.
#include "DM.h"

#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"

class RefLookupsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        dt::SetNowForTests(dt::EncodeDateTime(2024, 3, 10, 12, 0, 0, 0));
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        UserProgram()->SetUserLevel(5);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        // After the module's creation, which hands the local format keys to the process.
        SetProcessFormatSettings(RussianFormatSettings());
    }
    void TearDown() override
    {
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }
    TDM &dm() { return *FDM; }

    // Runs an insert "… returning id" (or any statement) on the module's connection.
    qint64 Id(const QString &sql, const fb::VarArr &params = {})
    {
        const Variant v = dm().ExecSQL(sql, params);
        return v.isNullOrEmpty() ? 0 : v.toInt64();
    }
    qint64 Org(const QString &name, const QString &inn = QString())
    {
        return Id(QStringLiteral("insert into orgs (name, inn) values (:n, :i) returning id"),
                  {Variant(name), inn.isEmpty() ? Variant::null() : Variant(inn)});
    }
    qint64 Goods(const QString &code, const QString &name = QStringLiteral("Товар"))
    {
        return Id(QStringLiteral("insert into goods (code, name) values (:c, :n) returning id"), {Variant(code), Variant(name)});
    }
    qint64 Count(const QString &sql) { return dm().QueryValue(sql).toInt64(); }
    // "Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Text;
        return r;
    }
    static DateTime D(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
};
