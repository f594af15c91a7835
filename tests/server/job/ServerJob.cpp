// One workstation's job on a shared database, run as a process of its own by the server tests:
//   server_job DATABASE PASSWORD-FILE numbers N      saves N outgoing invoice headers, each drawing its
//                                                   number in its saving transaction; one a line
//   server_job DATABASE PASSWORD-FILE lock NAME      takes the named lock ("LOCKED" or "REFUSED");
//                                                   held until a line on standard input
//   server_job DATABASE PASSWORD-FILE login USER USER-PASSWORD-FILE
//                                                   logs the program user in without the dialog:
//                                                   "LOGGED <ID>" or "REFUSED <alert texts>"
//   server_job DATABASE PASSWORD-FILE balances ROUNDS
//                                                   saves ROUNDS outgoing invoices on the lots of the
//                                                   database, running the balances queue after each
//                                                   save, then until the queue is worked off; "DONE"
//   server_job DATABASE PASSWORD-FILE lost           attaches, then on each input line runs a query
//                                                   and prints "OK" or "ERROR <text>", attaching
//                                                   afresh when the previous attachment was lost
// DATABASE is "host/port:/path"; the account is the program's database account, PELORIA.
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "Balances.h"
#include "DM.h"
#include "DocNumbering.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "FbClient.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void say(const QString &s)
{
    std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

bool waitLine()
{
    std::string line;
    return bool(std::getline(std::cin, line));
}

const QString kAccount = QStringLiteral("PELORIA");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        std::fputs("server_job DATABASE PASSWORD-FILE JOB [ARG]\n", stderr);
        return 2;
    }
    const QString database = a[1];
    const QString password = ReadPasswordFile(a[2]);
    const QString job = a[3];
    const QString arg = a.size() > 4 ? a[4] : QString();
    if (password.isEmpty()) {
        std::fputs("password file unreadable\n", stderr);
        return 2;
    }
    try {
        if (job == QLatin1String("numbers")) {
            fb::Database db;
            db.DatabaseName = database;
            db.UserName = kAccount;
            db.Password = password;
            db.Attach();
            TDocNumbering numbering(&db);
            // Documents of one fixed day, storage 1 and no reason.
            const DateTime day = dt::EncodeDate(2024, 3, 20);
            const int n = arg.toInt();
            for (int i = 0; i < n; ++i) {
                // As a saver does: the number drawn in the saving transaction, which then
                // writes the document holding it and commits.
                fb::WorkScope save(&db, true);
                const QString number = numbering.DrawDocNumber(save.transaction(), dtOutInvoice, 1, day, 0);
                uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                 "values (:n, '2024-03-20', 1, 1)"),
                                  {Variant(number.toLongLong())}, save.transaction());
                save.Commit();
                say(number);
            }
            db.Detach();
            return 0;
        }
        if (job == QLatin1String("lock")) {
            const int cut = database.indexOf(QStringLiteral(":/"));
            const QString host = database.left(cut);
            UserProgram()->Clear();
            UserProgram()->SetUserName(kAccount);
            UserProgram()->SetPassword(password);
            UserProgram()->SetServerName(host.section(QLatin1Char('/'), 0, 0));
            UserProgram()->SetPort(host.section(QLatin1Char('/'), 1, 1));
            UserProgram()->SetDatabaseName(database.mid(cut + 1));
            UserProgram()->SetID(1);
            TDM dm;
            dm.Connect(false);
            if (!dm.LockParam(arg)) {
                say(QStringLiteral("REFUSED"));
                return 3;
            }
            // The work done under the lock: this process's mark in a named counter.
            dm.Numbering().SetDBGenerator(QStringLiteral("work_") + arg, QString::number(::getpid()));
            say(QStringLiteral("LOCKED"));
            waitLine();
            dm.UnLockparam(arg, false);
            say(QStringLiteral("RELEASED"));
            return 0;
        }
        if (job == QLatin1String("login")) {
            // The local settings of this workstation alone: the database account's password.
            QTemporaryDir home;
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
            SetProgramFilePath(home.path() + QStringLiteral("/vexlager"));
            GetAppIniFile()->SetDBPassword(password);
            auto port = std::make_shared<TRecordingUiPort>();
            SetUiPort(port);
            const int cut = database.indexOf(QStringLiteral(":/"));
            const QString host = database.left(cut);
            const QString userPassword = a.size() > 5 ? ReadPasswordFile(a[5]) : QString();
            const bool ok = LoginUser(false, arg, true, host.section(QLatin1Char('/'), 1, 1), host.section(QLatin1Char('/'), 0, 0),
                                      database.mid(cut + 1), userPassword, true);
            if (ok) {
                say(QStringLiteral("LOGGED ") + QString::number(UserProgram()->ID()));
                return 0;
            }
            QStringList texts;
            for (const UiRecord &r : port->Records())
                if (!r.Text.isEmpty())
                    texts << r.Text.simplified();
            say(QStringLiteral("REFUSED ") + texts.join(QLatin1Char('|')));
            return 3;
        }
        if (job == QLatin1String("balances")) {
            fb::Database db;
            db.DatabaseName = database;
            db.UserName = kAccount;
            db.Password = password;
            db.Attach();
            std::vector<qint64> lots;
            const Variant rows = uib::UIBQueryValues2DDB(QStringLiteral("select id, (select id_storage from in_invoices h "
                                                                        "where h.id = r.id_in_invoices) from in_invoices_rows r "
                                                                        "order by id"),
                                                         {}, &db);
            qint64 storage = 0;
            for (int i = 0; rows.dimCount() == 2 && i <= rows.highBound(2); ++i) {
                lots.push_back(rows.at(0, i).toInt64());
                storage = rows.at(1, i).toInt64();
            }
            if (lots.empty())
                throw Exception(QStringLiteral("no lots"));
            TGoodsBalances balances(&db);
            const int rounds = arg.toInt();
            const qint64 seed = ::getpid();
            for (int r = 0; r < rounds; ++r) {
                const qint64 doc = uib::UIBExecSQLDB(QStringLiteral("insert into out_invoices (date_doc, id_storage) "
                                                                    "values ('2024-03-20', :s) returning id"),
                                                     {Variant(storage)}, &db, true)
                                       .toInt64();
                for (int k = 0; k < 3; ++k)
                    uib::UIBExecSQLDB(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, "
                                                     "quantity, quantity_dnmr) values (:i, :l, :q, 1)"),
                                      {Variant(doc), Variant(lots[size_t((seed + r * 7 + k * 3) % qint64(lots.size()))]),
                                       Variant(qint64(1 + k))},
                                      &db, true);
                // A failure leaves the work queued, as after a save in the program.
                balances.SetGoodsBalances(r % 4 == 3 ? 0 : doc, true);
            }
            // The timer's retry: the whole queue until a run succeeds.
            bool done = false;
            for (int i = 0; i < 100 && !done; ++i) {
                done = balances.SetGoodsBalances(0, true);
                if (!done)
                    QThread::msleep(100);
            }
            db.Detach();
            say(done ? QStringLiteral("DONE") : QStringLiteral("PENDING"));
            return done ? 0 : 1;
        }
        if (job == QLatin1String("lost")) {
            auto db = std::make_unique<fb::Database>();
            auto attach = [&] {
                db = std::make_unique<fb::Database>();
                db->DatabaseName = database;
                db->UserName = kAccount;
                db->Password = password;
                db->Attach();
            };
            attach();
            say(QStringLiteral("ATTACHED"));
            while (waitLine()) {
                try {
                    if (!db->Connected())
                        attach();
                    uib::UIBQueryValueDB(QStringLiteral("select count(*) from lockers"), {}, db.get());
                    say(QStringLiteral("OK"));
                } catch (const Exception &e) {
                    const auto *fbe = dynamic_cast<const EFbError *>(&e);
                    say(QStringLiteral("ERROR ") + (fbe && fb::IsConnectionLost(*fbe) ? QStringLiteral("LOST ") : QString())
                        + e.message().simplified());
                    // A lost attachment is given up; the next line attaches afresh.
                    try {
                        db->Detach();
                    } catch (...) {
                    }
                    db.reset(new fb::Database);
                }
            }
            return 0;
        }
    } catch (const Exception &e) {
        std::fputs(("ERROR " + e.message().simplified() + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 1;
    }
    std::fputs("unknown job\n", stderr);
    return 2;
}
