// The glossary window, the code search dialog "Поиск:" and the letters list on a real database,
// offscreen: the glossary window follows a list while it scrolls, the search dialog's modes,
// Enter, creating a record pre-filled from the outside row, and a screenshot of the dialog over
// an import row.
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "FindCodeUnit.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RefListDataSet.h"
#include "p2ProdGlossaryUnit.h"
#include "p2RefLabLettersUnit.h"
#include "p2RefProducersUnit.h"
#include "p2RegisterUnit.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

// The goods element as this library's tests see it: the table and an edit form the scripted host
// makes.
class TestGoodsElement : public TzvRefElement
{
public:
    explicit TestGoodsElement(QObject *o = nullptr) : TzvRefElement(o) {}
    QString TableName() const override { return QStringLiteral("GOODS"); }
    QString GetEditFormClass() const override { return QStringLiteral("TTestEditGoodsForm"); }
};

class references_glossary_ui : public RefFixture
{
protected:
    qint64 germany = 0, bayer = 0, akrikhin = 0, aspirin = 0;
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        germany = insertId(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
        bayer = insertId(QStringLiteral("insert into producers (name, id_countries) values ('Байер', :c) returning id"), {germany});
        akrikhin = insertId(QStringLiteral("insert into producers (name) values ('Акрихин') returning id"));
        insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {akrikhin});
        aspirin = insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {bayer});
        insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин Кардио', :p) returning id"), {bayer});
        exec(QStringLiteral("execute procedure save_glossary_producers('Bayer AG', 'Germany', :id)"), {bayer});
        exec(QStringLiteral("execute procedure save_glossary_producers('Bayer Pharma', null, :id)"), {bayer});
    }
    void TearDown() override
    {
        delete GlossaryForm();
        RefFixture::TearDown();
    }
};

TEST_F(references_glossary_ui, GlossaryWindowFollowsTheProducersListAndDeletes)
{
    std::unique_ptr<tP2RefProducersForm> list(CreateRefForm<tP2RefProducersForm>(nullptr));
    list->show();
    ASSERT_TRUE(list->BtnGlossary->isEnabled());
    list->Table->First();
    const qint64 first = list->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    list->BtnGlossary->click();
    TGlossaryForm *g = GlossaryForm();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GlossaryType(), gtProducer);
    EXPECT_EQ(g->ID(), QString::number(first));
    list->Table->Next();
    const qint64 second = list->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ASSERT_NE(first, second);
    EXPECT_EQ(g->ID(), QString::number(second));
    list->Table->Locate(QStringLiteral("ID"), Variant(bayer));
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Глоссарий: %1: Байер").arg(bayer));
    ASSERT_EQ(g->Query->RecordCount(), 2);
    g->Query->First();
    EXPECT_EQ(g->Query->FieldByName(QStringLiteral("name2"))->AsString(), "GERMANY");
    g->N1Click();
    EXPECT_EQ(g->Query->RecordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("producers_glossary")), 1);
    g->SetID(QString());
    EXPECT_EQ(g->windowTitle(), "Глоссарий: : ");
    EXPECT_EQ(g->Query->RecordCount(), 0);
}

TEST_F(references_glossary_ui, SearchDialogOverAnImportRow)
{
    TxpRegister reg;
    reg.NameValue = QStringLiteral("  Аспирин табл. 500мг №10 ");
    reg.NameProducerValue = QStringLiteral("Байер");
    reg.NameCountryVAlue = QStringLiteral("Германия");
    reg.PriceValue = QStringLiteral("123,45");
    reg.PlaceCapValue = QStringLiteral("10");
    auto *f = new TFindCodeForm(&reg);
    reg.SetFindForm(f);
    f->SetFields();
    f->show();
    EXPECT_EQ(f->EditName->text(), "Аспирин");
    EXPECT_TRUE(f->stNameProducer->isVisible());
    EXPECT_TRUE(f->stNameCountry->isVisible());
    f->BtnDoStarting->click();
    ASSERT_EQ(f->Query->RecordCount(), 3);
    // Placed on the row of the outside producer and country.
    EXPECT_EQ(f->Query->FieldByName(QStringLiteral("ID"))->AsLargeInt(), aspirin);
    EXPECT_TRUE(f->LabSpeed->text().endsWith(QStringLiteral("c.")));
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/references_find_code_dialog.png")));

    // Enter after editing the text searches instead of choosing the old row.
    f->EditName->setText(QStringLiteral("Аспирин Кард"));
    f->Grid1->setFocus();
    f->ActionEnterExecute();
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(f->Query->RecordCount(), 1);
    f->ActionEnterExecute(true);
    EXPECT_EQ(f->result(), mrFindOk);
    EXPECT_FALSE(f->SaveInGlossaryResult);
    EXPECT_NE(f->ID(), QString());

    // An empty search text warns and searches nothing.
    f->EditName->setText(QStringLiteral(" % - "));
    f->BtnDoWords->click();
    bool warned = false;
    for (const UiRecord &r : ui->Records(UiRecord::PrepareHint))
        warned = warned || r.Text == QStringLiteral("Фильтр набора пуст! Введите искомое слово!");
    EXPECT_TRUE(warned);
}

TEST_F(references_glossary_ui, ModeIsKeptPerBookAndF12SkipsWordsOutsideGoods)
{
    for (const char *key : {"DoFindOption0", "DoFindOption1"})
        GetAppIniFile()->DeleteKey(QStringLiteral("TFindCodeForm"), QString::fromLatin1(key));
    {
        TxpRegister goods;
        TFindCodeForm f(&goods);
        EXPECT_TRUE(f.BtnDoContaining->isChecked());
        f.BtnDoStarting->setChecked(true);
    }
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TFindCodeForm"), QStringLiteral("DoFindOption0"), 0), 1);
    TxpRegister producers;
    producers.RegisterType = gtProducer;
    producers.NameValue = QStringLiteral("Bayer");
    TFindCodeForm f(&producers);
    EXPECT_TRUE(f.BtnDoContaining->isChecked());
    EXPECT_FALSE(f.BtnDoWords->isEnabled());
    f.SetFields();
    f.NotVisibleActionChangeSearchExecute();
    EXPECT_TRUE(f.BtnDoStarting->isChecked());
    f.NotVisibleActionChangeSearchExecute();
    EXPECT_TRUE(f.BtnDoContaining->isChecked());
}

TEST_F(references_glossary_ui, CreatingGoodsTakesTheProducerFoundThroughItsGlossary)
{
    RegisterRefElementClass(TzvRefElementClass(QStringLiteral("Tp2RefElementGoods"), [](QObject *o) -> TzvRefElement * { return new TestGoodsElement(o); }));
    TxpRegister reg;
    reg.NameValue = QStringLiteral("Новое средство");
    reg.NameProducerValue = QStringLiteral("Bayer AG");
    reg.NameCountryVAlue = QStringLiteral("Germany");
    TFindCodeForm f(&reg);
    f.SetFields();
    host->Answers.push_back(true);
    f.ActionInsertExecute();
    for (const UiRecord &r : ui->Records())
        ADD_FAILURE() << r.Text.toStdString();
    EXPECT_EQ(f.result(), mrFindOk);
    EXPECT_TRUE(f.SaveInGlossaryResult);
    ASSERT_NE(f.ID(), QString());
    EXPECT_EQ(value(QStringLiteral("select id_producers from goods where id = :id"), {Variant(f.ID().toLongLong())}).toInt64(), bayer);
    EXPECT_EQ(value(QStringLiteral("select name from goods where id = :id"), {Variant(f.ID().toLongLong())}).toString(), "Новое средство");
}

TEST_F(references_glossary_ui, DeletingALetterAsksWithItsSeriesCount)
{
    const qint64 l = insertId(QStringLiteral("insert into bad_s_letters (name, organ_type) values ('15-3', 3) returning id"));
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name) values (:l, 'с')"), {l});
    std::unique_ptr<tP2RefLabLettersForm> list(CreateRefForm<tP2RefLabLettersForm>(nullptr));
    list->show();
    list->Grid->SetOption(dgMultiSelect, false);
    QApplication::setActiveWindow(list.get());
    list->Grid->setFocus();
    list->Table->Locate(QStringLiteral("ID"), Variant(l));
    EXPECT_EQ(list->Table->FieldByName(QStringLiteral("organ_type_name"))->AsString().trimmed(), "Региональная лаборатория");
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ui->PushAnswer(answer);
        list->LettersDeleteExecute();
        const QList<UiRecord> confirms = ui->Records(UiRecord::Confirm);
        ASSERT_FALSE(confirms.isEmpty());
        const QString asked = confirms.last().Text;
        EXPECT_TRUE(asked.contains(QStringLiteral("Удалить все содержимое этого письма?\rВсего 3 записей."))) << asked.toStdString();
        EXPECT_EQ(count(QStringLiteral("bad_series")), answer == 1 ? 0 : 3);
        EXPECT_EQ(count(QStringLiteral("bad_s_letters")), answer == 1 ? 0 : 1);
    }
}

TEST_F(references_glossary_ui, SelectedLettersAreDeletedAfterOneQuestionAndAllowingTwiceAsksOnce)
{
    for (int i = 0; i < 6; ++i) {
        const qint64 l = insertId(QStringLiteral("insert into bad_s_letters (name) values (:n) returning id"), {Variant(QString::number(i))});
        exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name) values (:l, 'с')"), {l});
    }
    std::unique_ptr<tP2RefLabLettersForm> list(CreateRefForm<tP2RefLabLettersForm>(nullptr));
    list->show();
    list->ActionFetchALLExecute();
    ASSERT_EQ(list->Table->RecordCount(), 6);
    // Allowing the current letter asks once; a second time nothing is asked.
    list->Grid->SetOption(dgMultiSelect, false);
    list->activateWindow();
    QApplication::setActiveWindow(list.get());
    list->Grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(list->Grid->hasFocus());
    list->Table->First();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ui->PushAnswer(1);
        list->ActionCheckCanUseLetterExecute();
        EXPECT_EQ(ui->Records(UiRecord::Confirm).size(), 1);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from bad_s_letters where can_use = 1")).toInt(), 1);

    list->Grid->SetOption(dgMultiSelect, true);
    list->Table->First();
    for (int i = 0; i < 5; ++i, list->Table->Next())
        list->Grid->SelectedRows().Select(list->Table->GetBookmark(), true);
    ui->PushAnswer(1);
    list->LettersDeleteExecute();
    const QList<UiRecord> confirms = ui->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_EQ(confirms.last().Text, "Удалить письма с их содержимыми (5 писем)?");
    EXPECT_EQ(count(QStringLiteral("bad_s_letters")), 1);
    EXPECT_EQ(count(QStringLiteral("bad_series")), 1);
}
