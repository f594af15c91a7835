// The data module's price-equalisation scripts run through the script host: the kept script,
// a changed setting, the variables, and names outside the script folders refused.
#include "DM.h"
#include "StockService.h"

#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "PriceScriptHost.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "SettingsLinks.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs small Pascal scripts, written to a temporary folder, through the stock service's two price
// calls and compares the returned price with the current one. SetUp points the process-wide
// scripts path, UI port, module registry and user program at this test before it creates and
// connects the data module; TearDown undoes this. A test writes a script with put(), names it in
// the settings and calls the service. When no script is named, or the named one fails or is
// refused, the expected answer is the current price, and errors() reads any message from the
// recording port.
class scripting_PriceScripts : public DbTest
{
protected:
    QTemporaryDir tmp;
    std::shared_ptr<TRecordingUiPort> ui = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> savedUi;
    std::unique_ptr<TDM> dm;

    QString scripts() const { return tmp.path() + "/scripts/"; }
    void put(const QString &name, const QByteArray &text)
    {
        // The file is closed by its destructor on return, so the text is on disk before a script
        // is run.
        QFile f(scripts() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList errors() const
    {
        // Joins header and text with a bar, so a test can match the header up to and including it.
        QStringList r;
        for (const UiRecord &u : ui->Records(UiRecord::PrepareHint))
            if (u.HintType == mtError)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(scripts());
        SetScriptsPath(scripts());
        // SetUiPort hands back the port it replaces; it is kept so that TearDown can restore it.
        savedUi = SetUiPort(ui);
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterPriceScriptHost();
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        dm = std::make_unique<TDM>();
        dm->Connect(false);
    }
    void TearDown() override
    {
        // The data module goes first, while the script host, UI port and database it was created
        // with are still in place.
        dm.reset();
        UnregisterPriceScriptHost();
        UserProgram()->Clear();
        SetUiPort(savedUi);
        SetScriptsPath(QString());
        ScriptModuleList::instance().ResetForTests();
        DbTest::TearDown();
    }
};

} // namespace

TEST_F(scripting_PriceScripts, EmptyNameKeepsThePriceWithoutAHost)
{
    UnregisterPriceScriptHost();
    const Currency curr = Currency::fromInt(99);
    EXPECT_EQ(dm->Stock().GetEqualPricesFromScript(1, curr, Currency::fromInt(50), 20), curr);
    // A setting of nothing but a pair of quotes must count as no script, just like an unset one.
    dm->Ini()->SetEqualRSCensScript(QStringLiteral("\"\""));
    EXPECT_EQ(dm->Stock().GetEqualOutPricesFromScript(1, curr, Currency::fromInt(40), Currency::fromInt(50), 20, 0), curr);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(dm->Stock().FScriptEqualCens.isNull());
}

TEST_F(scripting_PriceScripts, ScriptsComputeAndFollowTheSetting)
{
    put("double.pas", "begin Result := Price * 2; end.");
    put("triple.pas", "begin Result := Price * 3 + NDS; end.");
    put("out.pas", "begin Result := FirstPrice + Price + FirstPercentType + ID_GOODS; end.");
    const Currency curr = Currency::fromInt(99);
    dm->Ini()->SetEqualCensScript(QStringLiteral("\"double.pas\""));
    EXPECT_EQ(dm->Stock().GetEqualPricesFromScript(1, curr, Currency::fromDouble(12.5), 20).toPlainString(), QStringLiteral("25"));
    // The address is compared after a second call with another price: a recompiled script would
    // normally be a new object.
    QObject *first = dm->Stock().FScriptEqualCens.data();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dm->Stock().GetEqualPricesFromScript(1, curr, Currency::fromInt(7), 20).toPlainString(), QStringLiteral("14"));
    EXPECT_EQ(dm->Stock().FScriptEqualCens.data(), first) << "the compiled script is kept";
    dm->Ini()->SetEqualCensScript(QStringLiteral("triple.pas"));
    // Changing the name must drop the kept script: 7 * 3 + 10 = 31, where the old one would give
    // 14.
    EXPECT_EQ(dm->Stock().GetEqualPricesFromScript(1, curr, Currency::fromInt(7), 10).toPlainString(), QStringLiteral("31"));

    // The outgoing kind: the storage's mark-up type (3) and its own variables.
    const qint64 storage = fib::FibExecSQLDB(QStringLiteral("insert into orgs (name, first_nacen_type) values ('s', 3) returning id"),
                                             {}, db()).toInt64();
    dm->Ini()->SetEqualRSCensScript(QStringLiteral("out.pas"));
    // The sum is 40 + 50 + 3 + 100 = 193; the 3 is read from the storage's row and 100 is the
    // goods id passed in.
    EXPECT_EQ(dm->Stock().GetEqualOutPricesFromScript(100, curr, Currency::fromInt(40), Currency::fromInt(50), 20, int(storage))
                  .toPlainString(),
              QStringLiteral("193"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

TEST_F(scripting_PriceScripts, FailuresAndForeignNamesKeepThePrice)
{
    put("fails.pas", "begin Result := 1 div 0; end.");
    QDir().mkpath(tmp.path() + "/opt");
    QFile f(tmp.path() + "/opt/x.pas");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("begin Result := 1; end.");
    // f lives until the test ends, so without this close the text could still sit in its buffer.
    f.close();
    const Currency curr = Currency::fromInt(99);
    // x.pas exists and returns 1, so running it by any of the paths that lead there would show as
    // 1 instead of 99. The backslash form climbs from the scripts folder through sub to the same
    // file.
    const QString names[] = {QStringLiteral("fails.pas"), QStringLiteral("missing.pas"), tmp.path() + "/opt/x.pas",
                             QStringLiteral("../opt/x.pas"), QStringLiteral("sub\\..\\..\\opt\\x.pas"),
                             QStringLiteral("C:\\x.pas")};
    for (const QString &name : names) {
        // Drops the previous name's error, so the count of one below belongs to this name alone.
        ui->Clear();
        dm->Ini()->SetEqualCensScript(name);
        EXPECT_EQ(dm->Stock().GetEqualPricesFromScript(1, curr, Currency::fromInt(5), 20), curr) << name.toStdString();
        const QStringList e = errors();
        ASSERT_EQ(e.size(), 1) << name.toStdString();
        EXPECT_TRUE(e[0].startsWith(QStringLiteral("Ошибка при выполнении скрипта|"))) << e[0].toStdString();
    }
}
