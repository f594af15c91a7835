#pragma once
// A user profile of its own per test (data folder, layout folder, "reports.ini"), the recording
// user-interface port, a recording back end for layouts, a dialog that answers from a queue and
// the database file store over a fresh embedded database.
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DataModule.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "SettingsLinks.h"
#include "TestDatabase.h"
#include "zvVariants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

// isql-fb over a database file, connected with the UTF8 character set: its output and errors.
QString IsqlUtf8(const QString &path, const QString &script);

// A window class whose name becomes the print group of an unnamed manager.
class TInInvoiceForm : public QObject
{
    Q_OBJECT
};

// Keeps what the back end was asked, and the state of the master data while it ran.
struct RecordingBackend : IReportBackend
{
    struct Call
    {
        TReportRunRequest r;
        bool masterDisabled = false;
        QStringList vars;
    };
    std::vector<Call> Calls;
    bool Throw = false;
    void Run(TReportRunRequest &request) override
    {
        Call c{request, request.MasterDataSet && request.MasterDataSet->ControlsDisabled(), {}};
        if (request.VarList)
            c.vars = request.VarList->toQStringList();
        Calls.push_back(c);
        if (request.OnNeedData)
            request.OnNeedData(request.Manager);
        if (Throw)
            throw Exception(QStringLiteral("Сбой печати"));
    }
};

// The dialog of tests: keeps every state it was shown and answers from a queue (2 when empty);
// an answer may first act on the state.
struct ScriptedDialog : IPrintManagerDialog
{
    struct Answer
    {
        int code = 2;
        std::function<void(TPrintManagerState &)> act;
    };
    std::deque<Answer> *answers = nullptr;
    std::vector<TPrintManagerState> *shown = nullptr;
    int ShowModal(TPrintManagerState &state) override
    {
        shown->push_back(state);
        if (answers->empty())
            return 2;
        Answer a = answers->front();
        answers->pop_front();
        if (a.act)
            a.act(state);
        return a.code;
    }
};

class printing_Manager : public DbTest
{
protected:
    QTemporaryDir tmp;
    std::shared_ptr<TRecordingUiPort> ui = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> oldUi;
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    std::shared_ptr<IReportBackend> oldBackend; // the process's own layout back end, given back after the test
    std::shared_ptr<IDBFilesInterface> store;
    std::deque<ScriptedDialog::Answer> answers;
    std::vector<TPrintManagerState> shown;

    QString tmpPath(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }

    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmpPath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmpPath(QStringLiteral("data"))));
        QDir().mkpath(tmpPath(QStringLiteral("prog")));
        SetProgramFilePath(tmpPath(QStringLiteral("prog/vexlager")));
        vex::test::MarkPortableFolder(tmpPath(QStringLiteral("prog")));
        SetReportSharedDir(QString());
        oldUi = SetUiPort(ui);
        oldBackend = FindReportBackend(rtQR);
        RegisterReportBackend(rtQR, backend);
        SetPrintingEnabled(true);
        SetReportEditingEnabled(true);
        SetPrintManagerDialogFactory([this](TRepoManager &) {
            auto d = std::make_unique<ScriptedDialog>();
            d->answers = &answers;
            d->shown = &shown;
            return d;
        });
    }

    void TearDown() override
    {
        SetPrintManagerDialogFactory(nullptr);
        RegisterReportBackend(rtQR, oldBackend);
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        store.reset();
        SetUiPort(oldUi);
        SetProgramFilePath(QString());
        DbTest::TearDown();
    }

    // Registers the database file store of the fixture's database.
    void useStore();

    void storeFile(const QString &name, const QByteArray &data = QByteArrayLiteral("x"));
    void diskFile(const QString &name, const QByteArray &data = QByteArrayLiteral("x"))
    {
        QFile f(GetRepoEditDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QString reportsIni() const
    {
        QFile f(ReportsIniFileName());
        return f.open(QIODevice::ReadOnly) ? Codepage::fromAnsi(f.readAll()) : QString();
    }
    void writeReportsIni(const QString &text)
    {
        QFile f(ReportsIniFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString t = text;
        t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        f.write(Codepage::toAnsi(t));
    }
    QStringList alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &rec : ui->Records(UiRecord::PrepareHint))
            if (rec.HintType == type)
                r << rec.Text;
        return r;
    }
    QStringList messages() const
    {
        QStringList r;
        for (const UiRecord &rec : ui->Records(UiRecord::Message))
            r << rec.Text;
        return r;
    }
    // The nodes of a shown state as "text/image/mark".
    static QStringList nodes(const TPrintManagerState &s)
    {
        QStringList r;
        for (const TRepoVariantNode &n : s.Nodes)
            r << QStringLiteral("%1/%2/%3").arg(n.Text).arg(n.ImageIndex).arg(n.Mark);
        return r;
    }
};
