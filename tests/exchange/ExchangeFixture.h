/*
 * Gives a test its own data module and swaps process-wide state for known values: the formats, the
 * user-interface port, the program's user and the clock. SetUp keeps the replaced formats and port
 * in FSaved and FPrev, and TearDown puts them back, so these changes do not carry over to the next
 * test. The SQL helpers take db() directly instead of going through FDM, which lets a test prepare
 * and check rows apart from the code it exercises.
 */
#pragma once
// A data module on a fresh database with Russian formats, the clock fixed at 2026-03-10, the
// recording user-interface port, and the reference rows an import is matched to: storage S1,
// supplier P1, country C1, producer PR1 of C1, goods G1 (VAT 10) of PR1, certifier CE1.
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>
#include <ostream>

#include "QStringPrinter.h"

class ExchangeTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        GetAppIniFile()->EraseSection(QStringLiteral("common"));
        FSaved = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        FPort = std::make_shared<TRecordingUiPort>();
        // SetUiPort hands back the port it replaces; keeping it is what lets TearDown restore it.
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        // The half day puts the clock at noon, 12:00:00.
        dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        S1 = Id("insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
        P1 = Id("insert into orgs (name, is_storage) values ('Поставщик 1', 0) returning id");
        C1 = Id("insert into countries (name, code) values ('Германия', 'DE') returning id");
        // Producers refer to C1 and goods to PR1, so the inserts have to keep this order.
        PR1 = Id("insert into producers (name, id_countries) values ('Байер', :c) returning id", {C1});
        G1 = Id("insert into goods (code, name, nds, id_producers, mnn, maxpercent) values ('G1', 'Аспирин', 10, :p, "
                "'Ацетилсалициловая кислота', 25) returning id",
                {PR1});
        CE1 = Id("insert into certifiers (name) values ('РОСТЕСТ') returning id");
    }
    void TearDown() override
    {
        // The data module goes first, while the port, formats and database it was created with are
        // still in place.
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        SetProcessFormatSettings(FSaved);
        // SetUp does not touch the rounding mode; this undoes what a test may have changed.
        setDefaultRoundMode(0);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    Variant Exec(const char *sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(QString::fromUtf8(sql), params, db()); }
    qint64 Id(const char *sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const char *sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(QString::fromUtf8(sql), params, db()); }
    // "Header|Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }

    qint64 S1 = 0, P1 = 0, C1 = 0, PR1 = 0, G1 = 0, CE1 = 0;
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
    FormatSettings FSaved;
};
