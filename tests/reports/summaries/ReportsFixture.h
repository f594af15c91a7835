#pragma once
// A database with the reports seed, made once per test binary; tests that change it work on a
// copy of their own.
#include "DataModule.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportsSeed.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

// A field as the statement tests compare it: dates ISO, numbers to four decimals without trailing
// zeros, Null empty.
inline QString ReportFieldText(Field *f)
{
    if (f->IsNull())
        return QString();
    if (f->IsDateTimeField())
        return QDate(1899, 12, 30).addDays(qint64(std::floor(f->AsDateTime()))).toString(Qt::ISODate);
    if (f->IsFloatField() || f->IsBCDField())
        return QString::number(qRound64(f->AsFloat() * 10000) / 10000.0, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return f->AsString();
}
// One text per row of an open result: the fields joined by "|".
inline QStringList ReportRowTexts(MemDataSet *ds, const QStringList &fields)
{
    QStringList out;
    if (!ds->Active())
        return out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList r;
        for (const QString &f : fields)
            r << ReportFieldText(ds->FieldByName(f));
        out << r.join(QLatin1Char('|'));
    }
    return out;
}
// The sum of a numeric column to four decimals.
inline double ReportColumnTotal(MemDataSet *ds, const QString &field)
{
    double s = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        s += ds->FieldByName(field)->AsFloat();
    return qRound64(s * 10000) / 10000.0;
}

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
