// The outgoing invoice window: reached from the main window's catalogue, kept empty without
// the right, saving by its action, and a picture of a saved invoice for a person to look at.
#include "OutInvoiceWindowFixture.h"
#include "StockService.h"
#include "ConfirmCheckPerebrosUnit.h"
#include "TestDirs.h"

#include "ActionCatalogue.h"
#include "AdvInfoToolBar.h"
#include "DocInterfaces.h"
#include "ExchangeHooks.h"
#include "KnownForms.h"
#include "OutInvoiceSaver.h"
#include "OutInvoiceUnit.h"
#include "RightsGate.h"
#include "zvControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

// Drives the outgoing invoice window through its own actions and checks the result in the form,
// the document behind it and the database. A test takes a form from the known-forms registry or
// builds it directly, then gives it a document by SetID, Open or ActionNew. Rows go in through
// Document(), and a save runs either through ActionSave or through OutInvoiceSaver. Messages are
// read back from the fixture's port, which some tests clear first so that only the later step can
// supply the match. Hooks and runners set by a test outlive the form, so they are put back at its
// end.
class outgoing_Window : public OutInvoiceWindowTest
{
};

TEST_F(outgoing_Window, TheMainWindowActionOpensAnEmptyInvoice)
{
    // This user may do everything, so the action's change from hidden to visible can only come
    // from registering the unit.
    UserRights user;
    user.IsAdmin = [] { return true; };
    user.UserLevel = [] { return 0; };
    user.CheckPolicy = [](const QString &) { return true; };
    GateInput in;
    in.User = &user;
    // The lookup runs at each GateAction call, so the same GateInput gives a different answer once
    // RegisterOutInvoiceUnit() has run.
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = [](const QString &) { return false; };
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionOutInvoice"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(GateAction(*row, in).Visible);
    RegisterOutInvoiceUnit();
    EXPECT_TRUE(GateAction(*row, in).Visible);
    int keys = 0;
    // The registry is walked whole and filtered by prefix, so a right added or dropped under
    // OPER:OUT_INVOICES changes the count of 24 below.
    for (const TPolicyRecord &p : PolicyRegistry()) {
        if (!p.name.startsWith(QLatin1String("OPER:OUT_INVOICES")))
            continue;
        ++keys;
        EXPECT_EQ(p.DefaultValue, 1) << p.name.toStdString();
        EXPECT_EQ(p.checking, 1) << p.name.toStdString();
        EXPECT_EQ(p.indexvalue, 0) << p.name.toStdString();
        // The Latin C and the Cyrillic С look the same but are different characters, and only the
        // Latin one passes here.
        if (p.name == QLatin1String("OPER:OUT_INVOICES:EDIT:BODY:NEWPRICE"))
            EXPECT_TRUE(p.MSG.startsWith(QLatin1Char('C'))) << "a Latin C";
    }
    EXPECT_EQ(keys, 24);
    // The class name comes from the catalogue row, not from a literal, so a mismatch between the
    // catalogue and the registration gives a null form here.
    QWidget *form = CreateKnownForm(row->TargetClass);
    ASSERT_NE(form, nullptr);
    form->show();
    ASSERT_EQ(FArea->subWindowList().size(), 1);
    // A window opened from the catalogue has no document yet, so its title ends after the fixed
    // words.
    EXPECT_FALSE(GetIInterfaceOpen(form)->IsOpened());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Расходная накладная: "));
}

TEST_F(outgoing_Window, WithoutTheRightNothingOpens)
{
    // The right is taken away before the form is built, because the warning and the disabled
    // buttons are expected straight after show().
    Deny("OPER:OUT_INVOICES");
    auto *f = new TOutInvoiceForm;
    f->show();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Запрещена операция для данной группы пользователей")));
    EXPECT_FALSE(f->findChild<QAction *>(QStringLiteral("ActionNew"))->isEnabled());
    EXPECT_FALSE(f->findChild<QToolButton *>(QStringLiteral("SpButtonOpen"))->isEnabled());
    // The invoice really exists in the database, so the refusal by SetID comes from the right and
    // not from a missing row.
    const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) values (7, '2024-03-10', :s, 1) "
                         "returning id", {S1});
    f->SetID(id);
    EXPECT_FALSE(f->IsOpened());
}

TEST_F(outgoing_Window, TheSaveActionStoresAndReopens)
{
    const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status) "
                         "values (7, '2024-03-10', :s, :r, :o, 1) returning id",
                         {S1, R01, B1});
    auto *f = new TOutInvoiceForm;
    f->show();
    f->SetID(id);
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Расходная накладная:  от 10.03.2024 № 7 Склад: Склад 1"));
    f->Document().NoDialog = true;
    f->Document().AddRow(L1, RationalInit(2), Currency::fromDouble(12), false);
    // Drops the messages gathered so far, so "Накладная сохранена" below has to come from this
    // save.
    FPort->Clear();
    f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :id", {id}).toInt(), 1);
    EXPECT_TRUE(f->IsOpened());
    EXPECT_FALSE(f->Document().DocIsChanged());
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Накладная сохранена")));
    // This label counts units, not money: one row of 2 at a price of 12 shows 2, not 24.
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSummaKol"))->text(), QStringLiteral("2"));
}

TEST_F(outgoing_Window, PictureOfASavedInvoice)
{
    // This id is kept because the value set further down is stored under it; the second name gets
    // no value.
    const qint64 text = Id("insert into out_invoices_adv_names (name, typeid) values ('Доверенность', 0) returning id");
    Id("insert into out_invoices_adv_names (name, typeid) values ('Срочно', 1) returning id");
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (2, '2024-03-02', :s, :r, 1) returning id",
                         {S1, R01});
    std::vector<qint64> lots;
    // i % 3 is zero for i = 0, 3, 6, 9 and 12, so five goods get the rate 20 and the other ten get
    // 10. The numbers passed for the lot grow with i, from 20, 10 and 13 to 34, 24 and 29.8, which
    // keeps the rows in the picture distinct.
    for (int i = 0; i < 15; ++i) {
        const qint64 g = Id("insert into goods (code, name, nds) values (:c, :n, :v) returning id",
                            {QStringLiteral("T%1").arg(i + 1), QStringLiteral("Препарат №%1 таблетки").arg(i + 1), i % 3 ? 10 : 20});
        lots.push_back(Lot(in, g, 20 + i, 10 + i, 13 + i * 1.2, i % 3 ? 10 : 20));
    }
    // Takes the incoming invoice's id, so it has to follow the loop that adds the lots to that
    // invoice.
    FDM->Stock().SetGoodsBalances(in, true);
    FMain->resize(1500, 760);
    auto *f = new TOutInvoiceForm;
    f->show();
    // Inside the MDI area the form sits in a subwindow, and the size of that parent decides how
    // large the picture gets.
    if (f->parentWidget())
        f->parentWidget()->resize(1480, 720);
    OutInvoiceDocument &d = f->Document();
    d.NoDialog = true;
    d.IDStorage = S1;
    d.IDDocReason = R01;
    d.IDOrg = B1;
    ASSERT_TRUE(d.NewOpen());
    // The contract is set as a bare field, so CheckContracts() has to follow; the contract's text
    // is checked at the end.
    d.FID_CONTRACTS = K12;
    d.CheckContracts();
    // Quantities run 1, 2, 3, 4 and start again at 1. The price is left empty here and the last
    // argument is true, while the other tests pass a price with false.
    for (int i = 0; i < 15; ++i)
        d.AddRow(lots[i], RationalInit(1 + i % 4), Currency(), true);
    d.AdvInfoValues[text] = Variant(QStringLiteral("№ 15 от 01.03.2024"));
    // The document is saved past the form, so the form has to open the stored invoice by its id
    // before it is painted.
    OutInvoiceSaver saver(d);
    ASSERT_TRUE(saver.SaveInvoice()) << d.MSGResult.toStdString();
    f->Open(d.ActiveID(), 0);
    ASSERT_TRUE(f->IsOpened());
    // Handling one event may post others, such as layout followed by painting, so several rounds
    // run before the window is grabbed.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("out_invoice_window.png"));
    EXPECT_TRUE(f->grab().save(file));
    EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("EditContracts"))->text(), QStringLiteral("12 (опт) от 15.01.2024"));
    f->close();
}

TEST_F(outgoing_Window, APrivateBuyersTypedNameIsSaved)
{
    auto *f = new TOutInvoiceForm;
    f->show();
    // Storage and reason are set before ActionNew, but no recipient is: the buyer exists only as
    // the text typed below.
    f->SetIDStorage(S1);
    f->Document().NoDialog = true;
    f->Document().IDDocReason = R01;
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    auto *org = f->findChild<QLineEdit *>(QStringLiteral("EditOrg"));
    ASSERT_NE(org, nullptr);
    org->setText(QStringLiteral("Петров П.П."));
    // QLineEdit emits textEdited only for a user's typing, not for setText(), so the signal is
    // sent by hand to stand for the typing.
    emit org->textEdited(org->text());
    f->Document().AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);
    f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    ASSERT_NE(f->GetID(), 0) << f->Document().MSGResult.toStdString();
    EXPECT_EQ(Value("select name_org from out_invoices where id = :id", {f->GetID()}).toString(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(org->text(), QStringLiteral("Петров П.П.")) << "the reopened document shows the stored name";
}

// The export menu appears with the exchange: "Автоэкспорт накладной" needs the saved invoice and
// shows the exchange's error lines as a warning; a script item of the database settings hands
// the window's rows and invoice to the exchange and shows its error under the script's header.
TEST_F(outgoing_Window, ExportsOfTheInvoiceThroughTheExchange)
{
    QList<qint64> autoIDs;
    QStringList scripts;
    // The first call returns an empty string, meaning success; from the second call on autoIDs
    // holds more than one id and the error text comes back.
    auto prevAuto = SetAutoExportOutInvoicesHook([&](const QList<qint64> &ids) {
        autoIDs << ids;
        return autoIDs.size() > 1 ? QStringLiteral("Нет адреса у контрагента") : QString();
    });
    auto prevScript = SetExportOutInvoiceByScriptHook([&](const QString &file, const QString &variant, DataSet *rows, qint64 id) {
        // Packs file, variant, row count and invoice id into one string; a null data set would
        // show as -1 instead of a count.
        scripts << file + QLatin1Char('|') + variant + QLatin1Char('|') + QString::number(rows ? rows->RecordCount() : -1) +
                       QLatin1Char('|') + QString::number(id);
        return QStringLiteral("Ошибка в строке 3");
    });
    // Written before the form is built; the script's item is later found in that form's export
    // menu.
    FDM->Ini()->WriteString(QStringLiteral("export_invoice_scripts"), QStringLiteral("В аптеку"), QStringLiteral("apt.pas"));
    const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status) "
                         "values (7, '2024-03-10', :s, :r, :o, 1) returning id",
                         {S1, R01, B1});
    auto *f = new TOutInvoiceForm;
    f->show();
    f->SetID(id);
    ASSERT_TRUE(f->IsOpened());
    f->Document().NoDialog = true;
    QAction *autoExport = f->findChild<QAction *>(QStringLiteral("NExportAuto"));
    ASSERT_NE(autoExport, nullptr);
    autoExport->trigger();
    EXPECT_EQ(autoIDs, QList<qint64>{id});
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Накладная сохранена")));
    autoExport->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нет адреса у контрагента")));
    // Unsaved changes: refused before the exchange is asked.
    f->Document().AddRow(L1, RationalInit(2), Currency::fromDouble(12), false);
    autoExport->trigger();
    // Still the two ids of the earlier triggers, so the hook was not called a third time.
    EXPECT_EQ(autoIDs.size(), 2);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Накладная должна быть предварительно сохранена\rСохраните накладную и повторите операцию.")));
    // The script item works on the unsaved rows too.
    QMenu *menu = f->findChild<QMenu *>(QStringLiteral("ExportPopup"));
    ASSERT_NE(menu, nullptr);
    QAction *script = nullptr;
    // The item is recognised by its tooltip, which holds the script's file name; its caption is
    // what the hook receives as the variant.
    for (QAction *a : menu->actions())
        if (a->toolTip() == QStringLiteral("apt.pas"))
            script = a;
    ASSERT_NE(script, nullptr);
    script->trigger();
    // The 1 is the row count: the stored invoice has no rows, so it is the unsaved row that
    // reached the hook.
    EXPECT_EQ(scripts, QStringList{QStringLiteral("apt.pas|%1|1|%2").arg(script->text()).arg(id)});
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Ошибка в строке 3")));
    // Both hooks hold references to this test's local lists, so the previous ones go back before
    // those lists are gone.
    SetAutoExportOutInvoicesHook(prevAuto);
    SetExportOutInvoiceByScriptHook(prevScript);
}

// Every kind of outgoing invoice says after its save that it is saved, in the same words: a
// sale, a return to the supplier, a transfer and a write-off.
TEST_F(outgoing_Window, EveryKindSaysItIsSaved)
{
    // The receiving storage is itself an entry in orgs, which lets the transfer pass it as the
    // recipient like any buyer.
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    const qint64 writeOff = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('05', 'Списание', 0, 1) returning id");
    const struct
    {
        const char *kind;
        qint64 reason, org;
    } kinds[] = {{"sale", R01, B1}, {"return to the supplier", R02, B1}, {"transfer", R03, s2}, {"write-off", writeOff, 0}};
    // The transfer's offer of the receiving storage's incoming invoice is declined.
    ConfirmCheckPerebrosRunner = [](TConfirmCheckPerebrosForm &) { return false; };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        auto *f = new TOutInvoiceForm;
        f->show();
        f->SetIDStorage(S1);
        f->Document().NoDialog = true;
        f->Document().IDDocReason = k.reason;
        // The write-off has org 0 and is created with no recipient set.
        if (k.org)
            f->SetIDORG(k.org);
        f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        ASSERT_TRUE(f->IsOpened());
        f->Document().AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);
        FPort->Clear();
        f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
        ASSERT_NE(f->GetID(), 0) << f->Document().MSGResult.toStdString() << Alerts(mtError).join(u'\n').toStdString();
        // The whole list is compared, title and text, so a second information message fails as
        // well as a different wording.
        EXPECT_EQ(Alerts(mtInformation), QStringList{QStringLiteral("Расходная накладная|Накладная сохранена")});
        f->close();
    }
    ConfirmCheckPerebrosRunner = nullptr;
}
