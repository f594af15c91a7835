#pragma once
// The cash scripts' fixture: the receipt fixture plus every start-up script module with the cash
// functions, the test register and card terminal (tests/retail/data) copied into a temporary
// folder and named in the settings, and recording byte ports standing for both devices.
#include "RetailFixture.h"
#include "TestDirs.h"

#include "CashUtilsUnit.h"
#include "DevicePort.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "TickStamp.h"

#include <QFile>
#include <QTemporaryDir>

class retail_cash : public retail
{
protected:
    void SetUp() override
    {
        retail::SetUp();
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterCashScripts();
        dev = std::make_shared<TRecordingDevice>();
        InstallRecordingDevicePorts(dev);
        ASSERT_TRUE(dir.isValid());
        Copy("mock_kkm.pas", "kkm.pas");
        Copy("mock_term.pas", "term.pas");
        app = GetAppIniFile();
        app->SetCashScriptName(dir.filePath(QStringLiteral("kkm.pas")));
        app->SetRTLCreditCardScript(QString());
        app->SetRTLCreditCardMode(1);
        app->SetCashPrintDelay(0);
        desk->Register().SetCheckNotKassa(false);
        desk->Register().SetCheckNotCards(true);
    }
    void TearDown() override
    {
        for (int k = 0; k <= int(TCashScriptKind::RosnScancodeReceiverEvent); ++k)
            FreeCashScript(TCashScriptKind(k));
        SetDevicePortFactory({});
        SetTickSourceForTests({});
        SetSleepForTests({});
        app->SetCashScriptName(QString());
        app->SetRTLCreditCardScript(QString());
        retail::TearDown();
        ScriptModuleList::instance().ResetForTests();
    }
    void Copy(const char *from, const char *to)
    {
        QFile::remove(dir.filePath(QString::fromLatin1(to)));
        ASSERT_TRUE(QFile::copy(vex::test::SourceDir(u"/tests/retail/data/") + QString::fromLatin1(from),
                                dir.filePath(QString::fromLatin1(to))));
    }
    // A script file of the temporary folder with the given text.
    QString Script(const char *name, const QString &text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    }
    QString Text(const char *name)
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // A receipt row of one package at the price, with a reason and a tax type (0: none).
    void Row(double price, qint64 reason = 0, int taxType = 0, qint64 quantity = 1, int dnmr = 1)
    {
        desk->Receipt().Table().Append();
        auto f = [&](const char *n) { return desk->Receipt().Table().FieldByName(QString::fromLatin1(n)); };
        f("ID_GOODS")->SetAsLargeInt(G);
        f("ID")->SetAsLargeInt(L);
        f("QUANTITY")->SetAsLargeInt(quantity);
        f("QUANTITY_DNMR")->SetAsInteger(dnmr);
        f("PRICE")->SetAsCurrency(Currency::fromDouble(price));
        f("PRICE_OUT")->SetAsCurrency(Currency::fromDouble(price));
        if (reason)
            f("ID_DOC_REASONS")->SetAsLargeInt(reason);
        if (taxType)
            f("TAXTYPE")->SetAsInteger(taxType);
        desk->Receipt().Table().Post();
    }
    // The device lines that start with the prefix ("" for all writes).
    QStringList Writes(const QString &prefix = QString()) const
    {
        QStringList r;
        for (const QString &w : dev->Writes())
            if (w.startsWith(prefix))
                r << w;
        return r;
    }
    QString CashLog() const
    {
        QFile f(TCashRegister::CashLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return Codepage::fromAnsi(f.readAll());
    }
    // Alerts as "header|text|seconds".
    QStringList Alerts()
    {
        QStringList r;
        for (const UiRecord &u : ui().Records(UiRecord::PrepareHint))
            r << u.Header + QLatin1Char('|') + u.Text + QLatin1Char('|') + QString::number(u.Sec);
        return r;
    }

    std::shared_ptr<TRecordingDevice> dev;
    QTemporaryDir dir;
    TAppIniFile *app = nullptr;
};
