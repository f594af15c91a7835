#pragma once
// What the tests of several workstations share: a workstation as a server_job process with its
// standard input and output, the fixture over a fresh database of the private server, and the
// stock that the selling jobs sell from.
#include "PrivateServer.h"
#include "TestDirs.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// One workstation: a server_job process with its standard input and output.
class Job
{
public:
    Job(const QString &database, const QString &passwordFile, const QStringList &job)
    {
        FProc.setProcessChannelMode(QProcess::SeparateChannels);
        FProc.start(vex::test::BinaryDir(u"/bin/server_job"), QStringList{database, passwordFile} + job);
        FProc.waitForStarted(10000);
    }
    ~Job()
    {
        if (FProc.state() != QProcess::NotRunning) {
            FProc.kill();
            FProc.waitForFinished(10000);
        }
    }
    // The next line of output ("" when none came within ms).
    QString Line(int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!FProc.canReadLine()) {
            if (FProc.state() == QProcess::NotRunning && !FProc.bytesAvailable())
                return QString();
            if (t.elapsed() > ms)
                return QString();
            FProc.waitForReadyRead(100);
        }
        return QString::fromUtf8(FProc.readLine()).trimmed();
    }
    void Tell() { Send(QStringLiteral("go")); }
    void Send(const QString &line)
    {
        FProc.write((line + QLatin1Char('\n')).toUtf8());
        FProc.waitForBytesWritten(5000);
    }
    // Exit code after the end (-1 when it did not end within ms or crashed).
    int Finish(int ms = 120000)
    {
        if (!FProc.waitForFinished(ms) && FProc.state() != QProcess::NotRunning)
            return -1;
        return FProc.exitStatus() == QProcess::NormalExit ? FProc.exitCode() : -1;
    }
    QStringList RestOfOutput() { return QString::fromUtf8(FProc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString Errors() { return QString::fromUtf8(FProc.readAllStandardError()); }
    void Kill() { ::kill(pid_t(FProc.processId()), SIGKILL); FProc.waitForFinished(10000); }

private:
    QProcess FProc;
};

class server : public ::testing::Test
{
protected:
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    QString database;

    void SetUp() override
    {
        ASSERT_TRUE(srv.Start()) << srv.Error().toStdString();
        database = srv.FreshDatabase();
    }
    std::unique_ptr<Job> Run(const QStringList &job)
    {
        return std::make_unique<Job>(database, srv.PasswordFile(srv.User()), job);
    }
    // An attachment of the administrator through the server.
    std::unique_ptr<fb::Database> Admin()
    {
        auto db = std::make_unique<fb::Database>();
        db->DatabaseName = database;
        db->UserName = srv.Sysdba().User;
        db->Password = srv.Sysdba().Password;
        db->Attach();
        return db;
    }
};

// Stock for selling through the program's savers: a storage, the sale reason "01", goods, and
// lots received on 2024-03-01 with their registers up to date.
class SellStock
{
public:
    explicit SellStock(fb::Database *admin) : FDB(admin)
    {
        Storage = id("insert into orgs (name, is_storage) values ('Аптека', 1) returning id");
        id("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id");
        In = id("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) values (1, '2024-03-01', :s, 1) returning id",
                {Storage});
    }
    qint64 Goods(const QString &name) { return id("insert into goods (code, name, nds) values (:n, :n, 10) returning id", {name}); }
    qint64 Lot(qint64 goods, qint64 units)
    {
        const qint64 lot = id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, "
                              "nds_out) values (:i, :g, :q, 1, 10, 12, 10, 10) returning id",
                              {In, goods, units});
        WorkOffQueue();
        return lot;
    }
    // A lot another attachment still holds stays queued and is taken on a later call, as the
    // program's own catch-up does.
    void WorkOffQueue()
    {
        for (int i = 0; i < 100; ++i) {
            uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {}, FDB, true);
            if (Value("select count(*) from goods_balances_queue") == 0)
                return;
            QThread::msleep(100);
        }
    }
    qint64 Value(const char *sql, const fb::VarArr &params = {})
    {
        return uib::UIBQueryValueDB(QString::fromUtf8(sql), params, FDB).toInt64();
    }
    // Lot and goods register rows that differ from the balances summed from the rows.
    qint64 RegisterMismatches()
    {
        return Value("select count(*) from in_invoices_rows r where coalesce((select g.balance from in_invoices_rows_reg g "
                     "where g.id_in_invoices_rows = r.id), 0) <> r.quantity - coalesce((select sum(o.quantity) from "
                     "out_invoices_rows o where o.id_in_invoices_rows = r.id), 0)")
               + Value("select count(*) from (select r.id_goods, h.id_storage, sum(r.quantity - coalesce((select sum(o.quantity) "
                       "from out_invoices_rows o where o.id_in_invoices_rows = r.id), 0)) as b from in_invoices_rows r "
                       "join in_invoices h on h.id = r.id_in_invoices group by 1, 2) s where coalesce((select gr.balance "
                       "from goods_registries gr where gr.id_goods = s.id_goods and gr.id_storage = s.id_storage), 0) <> s.b");
    }
    // The lot's balance summed from its rows.
    qint64 Left(qint64 lot)
    {
        return Value("select r.quantity - coalesce((select sum(o.quantity) from out_invoices_rows o where "
                     "o.id_in_invoices_rows = r.id), 0) from in_invoices_rows r where r.id = :l",
                     {lot});
    }

    qint64 Storage = 0, In = 0;

private:
    qint64 id(const char *sql, const fb::VarArr &params = {})
    {
        return uib::UIBExecSQLDB(QString::fromUtf8(sql), params, FDB, true).toInt64();
    }
    fb::Database *FDB;
};

