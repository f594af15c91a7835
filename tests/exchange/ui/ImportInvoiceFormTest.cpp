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
#include "zvComboEdit.h"
#include "ImportRegister.h"
#include "InInvoiceDocument.h"
#include "KnownForms.h"
#include "zvDBGridControl.h"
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

class exchange_window : public ExchangeTest
{
protected:
    // 30 rows of an everyday delivery: every third unmatched, the matched ones with marks.
    qint64 Entry()
    {
        const char *names[] = {"Аспирин табл. 500мг №20", "Бинт стерильный 7х14", "Парацетамол табл. 500мг №10",
                               "Нурофен табл. 200мг №24", "Йод р-р 5% 10мл", "Цитрамон П табл. №10"};
        ImportRegisterEntry e;
        e.Header = {{"SYSTAG", "AUTO_IMPORT"}, {"ID_ORGS", Variant(P1)}, {"NAME_ORG", "ООО Фармпоставка"},
                    {"ID_ORG_EXTERN", "FP-001"}, {"ID_CONSIGNEE", Variant(S1)}, {"NUMBER_DOC", "ФП-2026/0315"},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 5))}, {"INFO_PREQ", "Заявка 118"}};
        for (int i = 0; i < 30; ++i) {
            ImportRegisterRow r;
            r.Values = {{"NAME", QString::fromUtf8(names[i % 6])},
                        {"NAME_PRODUCER", i % 2 ? "Фармстандарт" : "Bayer"},
                        {"NAME_COUNTRY", i % 2 ? "Россия" : "Германия"},
                        {"SERIA", QStringLiteral("S%1").arg(1000 + i)},
                        {"QUANTITY", double(5 + i % 7)},
                        {"PRICE", Variant(Currency::fromDouble(45.5 + i * 3.25))},
                        {"NDS", i % 4 ? 10 : 20},
                        {"SHELF_LIFE", Variant::fromDateTime(dt::EncodeDate(2028, 1 + i % 12, 1))}};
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
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("NAME")->AsString().startsWith("Аспирин")) {
            t.Edit();
            t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
            t.FieldByName("ID_PRODUCERS")->SetAsLargeInt(PR1);
            t.Post();
        }
    t.First();
    EXPECT_EQ(f.windowTitle(), "Импорт приходной накладной");
    EXPECT_EQ(f.Grid->DataModel()->rowCount(), 30);
    EXPECT_TRUE(f.SpButtonImportRegister->isEnabled());
    EXPECT_TRUE(f.HeaderText->toPlainText().contains("№=ФП-2026/0315"));
    EXPECT_EQ(f.EditStorage->text(), "Склад 1");
    f.resize(1500, 700);
    f.show();
    QApplication::processEvents();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/import_invoice.png")));
}

TEST_F(exchange_window, PacketThroughToolButtonAndGeneration)
{
    QTemporaryDir work;
    const QString packet = work.filePath("p.zip");
    packets::WriteZip(packet, {{"header.txt", packets::ToCp1251("Поставщик №=" + QString::number(P1) + "\nПоставщик наименование=Поставщик 1\n№=55\nДАТА=02.03.2026\n")},
                               {"naklad.txt", Codepage::fromUnicode("NAME\tQUANTITY\tPRICE\r\nАспирин\t4\t12,5\r\n")}});
    auto *f = new TImportInvoiceForm;
    QPointer<TImportInvoiceForm> alive(f);
    QString asked;
    f->AskOpenFile = [&](const QString &caption, const QString &, const QString &) {
        asked = caption;
        return packet;
    };
    EXPECT_FALSE(f->SpButtonImportRegister->isEnabled());
    f->ToolButton4->trigger();
    EXPECT_EQ(asked, "Укажите пакет с накладной");
    ASSERT_EQ(f->Model()->Table.RecordCount(), 1);
    EXPECT_TRUE(f->SpButtonImportRegister->isEnabled());
    MemDataSet &t = f->Model()->Table;
    t.First();
    t.Edit();
    t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
    t.Post();

    InInvoiceDocument doc(FDM.get());
    doc.NoDialog = true;
    f->Model()->IDStorage = S1;
    TImportInvoiceForm::FindInInvoiceDocument = [&](QWidget *) { return &doc; };
    f->SpButtonImportRegister->trigger();
    TImportInvoiceForm::FindInInvoiceDocument = nullptr;
    ASSERT_TRUE(doc.IsOpened());
    ASSERT_EQ(doc.TaThis.RecordCount(), 1) << Alerts(mtError).join('\n').toStdString();
    EXPECT_EQ(doc.TaThis.FieldByName("QUANTITY")->AsLargeInt(), 4);
    EXPECT_DOUBLE_EQ(doc.TaThis.FieldByName("PRICE")->AsFloat(), 12.5);
    EXPECT_EQ(doc.NumberDocOrgs, "55");
    EXPECT_EQ(doc.IDOrg, P1);
    // Without a filter the import window closes once the document is filled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    delete alive.data();
}

TEST_F(exchange_window, KnownFormAndRight)
{
    RegisterExchangeWindows();
    EXPECT_EQ(FindKnownForm("TImportInvoiceForm"), "TImportInvoiceForm");
    bool found = false;
    for (const TPolicyRecord &p : PolicyRegistry())
        found = found || p.name == "IMPORTINVOICES";
    EXPECT_TRUE(found);
    std::unique_ptr<QWidget> w(CreateKnownForm("TImportInvoiceForm"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(qobject_cast<TImportInvoiceForm *>(w.get()));
}

} // namespace

namespace {

// The storage field is a bound field of the storages: a storage chosen there is the model's.
TEST_F(exchange_window, StorageFieldFollowsTheChoice)
{
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(Entry());
    EXPECT_EQ(f.Model()->IDStorage, S1);
    EXPECT_EQ(f.EditStorage->text(), "Склад 1");
    auto *element = qobject_cast<TzvRefElement *>(GetRefElementBase(f.EditStorage, true));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->DefaultSelectFilterAction(), "FilterIsStorage");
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
        TImportInvoiceForm f;
        f.ImportInvoiceFromJournal(id);
        QStringList names;
        for (QAction *a : f.SpeedButtonNN->menu()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        EXPECT_EQ(names, (QStringList{"NRegAll", "-", "NRegTovar", "NRegProducer", "NRegSertif", "-", "ActionRegArticles", "-",
                                      "NRegAllWithoutDialog", "NNewCodes"}));
        // The row commands, a separator, then the three barcode register items.
        EXPECT_EQ(f.GridMenu->actions().size(), 6);
        EXPECT_EQ(f.SpeedButton4->menu()->actions().size(), 5);
        EXPECT_TRUE(f.BtnChangeNames->isEnabled());

        // Our names known for the first producer: the analysis matches those rows only.
        Exec("execute procedure SAVE_GLOSSARY_PRODUCERS('Bayer', 'Германия', :id)", {PR1});
        f.Model()->FNoDialog = true; // no search dialog offscreen: what is not found is skipped
        f.ActionNotVisibleRegAll->trigger();
        MemDataSet &t = f.Model()->Table;
        int matched = 0;
        for (t.First(); !t.Eof(); t.Next())
            matched += t.FieldByName("ID_PRODUCERS")->IsNull() ? 0 : 1;
        EXPECT_EQ(matched, 15);
        EXPECT_EQ(f.Model()->PassProducerC, 15);
        t.First();

        // The glossary of producers follows the current row.
        f.NGlossProducer->trigger();
        ASSERT_NE(GlossaryForm(), nullptr);
        EXPECT_EQ(GlossaryForm()->ID(), QString::number(PR1));
        t.Next();
        EXPECT_TRUE(GlossaryForm()->ID().isEmpty());
        GlossaryForm()->close();

        f.resize(1500, 700);
        f.show();
        QApplication::processEvents();
        QMenu *menu = f.SpeedButtonNN->menu();
        menu->popup(f.mapToGlobal(f.SpeedButtonNN->geometry().bottomLeft()));
        QApplication::processEvents();
        QPixmap shot = f.grab();
        {
            QPainter p(&shot);
            p.drawPixmap(f.SpeedButtonNN->mapTo(&f, QPoint(0, f.SpeedButtonNN->height())), menu->grab());
        }
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/import_analysis_menu.png")));
        menu->hide();
    }
    // Without the right the names button stays disabled.
    const qint64 group = Id("insert into db_users_groups (name) values ('Операторы') returning id");
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:IN_INVOICES:IMPORT_INVOICES:EDIT_REFS', :g, 0)",
         {group});
    UserProgram()->SetUserGroup(group);
    UserProgram()->SetUserLevel(2);
    DropPolicyCaches();
    TImportInvoiceForm f;
    f.ImportInvoiceFromJournal(id);
    EXPECT_TRUE(f.SpeedButtonNN->isEnabled());
    EXPECT_FALSE(f.BtnChangeNames->isEnabled());
}

} // namespace
