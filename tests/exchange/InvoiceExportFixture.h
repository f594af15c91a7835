#pragma once
// An outgoing invoice to export, on the exchange fixture's database (Russian formats): invoice
// 12 "А-7" of 2024-03-05 from storage S1 to buyer B15 (ID 15, code "B-15") for consignee
// "Аптека 3" (code "C-3"), reason "01" "Продажа", three rows from two lots:
//   row 1: lot L1 (G1 "Аспирин", series "S-1", producer PR1 of C1), 25 units, box capacity 10, price 110, VAT 10;
//   row 2: lot L1, 2 units, box capacity 0, price 110, VAT 10;
//   row 3: lot L2 (G2 "Бинт", no producer), 3 units, no box capacity, price 50, VAT 0.
// L1's producer price is 1.0015 and its additional purchase prices 12.5 and 13.
#include "Codepage.h"
#include "ExchangeFixture.h"
#include "ExportNaklToPel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class InvoiceExportTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        B15 = Id("insert into orgs (id, name, code) values (15, 'Покупатель 15', 'B-15') returning id");
        C3 = Id("insert into orgs (name, code) values ('Аптека 3', 'C-3') returning id");
        R01 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id");
        G2 = Id("insert into goods (code, name, nds, units) values ('G2', 'Бинт', 0, 'шт') returning id");
        Exec("update goods set units = 'уп', article = 'ART-1', isliveneed = 1 where id = :g", {G1});
        const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, doc_status) "
                             "values (3, '2024-03-01', :s, :p, 1) returning id",
                             {S1, P1});
        L1 = Lot(in, G1, PR1, QStringLiteral("S-1"), 1.0015);
        L2 = Lot(in, G2, 0, QString(), 0);
        Exec("insert into cards_prices_in (id_cards, price) select id_cards, 12.5 from in_invoices_rows where id = :r", {L1});
        Exec("insert into cards_prices_in (id_cards, price) select id_cards, 13 from in_invoices_rows where id = :r", {L1});
        Out = Id("insert into out_invoices (number_doc, number_doc_ext, date_doc, id_storage, id_orgs, id_orgs_consignee, "
                 "id_doc_reasons, doc_status, info_org) values (12, 'А-7', '2024-03-05', :s, :o, :c, :r, 1, 'доп. текст') returning id",
                 {S1, B15, C3, R01});
        Row(Out, L1, G1, 25, 10, 110, 10);
        Row(Out, L1, G1, 2, 0, 110, 10);
        Row(Out, L2, G2, 3, -1, 50, 0);
        Target = Tmp.filePath(QStringLiteral("out"));
    }

    // An incoming row with its card.
    qint64 Lot(qint64 invoice, qint64 goods, qint64 producer, const QString &seria, double priceFirst)
    {
        const qint64 card = Id("insert into cards (id_goods, seria, barcode, id_producers) values "
                               "(:g, nullif(:s, ''), '460' || :g, nullif(:p, 0)) returning id",
                               {goods, seria, producer});
        if (priceFirst != 0)
            Exec("update cards set price_first = :pf where id = :c", {priceFirst, card});
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              "price_out, nds, nds_out) values (:i, :g, :c, 100, 1, 10, 12, 10, 10) returning id",
                              {invoice, goods, card});
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        return row;
    }
    // An outgoing row; capacity -1 leaves it empty.
    qint64 Row(qint64 invoice, qint64 lot, qint64 goods, qint64 qty, int capacity, double price, int nds)
    {
        return Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                  "place_cap, price, nds) values (:o, :l, :g, :q, 1, nullif(:c, -1), :p, :n) returning id",
                  {invoice, lot, goods, qty, capacity, price, nds});
    }
    // A file's lines (CP1251, CR LF).
    static QStringList FileLines(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = Codepage::fromAnsi(f.readAll());
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    // The names in a folder, sorted.
    static QStringList Names(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    static QString Python()
    {
        return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    }
    // The fields of a DBF table ("NAME:TYPE:LENGTH" blank-separated) and its record count, by dbfread.
    static QString DbfReadFieldNames(const QString &file, const char *encoding = "cp866")
    {
        return Run(Python(), {QStringLiteral("-c"),
                              QStringLiteral("import sys,dbfread; t=dbfread.DBF(sys.argv[1], encoding=sys.argv[2]); "
                                             "print(' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in t.fields)); "
                                             "print(len(list(t)))"),
                              file, QString::fromLatin1(encoding)});
    }
    // Runs a program and gives its standard output.
    static QString Run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    qint64 B15 = 0, C3 = 0, R01 = 0, G2 = 0, L1 = 0, L2 = 0, Out = 0;
    QTemporaryDir Tmp;
    QString Target;
};
