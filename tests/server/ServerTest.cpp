// Several workstations on one database: separate processes attached through the private
// Firebird server of this binary draw document numbers, take named locks and lose the server.
#include "FBLoginModel.h"
#include "ServerJobs.h"
#include "TestDirs.h"
#include "MyDBIniFile.h"
#include "PrivateProgramFolder.h"
#include "PrivateServer.h"
#include "UibHelpers.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

// Four processes draw 250 numbers of outgoing invoices of one storage each at once; all
// numbers drawn.
std::multiset<qint64> DrawFourTimes250(fb::Database *admin, const std::function<std::unique_ptr<Job>(const QString &)> &run)
{
    const QString storage =
        uib::UIBExecSQLDB(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"), {}, admin, true)
            .toString();
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(run(storage));
    std::multiset<qint64> all;
    for (auto &j : jobs) {
        EXPECT_EQ(j->Finish(), 0) << j->Errors().toStdString();
        for (const QString &line : j->RestOfOutput())
            all.insert(line.toLongLong());
    }
    return all;
}

TEST_F(server, NumbersDrawnByFourProcessesAtOnceAreOneToThousandOnce)
{
    const auto all = DrawFourTimes250(Admin().get(), [this](const QString &storage) {
        return Run({QStringLiteral("numbers"), QStringLiteral("250"), storage});
    });
    ASSERT_EQ(all.size(), 1000u);
    std::set<qint64> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 1000u) << "a number was handed out twice";
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 1000);
}

// With the counters switched off the number is one more than the largest number of the saved
// documents and documents in work: the counter row of the kind and period is locked in the
// saving transaction until it commits, so the second saver waits and counts the first one's
// document.
TEST_F(server, NumbersDrawnWithCountersOffAreNeverHandedOutTwice)
{
    auto admin = Admin();
    TMyDBIniFile(admin.get()).SetDisableGensInDocs(true);
    const auto all = DrawFourTimes250(admin.get(), [this](const QString &storage) {
        return Run({QStringLiteral("numbers"), QStringLiteral("250"), storage});
    });
    ASSERT_EQ(all.size(), 1000u);
    std::set<qint64> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 1000u) << "a number was handed out twice";
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 1000);
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(distinct number_doc) from out_invoices"), {}, admin.get()).toInt64(),
              1000);
}

TEST_F(server, NamedLockIsRefusedWhileHeldAndTakenAfterReleaseOrKill)
{
    const QStringList lock{QStringLiteral("lock"), QStringLiteral("parsing")};
    auto counterOf = [this](const QString &name) {
        auto admin = Admin();
        return uib::UIBQueryValueDB(QStringLiteral("select fvalue from db_generators where name = :n"), {Variant(name)}, admin.get())
            .toString();
    };
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder releases");
        auto a = Run(lock);
        ASSERT_EQ(a->Line(), QStringLiteral("LOCKED")) << a->Errors().toStdString();
        const QString marked = counterOf(QStringLiteral("work_parsing"));
        ASSERT_FALSE(marked.isEmpty());

        auto b = Run(lock);
        EXPECT_EQ(b->Line(), QStringLiteral("REFUSED"));
        EXPECT_EQ(b->Finish(), 3);
        EXPECT_EQ(counterOf(QStringLiteral("work_parsing")), marked) << "the refused process did its work";

        if (killed) {
            a->Kill();
        } else {
            a->Tell();
            EXPECT_EQ(a->Line(), QStringLiteral("RELEASED"));
            EXPECT_EQ(a->Finish(), 0);
        }
        // The server learns of a killed client when its socket closes; 15 s is the bound.
        QElapsedTimer t;
        t.start();
        QString answer;
        std::unique_ptr<Job> c;
        do {
            c = Run(lock);
            answer = c->Line();
        } while (answer != QLatin1String("LOCKED") && t.elapsed() < 15000);
        EXPECT_EQ(answer, QStringLiteral("LOCKED"));
        EXPECT_NE(counterOf(QStringLiteral("work_parsing")), marked);
        c->Tell();
        EXPECT_EQ(c->Finish(), 0);
    }
}

TEST_F(server, LostServerGivesAnErrorAndTheProcessAttachesAgainAfterRestart)
{
    auto j = Run({QStringLiteral("lost")});
    ASSERT_EQ(j->Line(), QStringLiteral("ATTACHED")) << j->Errors().toStdString();
    j->Tell();
    EXPECT_EQ(j->Line(), QStringLiteral("OK"));

    ASSERT_TRUE(srv.Stop());
    j->Tell();
    const QString error = j->Line(60000);
    // An error of the call, within the wait above: no crash and no hang.
    // The layer's own words come first and the attachment counts as lost.
    EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR LOST Потеряно соединение с базой данных: "))) << error.toStdString();

    ASSERT_TRUE(srv.Start()) << srv.Error().toStdString();
    j->Tell();
    EXPECT_EQ(j->Line(), QStringLiteral("OK"));
}

TEST_F(server, TwoUsersLogInAtOnceAndAWrongPasswordIsRefused)
{
    // The key of the program passwords is a local setting: this process's own, like the jobs'.
    UsePrivateProgramFolder();
    const testsrv::Account first{QStringLiteral("kassa1"), QStringLiteral("Пароль1")};
    const testsrv::Account second{QStringLiteral("kassa2"), QStringLiteral("p2")};
    const testsrv::Account wrong{QStringLiteral("kassa2wrong"), QStringLiteral("p3")};
    qint64 id1 = 0, id2 = 0;
    {
        auto admin = Admin();
        id1 = AddProgramUser(admin.get(), first.User, first.Password, 0);
        id2 = AddProgramUser(admin.get(), second.User, second.Password, 0);
    }
    auto login = [this](const QString &user, const testsrv::Account &pass) {
        return Run({QStringLiteral("login"), user, srv.PasswordFile(pass)});
    };
    auto a = login(first.User, first);
    auto b = login(second.User, second);
    auto c = login(second.User, wrong);
    EXPECT_EQ(a->Line(), QStringLiteral("LOGGED %1").arg(id1)) << a->Errors().toStdString();
    EXPECT_EQ(b->Line(), QStringLiteral("LOGGED %1").arg(id2)) << b->Errors().toStdString();
    const QString refused = c->Line();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("REFUSED Пароль указан неверно!"))) << refused.toStdString();
    EXPECT_EQ(a->Finish(), 0);
    EXPECT_EQ(b->Finish(), 0);
    EXPECT_EQ(c->Finish(), 3);
}

TEST_F(server, BalancesQueueRunByTwoProcessesEqualsAFullRecount)
{
    {
        auto admin = Admin();
        auto id = [&](const char *sql, const fb::VarArr &params = {}) {
            return uib::UIBExecSQLDB(QString::fromUtf8(sql), params, admin.get(), true).toInt64();
        };
        const qint64 storage = id("insert into orgs (name, is_storage) values ('s', 1) returning id");
        const qint64 goods = id("insert into goods (code, name) values ('1', 'g') returning id");
        const qint64 in = id("insert into in_invoices (date_doc, id_storage) values ('2024-03-01', :s) returning id", {storage});
        for (int i = 0; i < 12; ++i)
            id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) values (:i, :g, 1000, 1) "
               "returning id",
               {in, goods});
    }
    auto a = Run({QStringLiteral("balances"), QStringLiteral("25")});
    auto b = Run({QStringLiteral("balances"), QStringLiteral("25")});
    EXPECT_EQ(a->Line(120000), QStringLiteral("DONE")) << a->Errors().toStdString();
    EXPECT_EQ(b->Line(120000), QStringLiteral("DONE")) << b->Errors().toStdString();
    EXPECT_EQ(a->Finish(), 0);
    EXPECT_EQ(b->Finish(), 0);

    auto admin = Admin();
    auto value = [&](const char *sql) { return uib::UIBQueryValueDB(QString::fromUtf8(sql), {}, admin.get()).toInt64(); };
    EXPECT_EQ(value("select count(*) from goods_balances_queue"), 0);
    EXPECT_EQ(value("select count(*) from out_invoices_rows"), 2 * 25 * 3);
    EXPECT_EQ(value("select count(*) from in_invoices_rows_reg"), 12) << "one register row per lot";
    // The register against the movements summed independently, lot by lot.
    const Variant rows = uib::UIBQueryValues2DDB(
        QStringLiteral("select r.id, r.quantity - coalesce((select sum(o.quantity) from out_invoices_rows o "
                       "where o.id_in_invoices_rows = r.id), 0), g.balance, coalesce(g.balance_dnmr, 1) "
                       "from in_invoices_rows r left join in_invoices_rows_reg g on g.id_in_invoices_rows = r.id order by r.id"),
        {}, admin.get());
    ASSERT_EQ(rows.dimCount(), 2);
    ASSERT_EQ(rows.highBound(2), 11);
    for (int i = 0; i <= 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(2, i).toInt64(), rows.at(1, i).toInt64());
        EXPECT_EQ(rows.at(3, i).toInt64(), 1);
    }
}

// vexctl on the server: the database from the schema and the program's account with the
// schema's rights, both from owner-only password files that never show in the output.
TEST_F(server, VexctlCreatesADatabaseAndTheAccountAndRefusesTheBuiltInPassword)
{
    const QString vexctl = vex::test::BinaryDir(u"/bin/vexctl");
    struct Result
    {
        int code;
        QString output;
    };
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(vexctl, args);
        p.waitForFinished(120000);
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    };
    const testsrv::Account kassa{QStringLiteral("KASSA"), QStringLiteral("k4ssa'Пароль")};
    const testsrv::Account builtIn{QStringLiteral("builtin"), QStringLiteral("mardune")};
    const QString sysFile = srv.PasswordFile(srv.Sysdba());
    const QString created = srv.DatabaseString(QStringLiteral("byvexctl.fdb"));
    std::vector<Result> results;

    results.push_back(run({QStringLiteral("db"), QStringLiteral("create"), created, QStringLiteral("--sysdba-password-file"), sysFile}));
    EXPECT_EQ(results.back().code, 0) << results.back().output.toStdString();
    auto account = [&](const testsrv::Account &pass) {
        return run({QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("--db"), created,
                    QStringLiteral("--sysdba-password-file"), sysFile, QStringLiteral("--password-file"), srv.PasswordFile(pass),
                    QStringLiteral("kassa")});
    };
    results.push_back(account(kassa));
    EXPECT_EQ(results.back().code, 0) << results.back().output.toStdString();
    {
        fb::Database db;
        db.DatabaseName = created;
        db.UserName = kassa.User;
        db.Password = kassa.Password;
        db.Attach();
        EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from lockers"), {}, &db).toInt64(), 0)
            << "the account has the schema's rights";
        uib::UIBExecSQLDB(QStringLiteral("insert into lockers (name) values ('x')"), {}, &db, true);
        // made without waiting for the disk, the finished database waits for it at every commit
        EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select mon$forced_writes from mon$database"), {}, &db).toInt64(), 1);
    }
    {
        // Another program as that account: isql-fb updates an index's statistics, which only the
        // owner, an administrator or a holder of ALTER ANY TABLE may do. The password travels in
        // the environment, never on the command line.
        const auto statistics = [&] {
            fb::Database db;
            db.DatabaseName = created;
            db.UserName = kassa.User;
            db.Password = kassa.Password;
            db.Attach();
            return uib::UIBQueryValueDB(QStringLiteral("select i.rdb$statistics from rdb$indices i join rdb$relation_constraints c "
                                                       "on c.rdb$index_name = i.rdb$index_name where c.rdb$relation_name = 'LOCKERS' "
                                                       "and c.rdb$constraint_type = 'PRIMARY KEY'"),
                                        {}, &db)
                .toDouble();
        };
        const double before = statistics();
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), kassa.User);
        env.insert(QStringLiteral("ISC_PASSWORD"), kassa.Password);
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), created});
        ASSERT_TRUE(isql.waitForStarted(10000));
        isql.write("set term ^;\nexecute block as declare n varchar(63); begin select trim(rdb$index_name) from "
                   "rdb$relation_constraints where rdb$relation_name = 'LOCKERS' and rdb$constraint_type = 'PRIMARY KEY' "
                   "into :n; execute statement 'set statistics index ' || n; end^\nset term ;^\ncommit;\n");
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(60000));
        const QString err = QString::fromUtf8(isql.readAllStandardError());
        EXPECT_EQ(isql.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.trimmed().isEmpty()) << err.toStdString();
        EXPECT_NE(statistics(), before) << "one row in LOCKERS: the key's selectivity is 1 after the update";
    }
    results.push_back(account(builtIn));
    EXPECT_EQ(results.back().code, 1);
    EXPECT_TRUE(results.back().output.contains(QStringLiteral("открыл бы всю базу любому в сети")))
        << results.back().output.toStdString();
    // A password file others may read is refused as well.
    QFile::setPermissions(srv.PasswordFile(kassa), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    results.push_back(account(kassa));
    EXPECT_EQ(results.back().code, 1);
    QFile::setPermissions(srv.PasswordFile(kassa), QFile::ReadOwner | QFile::WriteOwner);

    for (const Result &r : results)
        for (const QString &secret : {kassa.Password, builtIn.Password, srv.Sysdba().Password})
            EXPECT_FALSE(r.output.contains(secret)) << r.output.toStdString();
}


// Two and four workstations sell the last units of one lot at the same moment, by outgoing
// invoices, cash receipts and both, and two lots taken in opposite orders: with balances as a
// hard limit no lot goes below 0, exactly its units are sold, every other save is refused with
// "Запрещены отрицательные остатки!", no save that succeeded warns about its balances, and the
// registers equal the sums of the rows. With VEX_SELL_UNCHECKED=1 the limit is off (no lock,
// no recount) and the rounds must oversell, which shows the rounds catch it.
TEST_F(server, TheLastUnitsOfALotAreSoldOnceWhateverSellsThemAtOnce)
{
    const bool unchecked = qgetenv("VEX_SELL_UNCHECKED") == "1";
    auto admin = Admin();
    {
        TMyDBIniFile ini(admin.get());
        ini.SetCannotMinusOstat(!unchecked);
    }
    SellStock stock(admin.get());
    const qint64 goodsA = stock.Goods(QStringLiteral("Анальгин")), goodsB = stock.Goods(QStringLiteral("Цитрамон"));
    std::vector<std::unique_ptr<Job>> out, cash;
    for (int i = 0; i < 4; ++i) {
        out.push_back(Run({QStringLiteral("sell"), QStringLiteral("out")}));
        cash.push_back(Run({QStringLiteral("sell"), QStringLiteral("cash")}));
    }
    struct Round
    {
        const char *name;
        std::vector<Job *> sellers;
        qint64 lotUnits, unitsEach;
        bool twoLots;   // every other seller names the two lots the other way round
    };
    const std::vector<Round> rounds = {
        {"two invoices", {out[0].get(), out[1].get()}, 2, 2, false},
        {"four invoices", {out[0].get(), out[1].get(), out[2].get(), out[3].get()}, 2, 1, false},
        {"two receipts", {cash[0].get(), cash[1].get()}, 2, 2, false},
        {"four receipts", {cash[0].get(), cash[1].get(), cash[2].get(), cash[3].get()}, 3, 1, false},
        {"invoices and receipts", {out[0].get(), cash[0].get(), out[1].get(), cash[1].get()}, 2, 1, false},
        {"two lots in opposite orders", {out[2].get(), cash[2].get(), out[3].get(), cash[3].get()}, 2, 2, true},
    };
    constexpr int kRepeats = 5;
    const QString refusal = QStringLiteral("Запрещены отрицательные остатки!");
    int oversold = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        for (const Round &r : rounds) {
            SCOPED_TRACE(::testing::Message() << r.name << " #" << repeat);
            const qint64 a = stock.Lot(goodsA, r.lotUnits), b = r.twoLots ? stock.Lot(goodsB, r.lotUnits) : 0;
            for (size_t i = 0; i < r.sellers.size(); ++i) {
                const QString lots = !r.twoLots ? QString::number(a)
                                     : i % 2 == 0 ? QStringLiteral("%1,%2").arg(a).arg(b)
                                                  : QStringLiteral("%1,%2").arg(b).arg(a);
                r.sellers[i]->Send(lots + QLatin1Char(' ') + QString::number(r.unitsEach));
            }
            for (Job *j : r.sellers)
                ASSERT_EQ(j->Line(), QStringLiteral("READY")) << j->Errors().toStdString();
            for (Job *j : r.sellers)
                j->Tell();
            int saved = 0;
            for (Job *j : r.sellers) {
                const QString result = j->Line();
                if (result.startsWith(QLatin1String("SAVED"))) {
                    ++saved;
                    EXPECT_FALSE(result.startsWith(QLatin1String("SAVED WARNED")))
                        << "a save that succeeded warned that its balances were left for later: " << result.toStdString();
                } else {
                    EXPECT_TRUE(unchecked || (result.startsWith(QLatin1String("REFUSED")) && result.endsWith(refusal)))
                        << result.toStdString() << j->Errors().toStdString();
                }
            }
            for (qint64 lot : {a, b}) {
                if (!lot)
                    continue;
                oversold += stock.Left(lot) < 0;
                if (!unchecked) {
                    EXPECT_EQ(stock.Left(lot), 0) << "a lot oversold or left unsold";
                }
            }
            if (!unchecked) {
                EXPECT_EQ(saved, int(r.lotUnits / r.unitsEach));
            }
        }
    if (unchecked) {
        EXPECT_GT(oversold, 0) << "without the lock and recount the rounds must oversell";
        return;
    }
    EXPECT_EQ(oversold, 0);
    for (auto *jobs : {&out, &cash})
        for (auto &j : *jobs) {
            j->Send(QString());
            EXPECT_EQ(j->Finish(), 0) << j->Errors().toStdString();
        }
    stock.WorkOffQueue();
    EXPECT_EQ(stock.RegisterMismatches(), 0);
}

// A process killed after the commit of a large save and before its balance step leaves the
// lot and goods registers behind; the next program to connect catches them up.
TEST_F(server, BalancesLeftByAProcessKilledAfterItsCommitAreCaughtUpAtTheNextConnect)
{
    auto admin = Admin();
    SellStock stock(admin.get());
    QStringList lots;
    for (int g = 0; g < 10; ++g) {
        const qint64 goods = stock.Goods(QStringLiteral("Товар %1").arg(g));
        for (int l = 0; l < 10; ++l)
            lots << QString::number(stock.Lot(goods, 5));
    }
    ASSERT_EQ(stock.RegisterMismatches(), 0);
    {
        auto j = Run({QStringLiteral("crash"), lots.join(QLatin1Char(','))});
        ASSERT_EQ(j->Line(120000), QStringLiteral("COMMITTED")) << j->Errors().toStdString();
        j->Kill();
    }
    EXPECT_EQ(stock.Value("select count(*) from out_invoices_rows"), 100);
    EXPECT_EQ(stock.RegisterMismatches(), 100 + 10) << "every lot and goods register behind";
    auto c = Run({QStringLiteral("connect")});
    EXPECT_EQ(c->Line(120000), QStringLiteral("DONE")) << c->Errors().toStdString();
    EXPECT_EQ(c->Finish(), 0);
    EXPECT_EQ(stock.RegisterMismatches(), 0);
}

// Another workstation holds a lot's row (its open transaction updated it) longer than the lock
// wait of 10 s while an outgoing invoice and a cash receipt are saved on the lot in processes of
// their own: each save is refused with the Russian text naming the goods and the lot's series,
// and nothing of either is stored; once the holder commits, both save.
TEST_F(server, ALotHeldByAnotherWorkstationRefusesTheSavesInRussianUntilItIsReleased)
{
    auto admin = Admin();
    {
        TMyDBIniFile ini(admin.get());
        ini.SetCannotMinusOstat(true);
    }
    SellStock stock(admin.get());
    const qint64 goods = stock.Goods(QStringLiteral("Аспирин"));
    const qint64 lot = stock.Lot(goods, 5);
    const qint64 card = uib::UIBExecSQLDB(QStringLiteral("insert into cards (id_goods, seria) values (:g, 'AB1') returning id"),
                                          {Variant(goods)}, admin.get(), true)
                            .toInt64();
    uib::UIBExecSQLDB(QStringLiteral("update in_invoices_rows set id_cards = :c where id = :l"), {Variant(card), Variant(lot)},
                      admin.get(), true);
    const qint64 docs = stock.Value("select count(*) from out_invoices");
    std::vector<std::unique_ptr<Job>> sellers;
    sellers.push_back(Run({QStringLiteral("sell"), QStringLiteral("out")}));
    sellers.push_back(Run({QStringLiteral("sell"), QStringLiteral("cash")}));

    // The holder: another workstation's transaction that changed the lot's row.
    auto holderDb = Admin();
    fb::Transaction holder(nullptr, holderDb.get());
    holder.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("concurrency")};
    holder.StartTransaction();
    uib::UIBExecSQLTr(QStringLiteral("update in_invoices_rows set price_out = price_out where id = :l"), {Variant(lot)}, &holder);
    QElapsedTimer held;
    held.start();

    const QString refusal = QStringLiteral("Партия товара \"Аспирин\" (серия AB1) сейчас изменяется на другом рабочем месте. "
                                           "Повторите сохранение через несколько секунд.");
    for (auto &j : sellers) {
        j->Send(QStringLiteral("%1 1").arg(lot));
        ASSERT_EQ(j->Line(), QStringLiteral("READY")) << j->Errors().toStdString();
    }
    for (auto &j : sellers)
        j->Tell();
    EXPECT_EQ(sellers[0]->Line(), QStringLiteral("REFUSED ") + refusal);
    EXPECT_EQ(sellers[1]->Line(), QStringLiteral("REFUSED Сохранение чека розницы: ") + refusal);
    EXPECT_GE(held.elapsed(), 10000) << "refused before the lock wait ran out";
    EXPECT_EQ(stock.Value("select count(*) from out_invoices"), docs) << "a refused save stored its document";
    // Held 12 s in all, then committed.
    if (held.elapsed() < 12000)
        QThread::msleep(12000 - held.elapsed());
    holder.Commit();

    for (auto &j : sellers) {
        j->Send(QStringLiteral("%1 1").arg(lot));
        ASSERT_EQ(j->Line(), QStringLiteral("READY")) << j->Errors().toStdString();
        j->Tell();
        EXPECT_EQ(j->Line(), QStringLiteral("SAVED"));
    }
    EXPECT_EQ(stock.Value("select count(*) from out_invoices"), docs + 2);
    EXPECT_EQ(stock.Left(lot), 3);
    for (auto &j : sellers) {
        j->Send(QString());
        EXPECT_EQ(j->Finish(), 0) << j->Errors().toStdString();
    }
}

// Another workstation holds the numbering counter's row for 25 s while a process of its own
// saves an outgoing invoice drawing its number: after the 20 s budget the save is refused with
// the numbering's Russian text naming the counter and the document kind, the engine's English
// text only in that process's lock log; once the holder commits, the number comes.
TEST_F(server, ANumberingCounterHeldElsewhereIsNamedInRussianAndTheEngineTextIsLogged)
{
    auto admin = Admin();
    const QString storage =
        uib::UIBExecSQLDB(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"), {}, admin.get(), true)
            .toString();
    // The saves' own data folder, so their logs can be read.
    QTemporaryDir data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("XDG_DATA_HOME", value); }
    } restore{oldData};
    {
        auto first = Run({QStringLiteral("numbers"), QStringLiteral("1"), storage});
        ASSERT_EQ(first->Finish(), 0) << first->Errors().toStdString();
    }
    const QString counter =
        uib::UIBQueryValueDB(QStringLiteral("select name from db_generators where name starting with 'GEN_DOCS_1_'"), {}, admin.get())
            .toString();
    ASSERT_FALSE(counter.isEmpty());

    auto holderDb = Admin();
    fb::Transaction holder(nullptr, holderDb.get());
    holder.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("concurrency")};
    holder.StartTransaction();
    uib::UIBExecSQLTr(QStringLiteral("update db_generators set fvalue = fvalue where name = :n"), {Variant(counter)}, &holder);
    QElapsedTimer held;
    held.start();
    auto second = Run({QStringLiteral("numbers"), QStringLiteral("1"), storage});
    EXPECT_EQ(second->Finish(), 1);
    const QString errors = second->Errors().trimmed();
    EXPECT_GE(held.elapsed(), 20000) << "refused before the 20 s budget ran out";
    EXPECT_EQ(errors, QStringLiteral("ERROR Не могу организовать запрос нового номера документа Сообщение: Не могу заблокировать "
                                     "данные для проверки следующего номера. Попробуйте повторить позже. Сообщение: Счетчик номеров \"")
                          + counter + QStringLiteral("\" (расходная накладная) занят другим рабочим местом."));
    EXPECT_FALSE(errors.contains(QStringLiteral("concurrent"), Qt::CaseInsensitive)) << errors.toStdString();
    QString logged;
    QDirIterator it(data.path(), {QStringLiteral("NumberLocks*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            logged += QString::fromLatin1(f.readAll());
    }
    EXPECT_TRUE(logged.contains(counter + QStringLiteral(": "))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("concurrent transaction"))) << logged.toStdString();
    // Held 25 s in all, then committed: the next save draws the next number.
    if (held.elapsed() < 25000)
        QThread::msleep(25000 - held.elapsed());
    holder.Commit();
    auto third = Run({QStringLiteral("numbers"), QStringLiteral("1"), storage});
    EXPECT_EQ(third->Finish(), 0) << third->Errors().toStdString();
    EXPECT_EQ(third->RestOfOutput(), QStringList{QStringLiteral("2")});
}
