// One workstation's job on a shared database, run as a process of its own by the server tests:
//   server_job DATABASE PASSWORD-FILE numbers N STORAGE
//                                                   saves N outgoing invoice headers of the storage,
//                                                   each drawing its number in its saving
//                                                   transaction; the numbers one a line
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
//   server_job DATABASE PASSWORD-FILE sell KIND     sells through the program's savers (KIND "out":
//                                                   outgoing invoices, "cash": cash receipts) or by
//                                                   a script's SQL ("sql": the data module's
//                                                   ExecSQL, as DBExecSQL runs it, a statement per
//                                                   row); per input line "LOT[,LOT...] UNITS
//                                                   [YYYY-MM-DD [NUMBER]]" it prepares the document
//                                                   of UNITS of each lot in that order, dated that
//                                                   day (a receipt's cash-desk number NUMBER), and
//                                                   says "READY", then on the next line saves it:
//                                                   "SAVED", "SAVED WARNED" (balances left queued)
//                                                   or "REFUSED <text>"
//   server_job DATABASE PASSWORD-FILE redate KIND   moves incoming invoices to another day (KIND
//                                                   "saver": the program's incoming saver, "sql":
//                                                   the data module's ExecSQL); per input line
//                                                   "INVOICE YYYY-MM-DD" it opens the invoice and
//                                                   says "READY", then on the next line saves it:
//                                                   "SAVED" or "REFUSED <text>"
//   server_job DATABASE PASSWORD-FILE crash LOT[,LOT...]
//                                                   commits an outgoing invoice of one unit from each
//                                                   lot, says "COMMITTED" and waits (to be killed)
//                                                   before the balance step of a save
//   server_job DATABASE PASSWORD-FILE connect        connects the data module as the program does at
//                                                   start and says "DONE" once the balances queue
//                                                   is empty ("PENDING" after 60 s)
// DATABASE is "host/port:/path" (or the path of an embedded file for the jobs that connect the
// data module); the account is the program's database account, PELORIA.
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "Balances.h"
#include "CashDocSave.h"
#include "DM.h"
#include "NamedLocks.h"
#include "DBThread.h"
#include "DocNumbering.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "FbClient.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <memory>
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

// The program's data module on the server, connected as the program connects it.
std::unique_ptr<TDM> connectDM(const QString &database, const QString &password)
{
    // A path without a host is an embedded database file.
    const int cut = database.indexOf(QStringLiteral(":/"));
    const QString host = cut < 0 ? QString() : database.left(cut);
    UserProgram()->Clear();
    UserProgram()->SetUserName(kAccount);
    UserProgram()->SetPassword(password);
    UserProgram()->SetServerName(host.section(QLatin1Char('/'), 0, 0));
    UserProgram()->SetPort(host.section(QLatin1Char('/'), 1, 1));
    UserProgram()->SetDatabaseName(database.mid(cut + 1));
    UserProgram()->SetID(1);
    auto dm = std::make_unique<TDM>();
    dm->Connect(false);
    return dm;
}

std::vector<qint64> lotsOf(const QString &list)
{
    std::vector<qint64> lots;
    for (const QString &l : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        lots.push_back(l.toLongLong());
    return lots;
}

qint64 storageOf(TDM &dm, qint64 lot)
{
    return dm.QueryValue(QStringLiteral("select h.id_storage from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices "
                                        "where r.id = :id"),
                         {Variant(lot)}, nullptr)
        .toInt64();
}
qint64 saleReason(TDM &dm) { return dm.QueryValue(QStringLiteral("select id from doc_reasons where code = '01'"), {}, nullptr).toInt64(); }

// A day of the job's input ("YYYY-MM-DD"); 0 when there is none.
DateTime dayOf(const QStringList &words, int i)
{
    const QDate d = i < words.size() ? QDate::fromString(words[i], Qt::ISODate) : QDate();
    return d.isValid() ? dt::EncodeDate(d.year(), d.month(), d.day()) : 0;
}

QString refusedOrSaved(const QString &error) { return error.isEmpty() ? QStringLiteral("SAVED") : QStringLiteral("REFUSED ") + error.simplified(); }

// A sale of the lots by the program's outgoing invoice: the storage of the first lot, the sale
// reason "01".
std::unique_ptr<OutInvoiceDocument> outInvoice(TDM &dm, const std::vector<qint64> &lots, qint64 units)
{
    auto doc = std::make_unique<OutInvoiceDocument>(&dm);
    doc->NoDialog = true;
    doc->IDStorage = storageOf(dm, lots.front());
    doc->IDDocReason = saleReason(dm);
    if (!doc->NewInvoice())
        throw Exception(QStringLiteral("no new invoice: ") + doc->MSGResult);
    for (qint64 l : lots)
        doc->AddRow(l, RationalInit(units), Currency::fromDouble(12), false);
    return doc;
}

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
            // Documents of one fixed day, the storage given and no reason.
            const DateTime day = dt::EncodeDate(2024, 3, 20);
            const qint64 storage = a.size() > 5 ? a[5].toLongLong() : 0;
            const int n = arg.toInt();
            for (int i = 0; i < n; ++i) {
                // As a saver does: the number drawn in the saving transaction, which then
                // writes the document holding it and commits.
                fb::WorkScope save(&db, true);
                const QString number = numbering.DrawDocNumber(save.transaction(), dtOutInvoice, storage, day, 0);
                uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                 "values (:n, '2024-03-20', :s, 1)"),
                                  {Variant(number.toLongLong()), Variant(storage)}, save.transaction());
                save.Commit();
                say(number);
            }
            db.Detach();
            return 0;
        }
        if (job == QLatin1String("sell")) {
            SetUiPort(std::make_shared<TRecordingUiPort>());
            auto dm = connectDM(database, password);
            std::string line;
            while (std::getline(std::cin, line)) {
                const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (w.size() < 2)
                    break;
                const std::vector<qint64> lots = lotsOf(w[0]);
                const qint64 units = w[1].toLongLong();
                const DateTime day = dayOf(w, 2);
                const int number = w.size() > 3 ? w[3].toInt() : 0;
                std::unique_ptr<OutInvoiceDocument> doc;
                TCashDocInput cash;
                qint64 scripted = 0;
                if (arg == QLatin1String("out")) {
                    doc = outInvoice(*dm, lots, units);
                    if (day)
                        doc->DateDoc = day;
                } else if (arg == QLatin1String("sql")) {
                    scripted = dm->ExecSQL(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, "
                                                          "doc_status) values (:n, :d, :s, :r, 1) returning id"),
                                           {number ? Variant(number) : Variant::null(), Variant::fromDateTime(day),
                                            Variant(storageOf(*dm, lots.front())), Variant(saleReason(*dm))})
                                   .toInt64();
                } else {
                    // The cash desk dates its receipt today.
                    if (day)
                        dt::SetNowForTests(day + 0.5);
                    cash.CashNumberDoc = number;
                    cash.Storage = storageOf(*dm, lots.front());
                    cash.DocReason = saleReason(*dm);
                    cash.CannotMinusOstat = dm->Ini()->CannotMinusOstat();
                    for (qint64 l : lots) {
                        TCashDocRow r;
                        r.Id = l;
                        r.IdGoods = dm->QueryValue(QStringLiteral("select id_goods from in_invoices_rows where id = :id"), {Variant(l)},
                                                   nullptr)
                                        .toInt64();
                        r.Quantity = units;
                        r.Price = Currency::fromDouble(12);
                        cash.Rows << r;
                    }
                }
                say(QStringLiteral("READY"));
                if (!waitLine())
                    break;
                if (scripted) {
                    QString error;
                    try {
                        for (qint64 l : lots)
                            dm->ExecSQL(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, "
                                                       "id_goods, quantity, quantity_dnmr, price) values (:o, :l, (select id_goods "
                                                       "from in_invoices_rows where id = :l), :q, 1, 12)"),
                                        {Variant(scripted), Variant(l), Variant(units)});
                    } catch (const Exception &e) {
                        error = e.message();
                    }
                    say(refusedOrSaved(error));
                } else if (doc) {
                    OutInvoiceSaver saver(*doc);
                    if (saver.SaveInvoice())
                        say(saver.AfterCommitWarning ? QStringLiteral("SAVED WARNED ") + doc->MSGResult.simplified()
                                                     : QStringLiteral("SAVED"));
                    else
                        say(QStringLiteral("REFUSED ") + doc->MSGResult.simplified());
                    doc->CloseInvoice(true);
                } else {
                    try {
                        say(SaveCashDoc(cash).PartialBalance ? QStringLiteral("SAVED WARNED") : QStringLiteral("SAVED"));
                    } catch (const Exception &e) {
                        say(QStringLiteral("REFUSED ") + e.message().simplified());
                    }
                }
            }
            return 0;
        }
        if (job == QLatin1String("redate")) {
            SetUiPort(std::make_shared<TRecordingUiPort>());
            auto dm = connectDM(database, password);
            std::string line;
            while (std::getline(std::cin, line)) {
                const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (w.size() != 2)
                    break;
                const qint64 invoice = w[0].toLongLong();
                const DateTime day = dayOf(w, 1);
                std::unique_ptr<InInvoiceDocument> doc;
                if (arg == QLatin1String("saver")) {
                    doc = std::make_unique<InInvoiceDocument>(dm.get());
                    doc->NoDialog = true;
                    doc->IsAdmin = [] { return true; };
                    doc->OpenInvoice(invoice, 0);
                    if (doc->ActiveID() != invoice)
                        throw Exception(QStringLiteral("no invoice ") + QString::number(invoice));
                    doc->DateDoc = day;
                }
                say(QStringLiteral("READY"));
                if (!waitLine())
                    break;
                QString error;
                if (doc) {
                    if (!InInvoiceSaver(*doc).Save())
                        error = doc->MSGResult;
                    doc->CloseInvoice(true);
                } else {
                    try {
                        dm->ExecSQL(QStringLiteral("update in_invoices set date_doc = :d where id = :id"),
                                    {Variant::fromDateTime(day), Variant(invoice)});
                    } catch (const Exception &e) {
                        error = e.message();
                    }
                }
                say(refusedOrSaved(error));
            }
            return 0;
        }
        if (job == QLatin1String("crash")) {
            SetUiPort(std::make_shared<TRecordingUiPort>());
            auto dm = connectDM(database, password);
            auto doc = outInvoice(*dm, lotsOf(arg), 1);
            // The save's write and commit alone: the balance step would follow.
            OutInvoiceSaver saver(*doc);
            if (!saver.Write())
                throw Exception(doc->MSGResult);
            say(QStringLiteral("COMMITTED"));
            waitLine();
            return 0;
        }
        if (job == QLatin1String("connect")) {
            SetUiPort(std::make_shared<TRecordingUiPort>());
            auto dm = connectDM(database, password);
            QElapsedTimer waited;
            waited.start();
            auto pending = [&] {
                return !dm->QueryValue(QStringLiteral("select first 1 1 from goods_balances_queue"), {}, nullptr).isNullOrEmpty();
            };
            WaitProcessingEvents([&] { return pending() && waited.elapsed() < 60000; });
            say(pending() ? QStringLiteral("PENDING") : QStringLiteral("DONE"));
            return 0;
        }
        if (job == QLatin1String("lock")) {
            auto dmOwn = connectDM(database, password);
            TDM &dm = *dmOwn;
            if (!dm.Locks().LockParam(arg)) {
                say(QStringLiteral("REFUSED"));
                return 3;
            }
            // The work done under the lock: this process's mark in a named counter.
            dm.Numbering().SetDBGenerator(QStringLiteral("work_") + arg, QString::number(::getpid()));
            say(QStringLiteral("LOCKED"));
            waitLine();
            dm.Locks().UnLockparam(arg, false);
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
                    // Two issues from one lot take turns: the one that finds the lot held is
                    // refused and tries again, as a script would.
                    for (int tries = 1;; ++tries) {
                        try {
                            uib::UIBExecSQLDB(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, "
                                                             "quantity, quantity_dnmr) values (:i, :l, :q, 1)"),
                                              {Variant(doc), Variant(lots[size_t((seed + r * 7 + k * 3) % qint64(lots.size()))]),
                                               Variant(qint64(1 + k))},
                                              &db, true);
                            break;
                        } catch (const Exception &e) {
                            if (tries >= 500 || !e.message().contains(QStringLiteral("сейчас изменяется на другом рабочем месте")))
                                throw;
                            QThread::msleep(10);
                        }
                    }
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
