// The import window offscreen: an entry of 30 rows from the register (screenshot), a packet
// read through ToolButton4 with the file answer queued, and the generation filling an open
// incoming-invoice document; the known form and its right.
#include "../ExchangeFixture.h"
#include "TestDirs.h"
#include "../PacketFiles.h"
#include "Codepage.h"
#include "FBUserProgram.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "ImportInvoiceCommands.h"
#include "zvComboEdit.h"
#include "ImportRegister.h"
#include "InInvoiceDocument.h"
#include "KnownForms.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "GridColumnHelpers.h"
#include "DataSetModel.h"
#include "Formatting.h"
#include "ColorBox.h"
#include "ParamsFrameColorsStandardUnit.h"
#include <QComboBox>
#include <QLabel>
#include "zvRefElementUnit.h"
#include "p2ProdGlossaryUnit.h"

#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Adds a single seeding helper to ExchangeTest. Each test calls it for an entry of its own and
// opens the window by the id it returns, so the tests do not depend on one another's rows.
class exchange_window : public ExchangeTest
{
protected:
    // Rows of an everyday delivery (30 unless asked): every third unmatched, the matched ones
    // with marks.
    qint64 Entry(int count = 30)
    {
        // Six names taken in turn by i % 6, so 30 rows hold each name five times. The aspirin rows
        // are 0, 6, 12, 18 and 24, and an entry of 40 rows adds 30 and 36. Tests that match goods
        // by name rely on this spread.
        const char *names[] = {"Аспирин табл. 500мг №20", "Бинт стерильный 7х14", "Парацетамол табл. 500мг №10",
                               "Нурофен табл. 200мг №24", "Йод р-р 5% 10мл", "Цитрамон П табл. №10"};
        ImportRegisterEntry e;
        // The tests read these values back through the window: NUMBER_DOC appears in the header
        // text and the consignee S1 becomes the storage. Changing either one breaks the checks in
        // several tests.
        e.Header = {{"SYSTAG", "AUTO_IMPORT"}, {"ID_ORGS", Variant(P1)}, {"NAME_ORG", "ООО Фармпоставка"},
                    {"ID_ORG_EXTERN", "FP-001"}, {"ID_CONSIGNEE", Variant(S1)}, {"NUMBER_DOC", "ФП-2026/0315"},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 5))}, {"INFO_PREQ", "Заявка 118"}};
        for (int i = 0; i < count; ++i) {
            ImportRegisterRow r;
            // Values follow from the row index, so expected results can be worked out by hand.
            // Even rows are Bayer from Германия and odd ones Фармстандарт from Россия, 15 each out
            // of 30, which the analysis test counts. Row 25 has price 45.5 + 25 * 3.25 = 126.75
            // and quantity 5 + 25 % 7 = 9. The shelf life month is 1 + i % 12, which stays within
            // 1 to 12.
            r.Values = {{"NAME", QString::fromUtf8(names[i % 6])},
                        {"NAME_PRODUCER", i % 2 ? "Фармстандарт" : "Bayer"},
                        {"NAME_COUNTRY", i % 2 ? "Россия" : "Германия"},
                        {"SERIA", QStringLiteral("S%1").arg(1000 + i)},
                        {"QUANTITY", double(5 + i % 7)},
                        {"PRICE", Variant(Currency::fromDouble(45.5 + i * 3.25))},
                        {"NDS", i % 4 ? 10 : 20},
                        {"SHELF_LIFE", Variant::fromDateTime(dt::EncodeDate(2028, 1 + i % 12, 1))}};
            // Rows 2, 5, 8 and so on get no marks and the others get two, so 30 rows carry 40
            // marks on 20 rows. The row number padded to two digits and the last digit keep the
            // codes distinct: row 3 gives S03X0 and S03X1.
            if (i % 3 != 2)
                for (int m = 0; m < 2; ++m)
                    r.Marks.push_back({QStringLiteral("010460123456789021S%1X%2").arg(i, 2, 10, QLatin1Char('0')).arg(m), "", "", false});
            e.Rows.push_back(r);
        }
        return InsertImportInvoice(db(), e);
    }
};

TEST_F(exchange_window, RegisterEntryShownAndPictured)
{
    const qint64 id = Entry();
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(id);
    // Match every row of the first name to our goods, as the registration would.
    MemDataSet &t = f.Model()->Table;
    // The match is written straight into the model's table, each row between its own Edit and
    // Post. It touches the five aspirin rows and leaves the other 25 unmatched, so the picture
    // shows both kinds.
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("NAME")->AsString().startsWith("Аспирин")) {
            t.Edit();
            t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
            t.FieldByName("ID_PRODUCERS")->SetAsLargeInt(PR1);
            t.Post();
        }
    // The loop leaves the cursor past the last row; going back to the first gives the checks and
    // the picture a defined current row.
    t.First();
    EXPECT_EQ(f.windowTitle(), "Импорт приходной накладной");
    EXPECT_EQ(f.Grid->DataModel()->rowCount(), 30);
    EXPECT_TRUE(f.SpButtonImportRegister->isEnabled());
    EXPECT_TRUE(f.HeaderText->toPlainText().contains("№=ФП-2026/0315"));
    // The entry carries only the id S1 as its consignee. The edit shows the name, so this checks
    // both the choice of the storage and the lookup of its name.
    EXPECT_EQ(f.EditStorage->text(), "Склад 1");
    f.resize(1500, 700);
    f.show();
    // Showing the window leaves layout and paint events in the queue. They are run here so that
    // the picture is taken of a settled window.
    QApplication::processEvents();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    // Saving a pixmap does not create directories, so on a fresh build tree the save below would
    // fail without this.
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/import_invoice.png")));
}

TEST_F(exchange_window, PacketThroughToolButtonAndGeneration)
{
    QTemporaryDir work;
    const QString packet = work.filePath("p.zip");
    // The packet has two parts in the ANSI code page: header.txt with key=value lines and
    // naklad.txt with a tab-separated table whose first line names the fields. The price is
    // written with a decimal comma, 12,5, and is expected as 12.5 in the document at the end.
    packets::WriteZip(packet, {{"header.txt", packets::ToCp1251("Поставщик №=" + QString::number(P1) + "\nПоставщик наименование=Поставщик 1\n№=55\nДАТА=02.03.2026\n")},
                               {"naklad.txt", Codepage::fromUnicode("NAME\tQUANTITY\tPRICE\r\nАспирин\t4\t12,5\r\n")}});
    // The window is created on the heap because it closes and deletes itself after the generation.
    // The QPointer becomes null at that moment, so the test can check for it without touching
    // freed memory.
    auto *f = new TImportInvoiceForm;
    QPointer<TImportInvoiceForm> alive(f);
    QString asked;
    // Answers in place of the file dialog, which would wait for a user offscreen. The caption is
    // kept so that the test can tell the question was really asked.
    f->AskOpenFile = [&](const QString &caption, const QString &, const QString &) {
        asked = caption;
        return packet;
    };
    // Checked before and after the packet is read: the command becomes available once there are
    // rows to register.
    EXPECT_FALSE(f->SpButtonImportRegister->isEnabled());
    f->ToolButton4->trigger();
    EXPECT_EQ(asked, "Укажите пакет с накладной");
    // An ASSERT rather than an EXPECT, because the lines below edit the first row and need it to
    // exist.
    ASSERT_EQ(f->Model()->Table.RecordCount(), 1);
    EXPECT_TRUE(f->SpButtonImportRegister->isEnabled());
    MemDataSet &t = f->Model()->Table;
    t.First();
    // The packet names the goods by text and carries no goods id, so the match is made by hand
    // before the generation.
    t.Edit();
    t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
    t.Post();

    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    // The packet's header names a supplier, a number and a date but no storage, so the storage is
    // set on the model directly.
    f->Model()->IDStorage = S1;
    // The hook is static and hands the window a document that lives on this test's stack. It has
    // to be cleared right after the command, or a later test could be given a pointer to a
    // destroyed document.
    TImportInvoiceForm::FindInInvoiceDocument = [&](QWidget *) { return &doc; };
    f->SpButtonImportRegister->trigger();
    TImportInvoiceForm::FindInInvoiceDocument = nullptr;
    ASSERT_TRUE(doc.IsOpened());
    // The collected error alerts are added to the failure message, since the count alone would not
    // tell why the row was not taken.
    ASSERT_EQ(doc.TaThis.RecordCount(), 1) << Alerts(mtError).join('\n').toStdString();
    EXPECT_EQ(doc.TaThis.FieldByName("QUANTITY")->AsLargeInt(), 4);
    EXPECT_DOUBLE_EQ(doc.TaThis.FieldByName("PRICE")->AsFloat(), 12.5);
    // The number and the supplier come from header.txt and the row values above from naklad.txt,
    // so together these checks cover both parts of the packet.
    EXPECT_EQ(doc.NumberDocOrgs, "55");
    EXPECT_EQ(doc.IDOrg, P1);
    // Without a filter the import window closes once the document is filled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Does nothing when the window has already gone, since deleting null is allowed. If the
    // expectation above failed, the test goes on and the window is freed here.
    delete alive.data();
}

TEST_F(exchange_window, KnownFormAndRight)
{
    // The form and its right are looked up in registries, so the registration has to come before
    // both lookups.
    RegisterExchangeWindows();
    EXPECT_EQ(FindKnownForm("TImportInvoiceForm"), "TImportInvoiceForm");
    bool found = false;
    for (const TPolicyRecord &p : PolicyRegistry())
        found = found || p.name == "IMPORTINVOICES";
    EXPECT_TRUE(found);
    // The created widget belongs to the caller, so the unique_ptr frees it when the test ends. The
    // cast below then checks that the name led to the import window and not just to some widget.
    std::unique_ptr<QWidget> w(CreateKnownForm("TImportInvoiceForm"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(qobject_cast<TImportInvoiceForm *>(w.get()));
}

} // namespace

namespace {

// The storage field is a bound field of the storages: a storage chosen there is the model's.
TEST_F(exchange_window, StorageFieldFollowsTheChoice)
{
    // A second storage beside S1, flagged with is_storage, so that the choice below really changes
    // the value.
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(Entry());
    EXPECT_EQ(f.Model()->IDStorage, S1);
    EXPECT_EQ(f.EditStorage->text(), "Склад 1");
    // Reaches the reference element bound to the edit, through which a choice is made without
    // opening its selection window.
    auto *element = qobject_cast<TzvRefElement *>(GetRefElementBase(f.EditStorage, true));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->DefaultSelectFilterAction(), "FilterIsStorage");
    // Stands for the user's choice. The model's id and the text shown are both expected to follow
    // from this one call.
    element->SetID(QString::number(s2));
    EXPECT_EQ(f.Model()->IDStorage, s2);
    EXPECT_EQ(f.EditStorage->text(), "Склад 2");
}

} // namespace

namespace {

// The analysis menu over a partly matched invoice (screenshot with the menu open), the hidden
// F5, the glossary window following the row, and the names button kept from users without
// its right.
TEST_F(exchange_window, AnalysisMenuOverAPartlyMatchedInvoice)
{
    RegisterExchangeWindows();
    const qint64 id = Entry();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    {
        // This window lives in a block of its own, so it is destroyed before the user's rights
        // change. The second window below is then built wholly under the new rights.
        TImportInvoiceForm f;
        f.ImportInvoiceFromJournal(id);
        QStringList names;
        // Separators are written as "-", so one list comparison checks the items, their order and
        // their grouping.
        for (QAction *a : f.SpeedButtonNN->menu()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        EXPECT_EQ(names, (QStringList{"NRegAll", "-", "NRegTovar", "NRegProducer", "NRegSertif", "-", "ActionRegArticles", "-",
                                      "NRegAllWithoutDialog", "NNewCodes"}));
        // The row commands, a separator, then the three barcode register items.
        EXPECT_EQ(f.GridMenu->actions().size(), 6);
        EXPECT_EQ(f.SpeedButton4->menu()->actions().size(), 5);
        // The same button is checked again at the end for a user without the right, so this line
        // proves that it is the right that makes the difference.
        EXPECT_TRUE(f.BtnChangeNames->isEnabled());

        // Our names known for the first producer: the analysis matches those rows only.
        Exec("execute procedure SAVE_GLOSSARY_PRODUCERS('Bayer', 'Германия', :id)", {PR1});
        f.Model()->FNoDialog = true; // no search dialog offscreen: what is not found is skipped
        f.ActionNotVisibleRegAll->trigger();
        MemDataSet &t = f.Model()->Table;
        // Counts the rows that were given a producer. The glossary knows Bayer from Германия,
        // which Entry puts on the even rows, so 15 of 30 are matched; the Фармстандарт rows keep a
        // null id.
        int matched = 0;
        for (t.First(); !t.Eof(); t.Next())
            matched += t.FieldByName("ID_PRODUCERS")->IsNull() ? 0 : 1;
        EXPECT_EQ(matched, 15);
        // The model's own count has to agree with what was found in the table.
        EXPECT_EQ(f.Model()->PassProducerC, 15);
        // Row 0 is a Bayer row and so a matched one, which the glossary check below relies on.
        t.First();

        // The glossary of producers follows the current row.
        f.NGlossProducer->trigger();
        ASSERT_NE(GlossaryForm(), nullptr);
        EXPECT_EQ(GlossaryForm()->ID(), QString::number(PR1));
        // Row 1 is a Фармстандарт row without a match. Moving the cursor is all the test does, so
        // the empty id shows that the glossary window follows the table by itself.
        t.Next();
        EXPECT_TRUE(GlossaryForm()->ID().isEmpty());
        GlossaryForm()->close();

        f.resize(1500, 700);
        f.show();
        QApplication::processEvents();
        QMenu *menu = f.SpeedButtonNN->menu();
        // popup returns at once, while exec would wait inside its own event loop until the menu is
        // closed.
        menu->popup(f.mapToGlobal(f.SpeedButtonNN->geometry().bottomLeft()));
        QApplication::processEvents();
        QPixmap shot = f.grab();
        {
            // An open menu is a top-level window of its own and is missing from the form's
            // picture, so it is painted in below its button. The inner block ends the painter
            // before the pixmap is saved.
            QPainter p(&shot);
            p.drawPixmap(f.SpeedButtonNN->mapTo(&f, QPoint(0, f.SpeedButtonNN->height())), menu->grab());
        }
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/import_analysis_menu.png")));
        menu->hide();
    }
    // Without the right the names button stays disabled.
    const qint64 group = Id("insert into db_users_groups (name) values ('Операторы') returning id");
    // A row with enabled = 0 denies the right to the new group.
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:IN_INVOICES:IMPORT_INVOICES:EDIT_REFS', :g, 0)",
         {group});
    UserProgram()->SetUserGroup(group);
    UserProgram()->SetUserLevel(2);
    // The first window has already been built under the old rights. The caches are dropped after
    // the group and the level are set, so that the next window works from the new rows.
    DropPolicyCaches();
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(id);
    // Losing the right takes away the names button but leaves the analysis menu usable.
    EXPECT_TRUE(f.SpeedButtonNN->isEnabled());
    EXPECT_FALSE(f.BtnChangeNames->isEnabled());
}

} // namespace

namespace {

// The grid's designed columns in their order: title ("band|column") and field.
const char *const kDesignedColumns[][2] = {
    {"Товар|Наименование", "NAME"},
    {"Товар|Форма выпуска", "Form"},
    {"Товар|ID наш", "ID_GOODS"},
    {"Товар|Наименование наше", "NAME_THIS"},
    {"Производитель|Наименование", "NAME_PRODUCER"},
    {"Производитель|ID", "ID_PRODUCERS"},
    {"Производитель|Наименование наше", "NAME_PRODUCER_THIS"},
    {"Страна|Наименование", "NAME_COUNTRY"},
    {"Страна|ID", "ID_COUNTRIES"},
    {"Страна|КОД страны наш", "code_country"},
    {"Страна|Наименование наше", "NAME_COUNTRY_THIS"},
    {"Орган, выдавший сертификат|Наименование", "NAME_CERTIFICATE"},
    {"Орган, выдавший сертификат|ID", "ID_CERTIFIERS"},
    {"Орган, выдавший сертификат|Наименование наше", "NAME_CERTIFICATE_THIS"},
    {"Орган, выдавший анализ|Наименование", "NAME_ANALIZE"},
    {"Орган, выдавший анализ|ID", "ID_CERTIFIERS_ANALIZE"},
    {"Орган, выдавший анализ|Наименование наше", "NAME_ANALIZE_THIS"},
    {"Цена", "PRICE"},
    {"Цена с налогами", "PRICE_W_NDS"},
    {"Цена без налогов", "PRICE_WO_NDS"},
    {"Цена в реестре (справочная)", "PRICE_RP"},
    {"Количество", "QUANTITY"},
    {"Количество -отказ", "QUANTITY_REFUSED"},
    {"Емкость места", "PLACE_CAP"},
    {"Срок годности", "SHELF_LIFE"},
    {"Срок действия сертификата", "SHELF_LIFE_CERTIFICATE"},
    {"НДС по факту", "NDS"},
    {"НДС (группа)", "NDS_OUT"},
    {"Цена производителя", "PRICE_FIRST"},
    {"Серия", "SERIA"},
    {"Сертификат", "CERTIFICATE"},
    {"№ анализа", "Analize"},
    {"Дата выдачи сертификата", "DATE_CERTIFICATE"},
    {"Дата выдачи анализа", "DATE_ANALIZE"},
    {"Идент. номер", "REG_NUMBER"},
    {"Номер таможенной декларации", "CUSTOMS_DECLARATION"},
    {"Штрих-код", "BARCODE"},
    {"", "GTIN"},
    {"Весовой товар (справочник)", "ISFLOATBARCODE"},
    {"Макс. процент нац. (справочный)", "MaxPERCENT"},
    {"Паспорт", "Passport"},
    {"Дата выдачи паспорта", "DATE_PASSPORT"},
    {"Сорт", "GRADE"},
    {"ГОСТ", "GOST"},
    {"Артикул", "ARTICLE_CARD"},
    {"Цена в списке товаров", "PRICE_GOODS"},
    {"% нац. от произв-ля", "PERCENT_FIRST"},
    {"Цена розницы", "PRICE_OUT"},
    {"Сумма НДС", "SUMMARY_NDS"},
    {"Цена произв-ля С НДС", "PRICE_FIRST_W_NDS"},
    {"Сумма за товар", "SUMMARY_WO_NDS"},
    {"Сумма итоговая", "SUMMARY"},
    {"Цена реестра", "PRICE_REGISTRY"},
    {"Акция поставщика", "action_lab"},
    {"Артикул (товар)", "Article"},
    {"МНН", "MNN"},
    {"МНН в нашем справочнике", "MNN_THIS"},
    {"Объем", "Capacity"},
    {"Общий объем в литрах", "Volume"},
    {"Крепость %", "AlcVolume"},
    {"Дополнительные цены поставщиков", "ADV_PRICES_IN"},
    {"Доп. Цена. Пост.1", "Adv_Price_In1"},
    {"Доп. Цена. Пост.2", "Adv_Price_In2"},
    {"Доп. Цена. Пост.3", "Adv_Price_In3"},
    {"Доп. Цена. Пост.4", "Adv_Price_In4"},
    {"Доп. Цена. Пост.5", "Adv_Price_In5"},
    {"Код вида продукции", "VCode"},
    {"Емкость доп.", "PLACE_CAP1"},
    {"ЕГАИС REGID", "EGAIS_REGID"},
    {"ЕГАИС BREGID", "EGAIS_BREGID"},
    {"ЕГАИС INFORMBREGID", "EGAIS_INFORMBREGID"},
    {"Шапка накладной|Дата накл.", "DATE_DOC"},
    {"Шапка накладной|Срок оплаты", "PAY_DEADLINE"},
    {"Шапка накладной|Номер накл.", "Number_doc"},
    {"Шапка накладной|Номер счет-фактуры", "FACTURA"},
    {"Шапка накладной|Код поставщика", "CODE_ORG_FROM"},
    {"Шапка накладной|Наименование поставщика", "NAME_ORG_FROM"},
    {"Шапка накладной|Код нашего склада", "CODE_STORAGE"},
    {"Шапка накладной|Наименование нашего склада", "NAME_STORAGE"},
    {"Шапка накладной|Код грузоотправителя", "CODE_CONSIGNOR"},
    {"Шапка накладной|Наименование грузоотправителя", "NAME_CONSIGNOR"},
    {"Марки|кол-во", "marks_count"},
    {"Марки|список", "MARKS_BARCODES"},
    {"Марки|маркируется", "IsMarking"},
    {"Дата продажи производителем", "DATE_PRODUCER_OUT"},
};
// The columns of the grid before the header, analysis, EGAIS and extra price columns.
const char *const kFormerColumns[] = {"NAME", "Form", "ID_GOODS", "NAME_THIS", "NAME_PRODUCER", "ID_PRODUCERS", "NAME_PRODUCER_THIS", "NAME_COUNTRY", "ID_COUNTRIES", "code_country", "NAME_COUNTRY_THIS", "NAME_CERTIFICATE", "ID_CERTIFIERS", "NAME_CERTIFICATE_THIS", "PRICE", "PRICE_W_NDS", "PRICE_WO_NDS", "QUANTITY", "QUANTITY_REFUSED", "SHELF_LIFE", "NDS", "NDS_OUT", "PRICE_FIRST", "SERIA", "CERTIFICATE", "BARCODE", "GTIN", "PRICE_OUT", "SUMMARY_NDS", "SUMMARY", "PRICE_REGISTRY", "MNN", "marks_count", "MARKS_BARCODES", "IsMarking"};

// The header band, the EGAIS ids and an extra price on every row, as a packet carries them:
// the first 25 rows of one supplier's invoice, the others of the next one.
void FillHeaderBand(MemDataSet &t)
{
    // Keeps bound controls from refreshing after each of the posts below. It has to be paired with
    // the EnableControls at the end, or the grid would stay cut off from the table.
    t.DisableControls();
    // Counts rows apart from the cursor. With 40 rows, 0 to 24 form the first invoice and 25 to 39
    // the second, 15 rows.
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n) {
        t.Edit();
        t.FieldByName("Number_doc")->SetAsString(n < 25 ? "ФП-2026/0315" : "ФП-2026/0316");
        t.FieldByName("DATE_DOC")->SetAsDateTime(dt::EncodeDate(2026, 3, n < 25 ? 5 : 6));
        t.FieldByName("PAY_DEADLINE")->SetAsDateTime(dt::EncodeDate(2026, 4, 5));
        t.FieldByName("FACTURA")->SetAsString(n < 25 ? "СФ-315" : "СФ-316");
        t.FieldByName("CODE_ORG_FROM")->SetAsString("FP-001");
        t.FieldByName("NAME_ORG_FROM")->SetAsString("ООО Фармпоставка");
        t.FieldByName("CODE_STORAGE")->SetAsString("A-1");
        t.FieldByName("NAME_STORAGE")->SetAsString("Аптека на Садовой");
        t.FieldByName("CODE_CONSIGNOR")->SetAsString("FP-002");
        t.FieldByName("NAME_CONSIGNOR")->SetAsString("Склад Фармпоставки");
        // Adding the row number makes the ids differ from row to row: row 0 has FB-1000000 and row
        // 39 has FB-1000039.
        t.FieldByName("EGAIS_REGID")->SetAsString(QStringLiteral("FB-%1").arg(1000000 + n));
        t.FieldByName("EGAIS_BREGID")->SetAsString(QStringLiteral("FB-B%1").arg(2000000 + n));
        t.FieldByName("EGAIS_INFORMBREGID")->SetAsString(QStringLiteral("FB-I%1").arg(3000000 + n));
        t.FieldByName("Adv_Price_In1")->SetAsCurrency(Currency::fromDouble(40 + n));
        t.Post();
    }
    t.EnableControls();
    t.First();
}

// Returns the full path for a picture and makes its directory first. VEX_SCREENSHOT_DIR chooses
// the directory; when it is unset or empty, the pictures go to screenshots beside the test binary.
QString ScreenshotFile(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace

// Every designed column in its order with its title; the filter page offers the new ones
// (a header column filters the rows and the totals); a layout stored with the former columns
// opens with all of them, its own widths and hidden columns kept.
TEST_F(exchange_window, DesignedColumnsFilterPageAndFormerLayouts)
{
    const qint64 id = Entry(40);
    QString layoutFile;
    {
        TImportInvoiceForm f;
        // Taken while the window exists, because the path is needed after it is gone, when a
        // former layout is put in its place.
        layoutFile = f.Grid->Saver()->GetLayoutFileName();
        const TzvDBGridColumns &cols = f.Grid->Columns();
        // The loop below indexes kDesignedColumns by the column number, so the counts have to
        // agree before it starts; one extra column would read past the array.
        ASSERT_EQ(cols.Count(), int(std::size(kDesignedColumns)));
        for (int i = 0; i < cols.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cols[i]->Title().Caption, QString::fromUtf8(kDesignedColumns[i][0]));
            EXPECT_EQ(cols[i]->FieldName(), QLatin1String(kDesignedColumns[i][1]));
        }
        f.ImportInvoiceFromJournal(id);
        FillHeaderBand(f.Model()->Table);
        // The table was changed directly, so the totals are computed again before their text is
        // kept for comparison with the filtered one.
        f.ShowSummary();
        const QString allTotal = f.LabelTotals[0]->text();
        const QString header = QStringLiteral("Шапка накладной|Номер накл.");
        // findText gives -1 for a missing title. The test stops here in that case, since the index
        // is used to select the column.
        ASSERT_GE(f.ComboFilterField->findText(header), 0);
        EXPECT_GE(f.ComboFilterField->findText(QStringLiteral("ЕГАИС REGID")), 0);
        EXPECT_GE(f.ComboFilterField->findText(QStringLiteral("Орган, выдавший анализ|Наименование")), 0);
        f.ComboFilterField->setCurrentIndex(f.ComboFilterField->findText(header));
        f.SetFilterColumn(header);
        EXPECT_GE(f.ComboFilterValue->findText(QStringLiteral("ФП-2026/0316")), 0);
        // Chooses the second invoice, rows 25 to 39, so 15 of the 40 rows stay in both the table
        // and the grid.
        f.ComboFilterValue->setCurrentText(QStringLiteral("ФП-2026/0316"));
        EXPECT_EQ(f.Model()->Table.RecordCount(), 15);
        EXPECT_EQ(f.Grid->DataModel()->rowCount(), 15);
        // "По колонке "Цена":" over the visible rows only.
        Currency filtered;
        MemDataSet &t = f.Model()->Table;
        // Walks the filtered table and rounds each product to Currency before adding it, so that
        // the sum can be compared exactly. The first visible row, 25, adds 126.75 * 9 = 1140.75.
        for (t.First(); !t.Eof(); t.Next())
            filtered += Currency::fromDouble(t.FieldByName("PRICE")->AsFloat() * t.FieldByName("QUANTITY")->AsFloat());
        EXPECT_NE(f.LabelTotals[0]->text(), allTotal);
        EXPECT_EQ(ImportTotals(t).Price, filtered);
        // An empty value lifts the filter and all 40 rows come back.
        f.ComboFilterValue->setCurrentText(QString());
        EXPECT_EQ(f.Model()->Table.RecordCount(), 40);
    }

    // The layout of the former columns, NAME widened and GTIN hidden by the user.
    QString former;
    // Builds one line for each column, the first being "Column000=
    // Field=NAME,ID=1,Column=NAME,Width=321,Visible=1". GTIN becomes Column026 with Width=90 and
    // Visible=0. No LayoutVersion line is written, and the last check of this test expects one to
    // have been added.
    for (size_t i = 0; i < std::size(kFormerColumns); ++i) {
        const QString field = QLatin1String(kFormerColumns[i]);
        former += QStringLiteral("Column%1= Field=%2,ID=%3,Column=%4,Width=%5,Visible=%6\r\n")
                      .arg(int(i), 3, 10, QLatin1Char('0'))
                      .arg(field)
                      .arg(int(i) + 1)
                      .arg(field)
                      .arg(field == QLatin1String("NAME") ? 321 : 90)
                      .arg(field == QLatin1String("GTIN") ? 0 : 1);
    }
    {
        // The first window is already destroyed and cannot write its own layout over this one. The
        // block closes the file, which flushes it to disk before the next window reads it.
        QFile file(layoutFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Codepage::toAnsi(former));
    }
    TImportInvoiceForm f;
    const TzvDBGridColumns &cols = f.Grid->Columns();
    ASSERT_EQ(cols.Count(), int(std::size(kDesignedColumns)));
    // Columns missing from the stored file have to stand at their designed places and be visible,
    // not be gathered at the end or left out. GTIN alone stays hidden, as stored.
    for (int i = 0; i < cols.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cols[i]->FieldName(), QLatin1String(kDesignedColumns[i][1]));
        EXPECT_EQ(cols[i]->Title().Caption, QString::fromUtf8(kDesignedColumns[i][0]));
        EXPECT_EQ(cols[i]->Visible(), cols[i]->FieldName() != QLatin1String("GTIN"));
    }
    // 321 differs from the 90 given to the other columns, so finding it here shows that the stored
    // width was kept.
    EXPECT_EQ(FindGridColumn(f.Grid, QStringLiteral("NAME"))->Width(), 321);
    // Read while the window is still open: the version line has to be in the file after opening,
    // without waiting for the window to close.
    QFile file(layoutFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Codepage::fromAnsi(file.readAll()).contains(QStringLiteral("LayoutVersion=1")));
}

// A 40-row supplier invoice scrolled to the header band and the EGAIS ids, as a person sees it.
TEST_F(exchange_window, HeaderBandAndEgaisColumnsPictured)
{
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(Entry(40));
    FillHeaderBand(f.Model()->Table);
    // The aspirin rows matched to our goods: drawn in the normal colour.
    MemDataSet &t = f.Model()->Table;
    // In 40 rows these are the seven aspirin rows, 0 to 36 in steps of six.
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("NAME")->AsString().startsWith("Аспирин")) {
            t.Edit();
            t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
            t.FieldByName("ID_PRODUCERS")->SetAsLargeInt(PR1);
            t.Post();
        }
    t.First();
    f.resize(1500, 760);
    f.show();
    QApplication::processEvents();
    // From the far right back to the EGAIS ids: they and the header band fill the view.
    const int last = f.Grid->DataModel()->columnCount() - 1;
    // scrollTo moves the view just far enough to show the cell. Coming from the far right, the
    // second call stops with EGAIS_REGID at the left edge and the columns after it in view; from
    // the left it would stop at the right edge.
    f.Grid->scrollTo(f.Grid->DataModel()->index(0, last));
    QApplication::processEvents();
    f.Grid->scrollTo(f.Grid->DataModel()->index(0, f.Grid->Columns().IndexOf(FindGridColumn(f.Grid, QStringLiteral("EGAIS_REGID")))));
    QApplication::processEvents();
    // The marks column shows the marks themselves.
    EXPECT_EQ(f.Model()->Table.FieldByName("MARKS_BARCODES")->DisplayText(), f.Model()->Table.FieldByName("MARKS_BARCODES")->AsString());
    EXPECT_TRUE(f.grab().save(ScreenshotFile(QStringLiteral("import_invoice_header_egais.png"))));
}

// Unmatched cells take the colour the colours page keeps for "-незаполненные строки", the same
// setting the other lists read: chosen in the page's box and saved.
TEST_F(exchange_window, UnmatchedCellsTakeTheColourOfTheColoursPage)
{
    RegisterExchangeWindows();
    const qint64 id = Entry(3);
    TAppIniFile *ini = GetAppIniFile();
    // The setting is shared with other windows and tests, so its value is kept here and put back
    // at the end.
    const auto before = ini->ColorBlankStr();
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(id);
    MemDataSet &t = f.Model()->Table;
    ASSERT_FALSE(t.IsEmpty());
    t.First();
    ASSERT_TRUE(t.FieldByName("ID_GOODS")->IsNull()) << "a row no goods item was found for";
    // Two colours in turn with the same window left open: the second round passes only if the
    // window takes up the changed setting without being built again.
    for (const TColor colour : {TColor(0x0000FF00), TColor(0x00FF00FF)}) {
        SCOPED_TRACE(colour);
        {
            TParamsFrameColorsStandard page(nullptr);
            auto *box = page.findChild<ColorBox *>(QStringLiteral("EditColorBlankStr"));
            ASSERT_NE(box, nullptr);
            box->SetSelected(colour);
            page.Save();
        }
        {
            // A second page, built after the first one is destroyed, has to show the colour from
            // the saved setting and not from the first page's controls.
            TParamsFrameColorsStandard again(nullptr);
            EXPECT_EQ(again.findChild<ColorBox *>(QStringLiteral("EditColorBlankStr"))->Selected(), colour) << "not shown again";
        }
        CellFont font;
        TColor background = clWindow;
        // The handler is called directly, so the colour is checked without reading pixels. It is
        // expected in the font, which the handler receives by reference.
        f.Grid->OnGetCellParams(nullptr, t.FieldByName("NAME"), font, background, false);
        EXPECT_EQ(font.Color, colour);
    }
    ini->SetColorBlankStr(before);
}
