// The list windows of the organisations books offscreen on a fresh database: the organisations
// list with its own filters, displays, rights and accounts grid, the curators and cities lists,
// the document reasons list with its texts and colour swatches, and a screenshot of the
// organisations list with the card of a supplier.
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DataSet.h"
#include "FBUserProgram.h"
#include "OrgLookups.h"
#include "../OrgsTestSupport.h"
#include "PrivateProgramFolder.h"
#include "RefFormRegistry.h"
#include "RegisterOrgsBooks.h"
#include "p2DocReasonsRefUnit.h"
#include "p2EditOrgsUnit.h"
#include "p2RefCitiesUnit.h"
#include "p2RefCuratorsUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>

// Runs the reference list windows against rows inserted by SQL and compares what their tables,
// actions and grids then hold. The usual path is to insert rows, build the form with
// CreateRefForm, move its Table with LocateID, and read fields or trigger actions. Rights are an
// input too: joinGroup has to run before the form is created, because the tests read the action
// states of a freshly built form. The column and valueOf helpers move the Table's cursor, so a
// test that needs a certain row locates it again afterwards. The picker test also swaps the shared
// dialog host and has to put it back.
class references_orgs_lists : public RefFixture
{
protected:
    // The private program folder is chosen before the base set-up and before the ini file is asked
    // for. With automatic fetching off, a table may hold only part of its rows, which is why the
    // tests call FetchAll before counting. The user program and the policy caches outlive a single
    // test, so they are emptied here as well as in TearDown.
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        GetAppIniFile()->SetAutoFetch(false);
        UserProgram()->Clear();
        DropPolicyCaches();
        RegisterOrgsBooks();
    }
    // Rights cached for this test's user group are dropped before the base fixture is torn down,
    // so the next test does not start with them.
    void TearDown() override
    {
        UserProgram()->Clear();
        DropPolicyCaches();
        RefFixture::TearDown();
    }
    void joinGroup(qint64 group, const QMap<QString, bool> &rules) { JoinUserGroup(db(), group, rules); }
    // Reads one field from all rows and sorts the result, so comparisons do not depend on the
    // list's own order; expected lists must therefore be written in sorted order. The walk leaves
    // the cursor past the last row, so call LocateID before reading a single record again. With
    // display set, the shown text is taken instead of the raw value.
    static QStringList column(Tp2RefForm &f, const char *field, bool display = false)
    {
        QStringList out;
        f.Table->FetchAll();
        for (f.Table->First(); !f.Table->Eof(); f.Table->Next()) {
            const Field *x = f.Table->FieldByName(QString::fromLatin1(field));
            out << (display ? x->DisplayText() : x->AsString());
        }
        out.sort();
        return out;
    }
    // Returns the text a person would see, not the stored number. A fatal assertion cannot be used
    // in a function that returns a value, so a missing id is recorded as a failure and the read
    // still goes on with whatever row is current.
    static QString valueOf(Tp2RefForm &f, qint64 id, const char *field)
    {
        EXPECT_TRUE(f.Table->LocateID(id));
        return f.Table->FieldByName(QString::fromLatin1(field))->DisplayText();
    }
};

TEST_F(references_orgs_lists, OrganisationsListFiltersByHeadGroupAndInn)
{
    const qint64 pharmacies = insertId(QStringLiteral("insert into orgs_groups (name) values ('Аптеки Север') returning id"));
    const qint64 wholesale = insertId(QStringLiteral("insert into orgs_groups (name) values ('Оптовики') returning id"));
    // The head organisation has neither a group nor an INN, so it should appear only when no
    // filter is set.
    const qint64 head = insertId(QStringLiteral("insert into orgs (name, is_storage) values ('Головная', 1) returning id"));
    exec(QStringLiteral("insert into orgs (name, id_orgs_groups, inn, id_parent_org) values ('Аптека 1', ?, '7701000001', ?)"), {Variant(pharmacies), Variant(head)});
    exec(QStringLiteral("insert into orgs (name, id_orgs_groups, inn) values ('Опт 1', ?, '5001000001')"), {Variant(wholesale)});
    exec(QStringLiteral("insert into orgs (name, inn) values ('Без группы', '7702000002')"));

    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Организации"));
    EXPECT_EQ(column(*f, "NAME").size(), 4);

    // Each case holds a function that sets one filter, and the rows expected after a refresh. The
    // functions capture the form by reference, so they may only run while it exists.
    struct Case { const char *name; std::function<void()> set; QStringList rows; };
    const Case cases[] = {
        {"typed group text", [&] { f->EditOrgGroups->setText(QStringLiteral("Апт")); }, {"Аптека 1"}},
        {"chosen group", [&] { GetElement(f->EditOrgGroups, true)->SetIDInt(wholesale); }, {"Опт 1"}},
        {"inn part", [&] { f->EditINN->setText(QStringLiteral("7701")); }, {"Аптека 1"}},
        {"inn of two", [&] { f->EditINN->setText(QStringLiteral("770")); }, {"Аптека 1", "Без группы"}},
        {"chosen head", [&] { GetElement(f->EditParentOrg, true)->SetIDInt(head); }, {"Аптека 1"}},
        {"typed head text", [&] { f->EditParentOrg->setText(QStringLiteral("Голов")); }, {"Аптека 1"}},
        {"nothing", [] {}, {"Аптека 1", "Без группы", "Головная", "Опт 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A group or head can be filtered by a chosen id or by typed text, so both are cleared for
        // each box. A leftover from the previous case would narrow the next one and give a wrong
        // row list.
        GetElement(f->EditOrgGroups, true)->SetID(QString());
        GetElement(f->EditParentOrg, true)->SetID(QString());
        f->EditOrgGroups->clear();
        f->EditParentOrg->clear();
        f->EditINN->clear();
        c.set();
        f->ActionRefreshExecute();
        EXPECT_EQ(column(*f, "NAME"), c.rows);
    }
}

TEST_F(references_orgs_lists, OrganisationsListShowsFlagsVatTypesAndRoles)
{
    // This row carries two roles at once, storage and supplier, so its role text has to join both
    // names with a comma.
    const qint64 storage = insertId(QStringLiteral("insert into orgs (name, is_storage, is_in_orgs, main_nds_type, mdlp_sent_type) "
                                                   "values ('Склад-поставщик', 1, 1, 2, 0) returning id"));
    // VAT type 7 has no display text, and the list is expected to show an empty cell for it rather
    // than the number.
    const qint64 plain = insertId(QStringLiteral("insert into orgs (name, main_nds_type) values ('Простая', 7) returning id"));
    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    EXPECT_EQ(valueOf(*f, storage, "IS_STORAGE"), QStringLiteral("V"));
    EXPECT_EQ(valueOf(*f, storage, "MAIN_NDS_TYPE"), QStringLiteral("Без НДС"));
    EXPECT_EQ(valueOf(*f, storage, "NAME_ORG_TYPE"), QStringLiteral("Склад (внутр.предприятие), Поставщик"));
    EXPECT_EQ(valueOf(*f, storage, "MDLP_SENT_TYPE_NAME"), QStringLiteral("Прямой акцепт"));
    // An unset flag may be shown as blanks, so the text is trimmed before it is compared with the
    // empty string.
    EXPECT_EQ(valueOf(*f, plain, "IS_STORAGE").trimmed(), QString());
    EXPECT_EQ(valueOf(*f, plain, "MAIN_NDS_TYPE"), QString());
    EXPECT_EQ(valueOf(*f, plain, "ISDISABLED").trimmed(), QString());

    QStringList offered;
    for (QAction *a : f->FilterPopup->actions())
        offered << a->text();
    EXPECT_TRUE(offered.contains(QStringLiteral("Покупатели,Склады")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Поставщики")));
}

TEST_F(references_orgs_lists, FilterStringOfSixLines)
{
    const qint64 group = insertId(QStringLiteral("insert into orgs_groups (name) values ('Сети') returning id"));
    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    // The lines are, in order: search text, head id, group id, head text, group text, INN. The
    // head id is 0, so its text "Головная" is kept as typed. The group id is real, so the box
    // shows that group's name "Сети" and the text "не та" is ignored.
    f->SetFilterString(QStringLiteral("Аптека\r\n0\r\n%1\r\nГоловная\r\nне та\r\n7701").arg(group));
    EXPECT_EQ(f->EditSubText->text(), QStringLiteral("Аптека"));
    EXPECT_EQ(GetElement(f->EditParentOrg, true)->IDInt(), 0);
    EXPECT_EQ(f->EditParentOrg->text(), QStringLiteral("Головная"));
    EXPECT_EQ(GetElement(f->EditOrgGroups, true)->IDInt(), group);
    EXPECT_EQ(f->EditOrgGroups->text(), QStringLiteral("Сети"));
    EXPECT_EQ(f->EditINN->text(), QStringLiteral("7701"));
    // Writing the filter back gives the same six lines except the fifth: a group chosen by id is
    // saved with an empty text line, while the typed head text stays because its id is 0.
    EXPECT_EQ(f->GetFilterString(), QStringLiteral("Аптека\r\n0\r\n%1\r\nГоловная\r\n\r\n7701").arg(group));
}

TEST_F(references_orgs_lists, PickerWithTheSupplierFilterListsSuppliersOnly)
{
    exec(QStringLiteral("insert into orgs (name, is_in_orgs) values ('Поставщик', 1)"));
    exec(QStringLiteral("insert into orgs (name, is_out_orgs) values ('Покупатель', 1)"));
    // The owner is declared before the form, so it is destroyed after it. Its default filter
    // action is what makes the new list open with the suppliers filter already ticked and applied.
    tp2RefElementOrgs owner;
    owner.SetDefaultSelectFilterAction(QStringLiteral("FilterIsSupplier"));
    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(&owner));
    ASSERT_NE(f->FilterGroup->checkedAction(), nullptr);
    EXPECT_EQ(f->FilterGroup->checkedAction()->text(), QStringLiteral("Поставщики"));
    EXPECT_EQ(column(*f, "NAME"), QStringList{QStringLiteral("Поставщик")});
}

TEST_F(references_orgs_lists, RightsDecideTheRecordActions)
{
    // The card right alone enables only the change action, which opens the card. The edit and
    // delete rights enable all three actions even though the card right is denied.
    struct Case { const char *name; QMap<QString, bool> rules; bool add, change, del; };
    const Case cases[] = {
        {"card only", {{orgs_rights::Card, true}, {orgs_rights::Edit, false}, {orgs_rights::Delete, false}}, false, true, false},
        {"edit and delete", {{orgs_rights::Card, false}, {orgs_rights::Edit, true}, {orgs_rights::Delete, true}}, true, true, true},
        {"nothing", {{orgs_rights::Card, false}, {orgs_rights::Edit, false}, {orgs_rights::Delete, false}}, false, false, false},
    };
    qint64 group = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case joins a group with a new number (301, 302, 303), so the rules of one case do
        // not mix with those of another. A new form is then built to pick up the rights.
        joinGroup(++group, c.rules);
        std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
        EXPECT_EQ(f->ActionAdd->isEnabled(), c.add);
        EXPECT_EQ(f->ActionUpdate->isEnabled(), c.change);
        EXPECT_EQ(f->ActionDelete->isEnabled(), c.del);
    }
}

TEST_F(references_orgs_lists, AccountsGridDefaultAccountAndDeletes)
{
    const qint64 a = insertId(QStringLiteral("insert into orgs (name) values ('А') returning id"));
    const qint64 a1 = insertId(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (?, '40702810000000000001') returning id"), {Variant(a)});
    const qint64 a2 = insertId(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (?, '40702810000000000002') returning id"), {Variant(a)});
    // The second account is made the default, so the bold check cannot pass merely because the
    // first row is treated specially.
    exec(QStringLiteral("update orgs set id_account_default = ? where id = ?"), {Variant(a2), Variant(a)});

    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    f->resize(900, 600);
    f->show();
    QApplication::processEvents();
    ASSERT_TRUE(f->Table->LocateID(a));
    // Called directly so that the accounts table is loaded for the organisation just located; the
    // checks on TableDetail below depend on it.
    f->TableAfterScroll();
    ASSERT_TRUE(f->TableDetail->Active());
    f->TableDetail->FetchAll();
    EXPECT_EQ(f->TableDetail->RecordCount(), 2);
    // The pane sizes mean something only once the window has been shown and its events processed.
    // A missing second pane reads as 0 and fails the check instead of crashing.
    EXPECT_GE(f->Splitter->sizes().value(1), 20);
    // Asks the grid's own cell handler for the font instead of inspecting pixels. The handler is
    // given no column, so the answer depends on the current row of TableDetail, which is why the
    // account is located first.
    auto bold = [&](qint64 account) {
        EXPECT_TRUE(f->TableDetail->LocateID(account));
        CellFont font;
        TColor bg = 0;
        f->Grid_ACC->OnGetCellParams(f->Grid_ACC, nullptr, font, bg, false);
        return font.Font.bold();
    };
    EXPECT_TRUE(bold(a2));
    EXPECT_FALSE(bold(a1));

    // The default becomes A1; the list reloads and shows it in bold.
    ASSERT_TRUE(f->TableDetail->LocateID(a1));
    f->ActionSetDefaultACC->trigger();
    EXPECT_EQ(value(QStringLiteral("select id_account_default from orgs where id = ?"), {Variant(a)}).toInt64(), a1);
    // Setting the default reloads the list, so the organisation is located again before its field
    // is read and its accounts are loaded once more.
    ASSERT_TRUE(f->Table->LocateID(a));
    EXPECT_EQ(f->Table->FieldByName(QStringLiteral("ID_ACCOUNT_DEFAULT"))->AsLargeInt(), a1);
    f->TableAfterScroll();
    EXPECT_TRUE(bold(a1));

    // "Удалить" of the accounts' menu deletes the current account without a question.
    ASSERT_TRUE(f->TableDetail->LocateID(a1));
    // The menu item is found by object name, not by its caption. If no item had that name nothing
    // would be triggered, and the count below would still be 1 and fail the test.
    for (QAction *x : f->PopupACC->actions())
        if (x->objectName() == QStringLiteral("NACCDelete"))
            x->trigger();
    EXPECT_TRUE(ui->Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs_accounts where id = ?"), {Variant(a1)}).toInt(), 0);
    // The deleted account was the default one, and the organisation is left with no default rather
    // than being moved to the remaining account.
    EXPECT_TRUE(value(QStringLiteral("select id_account_default from orgs where id = ?"), {Variant(a)}).isNull());

    // An organisation with an account is kept, with the framework's alert.
    ASSERT_TRUE(f->Table->LocateID(a));
    f->Grid->setFocus();
    QApplication::processEvents();
    // The answer is queued before the action is triggered, because the question is asked while the
    // trigger is still running. Account a2 still exists at this point, so the organisation's row
    // count must stay 1.
    ui->PushAnswer(1);
    f->ActionDelete->trigger();
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs where id = ?"), {Variant(a)}).toInt(), 1);
}

TEST_F(references_orgs_lists, ChangingAnAccountOfAnOrganisationWithoutAccountsAddsOne)
{
    const qint64 a = insertId(QStringLiteral("insert into orgs (name) values ('Без счетов') returning id"));
    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    f->show();
    QApplication::processEvents();
    ASSERT_TRUE(f->Table->LocateID(a));
    f->TableAfterScroll();
    // Emptied so that the entry looked for below can only come from the menu item triggered next.
    host->Log.clear();
    for (QAction *x : f->PopupACC->actions())
        if (x->objectName() == QStringLiteral("NACCUpdate"))
            x->trigger();
    EXPECT_TRUE(host->Log.contains(QStringLiteral("CreateEditForm:TEditOrg_ACCForm"))) << host->Log.join(QLatin1Char(' ')).toStdString();
    // Asking for the card must not write anything by itself: the accounts table is still empty
    // afterwards.
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs_accounts")).toInt(), 0);
}

TEST_F(references_orgs_lists, CuratorsAndCitiesLists)
{
    exec(QStringLiteral("insert into orgs (name, is_curator) values ('Иванов', 1)"));
    const qint64 other = insertId(QStringLiteral("insert into orgs (name, is_curator) values ('Петров', 1) returning id"));
    exec(QStringLiteral("insert into orgs (name) values ('Просто организация')"));
    {
        std::unique_ptr<tp2RefCuratorsForm> f(CreateRefForm<tp2RefCuratorsForm>(nullptr));
        EXPECT_EQ(column(*f, "NAME"), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")}));
        EXPECT_TRUE(f->ActionAdd->isVisible());
        // The curator flag cleared on its card: the curator leaves the list.
        exec(QStringLiteral("update orgs set is_curator = 0 where id = ?"), {Variant(other)});
        f->ActionRefreshExecute();
        EXPECT_EQ(column(*f, "NAME"), QStringList{QStringLiteral("Иванов")});
    }
    // The first form is already destroyed here. The rule is checked on a second form created after
    // joining the group, where the denied actions must be both hidden and disabled.
    joinGroup(400, {{QStringLiteral("REF:CURATORS:EDIT"), false}});
    {
        std::unique_ptr<tp2RefCuratorsForm> f(CreateRefForm<tp2RefCuratorsForm>(nullptr));
        for (QAction *a : {f->ActionAdd, f->ActionUpdate, f->ActionDelete, f->ActionJoin}) {
            SCOPED_TRACE(a->objectName().toStdString());
            EXPECT_FALSE(a->isVisible());
            EXPECT_FALSE(a->isEnabled());
        }
    }
    const qint64 city = insertId(QStringLiteral("insert into cities (name) values ('Нигде') returning id"));
    std::unique_ptr<tp2RefCitiesForm> c(CreateRefForm<tp2RefCitiesForm>(nullptr));
    // The city has no country. Its row must still be listed, since valueOf fails when the id
    // cannot be located, and the country name must be empty.
    EXPECT_EQ(valueOf(*c, city, "NAME_COUNTRY"), QString());
    // The group that is denied the curators right is still joined, so this also shows that the
    // denial does not reach the actions of the cities list.
    for (QAction *a : {c->ActionAdd, c->ActionUpdate, c->ActionDelete, c->ActionJoin})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(references_orgs_lists, DocumentReasonsListTextsAndColourSwatch)
{
    const qint64 user = insertId(QStringLiteral("insert into db_users (name) values ('Кладовщик') returning id"));
    // The session variable and the insert go in one block, so both run in the same database
    // session; Firebird keeps USER_SESSION variables per connection. The list is then expected to
    // name that user on the row. The block returns no id, so the row is found by its name
    // afterwards.
    exec(QStringLiteral("execute block as begin rdb$set_context('USER_SESSION', 'ID_DB_USERS', %1); "
                        "insert into doc_reasons (name, mdlp_withdrawal_type, is_invoice_cl_n_ag, invoice_type, mdlp_rr, in_invoices_color) "
                        "values ('Списание', 5, 1, 3, 1, 255); end").arg(user));
    const qint64 id = value(QStringLiteral("select id from doc_reasons where name = 'Списание'")).toInt64();
    exec(QStringLiteral("insert into doc_reasons (name, mdlp_destruction_type) values ('Уничтожение', 3)"));
    const qint64 second = value(QStringLiteral("select id from doc_reasons where name = 'Уничтожение'")).toInt64();

    std::unique_ptr<TP2DocReasonsRefForm> f(CreateRefForm<TP2DocReasonsRefForm>(nullptr));
    // A code without a known text is shown as the number and a question mark, so 5 gives "5: ?".
    // The destruction type 3 below has a text and is shown as "3: По решению суда".
    EXPECT_EQ(valueOf(*f, id, "MDLP_WITHDRAWAL_TYPE"), QStringLiteral("5: ?"));
    EXPECT_EQ(valueOf(*f, id, "IS_INVOICE_CL_N_AG"), QStringLiteral("V"));
    EXPECT_EQ(valueOf(*f, id, "IS_IN"), QString());
    EXPECT_EQ(valueOf(*f, id, "MDLP_RR"), QStringLiteral("V"));
    EXPECT_EQ(valueOf(*f, id, "INVOICE_TYPE_NAME"), QStringLiteral("Архив"));
    EXPECT_EQ(valueOf(*f, id, "NAME_USER"), QStringLiteral("Кладовщик"));
    EXPECT_EQ(valueOf(*f, second, "MDLP_DESTRUCTION_TYPE"), QStringLiteral("3: По решению суда"));

    // The colour cell: the stored colour (255, red) inside a black frame.
    int col = -1;
    // The column is looked up by field name, ignoring case, so the test does not depend on its
    // position. The start value -1 makes the assertion below stop the test if the column is
    // absent.
    for (int i = 0; i < f->Grid->Columns().Count(); ++i)
        if (f->Grid->Columns()[i]->FieldName().compare(QStringLiteral("in_invoices_color"), Qt::CaseInsensitive) == 0)
            col = i;
    ASSERT_GE(col, 0);
    f->resize(1200, 400);
    f->show();
    ASSERT_TRUE(f->Table->LocateID(id));
    QApplication::processEvents();
    // Only the visible part of the grid is captured, so the colour column has to be scrolled into
    // view first. Events are processed before this for the layout and after it for the scrolling.
    f->Grid->scrollTo(f->Grid->model()->index(f->Grid->currentIndex().row(), col));
    QApplication::processEvents();
    // Falls back to the first row when the grid has no current cell, since a negative row would
    // give an invalid index.
    const QModelIndex cell = f->Grid->model()->index(f->Grid->currentIndex().row() < 0 ? 0 : f->Grid->currentIndex().row(), col);
    const QRect r = f->Grid->visualRect(cell);
    ASSERT_TRUE(r.isValid());
    // visualRect gives coordinates within the viewport, so the viewport is captured rather than
    // the whole grid; otherwise the header and frame would shift the sampled points.
    const QImage image = f->Grid->viewport()->grab().toImage();
    // The stored number keeps red in its lowest byte, so 255 becomes red 255, green 0, blue 0. The
    // centre samples the fill, and the point two pixels from the left edge samples the frame.
    EXPECT_EQ(image.pixelColor(r.center()), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(r.left() + 2, r.center().y()), QColor(0, 0, 0));
}

TEST_F(references_orgs_lists, OrganisationsListScreenshot)
{
    const char *names[] = {"Аптека Мир, ООО", "Фармкомплект, ООО", "Протек, АО", "Катрен, АО", "Пульс, ООО", "Гранд Капитал, ООО",
                           "Аптека №1", "Аптека №2", "Аптека №3", "Аптека на Ленина", "Склад центральный", "Бюджетная аптека",
                           "Здоровье, ООО", "Фарма-Плюс", "Ригла, ООО", "Сиа Интернейшнл", "Роста, АО", "Надежда-Фарм",
                           "Ирис, ООО", "Медпрепараты", "Витаминка", "Панацея", "Аптечный склад Север", "ИП Иванов И.И.",
                           "ИП Петрова А.С.", "Больница №5", "Поликлиника №2", "Социальная аптека", "Фармленд", "Альфа-Мед"};
    const qint64 group = insertId(QStringLiteral("insert into orgs_groups (name) values ('Поставщики') returning id"));
    const qint64 bank = insertId(QStringLiteral("insert into banks (name, bik, corr_account) values ('ПАО Сбербанк', '044525225', '30101810400000000225') returning id"));
    qint64 first = 0;
    int n = 0;
    for (const char *name : names) {
        ++n;
        // Values are derived from the running number n. For n = 1 the INN is 77 followed by
        // 10000001, the phone has 101, and the row is a supplier; each third row, such as n = 3,
        // is a storage instead.
        const qint64 id = insertId(QStringLiteral("insert into orgs (name, inn, telephone, is_in_orgs, is_storage, id_orgs_groups, main_nds_type) "
                                                  "values (?, ?, ?, ?, ?, ?, 1) returning id"),
                                   {Variant(QString::fromUtf8(name)), Variant(QStringLiteral("77%1").arg(10000000 + n)),
                                    Variant(QStringLiteral("+7 495 %1-00-00").arg(100 + n)), Variant(n % 3 != 0 ? 1 : 0), Variant(n % 3 == 0 ? 1 : 0),
                                    Variant(group)});
        // Keeps the id of the first name, which gets the bank accounts and is the one shown in the
        // card.
        if (!first)
            first = id;
    }
    const qint64 acc = insertId(QStringLiteral("insert into orgs_accounts (id_orgs, account, id_banks) values (?, '40702810938000012345', ?) returning id"),
                                {Variant(first), Variant(bank)});
    exec(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (?, '40702810500000000777')"), {Variant(first)});
    exec(QStringLiteral("update orgs set id_account_default = ? where id = ?"), {Variant(acc), Variant(first)});

    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    f->show();
    f->resize(1200, 760);
    f->Splitter->setSizes({560, 140});
    f->Table->FetchAll();
    ASSERT_TRUE(f->Table->LocateID(first));
    f->TableAfterScroll();
    f->TableDetail->FetchAll();
    QApplication::processEvents();
    QImage shot = f->grab().toImage();

    tp2RefElementOrgs e;
    e.SetIDInt(first);
    TEditOrgsForm card;
    // Fills the card from the record whose id was set on the element; without this call the
    // picture would show a card with no data loaded.
    e.OnGetValues(&card);
    card.resize(640, 600);
    card.show();
    QApplication::processEvents();
    const QImage cardShot = card.grab().toImage();
    // The card above the list, as a dialog over its window.
    QImage both(std::max(shot.width(), cardShot.width() + 560), std::max(shot.height(), cardShot.height() + 200), QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&both);
        p.drawImage(0, 0, shot);
        p.setPen(Qt::darkGray);
        // Starts one pixel up and left of the card and is one pixel larger each way, so the border
        // lies just outside the card's picture.
        p.drawRect(559, 199, cardShot.width() + 1, cardShot.height() + 1);
        p.drawImage(560, 200, cardShot);
    }
    // Only the saving is checked; the picture is for a person to look at and is not compared with
    // anything.
    EXPECT_TRUE(both.save(QStringLiteral("/tmp/references_orgs_list.png")));
}

// The windows' dialog host whose "person" looks at the picker and takes its first row.
class PickFirstRowHost : public TRefDialogHostQt
{
public:
    // Optional. It is called before the refresh and the selection, so it sees the picker as it was
    // opened.
    std::function<void(tP2RefOrgsForm &)> Look;
    // Plays the whole dialog without waiting for input: refresh, go to the first row, select. Any
    // other kind of form counts as cancelled, and so does a list with no rows.
    bool ShowModal(QObject *Form) override
    {
        auto *f = qobject_cast<tP2RefOrgsForm *>(Form);
        if (!f)
            return false;
        if (Look)
            Look(*f);
        f->ActionRefreshExecute();
        f->Table->First();
        f->ActionSelectExecute();
        return !f->Table->IsEmpty();
    }
};

TEST_F(references_orgs_lists, SelectOrgOpensTheRealPickerWithTheRequest)
{
    // Only this row fits both the supplier filter and the INN. The second has the same name and
    // INN but is a buyer, and the third is a supplier with another INN, so taking the first row
    // returns this id only if both filters work.
    const qint64 mir = insertId(QStringLiteral("insert into orgs (name, inn, is_in_orgs) values ('Аптека Мир, ООО', '7701234567', 1) returning id"));
    exec(QStringLiteral("insert into orgs (name, inn, is_out_orgs) values ('Аптека Мир, ООО', '7701234567', 1)"));
    exec(QStringLiteral("insert into orgs (name, inn, is_in_orgs) values ('Аптека Вега', '5001000000', 1)"));
    auto pick = std::make_shared<PickFirstRowHost>();
    QString caption, search, inn, ticked;
    // Runs inside SelectOrg and copies the picker's state into the local strings, because the form
    // may be gone by the time they are compared. With no ticked filter the text stays empty and
    // the comparison fails without a null access.
    pick->Look = [&](tP2RefOrgsForm &f) {
        caption = f.windowTitle();
        search = f.EditSubText->text();
        inn = f.EditINN->text();
        ticked = f.FilterGroup->checkedAction() ? f.FilterGroup->checkedAction()->text() : QString();
    };
    SetRefDialogHost(pick);
    TOrgLookups lookups(db());
    EXPECT_EQ(lookups.SelectOrg(atInOrg, QStringLiteral("Аптека Мир, ООО"), 0, QStringLiteral("7701234567"), QString()), mir);
    EXPECT_EQ(caption, QStringLiteral("Поиск контрагента : Аптека Мир, ООО"));
    // The caption carries the full name, but the search box gets only its first word: "Аптека Мир,
    // ООО" becomes "Аптека".
    EXPECT_EQ(search, QStringLiteral("Аптека"));
    EXPECT_EQ(inn, QStringLiteral("7701234567"));
    EXPECT_EQ(ticked, QStringLiteral("Поставщики"));
    // The fixture's host is put back because the temporary one refers to local variables of this
    // test, which must not be used after it ends.
    SetRefDialogHost(host);
    SetSelectOrgDialog({});
}
