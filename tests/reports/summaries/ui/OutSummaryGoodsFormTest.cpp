// The sales statement window on the reports seed: a run with its totals and the VAT alert, the
// filter trees, kept settings, the print variables, the VAT edits, the contract text, the
// action by payments, and a screenshot.
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "DvigNNUnit.h"
#include "FibHelpers.h"
#include "ComboeditClassHelper.h"
#include "zvRefElementUnit.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterSummariesUnit.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "TaxSummary.h"
#include "TreeViewHelper.h"
#include "WorkScope.h"
#include "zvComboEdit.h"
#include "zvVariants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace {

// Days since 30 December 1899, the zero of the DateTime scale: 31 March 2024 gives 45382.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Leaves exactly the given IDs checked in the tree.
void check(CheckTreeView *tree, const QList<qint64> &ids)
{
    // The call is made for its effect on the tree before the walk; the returned helper itself is
    // not used.
    TTreeViewHelper *h = GetHelper(tree, true);
    // Writes the state of each item node directly, so ticks left from before are cleared as well.
    // Nodes that are not items keep their state. An ID missing from the tree is passed over
    // silently, and an empty list unticks all items.
    ForEachNode(tree->TreeModel()->Root(), [&](TTreeNode *n) {
        if (n->IsItem())
            n->CheckState = ids.contains(n->Data.ID) ? csCheckedNormal : csUncheckedNormal;
    });
    (void)h;
}

// Turns the dataset into one text per row, with the fields in the order asked for and a bar
// between them, as in "A1|6|775". It walks the dataset with its own cursor and leaves it at the
// end, so a test that needs a current row must locate it afterwards.
QStringList rows(MemDataSet *ds, const QStringList &fields)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList r;
        for (const QString &f : fields) {
            Field *x = ds->FieldByName(f);
            // A null gives an empty text, so the bars still line up. Numbers go through
            // QString::number, which ignores the locale and drops trailing zeros: 775.00 becomes
            // 775. It keeps six significant digits, enough for the seed's sums.
            r << (x->IsNull() ? QString() : x->IsFloatField() || x->IsBCDField() ? QString::number(x->AsFloat()) : x->AsString());
        }
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The tests share one path: window() gives an unopened statement over March 2024, the test sets
// filters or switches, Open(true) runs it, and rows() with the labels and alerts shows the
// outcome. The seed's plain result is A1 with 6 for 775 and B1 with 2 for 150; the filtered and
// detailed runs are measured against it.
class summaries_ui_SalesStatement : public ReportsTest
{
protected:
    void SetUp() override
    {
        // The private folder comes first, so that the settings loaded below are not those of a
        // real installation.
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        // The program's settings load once per process and hand their format keys over; they
        // must not replace the Russian settings later, in the middle of a test.
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // A window over March 2024.
    std::unique_ptr<TOutSummaryGoodsForm> window()
    {
        auto f = std::make_unique<TOutSummaryGoodsForm>();
        f->EditMinData->SetDate(day(2024, 3, 1));
        f->EditMaxData->SetDate(day(2024, 3, 31));
        // A kept order would change the sequence of the rows, and rows() is compared in sequence,
        // so the order is set explicitly.
        f->EditOrder->setCurrentIndex(0);
        return f;
    }
    // Alerts are recorded as title, bar, text; the leading bar stands for an empty title. The
    // double space inside belongs to the expected text.
    QString VATAlert() const
    {
        return QStringLiteral("|Ставки и суммарные раскладки по НДС  не отображаются, так как выключена детализация по ставкам "
                              "НДС (или по карточкам, или общая)");
    }
    // Finds the database ID behind a seed name, so the tests do not depend on actual key values.
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
};

TEST_F(summaries_ui_SalesStatement, RunShowsRowsTotalsAndTheVATAlert)
{
    auto f = window();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ведомость реализации товаров"));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS", "QUANTITY_DBL", "SUMMARY"}), QStringList({"A1|6|775", "B1|2|150"}));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    EXPECT_EQ(f->LabCNTCodes->text(), QStringLiteral("2"));
    // The raw value carries four decimal places, so 9250000 is 925.0000, the sum of the two rows:
    // 775 + 150.
    EXPECT_EQ(f->thSummary->GetSummaryOut(-1, -1).raw(), 9250000);
    EXPECT_EQ(f->LabSummary->text(), QStringLiteral("925,00"));
    EXPECT_EQ(f->LabSummaryIn->text(), QStringLiteral("700,00"));
    // 6 of A1 and 2 of B1.
    EXPECT_EQ(f->LabQNT->text(), QStringLiteral("8"));
    EXPECT_EQ(Alerts(mtInformation), QStringList{VATAlert()});
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("SUMMARY"))->DisplayFormat, QStringLiteral(",0.00;; ;"));
    // The first section of the format serves positive values, so a set flag appears as the word
    // itself and the blank sections hide the rest.
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("ISLIVENEED_GOODS"))->DisplayFormat, QStringLiteral("ЖНВЛС; ; ;"));

    // With any switch but VAT rates, lots or full detail the alert still shows; with VAT rates not.
    const struct
    {
        QCheckBox *box;
        bool alert;
    } cases[] = {{f->EditDetailSklad, true}, {f->EditDetailNDS, false}, {f->EditDetailKart, false}, {f->EditEachNakl, false}};
    // Each switch is tried alone on the same window: the alerts are cleared, the box is ticked,
    // the statement is run again and the box is unticked at the end.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        FPort->Clear();
        c.box->setChecked(true);
        f->Open(true);
        ASSERT_TRUE(f->IsShown());
        // Detail may split the rows further, but the grand total has to stay at 925.
        EXPECT_EQ(f->thSummary->GetSummaryOut(-1, -1).raw(), 9250000);
        EXPECT_EQ(Alerts(mtInformation).contains(VATAlert()), c.alert);
        // A box left ticked would make the next case run with two switches and blur which of them
        // removed the alert.
        c.box->setChecked(false);
    }
    f->NotSave = true;
}

TEST_F(summaries_ui_SalesStatement, FilterTrees)
{
    // A case is a name for the trace, a step that ticks one filter tree, and the rows expected
    // afterwards.
    struct Case
    {
        const char *name;
        std::function<void(TOutSummaryGoodsForm &)> setup;
        QStringList rows;
    };
    // The lambdas capture the fixture for id(). The expected rows are parts of the plain result:
    // S2 holds 1 of the 6 units of A1, for 140, while filtering by parent H changes nothing. SUP2
    // leaves no rows, and the window must still count as shown.
    const Case cases[] = {
        {"storage S2", [this](auto &f) { check(f.ListStorages, {id("S2")}); }, {"A1|1|140"}},
        {"outgoing reason R_SALE", [this](auto &f) { check(f.ListDocReasons, {id("R_SALE")}); }, {"A1|3|375", "B1|2|150"}},
        {"supplier SUP2", [this](auto &f) { check(f.ListSuppliers, {id("SUP2")}); }, {}},
        {"parent storage H", [this](auto &f) { check(f.ListParentOrgs, {id("H")}); }, {"A1|6|775", "B1|2|150"}},
        {"user U2", [this](auto &f) { check(f.ListUsers, {id("U2")}); }, {"A1|1|140"}},
        {"buyer BUY1", [this](auto &f) { check(f.ListOrgs, {id("BUY1")}); }, {"A1|3|375", "B1|2|150"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps the ticks of one filter out of the next.
        auto f = window();
        c.setup(*f);
        f->Open(true);
        ASSERT_TRUE(f->IsShown());
        EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS", "QUANTITY_DBL", "SUMMARY"}), c.rows);
        f->NotSave = true;
    }
}

TEST_F(summaries_ui_SalesStatement, SettingsKeepDetailShippingAndOrderButNotThePaymentSwitch)
{
    {
        auto f = window();
        // The boxes are found by the prefix of their object names, so a newly added EditDetail box
        // joins the test by itself and changes the count expected below.
        for (QCheckBox *c : f->findChildren<QCheckBox *>())
            if (c->objectName().startsWith(QLatin1String("EditDetail")))
                c->setChecked(true);
        // Full detail is switched on last, after the single boxes have their ticks. The second
        // window shows that they keep those ticks although full detail disables them.
        f->EditEachNakl->setChecked(true);
        f->EditShipping->setCurrentIndex(2);
        f->EditOrder->setCurrentIndex(5);
        f->CheckOplat->setCurrentIndex(1);
        f->EditCashSession->setText(QStringLiteral("12"));
        // Closed without NotSave, because closing is what writes the settings under test.
        f->close();
    }
    // Built directly and not through window(), which would set the order to 0 and hide the kept
    // value 5.
    auto f = std::make_unique<TOutSummaryGoodsForm>();
    int checked = 0;
    for (QCheckBox *c : f->findChildren<QCheckBox *>())
        if (c->objectName().startsWith(QLatin1String("EditDetail")) || c == f->EditEachNakl) {
            checked += c->isChecked() ? 1 : 0;
            if (c != f->EditEachNakl) {
                EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString() << ": full detail disables it";
            }
        }
    // The count covers the EditDetail boxes together with EditEachNakl, so one tick lost on the
    // way through the settings gives 17.
    EXPECT_EQ(checked, 18);
    EXPECT_EQ(f->EditShipping->currentIndex(), 2);
    EXPECT_EQ(f->EditOrder->currentIndex(), 5);
    // The payment switch was left at 1 and the cash session at 12; both come back at their
    // starting values, so neither is kept.
    EXPECT_EQ(f->CheckOplat->currentIndex(), 0);
    EXPECT_EQ(f->EditCashSession->text(), QString());
    // Lifting full detail must make the single boxes usable again; the price box stands for them
    // here.
    f->EditEachNakl->setChecked(false);
    EXPECT_TRUE(f->EditDetailCena->isEnabled());
    // Puts plain values back and closes with saving, so that the settings written by the first
    // window do not reach later ones.
    for (QCheckBox *c : f->findChildren<QCheckBox *>())
        c->setChecked(false);
    f->EditOrder->setCurrentIndex(1);
    f->EditShipping->setCurrentIndex(0);
    f->close();
}

TEST_F(summaries_ui_SalesStatement, PrintVariables)
{
    auto f = window();
    check(f->ListStorages, {id("S1")});
    f->CheckOplat->setCurrentIndex(0);
    f->EditDetailSklad->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // The handler is called directly, which fills the variable list without printing a report.
    f->RepoManager->OnNeedData(f->RepoManager);
    const StringList &vars = f->RepoManager->VarList();
    // Returns a variable's value, or an empty Variant when the name is missing or its object has
    // another type. A missing name is a non-fatal failure, so the loop below goes on and reports
    // each absent name in one run.
    auto value = [&](const char *name) {
        const int i = vars.IndexOfName(QString::fromLatin1(name));
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return Variant();
        auto o = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i));
        return o ? o->Value : Variant();
    };
    // For this list just the presence of each name is checked, through the expectation inside
    // value(); the values are dropped. A few are compared after the loop.
    for (const char *v : {"VARMINDATA", "VARMAXDATA", "VARMINTIME", "VARMAXTIME", "VARMINDATAOPLAT", "VARMAXDATAOPLAT",
                          "VARDETAILFULL", "VARDETAILPRICES", "VARDETAILPRICESIN", "VARDETAILNDS", "VARDETAILCARDS",
                          "VARDETAILORGS", "VARDETAILORGS2", "VARDETAILUSERS", "VARDETAILSTORAGES", "VARDETAILSUPPLIERS",
                          "VARDETAILPRODUCERS", "VARDETAILREASONS", "VARDETAILDISCOUNTS", "VARDETAILIN_REASONS",
                          "VARDETAILPRICEREG", "VARDETAILDOGOVOR", "VARDETAILINFOPREQ", "VARCASHSERIALNUMBER",
                          "VARCASHSESSION", "VARSTORAGELIST", "VARSTORAGENAMELIST", "VARMANAGER", "VARSUPPLIERLIST",
                          "VARSUPPLIERNAMELIST", "VARORGLIST", "VARORGNAMELIST", "VARCONSIGNEE", "VARORDER", "VARPAY",
                          "VARUSERLIST", "VARUSERNAMELIST", "VARFINANCEID", "VARFINANCENAME", "VARINFOPREQ", "VARINFOPREQIN",
                          "VARDOCREASONLIST", "VARDOCREASONNAMELIST", "VARParentOrgList", "VARParentORgNameList", "VARSummary",
                          "VARPRODUCERID", "VARPRODUCERNAME", "VARPARENTPRODUCERID", "VARPEARENTPRODUCERNAME"}) {
        SCOPED_TRACE(v);
        value(v);
    }
    // The text belongs to index 0 of CheckOplat, set before the run.
    EXPECT_EQ(value("VARPAY").toString(), QStringLiteral("По факту отгрузки (из расходных документов)"));
    EXPECT_EQ(value("VARSTORAGELIST").toString(), QString::number(id("S1")));
    EXPECT_TRUE(value("VARDETAILSTORAGES").toBool());
    EXPECT_FALSE(value("VARDETAILFULL").toBool());
    ASSERT_NE(f->PrintSummary(), nullptr);
    // The report gets a summary object of its own, with the same totals as the window's.
    // RepoManager is its parent and so deletes it; the test must not.
    EXPECT_NE(f->PrintSummary(), f->thSummary);
    EXPECT_EQ(f->PrintSummary()->GetSummaryOut(-1, -1), f->thSummary->GetSummaryOut(-1, -1));
    EXPECT_EQ(f->PrintSummary()->GetSummarySup(-1, -1), f->thSummary->GetSummarySup(-1, -1));
    EXPECT_EQ(f->PrintSummary()->parent(), f->RepoManager);
    f->NotSave = true;
}

TEST_F(summaries_ui_SalesStatement, VATEditsTakeWholeNumbersAndTheContractShowsItsText)
{
    auto f = window();
    for (QLineEdit *e : {f->EditFiltNDS, f->EditFiltNDSOut, f->EditFiltNDSIn}) {
        SCOPED_TRACE(e->objectName().toStdString());
        // The first sample ends in the letter O, not a zero. An empty text has to be accepted, so
        // that the filter can be left blank. An Intermediate answer counts as a refusal here,
        // since just Acceptable makes the comparison true.
        for (const auto &[text, ok] : {std::pair{"2O", false}, std::pair{"20", true}, std::pair{"", true}, std::pair{"-1", false}}) {
            // validate() takes its text and position by reference and may change them, so each
            // check gets fresh variables.
            QString t = QString::fromLatin1(text);
            int pos = 0;
            EXPECT_EQ(e->validator()->validate(t, pos) == QValidator::Acceptable, ok) << text;
        }
    }
    // A contract without documents leaves no rows; its text is shown.
    const QString path = seededPath(true);
    qint64 contract = 0;
    {
        // The fixture's connection is dropped first; the contract is written through a separate
        // one, which is committed and detached before the program connects again.
        FDM.reset();
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        contract = fb::QueryValue(scope.transaction(),
                                  QStringLiteral("insert into out_orgs_contracts (number_doc, date_doc, comments) values (7, "
                                                 "'2024-03-01', 'годовой') returning id"),
                                  {})
                       .toInt64();
        scope.Commit();
        db->Detach();
    }
    f->NotSave = true;
    // The first window was made on the old connection, so it is destroyed before connect() sets up
    // the new one.
    f.reset();
    connect(path);
    f = window();
    // Setting the ID looks the contract up and builds the text from its date, number and comment.
    f->SetID_Contracts(contract);
    EXPECT_EQ(f->EditOutContract->text(), QStringLiteral("Дата: 01.03.2024, Номер: 7 (годовой)"));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 0);
    // An ID that no contract has must clear the text, not leave that of the contract shown before.
    f->SetID_Contracts(contract + 1000);
    EXPECT_EQ(f->EditOutContract->text(), QString());
    f->NotSave = true;
}

TEST_F(summaries_ui_SalesStatement, ActionByPaymentsOpensTheWindowOnPayments)
{
    RegisterSummariesUnit();
    // The handler is looked up by the action's name, so the test covers the registration and needs
    // no main window.
    TActionHandler h = FindActionHandler(QStringLiteral("ActionOutSummaryGoods1"));
    ASSERT_TRUE(bool(h));
    h();
    TOutSummaryGoodsForm *found = nullptr;
    // The handler returns nothing, so its window is searched for among the top-level widgets. If
    // there were several, the last one found would be taken.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TOutSummaryGoodsForm *>(w))
            found = f;
    ASSERT_NE(found, nullptr);
    // Index 1 is what sets this action apart: the window has to start on payments, not on
    // shipments.
    EXPECT_EQ(found->CheckOplat->currentIndex(), 1);
    EXPECT_EQ(found->CheckOplat->currentText(), QStringLiteral("По факту оплаты (из документов оплаты)"));
    found->NotSave = true;
    // The test took the window over from the handler and deletes it itself.
    delete found;
}

TEST_F(summaries_ui_SalesStatement, Screenshot)
{
    auto f = window();
    f->resize(1400, 720);
    f->show();
    f->EditDetailSklad->setChecked(true);
    f->EditDetailCena->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // Storage and price detail split the two plain rows into four.
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 4);
    // Lets the layout and the painting catch up with the new rows before the grab.
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("OutSummaryGoodsForm.png"));
    EXPECT_TRUE(f->grab().save(shot));
    f->NotSave = true;
    f->hide();
}

TEST_F(summaries_ui_SalesStatement, DrillDownOpensTheMovementOfTheRowWithTheChosenStorage)
{
    const QString copy = seededPath(true);
    {
        // The group and its right are written over a separate connection, detached before the
        // program connects, so the program meets them as existing data.
        auto db = testdb::Attach(copy);
        // The group is created without the admin flag, so the right has to come from the policy
        // row added next.
        fib::FibExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'ord', 0)"), {}, db.get());
        fib::FibExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:DVIGNN', 12, 1)"),
                          {}, db.get());
        db->Detach();
    }
    connect(copy);
    RegisterSummariesUnit();
    // Rights remembered from an earlier test must not decide for group 12.
    DropPolicyCaches();
    TFBUserProgram *up = UserProgram();
    up->SetID(id("U1"));
    up->SetUserGroup(12);
    up->SetUserLevel(2);
    {
        auto f = window();
        // The storage is chosen through the reference element attached to the edit, as a single
        // value and not as a tick in the tree. The accessor returns a base type, hence the cast.
        qobject_cast<TzvRefElement *>(GetRefElementBase(f->EditStorage, true))->SetIDInt(id("S1"));
        f->Open(true);
        ASSERT_TRUE(f->IsShown());
        // S1 accounts for 5 of the 6 units of A1; the sixth belongs to S2. B1 is here in full.
        EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS", "QUANTITY_DBL"}), QStringList({"A1|5", "B1|2"}));
        // rows() has left the cursor at the end, so the row is located again; the drill-down works
        // on the current row.
        ASSERT_TRUE(f->ResultDataSet()->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("A1"))));
        EXPECT_TRUE(f->NdvigNN->isEnabled());
        f->NdvigNN->trigger();
        TDvigNNForm *opened = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TDvigNNForm *>(w))
                opened = d;
        ASSERT_TRUE(opened);
        // G10 is the goods record behind code A1. Together with S1 it shows that both the row and
        // the chosen storage are handed over.
        EXPECT_EQ(opened->GetIDGoods(), id("G10"));
        EXPECT_EQ(opened->GetIDStorage(), id("S1"));
        // The movement window goes on opening after the trigger returns, so the test waits for it
        // to finish before deleting it.
        ASSERT_TRUE(WaitFor([&] { return !opened->IsOpening(); }));
        opened->NotSave = true;
        delete opened;
        f->NotSave = true;
    }
    // The program user outlives the test; clearing it and the caches keeps group 12 and its right
    // out of later tests.
    up->Clear();
    DropPolicyCaches();
}
