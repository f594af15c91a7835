// A save killed after its commit and before its balance step leaves the lot and goods registers
// behind; the next process to attach that turns no event loop, a batch run of the program with
// an empty script and vexctl, catches them up at connect, before anything else, and says so.
#include "Codepage.h"
#include "FBLoginModel.h"
#include "TestDatabase.h"
#include "TestDirs.h"
#include "TestFiles.h"
#include "UibHelpers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

class shell_BalanceCatchUp : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString db, passwordFile;
    QStringList lots;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Copies of the program and of vexctl as a portable install: settings and logs stay here.
        for (const QString &bin : {u"vexlager"_s, u"vexctl"_s}) {
            ASSERT_TRUE(QFile::copy(vex::test::BinaryDir(u"/bin/"_s + bin), dir.filePath(bin)));
            QFile::setPermissions(dir.filePath(bin), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        ASSERT_TRUE(vex::test::MarkPortableFolder(dir.path()));
        db = dir.filePath(u"test.fdb"_s);
        ASSERT_TRUE(QFile::copy(testdb::FreshCopy(), db));
        passwordFile = dir.filePath(u"password.txt"_s);
        QFile p(passwordFile);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        p.write("Zx9-secret\n");
        p.close();
        auto att = testdb::Attach(db);
        auto exec = [&](const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQLDB(sql, params, att.get(), true); };
        exec(u"insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"_s);
        AddProgramUser(att.get(), u"admin"_s, u"Zx9-secret"_s, 1);
        const Variant storage = exec(u"insert into orgs (name, is_storage) values ('Аптека', 1) returning id"_s);
        exec(u"insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1)"_s);
        const Variant in = exec(u"insert into in_invoices (number_doc, date_doc, id_storage, doc_status) "
                                "values (1, '2024-03-01', :s, 1) returning id"_s,
                                {storage});
        for (int g = 0; g < 4; ++g) {
            const Variant goods = exec(u"insert into goods (code, name, nds) values (:n, :n, 10) returning id"_s, {u"Товар %1"_s.arg(g)});
            for (int l = 0; l < 5; ++l)
                lots << exec(u"insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, "
                              "nds, nds_out) values (:i, :g, 5, 1, 10, 12, 10, 10) returning id"_s,
                              {in, goods})
                            .toString();
        }
        exec(u"select count(*) from set_goods_balances(null, 0)"_s);
        att->Detach();
    }

    // Lot and goods register rows that differ from the balances summed from the rows (after
    // every process of the test has detached: the file is embedded).
    qint64 Mismatches()
    {
        auto att = testdb::Attach(db);
        auto value = [&](const QString &sql) { return uib::UIBQueryValueDB(sql, {}, att.get()).toInt64(); };
        const qint64 n =
            value(u"select count(*) from in_invoices_rows r where coalesce((select g.balance from in_invoices_rows_reg g "
                  "where g.id_in_invoices_rows = r.id), 0) <> r.quantity - coalesce((select sum(o.quantity) from "
                  "out_invoices_rows o where o.id_in_invoices_rows = r.id), 0)"_s)
            + value(u"select count(*) from (select r.id_goods, h.id_storage, sum(r.quantity - coalesce((select sum(o.quantity) "
                    "from out_invoices_rows o where o.id_in_invoices_rows = r.id), 0)) as b from in_invoices_rows r "
                    "join in_invoices h on h.id = r.id_in_invoices group by 1, 2) s where coalesce((select gr.balance "
                    "from goods_registries gr where gr.id_goods = s.id_goods and gr.id_storage = s.id_storage), 0) <> s.b"_s);
        att->Detach();
        return n;
    }

    // The server tests' job commits a sale of one unit of every lot and is killed before its
    // balance step.
    void CrashedSave()
    {
        QProcess job;
        job.start(vex::test::BinaryDir(u"/bin/server_job"_s), {db, passwordFile, u"crash"_s, lots.join(u',')});
        ASSERT_TRUE(job.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (!job.canReadLine() && t.elapsed() < 120000 && job.state() != QProcess::NotRunning)
            job.waitForReadyRead(100);
        ASSERT_EQ(QString::fromUtf8(job.readLine()).trimmed(), u"COMMITTED"_s) << job.readAllStandardError().toStdString();
        ::kill(pid_t(job.processId()), SIGKILL);
        job.waitForFinished(10000);
    }

    // Runs a copy from the folder; its exit code and standard output.
    std::pair<int, QString> Run(const QString &bin, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath(bin), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << bin.toStdString() << " did not end within 120 s";
            return {-1, QString()};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
    }
};

const QString kCaughtUp = u"Фиксация изменений в остатках после прерванных сохранений: партий 20"_s;

TEST_F(shell_BalanceCatchUp, ABatchRunAndVexctlCatchUpBalancesLeftByAKilledSave)
{
    ASSERT_EQ(Mismatches(), 0);
    ASSERT_NO_FATAL_FAILURE(CrashedSave());
    ASSERT_EQ(Mismatches(), 20 + 4) << "every lot and goods register behind";

    // The batch run: an empty script, the catch-up logged before it runs.
    QFile empty(dir.filePath(u"empty.pas"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("begin\nend.\n");
    empty.close();
    const auto batch = Run(u"vexlager"_s, {u"-USER"_s, u"admin"_s, u"-PASSWORDFILE"_s, passwordFile, u"-DATABASE"_s, db, u"-EXIT"_s,
                                           u"-SCRIPT"_s, dir.filePath(u"empty.pas"_s)});
    EXPECT_EQ(batch.first, 0);
    EXPECT_EQ(Mismatches(), 0);
    QFile log(dir.filePath(u"logs/StartExit.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = Codepage::toUnicode(log.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[1].trimmed().endsWith(kCaughtUp)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].trimmed().endsWith(u"Выход"_s));

    // vexctl attached to the same file for another command.
    ASSERT_NO_FATAL_FAILURE(CrashedSave());
    ASSERT_EQ(Mismatches(), 20 + 4);
    const auto ctl = Run(u"vexctl"_s, {u"user"_s, u"add"_s, u"--db"_s, db, u"--password-file"_s, passwordFile, u"kassa"_s});
    EXPECT_EQ(ctl.first, 0);
    EXPECT_TRUE(ctl.second.split(u'\n').contains(kCaughtUp)) << ctl.second.toStdString();
    EXPECT_EQ(Mismatches(), 0);
}

} // namespace
