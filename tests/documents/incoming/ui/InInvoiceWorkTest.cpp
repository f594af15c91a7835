// The incoming invoice window as a pharmacist works in it: the storage picked in "Кому" before
// any document serves the next new one; the lot's columns (series, expiry …) typed in the grid
// reach the saved lot; rows keep what was typed when the next goods come and the totals follow
// every posted row; a viewed invoice is never reported as changed; columns inserted through the
// column editor are shown, also after reopening.
#include "InInvoiceWindowFixture.h"
#include "GridTyping.h"
#include "InvoiceCellEditor.h"
#include "ModalSteps.h"
#include "TestDirs.h"

#include "DocInterfaces.h"
#include "zvColumsEditor.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using incoming_Work = InInvoiceWindowTest;

namespace {

TzvDBGrid *gridOf(QWidget *form) { return form->findChild<TzvDBGrid *>(QStringLiteral("Grid")); }

QString labelText(QWidget *form, const char *name) { return form->findChild<QLabel *>(QLatin1String(name))->text(); }

using gridtyping::CellEditor;
using gridtyping::ColumnOf;
using gridtyping::TypeIntoCell;
using gridtyping::SendKey;

} // namespace

TEST_F(incoming_Work, StoragePickedInKomuServesTheNextNewDocument)
{
    // No storage on the workstation: New is refused and says where to set one.
    auto *form = NewForm();
    QAction *actionNew = form->findChild<QAction *>(QStringLiteral("ActionNew"));
    actionNew->trigger();
    EXPECT_FALSE(form->IsOpened());
    ASSERT_FALSE(Alerts(mtWarning).isEmpty());
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(
        QStringLiteral("|Перед созданием накладной необходимо указать склад: укажите склад в поле «Кому» или в Установках "
                       "(Администратор → Установки → Общие)")));

    // "Кому" picked while no document is open: kept, shown, and the storage of New.
    auto *storage = form->findChild<TzvComboEdit *>(QStringLiteral("EditStorage"));
    ASSERT_TRUE(storage->isEnabled());
    GetElement(storage, true)->SetIDInt(S1);
    EXPECT_EQ(form->GetIDStorage(), S1);
    EXPECT_EQ(storage->text(), QStringLiteral("Склад 1"));
    EXPECT_FALSE(form->Document().DocIsChanged());
    actionNew->trigger();
    ASSERT_TRUE(form->IsOpened());
    EXPECT_EQ(form->Document().IDStorage, S1);
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" Склад: Склад 1")));
    EXPECT_FALSE(storage->isEnabled()) << "the storage of an open document is fixed";

    // Closed again (nothing typed, no question): the next New keeps that storage.
    FPort->Clear();
    ASSERT_TRUE(form->Document().CloseInvoice(false));
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
    form->SetCaption();
    EXPECT_EQ(storage->text(), QStringLiteral("Склад 1"));
    actionNew->trigger();
    EXPECT_TRUE(form->IsOpened());
    EXPECT_EQ(form->Document().IDStorage, S1);
}

TEST_F(incoming_Work, LotColumnsAreTypedInTheGridAndReachTheSavedLot)
{
    GetAppIniFile()->SetCurrentStorage(S1);
    auto *form = NewForm();
    form->resize(1300, 520);
    TzvDBGrid *g = gridOf(form);
    // The lot's columns with their captions; the reference names are shown, not typed.
    const struct
    {
        const char *Field, *Title;
        bool ReadOnly;
    } columns[] = {
        {"SERIA", "Серия", false},         {"SHELF_LIFE", "Срок годности", false}, {"NAME_PRODUCERS", "Производитель", true},
        {"NAME_COUNTRIES", "Страна производителя", true}, {"CERTIFICATE", "Сертификат", false},
        {"PRICE_FIRST", "Цена производителя", false},     {"BarCode", "Штрихкод", false},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.Field);
        const int i = ColumnOf(g, QLatin1String(c.Field));
        ASSERT_GE(i, 0);
        EXPECT_EQ(g->Columns()[i]->Title().Caption, QString::fromUtf8(c.Title));
        EXPECT_TRUE(g->Columns()[i]->Visible());
        EXPECT_EQ(g->Columns()[i]->ReadOnly(), c.ReadOnly);
    }
    form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(form->IsOpened());
    GetElement(form->findChild<TzvComboEdit *>(QStringLiteral("EditOrg")), true)->SetIDInt(P1);
    GetElement(form->findChild<TzvComboEdit *>(QStringLiteral("EditDocReason")), true)->SetIDInt(R01);
    InInvoiceDocument &doc = form->Document();
    const struct
    {
        qint64 Goods;
        const char *Seria, *Expiry, *Quantity, *Price;
        DateTime ExpiryDate;
    } rows[] = {
        {G1, "АБ1234", "01.06.2027", "5", "77", dt::EncodeDate(2027, 6, 1)},
        {G2, "XY-77", "15.12.2026", "3", "120,5", dt::EncodeDate(2026, 12, 15)},
        {G1, "АБ1235", "01.01.2028", "2", "80", dt::EncodeDate(2028, 1, 1)},
    };
    // The quantity is typed into the cell editor's prompt, which opens over the cell.
    QString quantity;
    form->CellEditor()->Prompt = [&quantity](const celledit::TCellPlan &plan, TCellPromptResult &res) {
        EXPECT_EQ(plan.Column, QStringLiteral("QUANTITY_STRING"));
        res.Text = quantity;
        res.LastKey = 13;
        return true;
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Seria);
        form->AddFromRefGoods(r.Goods);
        TypeIntoCell(g, QStringLiteral("SERIA"), QString::fromUtf8(r.Seria));
        TypeIntoCell(g, QStringLiteral("SHELF_LIFE"), QString::fromUtf8(r.Expiry));
        quantity = QString::fromUtf8(r.Quantity);
        g->SetSelectedIndex(ColumnOf(g, QStringLiteral("QUANTITY_STRING")));
        SendKey(g, quantity.at(0).unicode(), quantity.left(1));
        EXPECT_EQ(doc.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), quantity);
        TypeIntoCell(g, QStringLiteral("PRICE"), QString::fromUtf8(r.Price));
        EXPECT_EQ(doc.TaThis.FieldByName(QStringLiteral("SERIA"))->AsString(), QString::fromUtf8(r.Seria));
        EXPECT_EQ(doc.TaThis.FieldByName(QStringLiteral("SHELF_LIFE"))->DisplayText(), QString::fromUtf8(r.Expiry));
    }
    // The last row is still in edit; the totals line already counts it.
    EXPECT_EQ(labelText(form, "LabSummaKol"), QStringLiteral("10"));
    form->show();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("in_invoice_series_expiry.png"));
    EXPECT_TRUE(form->grab().save(file));

    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    ASSERT_NE(doc.ActiveID(), 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(doc.DocIsChanged());
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Seria);
        EXPECT_EQ(Value("select count(*) from in_invoices_rows ir join cards c on c.id = ir.id_cards "
                        "where ir.id_in_invoices = :i and c.seria = :s and c.shelf_life = :d and ir.id_goods = :g",
                        {doc.ActiveID(), QString::fromUtf8(r.Seria),
                         Variant::fromDateTime(r.ExpiryDate), r.Goods})
                      .toInt(),
                  1);
    }
    EXPECT_EQ(Value("select sum(quantity) from in_invoices_rows where id_in_invoices = :i", {doc.ActiveID()}).toInt(), 10);
    form->Document().NoDialog = true;
    form->close();
}

TEST_F(incoming_Work, TypedRowValuesStayWhenTheNextGoodsComeAndTotalsFollow)
{
    GetAppIniFile()->SetCurrentStorage(S1);
    auto *form = NewForm();
    form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(form->IsOpened());
    InInvoiceDocument &doc = form->Document();
    DataSet &rows = doc.TaThis;
    auto field = [&](const char *n) { return rows.FieldByName(QLatin1String(n)); };
    form->AddFromRefGoods(G1);
    ASSERT_EQ(rows.RecordCount(), 1);

    // The first row typed and left in edit, the next goods chosen in the goods book.
    rows.Edit();
    field("QUANTITY_STRING")->SetAsString(QStringLiteral("5"));
    field("PRICE")->SetAsString(QStringLiteral("77"));
    ASSERT_EQ(rows.State(), dsEdit);
    form->AddFromRefGoods(G2);
    ASSERT_EQ(rows.RecordCount(), 2);
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID_GOODS"), Variant(G1)));
    EXPECT_EQ(field("QUANTITY")->AsLargeInt(), 5);
    EXPECT_EQ(field("PRICE")->AsCurrency(), Currency::fromDouble(77));
    EXPECT_EQ(labelText(form, "LabSummaKol"), QStringLiteral("5"));

    // Every posted row moves the totals line at once.
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID_GOODS"), Variant(G2)));
    rows.Edit();
    field("QUANTITY_STRING")->SetAsString(QStringLiteral("10"));
    rows.Post();
    EXPECT_EQ(labelText(form, "LabSummaKol"), QStringLiteral("15"));

    // A new row that got no goods is dropped, not posted empty.
    rows.Append();
    form->AddFromRefGoods(G1);
    EXPECT_EQ(rows.RecordCount(), 3);

    // A row its checks refuse stays in edit with what was typed, and the user is told why.
    field("SERIA")->Required = true;
    rows.Edit();
    field("QUANTITY_STRING")->SetAsString(QStringLiteral("4"));
    FPort->Clear();
    form->SetIDGoods(G2);
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.State(), dsEdit);
    EXPECT_EQ(field("QUANTITY")->AsLargeInt(), 4);
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning).first().contains(QStringLiteral("SERIA"))) << Alerts(mtWarning).first().toStdString();
    field("SERIA")->Required = false;
    doc.NoDialog = true;
    form->close();
}

TEST_F(incoming_Work, AViewedInvoiceIsNotReportedAsChanged)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    Row(inv, G2, 4, 12, 20);
    auto *form = NewForm();
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    TzvDBGrid *g = gridOf(form);
    InInvoiceDocument &doc = form->Document();
    // Looking around: rows and cells clicked, keys moving, an editor opened and left as it was.
    for (int row = 0; row < 2; ++row)
        for (const char *field : {"NAME", "SERIA", "QUANTITY_STRING", "PRICE"}) {
            const QModelIndex idx = g->model()->index(row, ColumnOf(g, QLatin1String(field)));
            const QPoint p = g->visualRect(idx).center();
            QMouseEvent press(QEvent::MouseButtonPress, p, g->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(g->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, p, g->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(g->viewport(), &release);
        }
    SendKey(g, Qt::Key_Up);
    SendKey(g, Qt::Key_F2);
    ASSERT_TRUE(g->IsEditing());
    SendKey(CellEditor(g), Qt::Key_Return);
    SendKey(g, Qt::Key_Down);
    form->ShowSummary();
    EXPECT_FALSE(doc.DocIsChanged());
    EXPECT_EQ(doc.TaThis.RecordCount(), 2);
    // Closing asks nothing.
    FPort->Clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());

    // An edit does mark it.
    form = NewForm();
    form->Open(inv, 0);
    g = gridOf(form);
    TypeIntoCell(g, QStringLiteral("SERIA"), QStringLiteral("S1"));
    EXPECT_TRUE(form->Document().DocIsChanged());
    form->Document().NoDialog = true;
    form->close();
}

TEST_F(incoming_Work, TotalsLineCarriesItsCaptions)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    auto *form = NewForm();
    form->Open(inv, 0);
    QStringList texts;
    for (QLabel *l : form->findChildren<QLabel *>())
        texts << l->text();
    for (const char *caption : {"Сумма / За товар:", "Сумма прод. / За товар:", "В т.ч.НДС:", "Ед. / Мест:", "Наценка:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(labelText(form, "LabSummaKol"), QStringLiteral("3"));
    form->Document().NoDialog = true;
    form->close();
}

TEST_F(incoming_Work, ColumnsInsertedInTheEditorAreShownAlsoAfterReopening)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    Exec("update cards set customs_declaration = 'ДТ-1'");
    auto *form = NewForm();
    form->Open(inv, 0);
    TzvDBGrid *g = gridOf(form);
    ASSERT_EQ(ColumnOf(g, QStringLiteral("CUSTOMS_DECLARATION")), -1);
    {
        TColEditForm editor(g->Saver(), form);
        OnModal<TNewFieldForm>([](TNewFieldForm *d) {
            // The list names a field by its caption too.
            const int i = d->ComboBoxFields->findData(QStringLiteral("CUSTOMS_DECLARATION"));
            ASSERT_GE(i, 0);
            EXPECT_EQ(d->ComboBoxFields->itemText(i), QStringLiteral("№ тамож. декл. (CUSTOMS_DECLARATION)"));
            d->ComboBoxFields->setCurrentIndex(i);
            d->BitBtnOk->click();
        });
        editor.BitBtnInsert->click();
        editor.BitBtnOk->click();
    }
    auto shown = [](TzvDBGrid *grid) {
        const int i = ColumnOf(grid, QStringLiteral("CUSTOMS_DECLARATION"));
        if (i < 0)
            return QStringLiteral("no column");
        if (!grid->Columns()[i]->Visible() || grid->horizontalHeader()->isSectionHidden(i) || grid->columnWidth(i) < 8)
            return QStringLiteral("hidden");
        return grid->Columns()[i]->Title().Caption + QLatin1Char('|') + grid->DataModel()->DisplayText(0, i);
    };
    EXPECT_EQ(shown(g), QStringLiteral("№ тамож. декл.|"));
    form->Document().NoDialog = true;
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    form = NewForm();
    form->Open(inv, 0);
    EXPECT_EQ(shown(gridOf(form)), QStringLiteral("№ тамож. декл.|"));
    form->Document().NoDialog = true;
    form->close();
}
