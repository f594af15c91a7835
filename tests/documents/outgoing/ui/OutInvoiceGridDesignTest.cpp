// The outgoing grid's designed columns: the titles in their order, and a layout stored under the
// former column list taking them once; the edit button of the series cell; the VAT cell's list
// of rates.
#include "OutInvoiceWindowFixture.h"

#include "GridLayoutList.h"
#include "GoodsHooks.h"
#include "GridColumnHelpers.h"
#include "GridTyping.h"
#include "InvoiceGridCommands.h"
#include "StringList.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"

#include <QComboBox>

// Checks the columns of the outgoing rows grid as the user meets them: their order and titles, the
// merging of an older stored layout, and the editing of single cells. The layout test builds the
// window twice, first without an older layout of its own making and then with one stored under the
// same layout name. The cell tests open a new invoice, add rows through the document, act on the
// grid, and read the result from the document's TaThis data set. Both sides work on the current
// row, so the row has to be chosen before each action or reading.
class outgoing_GridDesign : public OutInvoiceWindowTest
{
protected:
    // Gives one string per column in grid order, field name and title joined by a space, such as
    // "NDS НДС". One comparison therefore covers field, title and position together.
    static QStringList Columns(TzvDBGrid *g)
    {
        QStringList out;
        for (int i = 0; i < g->Columns().Count(); ++i)
            out << g->Columns()[i]->FieldName() + QLatin1Char(' ') + g->Columns()[i]->Title().Caption;
        return out;
    }
};

TEST_F(outgoing_GridDesign, TheDesignedColumnsAndAFormerLayoutBroughtUpToThem)
{
    const QStringList head{QStringLiteral("RecNom №"), QStringLiteral("CODE_GOODS Код товара симв."),
                           QStringLiteral("ID_CARDS № Карточки"), QStringLiteral("NAME Наименование"),
                           QStringLiteral("UNITS Ед. Изм."), QStringLiteral("QUANTITY_STRING Количество единиц"),
                           QStringLiteral("PRICE Цена")};
    QString layoutName;
    {
        auto *f = new TOutInvoiceForm;
        auto *g = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
        // The name is taken from the first form because the older layout must be stored under it
        // before the second form exists.
        layoutName = g->Saver()->GetLayoutFileName();
        f->show();
        const QStringList cols = Columns(g);
        ASSERT_EQ(cols.size(), 85);
        EXPECT_EQ(cols.mid(0, head.size()), head);
        EXPECT_TRUE(cols.contains(QStringLiteral("NDS НДС")));
        EXPECT_TRUE(cols.contains(QStringLiteral("MARKS_COUNT Марки|Кол-во")));
        // The outgoing grid's own two columns, each after the shared column it follows.
        EXPECT_EQ(cols.indexOf(QStringLiteral("GTIN GTIN")), cols.indexOf(QStringLiteral("BarCode Штрихкод")) + 1);
        EXPECT_EQ(cols.indexOf(QStringLiteral("ABC ABC")), cols.indexOf(QStringLiteral("ISPRECURSOR Содержит прекурсоры")) + 1);
        EXPECT_EQ(cols.last(), QStringLiteral("ADVPERCENT Надбавка /скидка (%)"));
        EXPECT_FALSE(cols.join(QLatin1Char(',')).contains(QStringLiteral("GOODS_GROUPS_CODE")));
        // The first window is closed before the older layout is stored, so the second window is
        // the one that meets it.
        f->close();
    }
    // A layout stored under the former 19 columns, with a width and a hidden column of the user.
    const char *const former[][2] = {
        {"RecNom", "№"}, {"CODE_GOODS", "Код"}, {"NAME", "Наименование"}, {"SERIA", "Серия"},
        {"QUANTITY_STRING", "Кол-во"}, {"PRICE", "Цена"}, {"NDS", "НДС"}, {"SUMMARY", "Сумма"},
        {"SUMMARY_NDS", "Сумма НДС"}, {"PRICE_SUP", "Цена закуп."}, {"PRICE_OUT", "Цена прайса"}, {"PERCENT", "Наценка, %"},
        {"MAXPRICE_OUT", "Макс. цена"}, {"BALANCE_STRING", "Остаток"}, {"BALANCE_FUTURE_STRING", "Остаток после"},
        {"MARKS_COUNT", "Марок"}, {"SHELF_LIFE", "Годен до"}, {"GOODS_GROUPS_CODE", "Группы"}, {"ID_CARDS", "Карточка"},
    };
    StringList stored;
    int n = 0;
    for (const auto &c : former) {
        LayoutColumnValues v;
        // The ID counts from 1 while the key counts from 0: RecNom gets ID 1 under
        // LayoutColumnKey(0). The counter moves on only when the key is made, so the ID has to be
        // set first.
        v.ID = n + 1;
        v.FieldName = QLatin1String(c[0]);
        v.ColumnName = QString::fromUtf8(c[1]);
        // One odd width and one hidden column stand for the user's own settings; both must survive
        // the merge and are checked at the end.
        v.Width = qstrcmp(c[0], "NAME") == 0 ? 333 : 64;
        v.Visible = qstrcmp(c[0], "SHELF_LIFE") != 0;
        stored.Add(LayoutColumnKey(n++) + QLatin1Char('=') + FormatLayoutColumn(v));
    }
    // Has to come before the second form is built, since that form is to find this layout.
    StoreLayoutList(layoutName, stored);
    auto *f = new TOutInvoiceForm;
    auto *g = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    f->show();
    const QStringList cols = Columns(g);
    // The stored order first, with the designed titles; the former designed group column is no
    // longer designed and goes (the column editor adds it back).
    EXPECT_EQ(cols.mid(0, 3), (QStringList{QStringLiteral("RecNom №"), QStringLiteral("CODE_GOODS Код товара симв."),
                                            QStringLiteral("NAME Наименование")}));
    EXPECT_TRUE(cols.contains(QStringLiteral("QUANTITY_STRING Количество единиц")));
    EXPECT_EQ(FindGridColumn(g, QStringLiteral("GOODS_GROUPS_CODE")), nullptr);
    // The same count as without a stored layout: 18 of the 19 former columns stay and 67 join
    // them. Columns added a second time would push the number past 85.
    EXPECT_EQ(cols.size(), 85);
    for (const char *field : {"UNITS", "PRICE_FIRST", "ADVPERCENT", "COMMENTS"})
        EXPECT_TRUE(FindGridColumn(g, QLatin1String(field)) != nullptr) << field;
    EXPECT_EQ(FindGridColumn(g, QStringLiteral("NAME"))->Width(), 333);
    EXPECT_FALSE(FindGridColumn(g, QStringLiteral("SHELF_LIFE"))->Visible());
    StringList after;
    ASSERT_TRUE(LoadLayoutList(layoutName, after));
    // The list stored above had no LayoutVersion entry, so finding it here shows that the layout
    // was written again in its new form.
    EXPECT_EQ(after.Values(QStringLiteral("LayoutVersion")), QStringLiteral("1"));
}

TEST_F(outgoing_GridDesign, TheSeriesButtonSearchesTheRejectedSeries)
{
    QStringList searched;
    // The hook only records series and goods id, so the test sees what would be searched without a
    // real search.
    auto prev = SetSearchInBadSeriesHook([&](bool, bool, const QString &seria, qint64, qint64 goods) {
        searched << seria + QLatin1Char('/') + QString::number(goods);
    });
    auto *f = OpenNew();
    ASSERT_TRUE(f->IsOpened());
    f->Document().AddRow(L1, RationalInit(1), Currency::fromInt(12), false);
    auto *g = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    // The edit button acts on the selected column, and the selection takes a position, so the
    // column found by name is turned into its index first.
    g->SetSelectedIndex(g->Columns().IndexOf(FindGridColumn(g, QStringLiteral("SERIA"))));
    f->GridCommands()->GridEditButtonClick();
    // Both %1 are replaced by the same number: with a goods id of 5 the expected text would be
    // "S-5/5".
    EXPECT_EQ(searched, QStringList{QStringLiteral("S-%1/%1").arg(G1)});
    SetSearchInBadSeriesHook(prev);
}

TEST_F(outgoing_GridDesign, TheVatCellOffersItsRatesAndAChosenRateCountsAsATypedOne)
{
    auto *f = OpenNew();
    auto &d = f->Document();
    // Two equal rows: one gets its rate from the list and the other by typing, so their sums can
    // be compared directly.
    d.AddRow(L1, RationalInit(2), Currency::fromInt(12), false);
    d.AddRow(L1, RationalInit(2), Currency::fromInt(12), false);
    auto *g = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    const int col = gridtyping::ColumnOf(g, QStringLiteral("NDS"));
    ASSERT_GE(col, 0);
    // Ends an edit still in progress before moving, so typed values are in the row when it is
    // left. Rows count from 1.
    auto row = [&](int n) {
        d.TaThis.CheckBrowseMode();
        d.TaThis.SetRecNo(n);
    };
    auto value = [&](const char *field) { return d.TaThis.FieldByName(QLatin1String(field))->AsString(); };
    // Both rows at 20 first, typed over the cell.
    for (int n : {1, 2}) {
        row(n);
        gridtyping::TypeIntoCell(g, QStringLiteral("NDS"), QStringLiteral("20"));
        EXPECT_EQ(value("NDS"), QStringLiteral("20"));
    }
    // The loop ends on row 2, so this is that row's sum; row 1 has the same lot, quantity, price
    // and rate, which makes it valid for both.
    const QString sumNdsAt20 = value("SUMMARY_NDS");

    // The first row's rate chosen from the cell's list.
    row(1);
    g->setFocus();
    g->SetSelectedIndex(col);
    g->edit(g->currentIndex());
    ASSERT_TRUE(g->IsEditing());
    QComboBox *box = nullptr;
    // The viewport may hold more than one box of this name, so the visible one is taken as the
    // editor of the current cell.
    for (QComboBox *b : g->viewport()->findChildren<QComboBox *>(QStringLiteral("PickListEditor")))
        if (b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("20")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("20"));
    // The list dropped down, its second line confirmed with Enter.
    box->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(g->IsEditing()) << "the list open keeps the cell's editor";
    ASSERT_TRUE(box->view()->isVisible());
    // Index 1 of the list 0, 10, 18, 20 is the rate 10.
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    // This Enter goes to the open list and only picks the line. The later one goes to the box
    // itself and ends the editing, so the row's value can be checked between the two.
    gridtyping::SendKey(box->view(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), QStringLiteral("10"));
    EXPECT_EQ(value("NDS"), QStringLiteral("10")) << "the chosen rate is in the row before the box closes";
    gridtyping::SendKey(box, Qt::Key_Return);
    EXPECT_FALSE(g->IsEditing());
    row(1);
    EXPECT_EQ(value("NDS"), QStringLiteral("10"));
    // Row 1's sums after choosing from the list, kept as the yardstick for the typed rate in row
    // 2.
    const QStringList sums{value("SUMMARY"), value("SUMMARY_NDS"), value("SUMMARY_WITHOUT_NDS"), value("PRICE_WITHOUT_NDS")};
    // Guards against a rate that changes in its cell while the sums stay as they were at 20.
    EXPECT_NE(value("SUMMARY_NDS"), sumNdsAt20);

    // The second row's rate typed: the same sums.
    row(2);
    gridtyping::TypeIntoCell(g, QStringLiteral("NDS"), QStringLiteral("10"));
    // Choosing the row again ends any open edit, so the values below are the stored ones.
    row(2);
    EXPECT_EQ(value("NDS"), QStringLiteral("10"));
    EXPECT_EQ((QStringList{value("SUMMARY"), value("SUMMARY_NDS"), value("SUMMARY_WITHOUT_NDS"), value("PRICE_WITHOUT_NDS")}),
              sums);

    // A rate outside the list may still be typed into the box.
    row(1);
    // 5 is not among the four rates on offer, so the list must not limit what can be typed.
    gridtyping::TypeIntoCell(g, QStringLiteral("NDS"), QStringLiteral("5"));
    row(1);
    EXPECT_EQ(value("NDS"), QStringLiteral("5"));
}
