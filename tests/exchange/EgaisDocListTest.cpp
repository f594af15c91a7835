// The list of documents in the EGAIS transport module's stand-in: an empty list, a version 4
// waybill's values, the version element as a row, deletion, the zip of the whole list and a
// saved list loaded back from .cds and .zip (and a zip that is no list refused).
#include "EgaisDocList.h"
#include "EgaisDocs.h"
#include "EgaisFixture.h"
#include "zvZIPUnit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using exchange_egais_doc_list = EgaisTest;

TEST_F(exchange_egais_doc_list, OnlyTheVersionMeansAnEmptyList)
{
    TEgaisDocList list(*Transport);
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(Alerts(mtCustom).last(), "|Таблица пуста, документов нет");
    EXPECT_TRUE(list.CDS.IsEmpty());
}

// A module that answers with an error status is reported as refusing, with the status and the
// address, instead of as an answer of an unknown format.
TEST_F(exchange_egais_doc_list, AnErrorStatusIsReportedAsSuch)
{
    const QString url = Transport->Url(QStringLiteral("/opt/out"));
    const QString said = QStringLiteral("Транспортный модуль ответил ошибкой 404 по адресу ") + url;
    StandInAnswer notFound;
    notFound.Status = 404;
    notFound.Body = "<html><body>Not Found</body></html>";
    Module->Script(QStringLiteral("/opt/out"), notFound);
    TEgaisDocList list(*Transport);
    EXPECT_FALSE(list.Refresh());
    EXPECT_EQ(Alerts(mtError).value(0), QStringLiteral("Ошибка|") + said);
    EXPECT_EQ(Transport->LastStatus(), 404);
}

TEST_F(exchange_egais_doc_list, WaybillValuesVersionRowDeleteAndSavedLists)
{
    egaisdocs::Waybill w;
    w.Positions = {egaisdocs::Position(), egaisdocs::Position()};
    Module->PutDocument(QStringLiteral("/opt/out/WayBill_v4/1"), egaisdocs::waybill(w));
    Module->PutDocument(QStringLiteral("/opt/out/Ticket/2"),
                        egaisdocs::doc(QStringLiteral("<ns:Ticket><tc:TransportID xmlns:tc=\"http://x/tc\">T-77</tc:TransportID></ns:Ticket>")));
    TEgaisDocList list(*Transport);
    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.CDS.RecordCount(), 3);
    MemDataSet &c = list.CDS;
    c.First();
    EXPECT_EQ(c.FieldByName("URL")->AsString(), Module->Address("/opt/out/WayBill_v4/1"));
    EXPECT_EQ(c.FieldByName("TYPE_DOC")->AsString(), QStringLiteral("WayBill"));
    EXPECT_EQ(c.FieldByName("ID_EXTERN")->AsString(), QStringLiteral("WB-1"));
    EXPECT_EQ(c.FieldByName("DATE_DOC")->AsString(), QStringLiteral("2026-03-05"));
    EXPECT_EQ(c.FieldByName("NUMBER_DOC")->AsString(), QStringLiteral("N-1"));
    // The name lies one level deeper in version 4.
    EXPECT_TRUE(c.FieldByName("NAME_ORG")->AsString().isEmpty());
    EXPECT_EQ(c.FieldByName("RecCount")->AsInteger(), 2);
    EXPECT_EQ(c.FieldByName("Summary")->AsCurrency().raw(), Currency::fromDouble(1206).raw());
    EXPECT_TRUE(list.CurrentXml().contains(QStringLiteral("<wb:Identity>WB-1</wb:Identity>")));
    c.Next();
    EXPECT_EQ(c.FieldByName("TYPE_DOC")->AsString(), QStringLiteral("Ticket"));
    EXPECT_EQ(c.FieldByName("ID_EXTERN")->AsString(), QStringLiteral("T-77"));
    c.Next();
    EXPECT_EQ(c.FieldByName("URL")->AsString(), QStringLiteral("Тэг: ver = 2"));
    EXPECT_TRUE(c.FieldByName("DATA")->IsNull());

    // The zip of the whole list, and the list loaded back from it and from a .cds.
    QTemporaryDir dir;
    const QString zipFile = dir.filePath(QStringLiteral("list.zip"));
    ASSERT_TRUE(list.SaveZip(zipFile));
    QFile z(zipFile);
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    const QByteArray zip = z.readAll();
    EXPECT_EQ(egaisdocs::ZipNames(zip),
              QStringList({QStringLiteral("list.cds"), QStringLiteral("url.xml"), QStringLiteral("WayBill_v4_1.xml"), QStringLiteral("Ticket_2.xml")}));
    const QString cdsFile = dir.filePath(QStringLiteral("list.cds"));
    c.SaveToFile(cdsFile);
    for (const QString &file : {zipFile, cdsFile}) {
        SCOPED_TRACE(file.toStdString());
        TEgaisDocList loaded(*Transport);
        ASSERT_TRUE(loaded.LoadFile(file));
        ASSERT_EQ(loaded.CDS.RecordCount(), 3);
        EXPECT_EQ(loaded.CDS.FieldByName("DATA")->Value().toBytes(), egaisdocs::waybill(w));
        loaded.CDS.Next();
        EXPECT_FALSE(loaded.CDS.FieldByName("DATA")->IsNull());
    }
    const QString other = dir.filePath(QStringLiteral("other.zip"));
    QFile o(other);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(ZipBytesAsFile("<x/>", QStringLiteral("doc.xml")));
    o.close();
    TEgaisDocList refused(*Transport);
    EXPECT_FALSE(refused.LoadFile(other));
    EXPECT_TRUE(Alerts(mtError).last().endsWith(QStringLiteral("Файл ") + other + QStringLiteral(" не является списком документов ЕГАИС")));

    // Deleting the current document from the module.
    c.First();
    FPort->PushAnswer(mrConfirmOk);
    ASSERT_TRUE(list.DeleteCurrent());
    EXPECT_EQ(c.RecordCount(), 2);
    EXPECT_FALSE(Module->HasDocument(QStringLiteral("/opt/out/WayBill_v4/1")));
    EXPECT_EQ(Module->Requests("DELETE", "/opt/out/WayBill_v4/1").size(), 1u);
    EXPECT_EQ(Alerts(mtCustom).last(), QStringLiteral("|Документ ") + Module->Address("/opt/out/WayBill_v4/1") + QStringLiteral(" удален"));
}

} // namespace
