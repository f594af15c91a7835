// The summary price list window offscreen: opened through the main window's action handler,
// one per process, the order typed into a row and written as a request, the rights of its
// actions, and a picture of the window with an order.
#include "../PriceFixture.h"

#include "AppDataFolderUnit.h"
#include "CheckBranchesUnit.h"
#include "LogFileUnit.h"
#include "GetVal1Form.h"
#include "ValidateEdit.h"
#include "KnownForms.h"
#include "ModalSteps.h"
#include "MultiPriceOrderTotalUnit.h"
#include "MultiPriceUIUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include "AppIniFile.h"
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>

namespace {

class purchasing_MultiPriceWindow : public PriceTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        PriceTest::SetUp();
        const qint64 a = Supplier(QStringLiteral("ЗАО Протек"));
        const qint64 b = Supplier(QStringLiteral("ООО Катрен"));
        const qint64 ha = Header(a, QStringLiteral("ОСН"));
        const qint64 hb = Header(b, QStringLiteral("ОСН"));
        auto la = Loader(ha);
        la->LoadFromTXT(File(QStringLiteral("a.csv"), {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount"),
                                                       QStringLiteral("П1;Аспирин Кардио таб. 100мг №28;Байер;118,40;98,00;10;120"),
                                                       QStringLiteral("П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;10;45")}),
                        QStringLiteral(";"));
        auto lb = Loader(hb);
        lb->LoadFromTXT(File(QStringLiteral("b.csv"), {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount"),
                                                       QStringLiteral("К1;Аспирин Кардио таб. 100мг №28;Байер;121,00;98,00;10;300"),
                                                       QStringLiteral("К2;Нурофен таб. 200мг №10;Рекитт;99,50;80,00;10;10")}),
                        QStringLiteral(";"));
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        delete MultiPriceUIForm();
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PriceTest::TearDown();
    }
};

} // namespace

TEST_F(purchasing_MultiPriceWindow, MainWindowActionOpensOneWindowAndItsOrderBecomesARequest)
{
    ASSERT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionMultiprice")));
    FindActionHandler(QStringLiteral("ActionMultiprice"))();
    TMultiPriceUIForm *form = MultiPriceUIForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сводный прайс-лист"));
    FindActionHandler(QStringLiteral("ActionMultiprice"))();
    EXPECT_EQ(MultiPriceUIForm(), form) << "at most one window";
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    EXPECT_EQ(form->GridMain3->Columns().Count(), 10);
    // Without MNN values the label is empty and the MNN filter stays off with a warning.
    EXPECT_TRUE(form->LabMNN->text().isEmpty());
    form->ActionFilterMNN->trigger();
    EXPECT_FALSE(form->ActionFilterMNN->isChecked());
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);

    // Every action by its name; with the group 0 user all of them are usable.
    for (const char *name : {"ActionCreateNew", "ActionOpen", "ActionShowSummary", "ActionMakePreqs", "ActionDiscount"}) {
        SCOPED_TRACE(name);
        auto *a = form->findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_FALSE(form->ActionDispatchMail->isVisible());

    form->Model()->MainDS.First();
    form->SetCurrentOrder(3);
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(2);
    // 3 × 118.40 of the first supplier's offer and 2 × 121.00 of the second's.
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 597.20"));
    form->show();
    form->resize(1300, 330);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QStringLiteral("/tmp/purchasing_multiprice.png")));

    form->ActionFilterPreq->trigger();
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2) << "only the ordered rows";
    form->ActionFilterPreq->trigger();
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    EXPECT_TRUE(QFile::exists(form->Model()->OrderBufferFile()));
    EXPECT_TRUE(form->Model()->OrderBufferFile().startsWith(GetAppLocalDataFolder()));
    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        EXPECT_EQ(d->Model().CDS.RecordCount(), 2);
        d->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    });
    form->ActionMakePreqs->trigger();
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows")).toInt(), 5);
    EXPECT_EQ(form->Model()->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 0.00"));
    delete form;
    EXPECT_EQ(MultiPriceUIForm(), nullptr);
}

TEST_F(purchasing_MultiPriceWindow, ActionsFollowTheirRights)
{
    UserProgram()->SetUserGroup(5);
    DropPolicyCaches();
    auto *form = new TMultiPriceUIForm;
    EXPECT_FALSE(form->ActionMakePreqs->isEnabled());
    EXPECT_FALSE(form->ActionDiscount->isEnabled());
    EXPECT_FALSE(form->TabSettings->isEnabled());
    delete form;
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
}

TEST_F(purchasing_MultiPriceWindow, TotalsDialogShowsSumsTogglesTicksAndKeepsThemOnCancel)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    form->Model()->MainDS.First();
    form->SetCurrentOrder(3);   // 3 × 118.40 from the first supplier
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(2);   // 2 × 121.00 from the second

    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Итого заказов:"));
        EXPECT_EQ(d->LabSumma->text(), QStringLiteral("Итого: 597.20"));
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 597.20"));
        EXPECT_EQ(d->GridTop->Columns().Count(), 4);
        EXPECT_EQ(d->Grid->Columns().Count(), 9);
        // Largest sum first: the first supplier's 355.20; a click on its tick clears it.
        d->Model().CDS.First();
        EXPECT_EQ(d->Model().CDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("ЗАО Протек"));
        EXPECT_EQ(d->Model().CDS.FieldByName(QStringLiteral("CHECKED"))->DisplayText(), QStringLiteral("✔"));
        d->ToggleCell(QStringLiteral("CHECKED"));
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 242.00"));
        EXPECT_EQ(d->Grid->SelectedField()->FieldName(), QStringLiteral("NAME_ORG"));
        d->show();
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(QStringLiteral("/tmp/purchasing_order_totals.png")));
        // Esc answers Cancel.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
    });
    EXPECT_EQ(form->MakePreqs(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 0);
    ASSERT_EQ(form->Model()->SummCDS.size(), 2u);
    EXPECT_FALSE(form->Model()->SummCDS[0].Checked) << "the untick survives Cancel";

    // Next run: only the second supplier is written; the first keeps its order.
    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 242.00"));
        d->accept();
    });
    EXPECT_EQ(form->MakePreqs(), 1);
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows")).toInt(), 2);
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 355.20"));
    delete form;
}

TEST_F(purchasing_MultiPriceWindow, CommentDialogGivesTheBranchCommentToItsRows)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    form->Model()->MainDS.First();
    form->SetCurrentOrder(1);
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(1);
    TMultiPriceOrderTotalForm d(form->Model());
    d.CalcTotals();
    OnModal<TGetCommentForm>([](TGetCommentForm *c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Выбор комментария"));
        c->EditComment->setText(QStringLiteral("срочно"));
        c->accept();
    });
    d.EditBranchComment();
    EXPECT_EQ(d.Model().CDSTotal.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    for (d.Model().CDS.First(); !d.Model().CDS.Eof(); d.Model().CDS.Next())
        EXPECT_EQ(d.Model().CDS.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    // Cancel leaves it.
    OnModal<TGetCommentForm>([](TGetCommentForm *c) {
        c->EditComment->setText(QStringLiteral("другое"));
        c->reject();
    });
    d.EditBranchComment();
    EXPECT_EQ(d.Model().CDSTotal.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    delete form;
}

TEST_F(purchasing_MultiPriceWindow, BranchesDialogListsStoragesAndRebuildsTheOrderColumns)
{
    const qint64 north = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Аптека Север', 'Север', 1) returning id"));
    const qint64 south = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Аптека Юг', 'Аптека Юг', 1) returning id"));
    Id(QStringLiteral("insert into orgs (name, is_storage) values ('Не склад', 0) returning id"));
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    form->Model()->MainDS.First();
    form->SetCurrentOrder(2);

    OnModal<TCheckBranchesForm>([&](TCheckBranchesForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Список филиалов:"));
        QStringList items;
        for (int i = 0; i < d->CheckList->count(); ++i)
            items << d->CheckList->item(i)->text() + (d->CheckList->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString());
        // The short name shows only when it differs from the name.
        EXPECT_EQ(items, (QStringList{QStringLiteral("Не указывается+"), QStringLiteral("Аптека Север (Север)"), QStringLiteral("Аптека Юг")}));
        d->ActionInvert->trigger();
        EXPECT_EQ(d->Checked(), (std::vector<qint64>{north, south}));
        d->CheckList->item(2)->setCheckState(Qt::Unchecked);
        d->CheckList->item(0)->setCheckState(Qt::Checked);
        d->accept();
    });
    ASSERT_TRUE(form->EditBranches());
    EXPECT_EQ(form->Model()->BranchesList, (std::vector<qint64>{0, north}));
    EXPECT_EQ(form->GridMain3->Columns()[0]->Title().Caption, QStringLiteral("Заказ"));
    EXPECT_EQ(form->GridMain3->Columns()[1]->Title().Caption, QStringLiteral("Заказ Север"));
    EXPECT_EQ(form->Model()->OrderQuantity(form->Model()->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0), 2)
        << "the order survives the new collection";

    // Cancel changes nothing; unchecking everything leaves the one column "Заказ".
    OnModal<TCheckBranchesForm>([](TCheckBranchesForm *d) {
        d->ActionUncheckAll->trigger();
        d->reject();
    });
    EXPECT_FALSE(form->EditBranches());
    EXPECT_EQ(form->Model()->BranchesList.size(), 2u);
    OnModal<TCheckBranchesForm>([](TCheckBranchesForm *d) {
        d->ActionUncheckAll->trigger();
        d->accept();
    });
    ASSERT_TRUE(form->EditBranches());
    EXPECT_EQ(form->Model()->BranchesList, (std::vector<qint64>{0}));
    EXPECT_EQ(form->GridMain3->Columns().Count(), 10);
    delete form;
}

TEST_F(purchasing_MultiPriceWindow, OrderEntryKeysOpenTheQuantityBoxOverTheOrderCell)
{
    auto *form = new TMultiPriceUIForm;
    form->show();
    form->OpenMultiPrice(false, false);
    MemDataSet &ds = form->Model()->MainDS;
    auto id = [&ds] { return ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(); };
    auto key = [](QWidget *w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    ds.First();
    const qint64 first = id();
    form->GridMain3->SetSelectedIndex(1);   // not an order column: Enter still opens the box
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_TRUE(box->EditValue->text().isEmpty());
        box->EditValue->setText(QStringLiteral("4"));
        key(box->EditValue, Qt::Key_Down);
    });
    int k = Qt::Key_Return;
    form->GridKey(k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(form->Model()->OrderQuantity(first, 0), 4);
    EXPECT_EQ(form->OldPREQField, QStringLiteral("PREQ_FLD"));
    const qint64 second = id();
    EXPECT_NE(second, first) << "Down moved the grid one row";

    // A digit on the order column starts the box with it, typing goes on.
    form->GridMain3->SetSelectedIndex(0);
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_EQ(box->EditValue->text(), QStringLiteral("7"));
        EXPECT_FALSE(box->seltext);
        key(box->EditValue, Qt::Key_Return);
    });
    k = Qt::Key_7;
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 7);
    EXPECT_EQ(id(), second);
    // Enter shows the current quantity selected; Esc changes nothing.
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_EQ(box->EditValue->text(), QStringLiteral("7"));
        EXPECT_TRUE(box->seltext);
        key(box->EditValue, Qt::Key_Escape);
    });
    k = Qt::Key_Return;
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 7);
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 1320.60"));   // 4 × 118.40 + 7 × 121.00
    // Delete clears the row's order.
    k = Qt::Key_Delete;
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 0);
    // Without the digit style a digit is left to the grid.
    form->StyleChoicePreq = 0;
    k = Qt::Key_5;
    form->GridKey(k);
    EXPECT_EQ(k, Qt::Key_5);
    delete form;
}

TEST_F(purchasing_MultiPriceWindow, SettingsTabCollectsAgainWhenLeftAndKeepsItsKeys)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_EQ(form->Model()->MainDS.RecordCount(), 4);
    form->PageControl->setCurrentWidget(form->TabSettings);
    // 3 % drops the second supplier's Nurofen (3.54 % over the first offer) once the tab is left.
    form->EditMaxPercent->setValue(3);
    EXPECT_TRUE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 3);
    // The sort collects at once.
    form->EditDefaultSort->setCurrentIndex(0);
    EXPECT_EQ(form->Model()->Settings.DefaultSort, 0);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 3);
    form->CheckStyleChoicePREQ->setCurrentIndex(0);
    EXPECT_EQ(form->StyleChoicePreq, 0);
    form->GridMain3->Columns()[0]->SetWidth(77);
    delete form;
    const auto ini = GetAppIniFile();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("MaxPercent"), -1), 3);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("DefaultSort"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("stylechoicepreq"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("PREQWIDTH"), -1), 77);
    // A new window starts from them.
    auto *again = new TMultiPriceUIForm;
    EXPECT_EQ(again->EditMaxPercent->value(), 3);
    EXPECT_EQ(again->EditDefaultSort->currentIndex(), 0);
    again->OpenMultiPrice(false, false);
    EXPECT_EQ(again->GridMain3->Columns()[0]->Width(), 77);
    // Back to the defaults for the other tests of this binary.
    again->EditMaxPercent->setValue(0);
    again->EditDefaultSort->setCurrentIndex(1);
    again->CheckStyleChoicePREQ->setCurrentIndex(1);
    delete again;
}

TEST_F(purchasing_MultiPriceWindow, PriceListsPageChoosesTheCollectedLists)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_EQ(form->Model()->MainDS.RecordCount(), 4);
    ASSERT_NE(form->TreeOrgHelper, nullptr);
    const qint64 first = Value(QStringLiteral("select min(id) from prices_headers")).toInt64();
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->SetHeaderChecked(first, false);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_EQ(form->Model()->Settings.CheckedHeaders.size(), 1u);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2) << "only the second supplier's list";
    // Checking it again collects every list, without a list of IDs.
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->SetHeaderChecked(first, true);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_TRUE(form->Model()->Settings.CheckedHeaders.empty());
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // Leaving the page unchanged collects nothing.
    form->Model()->MainDS.Close();
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(form->Model()->MainDS.Active());
    FPort->Clear();
    form->ActionRefreshOrgs->trigger();
    bool shown = false;
    for (const UiRecord &r : FPort->Records())
        shown = shown || r.Text == QStringLiteral("Список обновлен");
    EXPECT_TRUE(shown);
    delete form;
}

TEST_F(purchasing_MultiPriceWindow, DebugSwitchWritesTheCollectionStatement)
{
    const QString flag = UsePrivateProgramFolder() + QStringLiteral("/DEBUG.flag");
    const QString sqlFile = GetSQLLogFileName(QStringLiteral("TMultiPriceUIForm"));
    QFile::remove(sqlFile);
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    EXPECT_FALSE(QFile::exists(sqlFile)) << "nothing without the switch";
    QFile f(flag);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form->EditSubText->setText(QStringLiteral("аспирин"));
    form->btnFilter1->setChecked(true);
    form->ApplyNameFilter();
    QFile::remove(flag);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2);
    QFile sql(sqlFile);
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    const QByteArray text = sql.readAll();
    EXPECT_TRUE(text.contains("from prices_rows pr"));
    EXPECT_TRUE(text.contains(":FILTER_NAME")) << "the typed text stays a parameter";
    EXPECT_FALSE(text.contains("%")) << text.constData();
    form->btnFilter2->setChecked(true);
    delete form;
}
