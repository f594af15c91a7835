/*
 * Gives the list tests a small known database and runs a list query the way the list loads it. The
 * insert helpers return the new row's id, so records are chained parents first: organisation,
 * invoice, row, mark. A test passes a query or a filter to Load, which fills a MemDataSet on a
 * database thread and hands back the error text; the static helpers then read that table. The
 * inserts go through db(), so the base SetUp has to run before them.
 */
#pragma once
// The marking client's fixture (a data module on a fresh database, the stand-in service on
// 127.0.0.1) with the incoming marks seed: head organisation H with its storage S1, a second
// head organisation H2 without storages, supplier SUP; invoice I1 of S1 from SUP with rows R1
// (marked lot; marks M1 with a 27-character SGTIN, M2 requested with two history rows, M3 an
// SSCC), R2 (marked lot, no marks) and R3 (unmarked lot, no marks).
#include "DBThread.h"
#include "RefLookups.h"
#include "EventLoopWait.h"
#include "MarkingFixture.h"
#include "MarksListLoad.h"
#include "MarksSeed.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QSet>

class MarksLists : public marking_client
{
protected:
    qint64 H = 0, S1 = 0, H2 = 0, SUP = 0, reason = 0, goods = 0, I1 = 0, R1 = 0, R2 = 0, R3 = 0, M1 = 0, M2 = 0, M3 = 0;
    const QString sgtin1 = QStringLiteral("046012345678905ABCDEFGHIJKL");
    // The same SGTIN as scanned: 01 before the 14-digit GTIN 04601234567890, 21 before the serial
    // 5ABCDEFGHIJKL, then character 29 (the GS1 group separator) closing the variable-length
    // serial before 91. Keep it in step with sgtin1, which is the GTIN and the serial joined.
    const QString barcode1 = QStringLiteral("0104601234567890215ABCDEFGHIJKL") + QChar(29) + QStringLiteral("91EE06");
    const QString sscc3 = QStringLiteral("046000000000000017");

    MarksSeed seed() { return MarksSeed{db()}; }

    void SetUp() override
    {
        marking_client::SetUp();
        const MarksSeed s = seed();
        H = s.Id(QStringLiteral("insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, "
                                "'11111111-1111-4111-8111-111111111111') returning id"));
        // S1 points to H as its parent, so H has to be inserted first.
        S1 = s.Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1', 1, :h, "
                                 "'S1-PLACE') returning id"),
                  {Variant(H)});
        H2 = s.Id(QStringLiteral("insert into orgs (name, is_storage, mdlp_sys_id) values ('H2', 1, "
                                 "'22222222-2222-4222-8222-222222222222') returning id"));
        SUP = s.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id, mdlp_storage_id) values ('SUP', "
                                  "'33333333-3333-4333-8333-333333333333', 'SUP-PLACE') returning id"));
        reason = Reason(QStringLiteral("P"), 0);
        goods = s.Goods(QStringLiteral("G1"));
        I1 = Invoice(S1, SUP, reason, 1);
        // The three rows share one goods record, but Row gives each its own card, and ismarking
        // sits on the card. That is how R3 can be unmarked while R1 and R2 are marked.
        R1 = Row(I1, goods, 1);
        R2 = Row(I1, goods, 1);
        R3 = Row(I1, goods, 0);
        M1 = Mark(R1, sgtin1, QString(), barcode1, 0);
        M2 = Mark(R1, QStringLiteral("046012345678905MNOPQRSTUVWX"), QString(), QStringLiteral("M2CODE"), 2);
        M3 = Mark(R1, QString(), sscc3, QStringLiteral("00") + sscc3, 0);
        // The lower id has the later date, so the two orders disagree: by date the newest entry is
        // 601, by id it is 416.
        History(10, M2, QStringLiteral("601"), QStringLiteral("2024-03-06 10:00:00"));
        History(11, M2, QStringLiteral("416"), QStringLiteral("2024-03-05 10:00:00"));
    }

    qint64 Reason(const QString &code, int invoiceType, int rr = 0)
    {
        return seed().Id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, mdlp_rr) values (:c, :n, :t, :rr) "
                                        "returning id"),
                         {Variant(code), Variant(code), Variant(invoiceType), Variant(rr)});
    }
    qint64 Invoice(qint64 storage, qint64 supplier, qint64 why, int number, const QString &date = QStringLiteral("2024-03-01"))
    {
        return seed().Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                        "values (:n, :d, :s, :o, :r) returning id"),
                         {Variant(number), Variant(date), Variant(storage), MarksSeed::Opt(supplier), MarksSeed::Opt(why)});
    }
    // Inserts a fresh card first, because the invoice row needs its id; calling it twice for the
    // same goods makes two cards.
    qint64 Row(qint64 invoice, qint64 g, int ismarking)
    {
        const qint64 card = seed().Id(QStringLiteral("insert into cards (id_goods, ismarking) values (:g, :m) returning id"),
                                      {Variant(g), Variant(ismarking)});
        return seed().Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, "
                                        "quantity_dnmr) values (:i, :g, :c, 10, 5, 1) returning id"),
                         {Variant(invoice), Variant(g), Variant(card)});
    }
    // The SSCC is stored in the boxnumber column.
    qint64 Mark(qint64 row, const QString &sgtin, const QString &sscc, const QString &barcode, int ioStatus)
    {
        return seed().Id(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, sgtin, boxnumber, barcode, "
                                        "io_status) values (:r, :s, :b, :c, :st) returning id"),
                         {Variant(row), MarksSeed::Text(sgtin), MarksSeed::Text(sscc), MarksSeed::Text(barcode),
                          MarksSeed::Opt(ioStatus)});
    }
    // The caller chooses the id, unlike in the other helpers, so that a test can set id order
    // against date order. Type 601 also gives the document id doc-601.
    void History(qint64 id, qint64 mark, const QString &type, const QString &dt)
    {
        seed().Exec(QStringLiteral("insert into in_invoices_marks_io (id, id_in_invoices_marks, io_type, document_id, "
                                   "document_dt, doc_type, oper_result) values (:id, :m, 1, :doc, :dt, :t, 1)"),
                    {Variant(id), Variant(mark), Variant(QStringLiteral("doc-") + type), Variant(dt), Variant(type)});
    }

    // Row 12 alone gives "12", and mark 7 on row 12 gives "12:7"; a mark of 0 means no mark.
    QString Key(qint64 row, qint64 mark = 0) const
    {
        return mark ? QString::number(row) + QLatin1Char(':') + QString::number(mark) : QString::number(row);
    }

    // Runs the statement through the list's load path into table; the thread's error text.
    QString Load(const MarksQuery &q, MemDataSet &table, const QString &currID = QString(),
                 const QString &cls = QStringLiteral("TCheckMarksInStoragesForm"))
    {
        QString error;
        auto *t = new TDBThread(true, enUIB);
        PrepareMarksListThread(*t, q, table, currID, cls);
        t->OnTerminate = [&](TDBThread *th) { error = th->ExceptionMessage(); };
        // Taken before start(), because the thread object may be gone soon after it. The pointer
        // turning null is what ends the wait below.
        QPointer<TDBThread> ptr(t);
        t->start();
        EXPECT_TRUE(WaitUntil([&] { return ptr.isNull(); }));
        // On failure the table is closed, so rows from an earlier load can't pass for a result;
        // only a good load moves to currID.
        if (!error.isEmpty())
            table.Close();
        else
            MarksListGoToCurrent(table, currID);
        return error;
    }
    // Builds the query from the filter, taking the goods condition from the data module's lookups,
    // and loads it with the default form class and no current record.
    QString Load(const IncomingMarksFilter &f, MemDataSet &table)
    {
        return Load(BuildIncomingMarksQuery(f, [this](const QString &field, bool notEmpty) {
                        return dm->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(field, notEmpty);
                    }),
                    table);
    }

    static QSet<QString> Keys(MemDataSet &table)
    {
        // A closed table gives an empty set, just as an empty list does, so check Load's error
        // text as well. Repeated IDs merge in the set, and the walk leaves the cursor at the end.
        QSet<QString> keys;
        if (!table.Active())
            return keys;
        for (table.First(); !table.Eof(); table.Next())
            keys.insert(table.FieldByName(QStringLiteral("ID"))->AsString());
        return keys;
    }
    // Moves the cursor to the found record, which Cell then reads.
    static bool Find(MemDataSet &table, const QString &key)
    {
        return table.Locate(QStringLiteral("ID"), Variant(key), 0);
    }
    // NULL and an empty string both come back as an empty string, so this can't tell them apart.
    static QString Cell(MemDataSet &table, const char *column)
    {
        Field *f = table.FieldByName(QString::fromLatin1(column));
        return f->IsNull() ? QString() : f->AsString();
    }
    qint64 Count(const QString &sql) { return seed().Value(sql).toInt64(); }
};
