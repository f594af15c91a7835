#pragma once
// Scripts over the database: a fresh copy of the test database, the data module connected to it
// as SYSDBA, every start-up script module, Russian formats, a fixed "now", alerts recorded, and
// a host to run texts in.
#include "ScriptRun.h"

#include "DM.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

class DBScriptsFixture : public TempProfile
{
protected:
    QString dbPath;
    std::unique_ptr<fb::Database> att; // the test's own attachment ("another workstation")
    std::shared_ptr<TRecordingUiPort> ui = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> savedUi;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TMyFastScript> host;

    void SetUp() override
    {
        // the test database's folder is made on first use: before the profile's temporary folder
        dbPath = testdb::FreshCopy();
        TempProfile::SetUp();
        GetAppIniFile();
        att = testdb::Attach(dbPath);
        savedUi = SetUiPort(ui);
        dt::SetNowForTests(dt::EncodeDateTime(2024, 5, 17, 10, 30, 0, 0));
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(dbPath);
        UserProgram()->SetID(7);
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        dm = std::make_unique<TDM>();
        dm->Connect(false);
        SetProcessFormatSettings(RussianFormatSettings());
        host = std::make_unique<TMyFastScript>();
    }
    void TearDown() override
    {
        host.reset();
        dm.reset();
        if (att)
            att->Detach();
        att.reset();
        ScriptModuleList::instance().ResetForTests();
        UserProgram()->Clear();
        SetUiPort(savedUi);
        dt::SetNowForTests(0);
        TempProfile::TearDown();
    }

    // The value of a script expression (statements may come before it).
    Variant Eval(const QString &expr, const QString &vars = QString(), const QString &before = QString())
    {
        RunScriptText(*host, QStringLiteral("var R: Variant;\n") + vars + QStringLiteral("\nbegin\n") + before +
                                 QStringLiteral("\n  R := ") + expr + QStringLiteral(";\nend."));
        return host->GetVariable(QStringLiteral("R"));
    }
    QString Fail(const QString &text) { return ScriptFailure(*host, text); }
    // A statement on the test's own attachment, committed; RETURNING gives the value.
    Variant Exec(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, att.get()); }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, att.get()); }
    // Ends the host, the data module and the test's attachment (before isql-fb reads the file).
    void CloseAll()
    {
        host.reset();
        dm.reset();
        if (att)
            att->Detach();
        att.reset();
    }
};
