// The summary price list's look offscreen: the page "Цвета" and its keys, the grid rules made
// from it (the missing-offer rules only when "Данные" is shown again), the separator lines drawn
// on the grid, the tree colours, the picture column, the grids' type-ahead and the scan's
// findings dropped by the next collection.
#include "../PriceFixture.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ColorBox.h"
#include "GridTypeAhead.h"
#include "KnownForms.h"
#include "MultiPriceUIUnit.h"
#include "OfferScreenshots.h"
#include "PrivateProgramFolder.h"
#include "QtColors.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "ShortageList.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

namespace {

QByteArray pngOf(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

class purchasing_MultiPriceLook : public PriceTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        PriceTest::SetUp();
        A = Supplier(QStringLiteral("ЗАО Протек"));
        B = Supplier(QStringLiteral("ООО Катрен"));
        auto load = [&](qint64 org, const QStringList &lines) {
            auto l = Loader(Header(org, QStringLiteral("ОСН")));
            l->Field_Seria = QStringLiteral("seria");
            l->LoadFromTXT(File(QStringLiteral("p%1.csv").arg(org), lines), QStringLiteral(";"));
        };
        const QString head = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount;seria");
        load(A, {head, QStringLiteral("П1;Анальгин таб. 500мг №10;Фармстандарт;18,40;15,00;10;120;S1"),
                 QStringLiteral("П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;10;45;"),
                 QStringLiteral("П3;Баралгин М таб. №20;Санофи;240,00;200,00;10;12;B7")});
        load(B, {head, QStringLiteral("К1;Анальгин таб. 500мг №10;Фармстандарт;19,00;15,00;10;300;S1"),
                 QStringLiteral("К2;Нурофен таб. 200мг №10;Рекитт;99,50;80,00;10;10;N5")});
        G = Id(QStringLiteral("insert into goods (name) values ('Анальгин таб. 500мг №10') returning id"));
        Exec(QStringLiteral("update prices_rows set id_goods = :g where name_original starting 'Анальгин'"), {G});
        RegisterPurchasingWindows();
        Open();
    }
    void TearDown() override
    {
        delete Form;
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PriceTest::TearDown();
    }
    void Open()
    {
        Form = new TMultiPriceUIForm;
        Form->resize(1100, 600);
        Form->OpenMultiPrice(false, false);
        ASSERT_TRUE(Form->WaitCollected());
    }
    DataSet &Main() { return Form->Model()->MainDS; }
    QString Name() { return Main().FieldByName(QStringLiteral("NAME"))->AsString(); }
    int Tag() { return Main().FieldByName(QStringLiteral("GOODSCOLORTAG"))->AsInteger(); }
    void Key(QWidget *w, int key, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }
    void Type(QWidget *w, const QString &text)
    {
        for (QChar c : text)
            Key(w, Qt::Key_unknown, QString(c));
    }
    // The grid's cell (row, field) on a fresh picture of the grid.
    QRect Cell(int row, const QString &field)
    {
        TzvDBGrid *g = Form->GridMain3;
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()[c]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return g->visualRect(g->model()->index(row, c));
        return {};
    }
    qint64 A = 0, B = 0, G = 0;
    TMultiPriceUIForm *Form = nullptr;
};

} // namespace

TEST_F(purchasing_MultiPriceLook, ColoursPageKeepsItsKeysAndFeedsTheGridRules)
{
    ASSERT_NE(Form->TabColors, nullptr);
    Form->show();
    Form->PageControl->setCurrentWidget(Form->TabColors);
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_colours.png"))));
    Form->PageControl->setCurrentWidget(Form->TabData);
    EXPECT_EQ(Form->PageControl->tabText(Form->PageControl->indexOf(Form->TabColors)), QStringLiteral("Цвета"));
    // Defaults when nothing is stored.
    EXPECT_EQ(Form->EditLineColor->Selected(), clSilver);
    EXPECT_EQ(Form->EditLineFormColor->Selected(), clNone);
    EXPECT_EQ(Form->EditDiscountPriceColor->Selected(), clNavy);
    EXPECT_EQ(Form->EditIsMarkingColorBG->Selected(), clYellow);
    EXPECT_EQ(Form->EditNoAutoPreqDefecturaColor->Selected(), TColor(16488435));
    EXPECT_EQ(Form->EditGroupOrgNoPricesFields->text(), QStringLiteral("min_price_group;percent_price_group"));
    EXPECT_TRUE(Form->CheckLineFormColor->isChecked());
    EXPECT_EQ(Form->ColourSettings().IsMarking.Background, clYellow) << "ISMARKING is defined at creation";

    // The missing-offer rules are read again only when "Данные" is shown.
    Form->PageControl->setCurrentWidget(Form->TabColors);
    Form->EditGroupOrgNoPricesColorBG->SetSelected(clAqua);
    Form->EditGroupOrgNoPricesOtherFields->setText(QStringLiteral("NAME"));
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clNone);
    Form->PageControl->setCurrentWidget(Form->TabData);
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clAqua);
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPricesOther.Fields, QStringList{QStringLiteral("NAME")});

    Form->EditLineColor->SetSelected(clRed);
    Form->EditPreqBadPlaceCapColorBG->SetSelected(clLime);
    Form->CheckLineProducerColor->setChecked(false);
    Form->EditIsMarkingColorFields->setText(QStringLiteral("ISMARKING;NAME"));
    EXPECT_EQ(Form->ColourSettings().LineColor, clRed) << "a change acts at the next painting";
    delete Form;
    Form = nullptr;
    const auto ini = GetAppIniFile();
    const QString section = QStringLiteral("TMultiPriceUIForm");
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("linecolor"), 0), int(clRed));
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("PreqBadPlaceCapColorBG"), 0), int(clLime));
    EXPECT_FALSE(ini->ReadBool(section, QStringLiteral("checklineproducercolor"), true));
    EXPECT_EQ(ini->ReadString(section, QStringLiteral("IsMarkingColorFields"), QString()), QStringLiteral("ISMARKING;NAME"));
    EXPECT_EQ(ini->ReadInteger(section, QStringLiteral("EditGroupOrgNoPricesColorBG"), 0), int(clAqua));

    Open();
    EXPECT_EQ(Form->EditLineColor->Selected(), clRed);
    EXPECT_EQ(Form->EditPreqBadPlaceCapColorBG->Selected(), clLime);
    EXPECT_FALSE(Form->CheckLineProducerColor->isChecked());
    EXPECT_EQ(Form->ColourSettings().GroupOrgNoPrices.Background, clAqua);
    EXPECT_EQ(Form->ColourSettings().IsMarking.Fields, (QStringList{QStringLiteral("ISMARKING"), QStringLiteral("NAME")}));
}

TEST_F(purchasing_MultiPriceLook, SeparatorLinesAreDrawnOnTheGridAndTreesColourTheRows)
{
    Form->show();
    Form->CheckHideNames->setChecked(false);
    Form->EditLineColor->SetSelected(clRed);
    Form->EditLineProducerColor->SetSelected(clNone);
    QApplication::processEvents();
    // Rows: the first of a name group carries the red line, a repeat none.
    int first = -1, repeat = -1;
    int row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row) {
        if (Tag() == 0 && first < 0)
            first = row;
        if (Tag() > 0 && repeat < 0)
            repeat = row;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(repeat, 0) << "two suppliers offer the same name";
    Main().First();
    Main().MoveBy(first);
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("NAME")), std::optional<TColor>(clRed));
    Main().First();
    Main().MoveBy(repeat);
    EXPECT_EQ(Form->SeparatorLine(QStringLiteral("NAME")), std::nullopt);
    Main().First();

    const QImage shot = Form->GridMain3->viewport()->grab().toImage();
    const QRect a = Cell(first, QStringLiteral("NAME")), b = Cell(repeat, QStringLiteral("NAME"));
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_EQ(shot.pixelColor(a.center().x(), a.top()), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(b.center().x(), b.top()), QColor(Qt::red));

    // Step 8: a price list's colour in TreeOrg, its font taken from the city node above it.
    TTreeViewHelper *orgs = Form->TreeOrgHelper;
    ASSERT_NE(orgs, nullptr);
    const qint64 header = Main().FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->AsLargeInt();
    TTreeNode *node = orgs->FindNode(header, false);
    ASSERT_NE(node, nullptr);
    node->Data.BGColor = clAqua;
    ASSERT_NE(node->Parent, nullptr);
    node->Parent->Data.FontColor = clMaroon;
    const TTreeColours c = Form->ColourSettings().PriceListColours(header);
    EXPECT_EQ(c.Background, clAqua);
    EXPECT_EQ(c.Font, clMaroon);
    Form->GridMain3->viewport()->update();
    QApplication::processEvents();
    const QImage coloured = Form->GridMain3->viewport()->grab().toImage();
    // Another row of the same price list (the current row keeps the grid's own highlight).
    int same = -1;
    row = 0;
    for (Main().First(); !Main().Eof(); Main().Next(), ++row)
        if (row > 0 && same < 0 && Main().FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->AsLargeInt() == header)
            same = row;
    Main().First();
    ASSERT_GT(same, 0);
    const QRect price = Cell(same, QStringLiteral("PRICE"));
    EXPECT_EQ(coloured.pixelColor(price.left() + 3, price.center().y()), ColorToQColor(clAqua));
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_look.png"))));

    // Step 9: the goods group of a code in the main tree, then its parents up to the category.
    Id(QStringLiteral("insert into goods_groups (name, code) values ('Анальгетики', '01') returning id"));
    TTreeViewHelperGoodsGroups *groups = Form->TreeCodeGroupHelper;
    ASSERT_NE(groups, nullptr);
    groups->GenerateList();
    TTreeNode *group = groups->FindNode(0, 0, QStringLiteral("01.02"));
    ASSERT_NE(group, nullptr);
    group->Data.FontColor = clGreen;
    ASSERT_NE(group->Parent, nullptr);
    group->Parent->Data.BGColor = clYellow;
    const std::vector<TTreeColours> walk = Form->ColourSettings().GoodsGroupColours(0, QStringLiteral("01.02"));
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[0].Font, clGreen);
    EXPECT_EQ(walk[1].Background, clYellow);
    EXPECT_TRUE(Form->ColourSettings().GoodsGroupColours(0, QStringLiteral("99")).empty());
}

TEST_F(purchasing_MultiPriceLook, PicturesStackAsSquaresAndSayWhatIsWrong)
{
    const qint64 one = Id(QStringLiteral("insert into goods (name) values ('Нурофен') returning id"));
    const qint64 broken = Id(QStringLiteral("insert into goods (name) values ('Баралгин') returning id"));
    const QString insert = QStringLiteral(
        "insert into goods_images (id_goods, image, filename, packed_type, is_main) values (:g, :i, :f, 0, :m) returning id");
    Id(insert, {G, Variant(pngOf(Qt::red)), QStringLiteral("a.png"), 0});
    Id(insert, {G, Variant(pngOf(Qt::green)), QStringLiteral("b.png"), 1});
    Id(insert, {G, Variant::null(), QStringLiteral("c.png"), 0});
    Id(insert, {one, Variant(pngOf(Qt::blue)), QStringLiteral("d.png"), 0});
    Id(insert, {broken, Variant(QByteArray("not a picture")), QStringLiteral("e.png"), 0});

    Form->show();
    Form->SplitterRight->setSizes({800, 122});
    QApplication::processEvents();
    ASSERT_GT(Form->PanelRight->width(), 0);
    Form->LoadImages(G);
    QList<QLabel *> panels = Form->ImagePanels();
    ASSERT_EQ(panels.size(), 3);
    const int side = Form->PanelRight->contentsRect().width() - 2;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(panels[n]->geometry(), QRect(2, 2 + n * (side + 2), side, side));
        EXPECT_TRUE(panels[n]->isVisible());
    }
    // The main picture first, then the newest; the null image says so.
    EXPECT_EQ(panels[0]->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(panels[1]->text(), QStringLiteral("Нет фото"));
    EXPECT_EQ(panels[1]->toolTip(), QStringLiteral("Нет фото"));
    EXPECT_EQ(panels[2]->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_pictures.png"))));

    Form->LoadImages(one);
    EXPECT_EQ(Form->ImagePanels().size(), 1) << "the two extra panels are freed";
    EXPECT_EQ(Form->PanelImage->property("picture").value<QImage>().pixelColor(5, 5), QColor(Qt::blue));
    Form->LoadImages(broken);
    EXPECT_TRUE(Form->PanelImage->text().startsWith(QStringLiteral("Фото не загружено! Ошибка: "))) << Form->PanelImage->text().toStdString();
    const qint64 none = Id(QStringLiteral("insert into goods (name) values ('Без фото') returning id"));
    Form->LoadImages(none);
    EXPECT_EQ(Form->PanelImage->text(), QStringLiteral("Нет фото"));

    // Moving in the list loads the row's goods; a closed column loads nothing.
    Main().Last();
    Main().Locate(QStringLiteral("ID_GOODS"), Variant(G));
    EXPECT_EQ(Form->ImagePanels().size(), 3);
    Form->SplitterRight->setSizes({922, 0});
    QApplication::processEvents();
    Form->LoadImages(one);
    EXPECT_EQ(Form->ImagePanels().size(), 3);
}

TEST_F(purchasing_MultiPriceLook, TypeAheadFindsTheNameGroupAndClears)
{
    Form->show();
    TzvDBGrid *grid = Form->GridMain3;
    grid->setFocus();
    Main().First();
    Type(grid, QStringLiteral("ну"));
    EXPECT_EQ(Form->GridInPlaceSearchText(), QStringLiteral("НУ"));
    EXPECT_TRUE(Form->lbl_BufferText->isVisible());
    EXPECT_EQ(Form->lbl_BufferText->text(), QStringLiteral("НУ"));
    EXPECT_TRUE(Form->TimerHideLblBuffer->isActive());
    EXPECT_TRUE(Name().startsWith(QStringLiteral("Нурофен")));
    EXPECT_EQ(Tag(), 0) << "the first row of the name group";
    const int at = Main().RecNo();
    Main().Next();
    ASSERT_TRUE(Name().startsWith(QStringLiteral("Нурофен")));
    Type(grid, QStringLiteral("Р"));
    EXPECT_EQ(Main().RecNo(), at + 1) << "the current name begins with the text: nothing moves";

    for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Tab), int(Qt::Key_Escape), int(Qt::Key_Down)}) {
        SCOPED_TRACE(key);
        Type(grid, QStringLiteral("ба"));
        ASSERT_FALSE(Form->GridInPlaceSearchText().isEmpty());
        Key(grid, key, key == Qt::Key_Backspace ? QStringLiteral("\b") : key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        EXPECT_TRUE(Form->GridInPlaceSearchText().isEmpty());
        EXPECT_FALSE(Form->lbl_BufferText->isVisible());
        grid->setFocus();
    }
    // The clearing timer.
    Type(grid, QStringLiteral("а"));
    Form->TimerHideLblBuffer->start(5);
    for (QElapsedTimer t; !t.isValid() || (t.elapsed() < 2000 && !Form->GridInPlaceSearchText().isEmpty());) {
        if (!t.isValid())
            t.start();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(Form->GridInPlaceSearchText().isEmpty());

    // Filtered: the first row beginning with the text.
    Form->EditSubText->setText(QStringLiteral("таб"));
    Form->btnFilter2->setChecked(true);
    Form->ApplyNameFilter();
    ASSERT_TRUE(Form->WaitCollected());
    ASSERT_TRUE(Main().Filtered());
    Main().Last();
    Type(grid, QStringLiteral("ан"));
    EXPECT_TRUE(Name().startsWith(QStringLiteral("Анальгин")));

    // The shortage grid shares the text: the first line whose name begins with it.
    Form->ActionExtDefectura->trigger();
    ASSERT_TRUE(Form->Shortage() && Form->Shortage()->Active());
    MemDataSet &lines = Form->Shortage()->CDSExtDefect;
    for (const char *n : {"Аспирин таб 500мг", "Бинт стерильный 7x14", "Вата хирургическая"}) {
        lines.Append();
        lines.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(n));
        lines.Post();
    }
    lines.First();
    Form->GridExtDefect->setFocus();
    Type(Form->GridExtDefect, QStringLiteral("би"));
    EXPECT_EQ(Form->GridInPlaceSearchText(), QStringLiteral("АНБИ")) << "the text typed in the merged list goes on";
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аспирин таб 500мг"));
    Key(Form->GridExtDefect, Qt::Key_Escape);
    Type(Form->GridExtDefect, QStringLiteral("ва"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Вата хирургическая"));
}

TEST_F(purchasing_MultiPriceLook, ScanFindingsAreDroppedByTheNextCollection)
{
    const qint64 l = Id(QStringLiteral("insert into bad_s_letters (name, date_doc) values ('02И-1234/24', '2024-02-10') returning id"));
    Exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria) values (:l, 'Анальгин', 'S1')"), {l});
    FPort->PushAnswer(0); // no filter
    EXPECT_EQ(Form->ScanBadSeries(false), 2);
    ASSERT_NE(Form->BadSeriesScan(), nullptr);
    EXPECT_TRUE(Form->BadSeriesScan()->CDSBadSeries.Active());
    Form->OpenMultiPrice(true, false);
    ASSERT_TRUE(Form->WaitCollected());
    EXPECT_FALSE(Form->BadSeriesScan()->CDSBadSeries.Active());
}
