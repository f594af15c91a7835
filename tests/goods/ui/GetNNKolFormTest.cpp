// The lot picker's window offscreen over real lots: caption and columns, the whole-number
// dialog over the places column, the accept key, F12, the colour rules, the sort choice kept
// between windows, and a screenshot of lots in two storages for a person to look at.
#include "../GoodsFixture.h"
#include "StockService.h"
#include "RefLookups.h"
#include "TestDirs.h"
#include "../LotsSeed.h"

#include "AppIniFile.h"
#include "FormatSettings.h"
#include "EditGetNNKolForm.h"
#include "GetNNKolForm.h"
#include "OrgLookups.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "GetVal1Form.h"
#include "GetValStringForm.h"
#include "LotPicker.h"
#include "PrivateProgramFolder.h"
#include "p2EditGoodsUnit.h"
#include "ScreenFit.h"
#include "ShowColumnProperties.h"
#include "ValidateEdit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>

namespace {

class goodsLotWindow
{
public:
    LotsSeed::Lot s1Lot, expired, s2Lot;
    qint64 goodsId = 0, st1 = 0, st2 = 0;

    void Seed(LotsSeed &s, DateTime today)
    {
        st1 = s.Org(QStringLiteral("Аптека 1"), true);
        st2 = s.Org(QStringLiteral("Аптека 2"), true);
        goodsId = s.Goods(QStringLiteral("Парацетамол 500 мг №10"));
        const qint64 in1 = s.Invoice(st1, today - 30);
        // 100 received, 95 sold: 5 left.
        s1Lot = s.NewLot(in1, goodsId, 100, 1, 45.5, QStringLiteral("P-2024"), QStringLiteral("4601234000011"), 30);
        s.Sell(st1, today - 2, s1Lot.Row, 95, 1);
        s.Exec(QStringLiteral("update in_invoices_rows set place_cap = 10 where id = :r"), {s1Lot.Row});
        s.Exec(QStringLiteral("update cards set shelf_life = :d where id = :c"), {Variant::fromDateTime(today + 400), s1Lot.Card});
        expired = s.NewLot(in1, goodsId, 3, 1, 39.9, QStringLiteral("P-2021"), QStringLiteral("4601234000028"), 25);
        s.Exec(QStringLiteral("update cards set shelf_life = :d where id = :c"), {Variant::fromDateTime(today - 5), expired.Card});
        const qint64 in2 = s.Invoice(st2, today - 10);
        s2Lot = s.NewLot(in2, goodsId, 6, 1, 47.0, QStringLiteral("P-2025"), QStringLiteral("4601234000035"), 31);
    }
};

} // namespace

TEST_F(goods, LotPickerWindow)
{
    UsePrivateProgramFolder();
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    goodsLotWindow w;
    w.Seed(s, Today());
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    dm()->Ini()->SetChooseCardShortCut(0);
    dm()->Ini()->SetChooseCardOne(0);

    auto f = std::make_unique<TGetNNKolForm>();
    f->Today = [] { return Today(); };
    f->Picker().ThSTORAGE = w.st1;
    f->Picker().SetID_GOODS(w.goodsId);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Карточки товаров по параметру: ID товара: %1 : Парацетамол 500 мг №10").arg(w.goodsId));
    // The 49 columns of the grid, in their order.
    ASSERT_EQ(f->DBGrid1->Columns().Count(), 49);
    EXPECT_EQ(f->DBGrid1->Columns()[0]->Title().Caption, QStringLiteral("Выбрать"));
    EXPECT_EQ(f->DBGrid1->Columns()[48]->Title().Caption, QStringLiteral("Контракт"));
    EXPECT_EQ(f->EditNull->currentText(), QStringLiteral("Ненулевые остатки"));
    EXPECT_EQ(f->ActionEnter->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(f->minimumWidth(), 640);

    // Colours: the expired lot's shelf life; a row going negative, bold; a bad row red and bold.
    TAppIniFile *app = GetAppIniFile();
    TLotPicker &p = f->Picker();
    auto cellOf = [&](qint64 row, const char *field, CellFont &font, TColor &bg) {
        ASSERT_TRUE(p.TaThis.Locate(QStringLiteral("ID"), Variant(row)));
        font = CellFont();
        font.Font = f->DBGrid1->font();
        bg = clNone;
        f->DBGrid1->OnGetCellParams(f->DBGrid1, p.TaThis.FieldByName(QString::fromLatin1(field)), font, bg, false);
    };
    CellFont font;
    TColor bg = clNone;
    cellOf(w.expired.Row, "SHELF_LIFE_CARDS", font, bg);
    EXPECT_EQ(font.Color, app->ColorShelfLife());
    cellOf(w.s1Lot.Row, "SHELF_LIFE_CARDS", font, bg);
    EXPECT_NE(font.Color, app->ColorShelfLife());

    // "5" typed in the places column: the whole-number dialog holds 5, Enter gives 50 and accepts.
    ASSERT_TRUE(p.TaThis.Locate(QStringLiteral("ID"), Variant(w.s1Lot.Row)));
    f->DBGrid1->SetSelectedIndex(TGetNNKolForm::ColumnFields().indexOf(QStringLiteral("THQUANTITY_PACK")));
    QString shown;
    f->ExecDialog = [&shown](QDialog &d) {
        auto *v = dynamic_cast<TGetVal1Form *>(&d);
        shown = v ? QString::number(v->Value()) : QString();
        v->LastKey = 13;
        return int(QDialog::Accepted);
    };
    f->show();
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(f->DBGrid1, &five);
    EXPECT_EQ(shown, QStringLiteral("5"));
    EXPECT_EQ(p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->AsLargeInt(), 50);
    EXPECT_TRUE(f->Accepted());
    // 50 of a balance of 5: the row goes negative and is drawn bold in the warning colour.
    cellOf(w.s1Lot.Row, "NAME_GOODS", font, bg);
    EXPECT_EQ(font.Color, app->ColorMinusOstat());
    EXPECT_TRUE(font.Font.bold());
    p.TaThis.Edit();
    p.TaThis.FieldByName(QStringLiteral("BADTYPE"))->SetAsInteger(3);
    p.TaThis.Post();
    cellOf(w.s1Lot.Row, "NAME_GOODS", font, bg);
    EXPECT_EQ(font.Color, TColor(0x000000FF));
    EXPECT_TRUE(font.Font.bold());

    // F12 moves the focus between the search field and the grid.
    f->show();
    QApplication::setActiveWindow(f.get());
    f->DBGrid1->setFocus();
    f->DoSel();
    EXPECT_TRUE(f->EditSelected->hasFocus() || QApplication::focusWidget() == f->EditSelected);
    f->DoSel();
    EXPECT_FALSE(QApplication::focusWidget() == f->EditSelected);

    // The sort choice comes back with the next window; the balance filter does not.
    f->EditNull->setCurrentIndex(1);
    f->EditOrder->setCurrentIndex(2);
    f.reset();
    TGetNNKolForm again;
    EXPECT_EQ(again.EditOrder->currentIndex(), 2);
    EXPECT_EQ(again.EditNull->currentIndex(), 0);
    again.EditOrder->setCurrentIndex(0);

    // Space accepts when the setting says so.
    dm()->Ini()->SetChooseCardShortCut(1);
    TGetNNKolForm spaced;
    EXPECT_EQ(spaced.ActionEnter->shortcut(), QKeySequence(Qt::Key_Space));
    dm()->Ini()->SetChooseCardShortCut(0);
}

TEST_F(goods, LotPickerWindowScreenshot)
{
    UsePrivateProgramFolder();
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    goodsLotWindow w;
    w.Seed(s, Today());
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));

    TGetNNKolForm f;
    f.Today = [] { return Today(); };
    f.Picker().SetID_GOODS(w.goodsId);
    ASSERT_TRUE(f.Picker().TaThis.Locate(QStringLiteral("ID"), Variant(w.s1Lot.Row)));
    ASSERT_TRUE(f.Picker().CellTextOK(QStringLiteral("1 1/2")));
    f.show();
    f.resize(1500, 240);
    // The columns a person checks first: the choice, balances, series, prices, shelf life, storage.
    for (const char *hidden : {"THQUANTITY", "DNMR_GOODS", "PRICE_DNMR", "ID_CARDS", "BARCODE_GOODS", "PRICE_FIRST_CARDS",
                               "CERTIFICATE_CARDS", "PERCENT_FIRST", "PERCENT", "PLACE_CAP1", "NDS_OUT",
                               "NUMBER_DOC_II_SUP", "NAME_ORGS_SUP", "NUMBER_DOC_ORGS_II_SUP", "CODE_DOC_REASONS_SUP",
                               "REG_NUMBER_CARDS", "NAME_PRODUCERS", "NAME_COUNTRIES"})
        f.DBGrid1->Columns()[TGetNNKolForm::ColumnFields().indexOf(QString::fromLatin1(hidden))]->SetVisible(false);
    QApplication::processEvents();
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/lot_picker.png")));
    EXPECT_EQ(f.Picker().TaThis.RecordCount(), 3);
}

TEST_F(goods, ShortageEntryDialog)
{
    UsePrivateProgramFolder();
    LotsSeed s(db());
    const qint64 st1 = s.Org(QStringLiteral("Аптека 1"), true);
    const qint64 st2 = s.Org(QStringLiteral("Аптека 2"), true);
    const qint64 g = s.Goods(QStringLiteral("Бинт"));
    int shown = 0;
    QStringList names;
    RegisterEditGetNNKolDialog([&](TEditGetNNKolForm &f) {
        names << f.LabTovarName->text() + QLatin1Char('|') + QString::number(f.StorageID());
        if (++shown > 2)
            return int(QDialog::Rejected);
        f.EditKol->setValue(7);
        GetElement(f.EditStorage, true)->SetID(QString::number(st2));
        return int(QDialog::Accepted);
    });
    dm()->RefLookups().Orgs.AddToManualDefect(g, st1);
    SetEditGetNNKolDialog({});
    // The first showing has the caller's storage, the next ones the user's choice.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Бинт|%1").arg(st1), QStringLiteral("Бинт|%1").arg(st2),
                                  QStringLiteral("Бинт|%1").arg(st2)}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from defecture_manual where id_goods = :g and id_storage = :s "
                                   "and quantity = 7"),
                    {g, st2})
                  .toInt64(),
              2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from defecture_manual")).toInt64(), 2);
}

TEST_F(goods, LotPickerShownToADocument)
{
    UsePrivateProgramFolder();
    LotsSeed s(db());
    goodsLotWindow w;
    w.Seed(s, Today());
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    dm()->Ini()->SetChooseCardOne(0);
    RegisterLotPickerView();

    // The document's protocol: search, ask, show; the user accepts the current lot or cancels.
    TLotPicker picker;
    picker.ThSTORAGE = w.st1;
    picker.SetID_GOODS(w.goodsId);
    ASSERT_TRUE(picker.HasRecords());
    EXPECT_TRUE(picker.HasMultiRecords());
    for (const char *button : {"BtnCancel", "BtnEnter"}) {
        SCOPED_TRACE(button);
        QTimer::singleShot(0, [button] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TGetNNKolForm *>(top); f && f->isVisible())
                    f->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
        const bool accepted = ShowLotPicker(picker);
        EXPECT_EQ(accepted, QByteArray(button) == "BtnEnter");
    }
    // Accepted without a typed quantity: the current lot with the default quantity.
    EXPECT_EQ(picker.TaThis.FieldByName(QStringLiteral("THQUANTITY_STRING"))->AsString(), QStringLiteral("1"));
    SetLotPickerView(nullptr);
}

// The lot picker and the goods card open within the screen, every control in view and none
// squeezed below what it shows (ctest runs this again on screens of 1280×800 and 1600×1000).
TEST_F(goods, LotPickerAndGoodsCardFitTheScreen)
{
    UsePrivateProgramFolder();
    SetProcessFormatSettings(RussianFormatSettings());
    {
        TGetNNKolForm picker;
        picker.show();
        QApplication::processEvents();
        const QStringList faults = vex::test::OutsideTheScreen(&picker);
        EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&picker).toStdString() << "\n" << faults.join(u'\n').toStdString();
    }
    {
        TEditGoodsForm card;
        card.show();
        QApplication::processEvents();
        const QStringList faults = vex::test::OutsideTheScreen(&card);
        EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&card).toStdString() << "\n" << faults.join(u'\n').toStdString();
    }
}
