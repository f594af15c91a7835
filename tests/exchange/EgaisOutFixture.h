#pragma once
// The documents the organisation sends to EGAIS: the stand-in module on 127.0.0.1, a database
// numbered as site 2 of 3 (DB_VARS STID 2, CNT_STORAGES 3) with our FSRAR ID, and the road of
// alcohol through the program: a supplier's v4 waybill imported from the module, its rows
// received as an incoming invoice, and an outgoing invoice taking from those rows.
#include "EgaisFixture.h"
#include "EgaisImport.h"

#include <QProcess>

namespace egaisout {

// One supplier position (F2 is its InformF2/F2RegId, kept on the import row as EGAIS_BREGID).
struct SupplierPosition
{
    QString F2, Name = QStringLiteral("Водка \"Тест\" 0,5"), ShortName = QStringLiteral("Водка Тест");
    QString Quantity = QStringLiteral("10"), Price = QStringLiteral("250");
    bool NoShortName = false, NoProducerInn = false;
};

// A supplier's v4 waybill with full organisations; the consignee (us) and the shipper.
struct SupplierWaybill
{
    QString Identity = QStringLiteral("WB-OUT-1");
    QString ShipperName = QStringLiteral("ООО Поставщик");
    bool ConsigneeNoDescription = false;
    QList<SupplierPosition> Positions;
};

inline QString org(const QString &tag, const QString &code, const QString &inn, const QString &name, bool withDescription)
{
    QString s = QStringLiteral("<oref:") + tag + QStringLiteral("><oref:ClientRegId>") + code + QStringLiteral("</oref:ClientRegId><oref:INN>") +
                inn + QStringLiteral("</oref:INN><oref:KPP>770001001</oref:KPP><oref:FullName>") + name +
                QStringLiteral(" полное</oref:FullName><oref:ShortName>") + name +
                QStringLiteral("</oref:ShortName><oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>");
    if (withDescription)
        s += QStringLiteral("<oref:description>Москва, ул. Тестовая, 1</oref:description>");
    return s + QStringLiteral("</oref:address></oref:") + tag + QStringLiteral(">");
}

inline QByteArray waybill(const SupplierWaybill &w)
{
    QString s = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns:Documents xmlns:ns=\"http://x/ns\" xmlns:wb=\"http://x/wb\" "
        "xmlns:oref=\"http://x/oref\" xmlns:pref=\"http://x/pref\" xmlns:ce=\"http://x/ce\"><ns:Owner>"
        "<ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document><ns:WayBill_v4><wb:Identity>") +
                w.Identity + QStringLiteral("</wb:Identity><wb:Header><wb:NUMBER>N-") + w.Identity +
                QStringLiteral("</wb:NUMBER><wb:Date>2026-03-05</wb:Date><wb:ShippingDate>2026-03-05</wb:ShippingDate>"
                               "<wb:Type>WBInvoiceFromMe</wb:Type><wb:Shipper>") +
                org(QStringLiteral("UL"), QStringLiteral("020000000001"), QStringLiteral("7700000002"), w.ShipperName.toHtmlEscaped(), true) +
                QStringLiteral("</wb:Shipper><wb:Consignee>") +
                org(QStringLiteral("UL"), QStringLiteral("030000000001"), QStringLiteral("7700000003"), QStringLiteral("Аптека"),
                    !w.ConsigneeNoDescription) +
                QStringLiteral("</wb:Consignee></wb:Header><wb:Content>");
    int n = 0;
    for (const SupplierPosition &p : w.Positions) {
        s += QStringLiteral("<wb:Position><wb:Identity>") + QString::number(++n) +
             QStringLiteral("</wb:Identity><wb:Product><pref:Type>АП</pref:Type><pref:FullName>") + p.Name.toHtmlEscaped() +
             QStringLiteral("</pref:FullName>");
        if (!p.NoShortName)
            s += QStringLiteral("<pref:ShortName>") + p.ShortName.toHtmlEscaped() + QStringLiteral("</pref:ShortName>");
        s += QStringLiteral("<pref:AlcCode>ALC-") + p.F2 +
             QStringLiteral("</pref:AlcCode><pref:Capacity>0.5</pref:Capacity><pref:UnitType>Packed</pref:UnitType>"
                            "<pref:AlcVolume>40</pref:AlcVolume><pref:ProductVCode>200</pref:ProductVCode><pref:Producer>");
        QString producer = org(QStringLiteral("UL"), QStringLiteral("010000000001"), QStringLiteral("7700000001"), QStringLiteral("Завод"), true);
        if (p.NoProducerInn)
            producer.remove(QStringLiteral("<oref:INN>7700000001</oref:INN>"));
        s += producer + QStringLiteral("</pref:Producer></wb:Product><wb:Quantity>") + p.Quantity + QStringLiteral("</wb:Quantity><wb:Price>") +
             p.Price + QStringLiteral("</wb:Price><wb:FARegId>FA-") + p.F2 + QStringLiteral("</wb:FARegId><wb:InformF2><ce:F2RegId>") + p.F2 +
             QStringLiteral("</ce:F2RegId></wb:InformF2></wb:Position>");
    }
    return (s + QStringLiteral("</wb:Content></ns:WayBill_v4></ns:Document></ns:Documents>")).toUtf8();
}

// Whether python3's xml.etree reads the text (not our own parser).
inline bool ParsesWithPython(const QByteArray &xml)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,xml.etree.ElementTree as E;E.fromstring(sys.stdin.buffer.read())")});
    p.write(xml);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace egaisout

class EgaisOutTest : public EgaisTest
{
protected:
    void SetUp() override
    {
        EgaisTest::SetUp();
        Exec("update db_vars set stid = 2, cnt_storages = 3");
        FDM->Ini()->SetEgaisFSRAR_ID(QStringLiteral("030000000001"));
    }

    // Imports the waybill from the stand-in; the register entry's ID.
    qint64 ImportWaybill(const egaisout::SupplierWaybill &w)
    {
        static int n = 0;
        Module->PutDocument(QStringLiteral("/opt/out/WayBill_v4/") + QString::number(++n), egaisout::waybill(w));
        TEgaisImport import(FDM.get(), Transport.get());
        const QString protocol = import.Run();
        const qint64 id = Value("select id from import_invoices where id_extern = :e", {Variant(w.Identity)}).toInt64();
        EXPECT_NE(id, 0) << protocol.toStdString();
        // The registration form's F2 of each row.
        Exec("update import_invoices_rows set egais_informbregid = 'INF-' || egais_bregid where id_import_invoices = :id", {Variant(id)});
        Module->ClearRequests();
        return id;
    }
    // The import rows of an entry received as an incoming invoice; its rows' IDs in order.
    std::vector<qint64> Receive(qint64 entry)
    {
        const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_import_invoices, doc_status) "
                             "values (1, '2026-03-06', :s, :p, :e, 1) returning id",
                             {Variant(S1), Variant(P1), Variant(entry)});
        std::vector<qint64> rows;
        const fb::VarArr ids = uib::UIBQueryValuesRowsDB(
            QStringLiteral("select id from import_invoices_rows where id_import_invoices = :e order by id"), {Variant(entry)}, db());
        for (const Variant &r : ids)
            rows.push_back(Id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                              "id_import_invoices_rows) values (:i, :g, 10, 1, 200, :r) returning id",
                              {Variant(in), Variant(G1), r}));
        return rows;
    }
    // An outgoing invoice taking (incoming row, quantity, price) rows; the shipping date optional.
    qint64 Ship(const std::vector<std::tuple<qint64, double, double>> &rows, const char *shipping = nullptr)
    {
        const qint64 out = Id("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, doc_status) "
                              "values (77, '2026-03-09', :sh, :s, :p, 1) returning id",
                              {shipping ? Variant(shipping) : Variant::null(), Variant(S1), Variant(P1)});
        for (const auto &[inRow, q, price] : rows)
            Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
                 "values (:o, :r, :g, :q, 2, :p)",
                 {Variant(out), inRow ? Variant(inRow) : Variant::null(), Variant(G1), Variant(qint64(q * 2)), Variant(price)});
        return out;
    }
    // A scripted answer of the module with this body.
    static StandInAnswer Answer(const QByteArray &body)
    {
        StandInAnswer a;
        a.Body = body;
        return a;
    }
    qint64 Count(const char *sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }
};
