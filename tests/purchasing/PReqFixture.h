#pragma once
// Purchase requests on the test database: suppliers "Альфа" (A, list HA) and "Бета" (B, list HB),
// a storage, requests written by the summary price list's writes (the element's InsertPreq and
// AddPreqLine) and by hand, export targets on suppliers and price lists, export scripts written
// into a script folder of the test, and the program's script modules with the request
// procedure.
#include "PriceFixture.h"

#include "AppIniFile.h"
#include "MyDBIniFile.h"
#include "PReqExport.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "p2RefElementPReqUnit.h"

class PReqTest : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterPReqExportScripts();
        A = Supplier(QStringLiteral("Альфа"));
        B = Supplier(QStringLiteral("Бета"));
        Storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека Север', 1) returning id"));
        HA = Header(A, QStringLiteral("HA"));
        HB = Header(B, QStringLiteral("HB"));
        QDir().mkpath(FDir.filePath(QStringLiteral("scripts")));
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        PriceTest::TearDown();
    }

    // A request as the summary price list writes it (header 0: made by hand); the number is
    // "N" + its ID unless given.
    qint64 Preq(qint64 org, qint64 header, bool ready, qint64 storage = 0, DateTime date = Now(), const QString &number = {})
    {
        tp2RefElementPReq e;
        TPReqHeaderValues h;
        h.ID_ORGS = org;
        h.ID_PRICES_HEADERS = header;
        h.ID_STORAGE = storage;
        h.DATE_DOC = date;
        h.TIME_DOC = date;
        h.CAN_USE = ready;
        const qint64 id = e.InsertPreq(h);
        Exec(QStringLiteral("update out_preq set number_doc = :n where id = :id"),
             {number.isEmpty() ? QStringLiteral("N%1").arg(id) : number, id});
        return id;
    }
    // A line ordered from a price row (0: entered by hand).
    qint64 Line(qint64 preq, qint64 priceRow, int quantity, double price, const QString &name = QStringLiteral("Аспирин"))
    {
        return Id(QStringLiteral("insert into out_preq_rows (id_out_preq, id_prices_rows, quantity, price, name) "
                                 "values (:p, :r, :q, :pr, :n) returning id"),
                  {preq, priceRow == 0 ? Variant::null() : Variant(priceRow), quantity, price,
                   name.isEmpty() ? Variant::null() : Variant(name)});
    }
    qint64 PriceRow(qint64 header, const QString &name, double price, qint64 goods = 0)
    {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, "
                                 "name_country_original, price, price_first, code, id_goods) "
                                 "values (:h, :n, 'Завод', 'Россия', :p, :pf, 'C1', :g) returning id"),
                  {header, name, price, price * 0.9, goods == 0 ? Variant::null() : Variant(goods)});
    }
    // The export target of an organisation or a price list ("orgs" / "prices_headers").
    void Target(const QString &table, qint64 id, const QString &email, const QString &script, const QString &report = {})
    {
        auto orNull = [](const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); };
        Exec(QStringLiteral("update ") + table
                 + QStringLiteral(" set export_out_preq_email = :e, export_out_preq_filename = :s, "
                                  "export_out_preq_reportname = :r where id = :id"),
             {orNull(email), orNull(script), orNull(report), id});
    }
    // A script file in the test's script folder; returns its path.
    QString Script(const QString &name, const QString &text)
    {
        const QString p = FDir.filePath(QStringLiteral("scripts/") + name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return p;
    }
    // A script that appends "<marker>;<address>" to the file Out.
    QString MarkerScript(const QString &name, const QString &marker)
    {
        return Script(name, QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n"
                                           "  if FileExists('%1') then sl.LoadFromFile('%1');\n"
                                           "  sl.Add('%2;' + VarExportEMail);\n  sl.SaveToFile('%1');\n  sl.Free;\nend.")
                                .arg(Out(), marker));
    }
    QString Out() const { return FDir.filePath(QStringLiteral("out.txt")); }
    QStringList OutLines() const
    {
        QFile f(Out());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The script engine writes its lists in the ANSI code page.
        QStringList lines = Codepage::fromAnsi(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Exports the request; the refusal's text, empty when it went through.
    QString Export(qint64 preq)
    {
        tp2RefElementPReq e;
        if (preq != 0)
            e.SetIDInt(preq);
        return Refusal([&] { e.ExportOnePreq(); });
    }
    // Mail of the program to the SMTP stand-in (its port) from "shop@x.ru".
    static void MailTo(int port)
    {
        TAppIniFile *ini = GetAppIniFile();
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
        ini->WriteInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), port);
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("mymailaddress"), QStringLiteral("shop@x.ru"));
    }
    Variant DateSent(qint64 preq) { return Value(QStringLiteral("select date_sent from out_preq where id = :id"), {preq}); }

    qint64 A = 0, B = 0, Storage = 0, HA = 0, HB = 0;
};
