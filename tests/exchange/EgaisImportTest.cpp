// The EGAIS import against the transport module's stand-in on 127.0.0.1 and a fresh database:
// the protocol lines of whole lists, waybills into the register (rows, stamps, names, summary)
// written whole or not at all, registration forms, tickets, rests and barcodes, and the
// deletion setting.
#include "AppDataFolderUnit.h"
#include "EgaisDocs.h"
#include "EgaisImport.h"
#include "EgaisFixture.h"
#include "FbOneCall.h"
#include "zvZIPUnit.h"
#include "ThrowsWithText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <functional>

using namespace egaisdocs;

namespace {

// Closes the protocol of a run that could read the list. A run that fails on the list itself ends
// with its error line, without this one.
const QString kEnd = QStringLiteral("Импорт данных из ЕГАИС завершен.");
const QString kStart = QStringLiteral("Импорт данных из ЕГАИС:");

// Helpers shared by the import tests. The module and the transport are created anew for each test
// by the base fixture, but within one test documents, database rows and the request log carry over
// from one Import() to the next, which is why the tests clean up between steps.
class exchange_egais : public EgaisTest
{
protected:
    // Each call makes a new TEgaisImport, so what carries over between runs lies in the database
    // and the module, not in the importer. The setup callback runs before Run(), the moment to set
    // options such as RTLLogs.
    QStringList Import(const std::function<void(TEgaisImport &)> &setup = {})
    {
        TEgaisImport import(FDM.get(), Transport.get());
        if (setup)
            setup(import);
        const QString protocol = import.Run();
        // Setting the EGAIS_TRACE environment variable prints the whole protocol to stderr, which
        // helps when a long list comparison fails.
        if (getenv("EGAIS_TRACE"))
            fprintf(stderr, "%s\n", protocol.toUtf8().constData());
        // The split makes a comparison go line by line. A trailing line break would add an empty
        // last element, so the expected lists also state that the protocol ends without one.
        return protocol.split(QStringLiteral("\r\n"));
    }
    // Puts a document and answers its whole address.
    QString Put(const QString &path, const QByteArray &xml, const QString &replyId = QString())
    {
        // The replyId ties an answer to something sent earlier: the tests give it the transportid
        // of an outgoing document or of an act. The whole address is returned because protocol
        // lines quote it, while HasDocument and Requests take the bare path.
        Module->PutDocument(path, xml, replyId);
        return Module->Address(path);
    }
    // Reads any single integer, not just a count; Entry uses it to fetch an id.
    qint64 Count(const char *sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }
    QByteArray Pack(const char *table, qint64 id)
    {
        // A table name cannot be a bound parameter, so it is joined into the text and only the id
        // is bound. The temporary UTF-8 buffer lives until the end of the full expression, which
        // covers the whole call.
        return Value((QStringLiteral("select packdata from ") + QLatin1String(table) + QStringLiteral(" where id = :id")).toUtf8().constData(),
                     {Variant(id)})
            .toBytes();
    }
    qint64 Entry(const char *identity)
    {
        // The waybill's Identity is stored as id_extern, so this finds the register entry made
        // from a given document. Callers check that the id is above zero before they use it.
        return Count("select id from import_invoices where id_extern = :e", {Variant(QString::fromUtf8(identity))});
    }
};

// Runs the import on a list without documents and then on a mixed one, and follows the two
// waybills of the mixed list into the register down to rows, stamps and the packed source.
TEST_F(exchange_egais, ListsGiveTheirProtocols)
{
    // Only the version element.
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Документов :0"), kEnd}));

    // A foreign element, an unknown address, a waybill of each version.
    Module->PutListElement("<extra>1</extra>");
    const QString unknown = Put(QStringLiteral("/opt/out/Unknown/1"), "<x/>");
    Waybill v3;
    v3.Version = QStringLiteral("3");
    v3.Identity = QStringLiteral("WB-3");
    Position p1;
    p1.Quantity = QStringLiteral("3");
    // Five decimals make the order of rounding visible. Rounded first, 3 × 10.1235 = 30.3705, and
    // 2.5 more gives 32.8705; unrounded, 3 × 10.12346 = 30.37038 would lead to 32.8704.
    p1.Price = QStringLiteral("10.12346");
    // Two boxes, the second without a number: AMC1 and AMC2 must be stored with B1, and AMC3 with
    // no box number.
    p1.MarkInfo = box(QStringLiteral("B1"), {QStringLiteral("AMC1"), QStringLiteral("AMC2")}) + box(QString(), {QStringLiteral("AMC3")});
    Position p2;
    // A decimal comma has to be read like a point; the expected sum counts this position as 2.5 ×
    // 1.
    p2.Quantity = QStringLiteral("2,5");
    p2.Price = QStringLiteral("1");
    // The trailing zero must disappear: the stored name ends in "/0,75", with a comma.
    p2.Capacity = QStringLiteral("0.750");
    v3.Positions = {p1, p2};
    Put(QStringLiteral("/opt/out/WayBill_v3/1"), waybill(v3));
    Waybill v4;
    v4.Identity = QStringLiteral("WB-4");
    // Without a capacity the stored name must carry no slash and no volume.
    v4.Positions[0].Capacity.clear();
    Put(QStringLiteral("/opt/out/WayBill_v4/2"), waybill(v4));
    // The foreign element counts as an unknown entry and not as a document. The three documents
    // are the unknown address and the two waybills; the version element is in neither number.
    // Error lines come before the totals.
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Ошибка: Неожиданный элемент списка: extra. Элемент проигнорирован."),
                                     QStringLiteral("Ошибка: Неожиданный тип документа ") + unknown +
                                         QStringLiteral(". Документ проигнорирован."),
                                     QStringLiteral("Неизвестных записей в списке: 1"), QStringLiteral("Документов :3"),
                                     QStringLiteral("Неизвестных документов в списке: 1"),
                                     QStringLiteral("Накладные : всего :2, принято: 2, пропущено: 0, удалено: 2"), kEnd}));
    // An accepted waybill is deleted from the module, while a document of unknown type is left
    // there.
    EXPECT_FALSE(Module->HasDocument(QStringLiteral("/opt/out/WayBill_v3/1")));
    EXPECT_TRUE(Module->HasDocument(QStringLiteral("/opt/out/Unknown/1")));

    const qint64 e3 = Entry("WB-3"), e4 = Entry("WB-4");
    ASSERT_GT(e3, 0);
    ASSERT_GT(e4, 0);
    EXPECT_EQ(Value("select systag from import_invoices where id = :id", {Variant(e3)}).toString(), QStringLiteral("ЕГАИС"));
    // The shipper's ClientRegId is stored as the organisation and the consignee's in a column of
    // its own; the two codes differ, so a swap would show.
    EXPECT_EQ(Value("select id_org_extern from import_invoices where id = :id", {Variant(e3)}).toString(), QStringLiteral("020000000001"));
    EXPECT_EQ(Value("select id_consignee_extern from import_invoices where id = :id", {Variant(e3)}).toString(), QStringLiteral("030000000001"));
    // 3 × 10.1235 + 2.5 × 1, the price rounded to four places first.
    EXPECT_EQ(Value("select cast(summary as varchar(30)) from import_invoices where id = :id", {Variant(e3)}).toString().trimmed(),
              QStringLiteral("32.8705"));
    // The inner query sorts by id, so the joined names follow the order of the positions in the
    // document.
    EXPECT_EQ(Value("select list(name, '|') from (select name from import_invoices_rows where id_import_invoices = :id order by id)",
                    {Variant(e3)}).toString(),
              QStringLiteral("Вино красное /0,5|Вино красное /0,75"));
    EXPECT_EQ(Value("select name from import_invoices_rows where id_import_invoices = :id", {Variant(e4)}).toString(),
              QStringLiteral("Вино красное"));
    // The coalesce is needed because joining text with a null gives null, and list() skips nulls:
    // AMC3, which has no box, would silently drop out of the result.
    EXPECT_EQ(Value("select list(m.barcode || ':' || coalesce(m.boxnumber, '-'), ' ') from (select m.barcode, m.boxnumber from "
                    "import_invoices_marks m join import_invoices_rows r on r.id = m.id_import_invoices_rows "
                    "where r.id_import_invoices = :id order by m.id) m",
                    {Variant(e3)}).toString(),
              QStringLiteral("AMC1:B1 AMC2:B1 AMC3:-"));
    EXPECT_EQ(Value("select egais_bregid from import_invoices_rows where id_import_invoices = :id", {Variant(e4)}).toString(),
              QStringLiteral("F2-1"));
    // The source XML is kept in packdata under a lower-case name that carries the version.
    EXPECT_EQ(ZipNames(Pack("import_invoices", e3)), QStringList{QStringLiteral("waybill_v3.xml")});
}

// Each case spoils one thing in an otherwise good waybill. The import must then report it, store
// nothing and leave the document in the module.
TEST_F(exchange_egais, WaybillsThatAreNotFiled)
{
    struct Case
    {
        const char *name;
        // Called after the case's identity has been set, on a waybill with one default position.
        std::function<void(Waybill &)> change;
        QString line; // "{A}" stands for the address
    };
    const Case cases[] = {
        {"bad date", [](Waybill &w) { w.Date = QStringLiteral("2024-3-5"); },
         QStringLiteral("Ошибка: неправильный формат даты в накладной {A}, ожидается YYYY-MM-DD, текст: \"2024-3-5\"")},
        {"no shipper", [](Waybill &w) { w.ShipperCode.clear(); },
         QStringLiteral("Ошибка: в накладной {A} не указан внешний код организации. Он необходим для идентификации накладной в базе.")},
        {"no price in the second position", [](Waybill &w) { w.Positions << Position(); w.Positions[1].NoPrice = true; },
         QStringLiteral("Ошибка: Неожиданный формат состава документа {A}, не найдено поле \"Document/WayBill_v4/Content/Position/Price\"")},
        {"stamps without amc in the second position",
         [](Waybill &w) {
             // The first position stays good and the second is spoiled, so the failure comes when
             // there is already something valid to write. This tells a waybill written whole or
             // not at all from one that stops halfway.
             w.Positions << Position();
             w.Positions[1].MarkInfo = QStringLiteral("<ce:boxpos><ce:boxnumber>1</ce:boxnumber><ce:amclist/></ce:boxpos>");
         },
         QStringLiteral("Ошибка при сохранении состава документа {A}: Неожиданный формат состава документа: не найдено поле "
                        "MarkInfo/boxpos/amclist/amc")},
    };
    // One counter names both the identity and the address, so the first case is BAD-1 at
    // WayBill_v4/1 and no case can pass for a duplicate of another.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Waybill w;
        w.Identity = QStringLiteral("BAD-") + QString::number(++n);
        c.change(w);
        const QString path = QStringLiteral("/opt/out/WayBill_v4/") + QString::number(n);
        const QString address = Put(path, waybill(w));
        // The line is copied first because replace() changes its string in place and the cases are
        // const.
        EXPECT_EQ(Import(), (QStringList{kStart, QString(c.line).replace(QStringLiteral("{A}"), address), QStringLiteral("Документов :1"),
                                         QStringLiteral("Накладные : всего :1, принято: 0, пропущено: 1, удалено: 0"), kEnd}));
        EXPECT_EQ(Count("select count(*) from import_invoices where id_extern = :e", {Variant(w.Identity)}), 0);
        EXPECT_TRUE(Module->HasDocument(path));
        // An empty path does not narrow the search, so this covers a DELETE to any address.
        EXPECT_TRUE(Module->Requests(QStringLiteral("DELETE"), QString()).empty());
        // Removed from the module by hand so the next case lists only its own.
        Transport->Delete(address);
        // The deletion by hand is a DELETE request too. Left in the log, it would break the next
        // case's check that none was sent.
        Module->ClearRequests();
    }
    // Rows are counted over the whole table, so a first position left behind by one of the
    // two-position cases would show here even though its waybill entry is gone.
    EXPECT_EQ(Count("select count(*) from import_invoices_rows"), 0);
}

// Three steps on one database. Each step starts by removing what the one before left in the module
// or its request log, except that the skipped LAST waybill stays on purpose and is imported by the
// third step.
TEST_F(exchange_egais, DuplicatesLastChildAndTheDeletionSetting)
{
    // The same waybill at two addresses: the second is a duplicate and stays.
    const QString first = Put(QStringLiteral("/opt/out/WayBill_v4/1"), waybill(Waybill()));
    // The content is the same and just the address differs, so the refusal has to come from the
    // waybill's values.
    const QString second = Put(QStringLiteral("/opt/out/WayBill_v4/2"), waybill(Waybill()));
    EXPECT_EQ(Import(), (QStringList{kStart,
                                     QStringLiteral("Ошибка: накладная ") + second +
                                         QStringLiteral(" уже имеется в базе, нельзя ввести ее повторно. Накладная пропущена. "
                                                        "Можно пометить старую накладную как удаленную и повторить импорт."),
                                     QStringLiteral("Документов :2"),
                                     QStringLiteral("Накладные : всего :2, принято: 1, пропущено: 1, удалено: 1"), kEnd}));
    EXPECT_TRUE(Module->HasDocument(QStringLiteral("/opt/out/WayBill_v4/2")));
    // One DELETE in total, and the next line shows that it went to the accepted document and not
    // to the duplicate.
    EXPECT_EQ(Module->Requests(QStringLiteral("DELETE"), QString()).size(), 1u);
    EXPECT_EQ(Module->Requests(QStringLiteral("DELETE"), QString())[0].Path, QStringLiteral("/opt/out/WayBill_v4/1"));
    Transport->Delete(second);

    // A waybill that is the last child of the list (no version element) is not read.
    Module->ClearRequests();
    Waybill last;
    last.Identity = QStringLiteral("LAST");
    Put(QStringLiteral("/opt/out/WayBill_v4/3"), waybill(last));
    // Without the version element the waybill itself becomes the last child of the list.
    Module->OmitVersion = true;
    // The waybill is counted in the totals and as skipped, but no error line is written for it.
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Документов :1"),
                                     QStringLiteral("Накладные : всего :1, принято: 0, пропущено: 1, удалено: 0"), kEnd}));
    // No GET for its address: the document was not even fetched, as opposed to fetched and
    // refused.
    EXPECT_TRUE(Module->Requests(QStringLiteral("GET"), QStringLiteral("/opt/out/WayBill_v4/3")).empty());
    // The skipped waybill is still in the module, and with the version element back the next run
    // reads it.
    Module->OmitVersion = false;

    // The database setting off: filed, never deleted.
    Module->ClearRequests();
    // The setting is changed after two runs in the same test; the next Import() builds a new
    // importer and must follow the new value.
    FDM->Ini()->SetEgaisDeleteDocsFromSiteAfterRead(false);
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Документов :1"),
                                     QStringLiteral("Накладные : всего :1, принято: 1, пропущено: 0, удалено: 0"), kEnd}));
    // The log was cleared before this run, so it would show any deletion the run attempted.
    EXPECT_TRUE(Module->Requests(QStringLiteral("DELETE"), QString()).empty());
    EXPECT_GT(Entry("LAST"), 0);
}

// Failures of the list itself end the protocol after one error line, without totals. A failure of
// one listed document costs that document alone, and the run goes on to its end line.
TEST_F(exchange_egais, ListFailures)
{
    // Nothing is expected to listen on port 1, so the connection fails. The importer is built here
    // by hand because the Import() helper uses the fixture's own transport.
    TEgaisTransport dead(QStringLiteral("http://127.0.0.1:1"));
    TEgaisImport import(FDM.get(), &dead);
    EXPECT_EQ(import.Run().split(QStringLiteral("\r\n")),
              (QStringList{kStart, QStringLiteral("Ошибка: Данные не получены, проверьте функциональность транспортного модуля по адресу: "
                                                  "http://127.0.0.1:1")}));
    // A listed waybill the module does not answer for.
    Module->PutAddressOnly(QStringLiteral("http://127.0.0.1:1/opt/out/WayBill_v4/9"));
    // The missing waybill is counted in the total and as skipped, and the closing line is still
    // written.
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Ошибка: Накладная не получена,  адрес: http://127.0.0.1:1/opt/out/WayBill_v4/9"),
                                     QStringLiteral("Документов :1"),
                                     QStringLiteral("Накладные : всего :1, принято: 0, пропущено: 1, удалено: 0"), kEnd}));
    // Well-formed XML under another root name; the message quotes the root it found.
    Module->ListOverride = "<?xml version=\"1.0\"?><B><url>x</url></B>";
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Ошибка: Полученные данные имеют неверный формат (имя ROOT = B)")}));
    // Text with no root element at all takes a different message from a wrong root. The override
    // stays in force until replaced, so this line also ends the previous one.
    Module->ListOverride = "not xml";
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Ошибка: Полученные данные имеют формат (не определен ROOT)")}));
}

// Follows one register entry through a refused form, a form with a gap and its movement history.
// Each step builds on what the one before has stored, so the order matters.
TEST_F(exchange_egais, RegistrationForms)
{
    // A waybill of two positions, registered by forms.
    Waybill w;
    // Two positions are needed, as a form is accepted only if its number of rows matches that of
    // the entry.
    w.Positions << Position();
    Put(QStringLiteral("/opt/out/WayBill_v4/1"), waybill(w));
    Import();
    const qint64 entry = Entry("WB-1");
    ASSERT_GT(entry, 0);

    // Three rows against two: the size line, nothing stored.
    const QString three = Put(QStringLiteral("/opt/out/FORM2REGINFO/1"),
                              form(QStringLiteral("WB-1"), QStringLiteral("2026-03-05"), QStringLiteral("020000000001"),
                                   {{"1", "B1"}, {"2", "B2"}, {"3", "B3"}}));
    // The message names what the form gives for finding the entry: identity, date and shipper
    // code. The date is printed as 05.03.2026 although the XML holds 2026-03-05.
    EXPECT_EQ(Import(), (QStringList{kStart,
                                     QStringLiteral("Ошибка: накладная с идентификатором WB-1, датой 05.03.2026, ID поставщика 020000000001 "
                                                    "не совпадает по размеру с информаией в рег.карточке ") + three,
                                     QStringLiteral("Документов :1"),
                                     QStringLiteral("Рег.карточки к накладным : всего :1, принято: 0, пропущено: 1, удалено: 0"), kEnd}));
    // Still null, so the refused form has left no registration number behind.
    EXPECT_TRUE(Value("select egais_wbregid from import_invoices where id = :id", {Variant(entry)}).isNull());
    // A refused form stays in the module; without this removal it would be reported again by the
    // next import.
    Transport->Delete(three);

    // The second position without InformF2RegId: registered, the first row updated, one line.
    const QString partial = Put(QStringLiteral("/opt/out/FORM2REGINFO/2"),
                                form(QStringLiteral("WB-1"), QStringLiteral("2026-03-05"), QStringLiteral("020000000001"),
                                     {{"1", "B1"}, {"2", ""}}));
    // The missing element gives an error line, yet the form counts as accepted and is deleted from
    // the module.
    EXPECT_EQ(Import(), (QStringList{kStart,
                                     QStringLiteral("Ошибка: не найден элемент InformF2REgID для строки в рег.карточке ") + partial,
                                     QStringLiteral("Документов :1"),
                                     QStringLiteral("Рег.карточки к накладным : всего :1, принято: 1, пропущено: 0, удалено: 1"), kEnd}));
    // TTN-1 is the default wbRegId of form(), and the histories further down find the entry by it.
    EXPECT_EQ(Value("select egais_wbregid from import_invoices where id = :id", {Variant(entry)}).toString(), QStringLiteral("TTN-1"));
    EXPECT_EQ(Value("select egais_fixnumber from import_invoices where id = :id", {Variant(entry)}).toString(), QStringLiteral("FIX-1"));
    // The dash marks the second row, whose value is null; without the coalesce, list() would leave
    // it out and the gap would not show.
    EXPECT_EQ(Value("select list(coalesce(egais_informbregid, '-'), ' ') from (select egais_informbregid from import_invoices_rows "
                    "where id_import_invoices = :id order by id)",
                    {Variant(entry)}).toString(),
              QStringLiteral("B1 -"));
    // The form joins the waybill in the entry's archive; the earlier file must survive the update.
    EXPECT_EQ(ZipNames(Pack("import_invoices", entry)), (QStringList{QStringLiteral("waybill_v4.xml"), QStringLiteral("formbreginfo.xml")}));

    // A form answering an outgoing document goes into that document's archive.
    const qint64 out = Id("insert into export_docs_egais (doc_type, transportid) values ('WayBill_v4', 'T-OUT') returning id");
    // The form's reply id equals the transportid of the outgoing document, which decides where it
    // goes. Its identity X matches no entry and it has no positions, yet no error is expected.
    Put(QStringLiteral("/opt/out/FORM2REGINFO/3"), form(QStringLiteral("X"), QStringLiteral("2026-03-05"), QStringLiteral("1"), {}),
        QStringLiteral("T-OUT"));
    EXPECT_EQ(Import(), (QStringList{kStart, QStringLiteral("Документов :1"),
                                     QStringLiteral("Рег.карточки к накладным : всего :1, принято: 1, пропущено: 0, удалено: 1"), kEnd}));
    // The name in the archive comes from the last two parts of the address: FORM2REGINFO/3 becomes
    // FORM2REGINFO_3.xml.
    EXPECT_EQ(ZipNames(Pack("export_docs_egais", out)), QStringList{QStringLiteral("FORM2REGINFO_3.xml")});

    // Movement histories join the registered entry; one without WBRegId, or of an unknown one, stays.
    Put(QStringLiteral("/opt/out/TTNHISTORYF2REG/4"), history(QStringLiteral("TTN-1")));
    const QString noId = Put(QStringLiteral("/opt/out/TTNHISTORYF2REG/5"), history(QString()));
    const QString unknown = Put(QStringLiteral("/opt/out/TTNHISTORYF2REG/6"), history(QStringLiteral("TTN-9")));
    // One history finds its entry through TTN-1; the other two are reported and counted as
    // skipped. The first message quotes the address alone, the second also the number it looked
    // for.
    EXPECT_EQ(Import(), (QStringList{kStart,
                                     QStringLiteral("Ошибка: в файле истории к накладной ") + noId + QStringLiteral(" не найден параметр WBRegID"),
                                     QStringLiteral("Ошибка: накладная с регистрационной информацией WBREGID=TTN-9 не найдена в базе, "
                                                    "нельзя провести сохранение информации по рег.карточке ") + unknown,
                                     QStringLiteral("Документов :3"),
                                     QStringLiteral("История движения : всего :3, принято: 1, пропущено: 2, удалено: 1"), kEnd}));
    // The archive has grown by one file, so exactly one history was stored in it and both earlier
    // documents are still there.
    EXPECT_EQ(ZipNames(Pack("import_invoices", entry)),
              (QStringList{QStringLiteral("waybill_v4.xml"), QStringLiteral("formbreginfo.xml"), QStringLiteral("historyf2reg.xml")}));
}

// Five tickets in one run: an accepted act, a rejected rest query, an unknown type, one without
// any result and one without a reply id. Two are stored and three are skipped.
TEST_F(exchange_egais, Tickets)
{
    Waybill w;
    Put(QStringLiteral("/opt/out/WayBill_v4/1"), waybill(w));
    Import();
    const qint64 entry = Entry("WB-1");
    // Gives the entry the transport id that tickets 1 and 4 carry as their reply id; that is how a
    // ticket finds its waybill.
    Exec("update import_invoices set egais_answer_transportid = 'T-ACT' where id = :id", {Variant(entry)});
    const qint64 rests = Id("insert into export_docs_egais (doc_type, transportid) values ('QueryRests_v2', 'T-RESTS') returning id");

    Put(QStringLiteral("/opt/out/TICKET/1"), ticket(QStringLiteral("WAYBILLACT_V4"), QStringLiteral("Accepted")), QStringLiteral("T-ACT"));
    Put(QStringLiteral("/opt/out/TICKET/2"), ticket(QStringLiteral("QUERYRESTS_V2"), QStringLiteral("Rejected")), QStringLiteral("T-RESTS"));
    const QString other = Put(QStringLiteral("/opt/out/TICKET/3"), ticket(QStringLiteral("SOMETHING"), QStringLiteral("Accepted")),
                              QStringLiteral("T-RESTS"));
    // With neither a conclusion nor an operation there is no result to read, although the reply id
    // is good. The entry must keep what ticket 1 gave it.
    Put(QStringLiteral("/opt/out/TICKET/4"), ticket(QStringLiteral("WAYBILLACT_V4"), QString()), QStringLiteral("T-ACT"));
    const QString noReply = Put(QStringLiteral("/opt/out/TICKET/5"), ticket(QStringLiteral("WAYBILLACT_V4"), QStringLiteral("Accepted")));
    // The error lines follow the order of the tickets, 3, 4 and 5, and the deleted two are the two
    // accepted ones.
    EXPECT_EQ(Import(), (QStringList{kStart,
                                     QStringLiteral("Ошибка: неожиданный тип тикета \"SOMETHING\", документ проигнорирован"),
                                     QStringLiteral("Ошибка: неожиданный формат тикета \"WAYBILLACT_V4\", не найдено поле "
                                                    "Document/Ticket/Result/Conclusion, документ проигнорирован"),
                                     QStringLiteral("Ошибка: в тикете ") + noReply +
                                         QStringLiteral(" не указан параметр replyid, документ проигнорирован"),
                                     QStringLiteral("Документов :5"),
                                     QStringLiteral("Тикеты : всего :5, принято: 2, пропущено: 3, удалено: 2"), kEnd}));
    // The protocol line for this ticket names its type and not its address, so the variable is not
    // needed in the expectation.
    Q_UNUSED(other);
    // Accepted is stored as 1; the rejected ticket below must give 2.
    EXPECT_EQ(Value("select egais_answer_ticket1_type from import_invoices where id = :id", {Variant(entry)}).toInt(), 1);
    // The conclusion and the ticket's comment are joined with a colon and a space.
    EXPECT_EQ(Value("select egais_answer_ticket1_text from import_invoices where id = :id", {Variant(entry)}).toString(),
              QStringLiteral("Accepted: Комментарий"));
    // The cast adds fractions of a second. The first 19 characters are the date, a space and the
    // time.
    EXPECT_EQ(Value("select cast(egais_answer_ticket1_dt as varchar(30)) from import_invoices where id = :id", {Variant(entry)})
                  .toString()
                  .left(19),
              QStringLiteral("2026-03-07 10:11:12"));
    EXPECT_EQ(ZipNames(Pack("import_invoices", entry)), (QStringList{QStringLiteral("waybill_v4.xml"), QStringLiteral("WaybillAct_v4Ticket1.xml")}));
    EXPECT_EQ(Value("select answer_ticket1_type from export_docs_egais where id = :id", {Variant(rests)}).toInt(), 2);
    EXPECT_EQ(ZipNames(Pack("export_docs_egais", rests)), QStringList{QStringLiteral("Ticket1_QueryRests.xml")});
}

// Four rest answers and two barcode answers go through one run, so the totals also check that the
// refusal of one document does not touch the others.
TEST_F(exchange_egais, RestsAndBarcodes)
{
    const qint64 request = Id("insert into export_docs_egais (doc_type, transportid) values ('QueryRestsShop_v2', 'T-SHOP') returning id");
    // A shop answer without InformF1RegId is valid and is accepted here. Its time has a fraction,
    // which has to reach the database.
    Put(QStringLiteral("/opt/out/ReplyRestsShop_v2/1"), rests(2, QStringLiteral("2026-03-08T09:30:15.250"), false, 2), QStringLiteral("T-SHOP"));
    // The same gap in a warehouse answer is an error, because that kind needs InformF1RegId.
    const QString warehouse = Put(QStringLiteral("/opt/out/ReplyRests_v2/2"), rests(1, QStringLiteral("2026-03-08T09:30:15"), false),
                                  QStringLiteral("T-NONE"));
    // The text has the length of a valid time, with dashes and colons in their places, so it can
    // be refused only for the characters between them.
    const QString badDate = Put(QStringLiteral("/opt/out/ReplyRests_v2/3"), rests(1, QStringLiteral("2026-03-08Tab:cd:ef"), true),
                                QStringLiteral("T-NONE"));
    // A sound answer whose reply id matches no outgoing document. Its rests are stored and it is
    // deleted from the module, but an error line says that the result could not be noted.
    const QString orphan = Put(QStringLiteral("/opt/out/ReplyRests_v2/4"), rests(1, QStringLiteral("2026-03-09T08:00:00"), true),
                               QStringLiteral("T-NONE"));
    const qint64 query = Id("insert into export_docs_egais (doc_type, transportid) values ('QueryBarcode', 'T-BC') returning id");
    // The two rows share type, rank and number and differ in transportid, so an answer must be
    // matched by its reply id as well. One row gets its code and the other stays empty.
    Id("insert into barcodes_egais (transportid, product_type, product_rank, product_number) values ('T-BC', '1', '2', '3') returning id");
    Id("insert into barcodes_egais (transportid, product_type, product_rank, product_number) values ('T-BC2', '1', '2', '3') returning id");
    // Characters 4 to 19 are fifteen zeros and an A, which is 10 in base 36; the rest of the
    // barcode plays no part in the code.
    Put(QStringLiteral("/opt/out/ReplyBarcode/5"),
        barcodes({{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("22N") + QString(15, u'0') + QStringLiteral("A1234567")}}),
        QStringLiteral("T-BC"));
    // Sixteen Z are the largest value the field can hold, too big for a code of 19 digits, so the
    // answer is refused.
    const QString tooBig = Put(QStringLiteral("/opt/out/ReplyBarcode/6"),
                               barcodes({{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                          QStringLiteral("22NZZZZZZZZZZZZZZZZ1234")}}),
                               QStringLiteral("T-BC2"));
    // With the XML logs on, every rest answer is kept under the user's data folder, named by the time.
    EXPECT_EQ(Import([](TEgaisImport &i) { i.RTLLogs = true; }),
              (QStringList{kStart,
                           QStringLiteral("Ошибка при сохранении состава остатков ") + warehouse +
                               QStringLiteral(": Неожиданный формат состава документа: не найдено поле InformF1RegId"),
                           QStringLiteral("Ошибка: в файле остатков ") + badDate +
                               QStringLiteral(" неожиданный формат даты : 2026-03-08Tab:cd:ef"),
                           QStringLiteral("Ошибка: не могу найти ID по документу к тикету ") + orphan +
                               QStringLiteral(", документ принят, но результат не сохранен в исходящих документах"),
                           QStringLiteral("Ошибка при сохранении состава штрихкодов ") + tooBig +
                               QStringLiteral(": Неожиданный формат состава документа: неверный штрихкод 22NZZZZZZZZZZZZZZZZ1234"),
                           QStringLiteral("Документов :6"),
                           QStringLiteral("Остатки : всего :4, принято: 2, пропущено: 2, удалено: 2"),
                           QStringLiteral("Штрихкоды : всего :2, принято: 1, пропущено: 1, удалено: 1"), kEnd}));
    const QString logs = GetAppLocalDataFolder() + QStringLiteral("Logs/EgaisRests/");
    // The time is part of the name to the second, so these checks need the program's clock to
    // stand at 2026-03-10 12:00:00. Shop and warehouse answers differ in the prefix.
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("RestsShop2026_03_10_120000.xml")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("Rests2026_03_10_120000.xml")));
    // A missing InformF1RegId is stored as an empty string and not as null: a comparison with ''
    // would not find null.
    EXPECT_EQ(Count("select count(*) from rests_egais where reg_id = 2 and informf1regid = ''"), 2);
    // The database prints four decimals, so .250 reads .2500 and the text up to there is 24
    // characters long. Both rows come from one answer, so either will do.
    EXPECT_EQ(Value("select cast(egais_dt as varchar(30)) from rests_egais where reg_id = 2 rows 1").toString().left(24),
              QStringLiteral("2026-03-08 09:30:15.2500"));
    EXPECT_EQ(Count("select count(*) from rests_egais where reg_id = 1"), 1); // the orphan answer, after the bad date
    EXPECT_EQ(Value("select answer_ticket1_text from export_docs_egais where id = :id", {Variant(request)}).toString(),
              QStringLiteral("Остатки приняты"));
    // The A at the end of the sixteen characters gives 10, filled with zeros to 19 digits.
    EXPECT_EQ(Value("select alccode_calc from barcodes_egais where transportid = 'T-BC'").toString(), QStringLiteral("0000000000000000010"));
    // The refused answer must leave its row without a code.
    EXPECT_TRUE(Value("select alccode_calc from barcodes_egais where transportid = 'T-BC2'").isNull());
    // Text and both types are joined into one value, so the final 11 is two separate ones. A null
    // in any of the three would make the whole result null.
    EXPECT_EQ(Value("select answer_ticket1_text || answer_ticket1_type || answer_ticket2_type from export_docs_egais where id = :id",
                    {Variant(query)}).toString(),
              QStringLiteral("Штрихкоды получены11"));
}

// The first code gives 10. In the second, "10" in base 36 is 36 and the trailing XYZ is ignored.
// Twelve Z after four zeros are 36^12 - 1, which still fits 19 digits. Sixteen Z do not and must
// be refused.
TEST_F(exchange_egais, AlcCodeIsComputedIn128Bits)
{
    // The 16 characters from position 4 in base 36; 36^16 - 1 passes 2^63 and needs 25 digits.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("22N") + QString(15, u'0') + QStringLiteral("A"), QStringLiteral("0000000000000000010")},
        {QStringLiteral("22N") + QString(14, u'0') + QStringLiteral("10XYZ"), QStringLiteral("0000000000000000036")},
        {QStringLiteral("22N") + QString(4, u'0') + QString(12, u'Z'), QStringLiteral("4738381338321616895")},
        {QStringLiteral("22NZZZZZZZZZZZZZZZZ"), QString()},
    };
    // An empty expected value marks a barcode that has to throw, with the barcode quoted in the
    // message.
    for (const auto &[barcode, expected] : cases) {
        SCOPED_TRACE(barcode.toStdString());
        if (expected.isEmpty())
            EXPECT_TRUE(ThrowsWithText([&] { EgaisAlcCodeCalc(barcode); }, QStringLiteral("Неожиданный формат состава документа: неверный штрихкод 22NZZZZZZZZZZZZZZZZ")));
        else
            EXPECT_EQ(EgaisAlcCodeCalc(barcode), expected);
    }
}

} // namespace
