// The incoming invoice window among other windows: the MDI area, the finders in front-to-back
// order, the rights that lock the window or its header, and the additional-field toolbars.
#include "InInvoiceWindowFixture.h"
#include "DocNumbering.h"

#include "AdvInfoToolBar.h"
#include "CompHelpersUi.h"
#include "DocInterfaces.h"
#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "RightsGate.h"
#include "ActionCatalogue.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

// A stand-in window that takes an incoming invoice ID.
class InvoiceTaker : public QWidget, public IInterfaceIDInInvoice
{
public:
    // The ID is set at construction and told apart by value, so a test with two takers sees from
    // the number which one a finder returned.
    explicit InvoiceTaker(qint64 id) : FId(id) {}
    void SetIDInInvoice(qint64 v) override { FId = v; }
    qint64 GetIDInInvoice() override { return FId; }

private:
    qint64 FId;
};

} // namespace

// Adds one helper to the window fixture: taking a single right away from the current user before a
// window is made.
class incoming_Window : public InInvoiceWindowTest
{
protected:
    // Denies one policy key by moving the user into a new group that is not an administrators'
    // group and has that key switched off. The group ID is fixed at 12, so call this once per
    // test, and before NewForm(), because a window may already look at its rights while it is
    // created and shown.
    void Deny(const char *key)
    {
        Exec("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)");
        // Only this key gets a row, with enabled = 0; for example
        // Deny("OPER:IN_INVOICES:EDIT:HEADER") writes nothing for "OPER:IN_INVOICES" itself, so
        // the invoice still opens in the header test.
        Exec("insert into db_policies (name, id_db_users_groups, enabled) values (:n, 12, 0)", {QString::fromLatin1(key)});
        UserProgram()->SetUserGroup(12);
        UserProgram()->SetUserLevel(5);
        // Comes last: an answer cached before the insert or the change of group would otherwise
        // hide the new row from the next check.
        DropPolicyCaches();
    }
};

TEST_F(incoming_Window, TheMainWindowActionOpensAnEmptyInvoiceInTheMdiArea)
{
    // The user is allowed everything here, so the two visibility checks below can differ only by
    // the registration of the window class.
    UserRights user;
    user.IsAdmin = [] { return true; };
    user.UserLevel = [] { return 0; };
    user.CheckPolicy = [](const QString &) { return true; };
    GateInput in;
    in.User = &user;
    // Asks the real registry at each call instead of keeping an answer, so the same GateInput
    // serves before and after RegisterInInvoiceUnit(). The first check needs an empty registry,
    // which the fixture's TearDown() leaves behind through ClearKnownForms().
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = [](const QString &) { return false; };
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionInInvoice"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(GateAction(*row, in).Visible) << "hidden while no window class is registered";
    RegisterInInvoiceUnit();
    EXPECT_TRUE(GateAction(*row, in).Visible);
    // The rights keys of the invoice, allowed by default and checked.
    int keys = 0;
    // The prefix takes in the key "OPER:IN_INVOICES" itself and everything that begins with it,
    // down to the keys of single columns and buttons.
    for (const TPolicyRecord &p : PolicyRegistry()) {
        if (!p.name.startsWith(QLatin1String("OPER:IN_INVOICES")))
            continue;
        ++keys;
        EXPECT_EQ(p.DefaultValue, 1) << p.name.toStdString();
        EXPECT_EQ(p.checking, 1) << p.name.toStdString();
        EXPECT_EQ(p.indexvalue, 0) << p.name.toStdString();
        if (p.name == QLatin1String("OPER:IN_INVOICES:EDIT:BODY:PRICE_IMPORTED"))
            EXPECT_EQ(p.HINT, p.MSG) << "no description: the caption";
        if (p.name == QLatin1String("OPER:IN_INVOICES:EDIT:BODY:OUTJOURNAL"))
            EXPECT_EQ(p.HINT, QStringLiteral("Доступ к кнопке \"Журнал продаж по данному контрагенту\""));
    }
    // The exact count also guards the loop: without it, no matching key at all would pass
    // unnoticed. Adding or removing a key with this prefix means changing the number.
    EXPECT_EQ(keys, 26);
    // The window is created by the class name from the catalogue row, so this also ties the
    // action's target to the registered name.
    QWidget *form = CreateKnownForm(row->TargetClass);
    ASSERT_NE(form, nullptr);
    form->show();
    // The test never adds the window to the area; it gets there because the fixture named FMain as
    // the main form.
    ASSERT_EQ(FArea->subWindowList().size(), 1);
    EXPECT_EQ(FArea->subWindowList()[0]->widget(), form);
    EXPECT_FALSE(GetIInterfaceOpen(form)->IsOpened());
    // With no document open, nothing follows the colon.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Приходная накладная: "));
}

// Each check moves another window to the front or out of sight, so an answer based on the order of
// creation would fail at one of them.
TEST_F(incoming_Window, FindersTakeTheFrontWindow)
{
    const qint64 a = Invoice(1), b = Invoice(2);
    TInInvoiceForm *fa = NewForm(), *fb = NewForm();
    fa->SetID(a);
    fb->SetID(b);
    // The area activates subwindows, not their contents, hence the step from the form to its
    // parent widget.
    FArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(fb->parentWidget()));
    ASSERT_NE(FindFormByInterface<IInterfaceID>(), nullptr);
    EXPECT_EQ(FindFormByInterface<IInterfaceID>()->GetID(), b);
    FArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(fa->parentWidget()));
    EXPECT_EQ(FindFormByInterface<IInterfaceID>()->GetID(), a);
    // Only the subwindow is hidden; the form stays alive and keeps its ID, so the finder has to
    // look at visibility.
    fa->parentWidget()->hide();
    EXPECT_EQ(FindFormByInterface<IInterfaceID>()->GetID(), b) << "a hidden window is skipped";
    fa->parentWidget()->show();
    // The first window is brought back to the front before it is closed, so the next answer comes
    // from the closing and not from the hiding above.
    FArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(fa->parentWidget()));
    fa->close();
    EXPECT_EQ(FindFormByInterface<IInterfaceID>()->GetID(), b) << "a closed window is skipped";

    // An invoice window is still open here, yet it does not count as a taker of incoming invoice
    // IDs.
    EXPECT_EQ(FindInterfaceIDInInvoice(), nullptr);
    auto *t1 = new InvoiceTaker(11), *t2 = new InvoiceTaker(12);
    FArea->addSubWindow(t1)->show();
    FArea->addSubWindow(t2)->show();
    // The taker added first is activated, so 11 shows that the front window wins and not the
    // latest one. Both takers belong to the area and go with the main window in TearDown().
    FArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(t1->parentWidget()));
    ASSERT_NE(FindInterfaceIDInInvoice(), nullptr);
    EXPECT_EQ(FindInterfaceIDInInvoice()->GetIDInInvoice(), 11);
}

TEST_F(incoming_Window, WithoutTheRightTheWindowStaysEmpty)
{
    Deny("OPER:IN_INVOICES");
    const qint64 inv = Invoice();
    TInInvoiceForm *f = NewForm();
    // The refusal comes while the window is being made, before any document is asked for. Only the
    // end of the alert is compared, from the bar on.
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("|Запрещена операция для данной группы пользователей")));
    EXPECT_FALSE(f->findChild<QAction *>(QStringLiteral("ActionNew"))->isEnabled());
    // Asking for an existing invoice by ID does not get round the missing right: the window stays
    // without a document.
    f->SetID(inv);
    EXPECT_FALSE(f->IsOpened());
}

TEST_F(incoming_Window, ASavedDocumentWithoutTheHeaderRightKeepsItsHeader)
{
    Deny("OPER:IN_INVOICES:EDIT:HEADER");
    const qint64 inv = Invoice();
    TInInvoiceForm *f = NewForm();
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    for (const char *name : {"EditNumberDoc", "EditDateDoc", "EditOrg", "EditDocReason", "EditStorage"})
        EXPECT_FALSE(f->findChild<QLineEdit *>(QLatin1String(name))->isEnabled()) << name;
    // A new document chooses its supplier and reason still.
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_TRUE(f->findChild<QLineEdit *>(QStringLiteral("EditOrg"))->isEnabled());
    // The storage stays locked in the new document too, unlike the supplier.
    EXPECT_FALSE(f->findChild<QLineEdit *>(QStringLiteral("EditStorage"))->isEnabled());
}

// A definition with doc_reasons '01' has a toolbar only under the reason R01, one without
// doc_reasons under both reasons tried here. The field with typeid 0 is given text, the one with
// typeid 1 reads back as a Bool.
TEST_F(incoming_Window, AdditionalFieldsFollowTheReason)
{
    const qint64 onlyPurchase =
        Id("insert into in_invoices_adv_names (name, typeid, isenabled, doc_reasons) values ('Рейс', 0, 1, '01') returning id");
    const qint64 always = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Проверено', 1, 1) returning id");
    TInInvoiceForm *f = NewForm();
    // Reads what the bar holds now as sorted object names, which end in the definition's ID; the
    // order in which the toolbars were built does not matter.
    auto bars = [&] {
        QStringList names;
        for (auto *t : f->AdvBar()->findChildren<TAdvInfoToolBar *>())
            names << t->objectName();
        names.sort();
        return names;
    };
    f->SetIDDocReason(R01);
    const QString a = QStringLiteral("advToolbar__AdvInfo__") + QString::number(onlyPurchase);
    const QString b = QStringLiteral("advToolbar__AdvInfo__") + QString::number(always);
    EXPECT_EQ(bars(), (QStringList{a, b}));
    SetAdvInfoValue(f->AdvBar(), onlyPurchase, Variant(QStringLiteral("Р-5")));
    // The pointer is kept to compare identity: a toolbar made anew under the same name would fail
    // the check after the rebuild.
    TAdvInfoToolBar *kept = f->AdvBar()->findChild<TAdvInfoToolBar *>(a);
    f->RefreshAdvInfo();
    EXPECT_EQ(f->AdvBar()->findChild<TAdvInfoToolBar *>(a), kept) << "a rebuild keeps the toolbar";
    Variant v;
    GetAdvInfoValue(f->AdvBar(), onlyPurchase, v);
    EXPECT_EQ(v.toString(), QStringLiteral("Р-5"));
    // The definition is stored as "Рейс" and asked for as "рейс": the search by name ignores case.
    EXPECT_EQ(GetAdvInfoIDByName(f->AdvBar(), QStringLiteral("рейс")), onlyPurchase);
    // The variant still holds the text read before, so the Bool type shows that the call replaced
    // it, although the box was never touched.
    GetAdvInfoValue(f->AdvBar(), always, v);
    EXPECT_EQ(v.type(), Variant::Bool) << "a check box never reads as Null";

    f->SetIDDocReason(R02);
    EXPECT_EQ(bars(), (QStringList{b}));
    ClearAdvInfoValues(f->AdvBar());
    // This field has no toolbar under R02. Reading it must give Null and overwrite the Bool left
    // in the variant from the check above.
    GetAdvInfoValue(f->AdvBar(), onlyPurchase, v);
    EXPECT_TRUE(v.isNull());
}

// The definitions are read again on every rebuild: one added and one switched off by another
// workstation (committed) show at the next rebuild of an open window.
TEST_F(incoming_Window, AdditionalFieldsChangedElsewhereShowAtTheNextRebuild)
{
    const qint64 first = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Проверено', 1, 1) returning id");
    TInInvoiceForm *f = NewForm();
    auto bars = [&] {
        QStringList names;
        for (auto *t : f->AdvBar()->findChildren<TAdvInfoToolBar *>())
            names << t->objectName();
        names.sort();
        return names;
    };
    const QString prefix = QStringLiteral("advToolbar__AdvInfo__");
    f->SetIDDocReason(R01);
    EXPECT_EQ(bars(), (QStringList{prefix + QString::number(first)}));
    // Inserted while the window is open and its bar already built, so the window can learn of it
    // only by reading the definitions again.
    const qint64 second = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 1) returning id");
    f->RefreshAdvInfo();
    EXPECT_EQ(bars(), (QStringList{prefix + QString::number(first), prefix + QString::number(second)}));
    // The definition is switched off, not deleted: the row stays in the table and only its toolbar
    // must go.
    Id("update in_invoices_adv_names set isenabled = 0 where id = :id returning id", {first});
    f->RefreshAdvInfo();
    EXPECT_EQ(bars(), (QStringList{prefix + QString::number(second)}));
}

TEST_F(incoming_Window, SupplierAndConsignorListsFollowTheHeader)
{
    const qint64 transfer = Id("insert into doc_reasons (code, name, invoice_type) values ('03', 'Перемещение', 1) returning id");
    const qint64 inv = Invoice();
    TInInvoiceForm *f = NewForm();
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    // The reference element is a child of its edit, so it is looked up through the edit; a search
    // from the form could return the element of another field.
    auto *org = f->findChild<QLineEdit *>(QStringLiteral("EditOrg"))->findChild<TzvRefElement *>();
    auto *consignor = f->findChild<QLineEdit *>(QStringLiteral("EditConsignor"))->findChild<TzvRefElement *>();
    ASSERT_NE(org, nullptr);
    ASSERT_NE(consignor, nullptr);
    EXPECT_EQ(org->IDInt(), P1);
    EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("EditOrg"))->text(), QStringLiteral("Поставщик 1"));
    struct C
    {
        // Each reason is paired with the filter expected for the supplier list. R01 comes last, so
        // its filter is checked as a switch back from the transfer.
        qint64 reason;
        const char *filter;
    } cases[] = {{R02, "FilterIsOutOrgs"}, {transfer, "FilterIsStorage"}, {R01, "FilterIsInOrgs"}};
    for (const C &c : cases) {
        f->SetIDDocReason(c.reason);
        EXPECT_EQ(org->DefaultSelectFilterAction(), QLatin1String(c.filter));
    }
    // The filter string is a list of lines parted by CR LF, and the second one carries the
    // supplier's ID. value(1) gives an empty string both for an empty second line and for a
    // missing one.
    auto line2 = [&] { return consignor->FilterString().split(QStringLiteral("\r\n")).value(1); };
    EXPECT_EQ(line2(), QString());
    // Ticking the box puts the header's supplier P1 into the consignor filter at once; clearing it
    // takes the ID out again.
    f->findChild<QCheckBox *>(QStringLiteral("CheckAutoParent"))->setChecked(true);
    EXPECT_EQ(line2(), QString::number(P1));
    f->findChild<QCheckBox *>(QStringLiteral("CheckAutoParent"))->setChecked(false);
    EXPECT_EQ(line2(), QString());
}

TEST_F(incoming_Window, ANewWindowStartsFromTheWorkstationChoices)
{
    // The category exists before the window is made, since both the rows' field and the grid's
    // column are named after its ID, as in goods_groups_7 for ID 7.
    const qint64 cat = Id("insert into goods_groups_cat (name) values ('Аптечные') returning id");
    GetAppIniFile()->SetCurrentStorage(S1);
    GetAppIniFile()->WriteString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastOsnov"), QString::number(R01));
    TInInvoiceForm *f = NewForm();
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(f->GetIDStorage(), S1);
    EXPECT_EQ(f->Document().IDDocReason, R01);
    EXPECT_NE(f->Document().TaThis.FindField(QStringLiteral("goods_groups_") + QString::number(cat)), nullptr);
    auto &cols = f->findChild<TzvDBGrid *>()->Columns();
    bool found = false;
    // Starts at 1 because the column to the left is read as well: the category's column must stand
    // right after GOODS_GROUPS_CODE.
    for (int i = 1; i < cols.Count(); ++i)
        if (cols[i]->FieldName() == QStringLiteral("goods_groups_") + QString::number(cat)) {
            found = true;
            EXPECT_EQ(cols[i]->Title().Caption, QStringLiteral("Группы|Аптечные"));
            EXPECT_EQ(cols[i - 1]->FieldName(), QStringLiteral("GOODS_GROUPS_CODE"));
        }
    // Without this check a missing column would pass, as the comparisons in the loop would never
    // run.
    EXPECT_TRUE(found);
    // These choices belong to the application's settings and not to the window, so closing the
    // window would not take them back.
    GetAppIniFile()->SetCurrentStorage(0);
    GetAppIniFile()->EraseSection(QStringLiteral("TInInvoiceForm"));
}

TEST_F(incoming_Window, OneImportedInvoiceIsTurnedIntoOneDocumentAtATime)
{
    TInInvoiceForm *first = NewForm(), *second = NewForm();
    // The number 31 serves as the lock's key; the test inserts no imported invoice for it.
    first->Document().IDImportInvoice = 31;
    first->Document().LockImportInvoice();
    second->Document().IDImportInvoice = 31;
    // Caught by hand and not with EXPECT_THROW, because the message has to name the ID that is
    // locked.
    try {
        second->Document().LockImportInvoice();
        ADD_FAILURE() << "the first window holds the lock";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Импортируемая накладная с ID :31 уже заблокирована другой процедурой импорта"));
    }
    // Closes without a question. The lock must be given up by the closing itself, so the second
    // window can take it right after.
    first->Document().NoDialog = true;
    ASSERT_TRUE(first->close());
    EXPECT_NO_THROW(second->Document().LockImportInvoice());
}

TEST_F(incoming_Window, SaveActionStoresTheAdditionalValuesAndReopens)
{
    const qint64 trip = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 1) returning id");
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    TInInvoiceForm *f = NewForm();
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    QAction *save = f->findChild<QAction *>(QStringLiteral("ActionSave"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::Key_F3));

    // Check mode refuses.
    f->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(true);
    save->trigger();
    // value(0) gives an empty string when there was no alert, so a missing refusal fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(Alerts(mtError).value(0), QStringLiteral("Сохранение невозможно|Вы находитесь в режиме сверки количества и "
                                                       "штрихкодов, сохранение невозможно. Необходимо выйти из режима сверки"));
    // The row was not counted: leaving the mode asks, "Выйти из сверки" leaves it.
    FPort->PushAnswer(1);
    // The question is asked inside this call, so its answer has to be queued beforehand.
    f->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(false);
    EXPECT_FALSE(f->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->isChecked());

    f->Document().TaThis.Edit();
    // The quantity is entered as text in QUANTITY_STRING; the database check below finds it as the
    // number 8 in place of the 3 the row began with.
    f->Document().TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("8"));
    f->Document().TaThis.Post();
    SetAdvInfoValue(f->AdvBar(), trip, Variant(QStringLiteral("Р-7")));
    save->trigger();
    EXPECT_EQ(Alerts(mtInformation).value(0), QStringLiteral("Приходная накладная|Накладная сохранена"));
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 8);
    EXPECT_EQ(Value("select fvalue from in_invoices_adv_values where id_in_invoices = :i", {inv}).toString(),
              QStringLiteral("Р-7"));
    ASSERT_TRUE(f->IsOpened());
    // Saving opens the document again, so it counts as unchanged and the additional value below is
    // the stored one.
    EXPECT_FALSE(f->Document().DocIsChanged());
    Variant v;
    GetAdvInfoValue(f->AdvBar(), trip, v);
    EXPECT_EQ(v.toString(), QStringLiteral("Р-7")) << "reopened with its value";

    // All rows removed: deleted, and a new document follows without a question.
    f->Document().SelectedRows.clear();
    // The invoice has a single row, so removing the one with G1 leaves it empty, and saving an
    // empty invoice deletes it.
    ASSERT_TRUE(f->Document().DeleteRecord(QStringLiteral("ID_GOODS"), QString::number(G1)));
    save->trigger();
    // Alerts pile up over the test: index 0 is still the message of the first save, index 1 that
    // of the deletion.
    EXPECT_EQ(Alerts(mtInformation).value(1), QStringLiteral("|Накладная удалена"));
    EXPECT_TRUE(Value("select id from in_invoices where id = :i", {inv}).isNullOrEmpty());
    EXPECT_TRUE(f->IsOpened());
    // An active ID of 0 with a document open means a new invoice not yet stored.
    EXPECT_EQ(f->Document().ActiveID(), 0);
}

// With numbers counted per reason, the reason picked in the window for a new receipt brings its
// own counter's number and gives the other back; "Отменить" starts the receipt again for the
// same supplier and reason under the same number, and "Новая" after it drops the supplier.
TEST_F(incoming_Window, TheReasonPickedBringsItsNumberAndCancelStartsAgainForTheSupplier)
{
    // Set before the first New, which already draws a number from a counter.
    Setting("SkvozNakladNomerOsnov", QStringLiteral("0"));
    TInInvoiceForm *f = NewForm();
    f->SetIDStorage(S1);
    InInvoiceDocument &d = f->Document();
    d.IDDocReason = R01;
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    auto *number = f->findChild<QLineEdit *>(QStringLiteral("EditNumberDoc"));
    auto *org = f->findChild<TzvComboEdit *>(QStringLiteral("EditOrg"));
    EXPECT_EQ(number->text().toStdString(), "1");
    // Picked through the edit's reference element, as the user would do it, and not written into
    // the document as R01 was above.
    GetElement(f->findChild<TzvComboEdit *>(QStringLiteral("EditDocReason")), true)->SetIDInt(R02);
    GetElement(org, true)->SetIDInt(P1);
    EXPECT_EQ(number->text().toStdString(), "1") << "the first of the returns";
    // Reads the counter of one reason for this storage and today's date. The checks rely on the
    // reading not advancing it.
    auto counter = [&](qint64 reason) {
        return FDM->Numbering().GetDBGenerator(FDM->Numbering().CounterName(dtInInvoice, S1, Today(), reason), false).toStdString();
    };
    // Both reasons start from nothing, so the edit shows 1 before and after the change; only the
    // counters tell the two numbers apart. R01 falls from 1 back to 0 while R02 rises from 0 to 1.
    EXPECT_EQ(counter(R01), "0") << "the purchase's number went back";
    EXPECT_EQ(counter(R02), "1");

    FPort->PushAnswer(1);
    f->findChild<QAction *>(QStringLiteral("SpButtonCancel"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(d.IDOrg, P1);
    EXPECT_EQ(org->text().toStdString(), "Поставщик 1");
    EXPECT_EQ(d.IDDocReason, R02);
    EXPECT_EQ(number->text().toStdString(), "1");
    // Still 1 and not 2: starting again did not use up a second number.
    EXPECT_EQ(counter(R02), "1");

    // Lets New drop the receipt without a question; no answer is queued for it.
    d.NoDialog = true;
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(d.IDOrg, 0);
    EXPECT_TRUE(org->text().isEmpty()) << org->text().toStdString();
}
