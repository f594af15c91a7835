#pragma once
// A database with the reports seed, made once per test binary; tests that change it work on a
// copy of their own.
#include "DataModule.h"
#include "RecordingUiPort.h"
#include "ReportsSeed.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

class ReportsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!FSeededPath.isEmpty())
            return;
        FSeededPath = testdb::FreshCopy(QStringLiteral("reports_seed.fdb"));
        auto db = testdb::Attach(FSeededPath);
        FSeed = FillReportsSeed(db.get());
        db->Detach();
    }
    // The seeded file, or a private copy of it for a test that changes data.
    QString seededPath(bool ownCopy = false)
    {
        if (!ownCopy)
            return FSeededPath;
        static int n = 0;
        const QString copy = testdb::Folder() + QStringLiteral("/reports_copy_%1.fdb").arg(++n);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(FSeededPath, copy));
        return copy;
    }
    // Attaches the data module (the query threads' source of attachments) to path.
    void connect(const QString &path)
    {
        FDM.reset();
        FDM = std::make_unique<TCustomDM>();
        FDM->DatabaseName = path;
        FDM->RegisterServices();
        FDM->Connect(false);
    }
    void SetUp() override
    {
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
    }
    void TearDown() override
    {
        FDM.reset();
        SetUiPort(FPrev);
    }
    static bool WaitFor(const std::function<bool()> &cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    const ReportsSeed &seed() const { return FSeed; }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TCustomDM> FDM;
    static inline QString FSeededPath;
    static inline ReportsSeed FSeed;
};

// Readable texts in failure messages.
#include "QStringPrinter.h"
