// The organisations book, document reasons and the small books behind them, on a fresh
// database: the card rules through the element's edit dialogs (a card form that "types"),
// rights of user groups, accounts and the default account, the roles text and the marking
// code texts.
#include "RefTestSupport.h"

#include "FBUserProgram.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "OrgsTestSupport.h"
#include "MDLPCodeTexts.h"
#include "p2RefElementBanksUnit.h"
#include "p2RefElementCitiesUnit.h"
#include "p2RefElementCountriesUnit.h"
#include "p2RefElementCuratorsUnit.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"

namespace {

// A card form: keeps what it was shown, hands back the shown values changed by Type.
class CardForm : public QObject, public IRefCardForm
{
    Q_OBJECT
public:
    // The card as the element last filled it. ReadCard starts from these values, so a control that
    // Type leaves alone is handed back exactly as it was shown.
    TRefCard Shown;
    // Plays the user's typing on a copy of the shown values. The attempt number starts at 0 and
    // grows with each reading, so a test can type something else when the card is shown again.
    std::function<void(TCardValues &, int attempt)> Type;
    int Attempt = 0;
    void ShowCard(const TRefCard &Card) override { Shown = Card; }
    // The list of wanted fields is ignored: all the shown values go back, with Type's changes on
    // top. The attempt is counted after typing, so the first reading sees 0.
    TCardValues ReadCard(const TCardFields &) override
    {
        TCardValues v = Shown.Values;
        if (Type)
            Type(v, Attempt);
        ++Attempt;
        return v;
    }
};

// A dialog host whose edit forms are CardForms. Forms come and go inside the element's dialog
// call, so a test sets TypeCard beforehand and reads LastShown afterwards; showing the dialog and
// answering it is left to ScriptedHost.
class CardHost : public ScriptedHost
{
public:
    std::function<void(TCardValues &, int)> TypeCard;
    TRefCard LastShown;
    int Created = 0;
    QObject *CreateEditForm(const QString &ClassName, QObject *) override
    {
        Log << QStringLiteral("CreateEditForm:") + ClassName;
        ++Created;
        auto *f = new CardForm;
        // The function is copied into the form when the form is made, so changing TypeCard later
        // has no effect on a form that is already open.
        f->Type = TypeCard;
        return f;
    }
    void FreeForm(QObject *Form) override
    {
        // The card is copied before the form is passed on to the base class, since the form must
        // not be used after it has been freed. Other kinds of form pass through untouched.
        if (auto *f = dynamic_cast<CardForm *>(Form))
            LastShown = f->Shown;
        ScriptedHost::FreeForm(Form);
    }
};

// Gives Null a visible spelling, so that the expected texts in the tables can ask for Null and an
// empty string separately.
QString text(const Variant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

} // namespace

// Uses the card host in place of the base fixture's dialogs. The user program and the policy
// caches are process-wide, so they are cleared before and after each test; otherwise the rights
// given to a group in one test could decide another.
class references_orgs : public RefFixture
{
protected:
    std::shared_ptr<CardHost> cards;
    void SetUp() override
    {
        RefFixture::SetUp();
        cards = std::make_shared<CardHost>();
        // This must follow the base SetUp, so that the card host is the one in place when the test
        // starts.
        SetRefDialogHost(cards);
        UserProgram()->Clear();
        DropPolicyCaches();
    }
    void TearDown() override
    {
        UserProgram()->Clear();
        DropPolicyCaches();
        RefFixture::TearDown();
    }
    void joinGroup(qint64 group, const QMap<QString, bool> &rules) { JoinUserGroup(db(), group, rules); }
    // Opens the change dialog of the element on the row, types Typed into Control and saves;
    // checks what the card showed and what the column holds afterwards.
    void checkCard(TzvRefElement &e, qint64 id, const QString &column, const QString &control, const Variant &shown,
                   const Variant &typed, const QString &saved)
    {
        e.SetIDInt(id);
        // One answer per showing of the card: true presses OK, false cancels.
        cards->Answers = {true};
        // The lambda holds references to this call's arguments, so it is good only until the call
        // returns. A test that opens another dialog after checkCard must set TypeCard anew.
        cards->TypeCard = [&](TCardValues &v, int) { v[control] = typed; };
        ASSERT_TRUE(e.UpdateDialog());
        // What was shown is compared as a Variant and not as text, so a card that shows the string
        // 15 where the number 15 is expected does not pass.
        EXPECT_TRUE(cards->LastShown.Values.value(control).identical(shown)) << text(cards->LastShown.Values.value(control)).toStdString();
        EXPECT_EQ(text(value(QStringLiteral("select ") + column + QStringLiteral(" from ") + e.TableName() + QStringLiteral(" where id = ?"),
                             {Variant(id)})),
                  saved);
    }
    // Inserts an organisation with extra columns. Both extra arguments are pasted into the
    // statement and must begin with a comma, as in ",inn" with ",'7701'"; the name is pasted
    // between quotes, so it must not contain one.
    qint64 org(const QString &name, const QString &moreColumns = QString(), const QString &moreValues = QString())
    {
        return insertId(QStringLiteral("insert into orgs (name") + moreColumns + QStringLiteral(") values ('") + name + QStringLiteral("'")
                        + moreValues + QStringLiteral(") returning id"));
    }
};

TEST_F(references_orgs, MDLPCodeTextsNameKnownCodesAndMarkUnknownOnes)
{
    // The flag asks for the code in front of the name: 6 with true gives the code and its text, 23
    // with false the text alone. An unknown code keeps its number and gets a question mark in
    // either form, as 24 and 8 show.
    struct Case { QString got, want; };
    const Case cases[] = {
        {MDLPWithdrawalTypeText(QStringLiteral("6"), true), QStringLiteral("6: Выборочный контроль")},
        {MDLPWithdrawalTypeText(QStringLiteral("24"), true), QStringLiteral("24: ?")},
        {MDLPWithdrawalReasonText(QStringLiteral("5"), false), QStringLiteral("Выведен из оборота в результате выдачи для оказания мед. помощи")},
        {MDLPDestructionTypeText(QStringLiteral("3"), true), QStringLiteral("3: По решению суда")},
        {MDLPDestructionReasonText(QStringLiteral("8"), false), QStringLiteral("8: ?")},
        {MDLPWithdrawalTypeText(QStringLiteral("23"), false), QStringLiteral("Списание при отсутствии информации о приемке")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(MDLPWithdrawalTypeNames.Count, 18);
    EXPECT_EQ(MDLPWithdrawalReasonNames.Count, 10);
    EXPECT_EQ(MDLPDestructionTypeNames.Count, 3);
    EXPECT_EQ(MDLPDestructionReasonNames.Count, 7);
    // The item list is one longer than the name table, 19 for 18 names, because position 0 is
    // taken by an extra first item. In the destruction reasons this puts code 7 at position 7.
    EXPECT_EQ(MDLPCodeItems(MDLPWithdrawalTypeNames).size(), 19);
    EXPECT_EQ(MDLPCodeItems(MDLPDestructionReasonNames).value(7), QStringLiteral("7: ЛП, исключенный из Государственного реестра лекарственных средств"));
}

TEST_F(references_orgs, OrganisationCardShowsAndStoresColumnsByTheCardRules)
{
    // One column through one save: the stored SQL literal, the value the control must show for it,
    // what the user types, and the text of the column afterwards.
    struct Case
    {
        const char *column;
        const char *stored; // SQL literal
        const char *control;
        Variant shown;
        Variant typed;
        const char *saved; // text of the saved column, "<null>" for Null
    };
    // Three ways of storing a list occur here. FIRST_PERC_FORMULA_GNVLS and MDLP_SENT_TYPE keep
    // the position less one, with position 0 for Null: a stored 5 is shown as 6, and choosing 2 in
    // the acceptance list saves 1. FIRST_NACEN_TYPE shifts in the same way, 4 to 3. MAIN_NDS_TYPE
    // is not shifted, and its Null is shown as 0 and saved as 0. The enabled box is the reverse of
    // ISDISABLED, and the contact keeps its outer spaces while the EGAIS name loses them.
    const Case cases[] = {
        {"PAY_PERIOD_W", "15", "EditPayPeriodW", Variant(QStringLiteral("15")), Variant(QStringLiteral("0")), "<null>"},
        {"PAY_PERIOD_S", "null", "EditPayPeriodS", Variant(QString()), Variant(QStringLiteral("30")), "30"},
        {"MAIN_NDS_TYPE", "2", "EditMainNDSType", Variant(2), Variant(2), "2"},
        {"MAIN_NDS_TYPE", "null", "EditMainNDSType", Variant(0), Variant(0), "0"},
        {"FIRST_PERC_FORMULA_GNVLS", "5", "EditFirstPercentFormulaGNVLS", Variant(6), Variant(0), "<null>"},
        {"FIRST_NACEN_TYPE", "null", "EditFirstNacenType", Variant(0), Variant(4), "3"},
        {"MDLP_SENT_TYPE", "0", "EditMDLPSentType", Variant(1), Variant(0), "<null>"},
        {"MDLP_SENT_TYPE", "null", "EditMDLPSentType", Variant(0), Variant(2), "1"},
        {"ISDISABLED", "0", "CheckIsEnabled", Variant(true), Variant(false), "1"},
        {"INN", "'7701234567'", "EditINN", Variant(QStringLiteral("7701234567")), Variant(QString()), "<null>"},
        {"EGAIS_FULLNAME", "null", "EditEGAIS_FULLNAME", Variant(QString()), Variant(QStringLiteral("  ООО Вега  ")), "ООО Вега"},
        {"DATE_DISABLED", "null", "EditDateDisabled", Variant::fromDateTime(0), Variant::fromDateTime(0), "<null>"},
        {"IS_CURATOR", "1", "CheckIsCurator", Variant(true), Variant(false), "0"},
        {"NAME_CONTACT", "'Иванов'", "EditContact", Variant(QStringLiteral("Иванов")), Variant(QStringLiteral(" Петров ")), " Петров "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column + QStringLiteral(" ").toStdString() + c.stored);
        // A new organisation is made for each case, so that a value saved by one case cannot be
        // what the next one finds.
        const qint64 id = org(QStringLiteral("Аптека"), QStringLiteral(",") + QString::fromLatin1(c.column),
                              QStringLiteral(",") + QString::fromUtf8(c.stored));
        tp2RefElementOrgs e;
        checkCard(e, id, QString::fromLatin1(c.column), QString::fromLatin1(c.control), c.shown, c.typed, QString::fromUtf8(c.saved));
    }
    // The positions used in the table above are tied to their texts here: position 6 is the
    // formula captioned 5, and position 2 is the reverse acceptance, which the column stores as 1.
    EXPECT_EQ(OrgMainNDSTypeNames().value(2), QStringLiteral("Без НДС"));
    EXPECT_EQ(OrgFirstPercFormulaGNVLSItems().value(6), QStringLiteral("5) ЦЗ +  мин(ЦП,ЦР,ЦЗ) * %нац"));
    EXPECT_EQ(OrgMDLPSentTypeItems().value(2), QStringLiteral("Обратный"));
    // The card still holds the limits of the last dialog opened above. A control without a limit
    // has no entry at all, which differs from an entry of 0.
    EXPECT_EQ(cards->LastShown.MaxLength.value(QStringLiteral("EditINN")), 12);
    EXPECT_EQ(cards->LastShown.MaxLength.value(QStringLiteral("EditKPP")), 9);
    EXPECT_FALSE(cards->LastShown.MaxLength.contains(QStringLiteral("EditComment")));

    // The list's text of a reverse acceptance.
    const qint64 reverse = org(QStringLiteral("Обратная"), QStringLiteral(",mdlp_sent_type"), QStringLiteral(",1"));
    tp2RefElementOrgs e;
    e.SetIDInt(reverse);
    EXPECT_EQ(e.AsString(QStringLiteral("MDLP_SENT_TYPE_NAME")), QStringLiteral("Обратный акцепт"));
}

TEST_F(references_orgs, EmptyNameShowsTheErrorAndTheCardAgainWithoutWriting)
{
    tp2RefElementOrgs e;
    const qint64 before = count(QStringLiteral("orgs"));
    // The first OK is refused because the name is empty, and the card comes up a second time; the
    // second answer cancels it. So the card is shown twice, there is one message and the dialog
    // returns false.
    cards->Answers = {true, false};
    cards->TypeCard = [](TCardValues &v, int) {
        v[QStringLiteral("EditName")] = Variant(QString());
        v[QStringLiteral("EditINN")] = Variant(QStringLiteral("77"));
    };
    EXPECT_FALSE(e.InsertDialog());
    EXPECT_EQ(cards->Shown, 2);
    const QList<UiRecord> messages = ui->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    // The INN was typed as well, so the message concerns the name alone, and the unchanged number
    // of organisations shows that the refused card was not written in part.
    EXPECT_EQ(messages[0].Text, QStringLiteral("Не введено наименование"));
    EXPECT_EQ(count(QStringLiteral("orgs")), before);
}

TEST_F(references_orgs, RightsOfTheUsersGroupDecideTheCard)
{
    const qint64 id = org(QStringLiteral("Вега"), QStringLiteral(",telephone"), QStringLiteral(",'123'"));
    struct Case
    {
        const char *name;
        QMap<QString, bool> rules;
        bool opens, okEnabled, telephoneEnabled;
    };
    // The right to edit is enough to open the card even where the card right is refused, and the
    // telephone has a right of its own that can stay closed while OK is enabled. With neither
    // right the card does not open.
    const Case cases[] = {
        {"card only", {{orgs_rights::Card, true}, {orgs_rights::Edit, false}, {orgs_rights::EditTelephone, false}}, true, false, false},
        {"neither", {{orgs_rights::Card, false}, {orgs_rights::Edit, false}}, false, false, false},
        {"edit without telephone", {{orgs_rights::Card, false}, {orgs_rights::Edit, true}, {orgs_rights::EditTelephone, false}}, true, true, false},
        {"all", {{orgs_rights::Card, true}, {orgs_rights::Edit, true}, {orgs_rights::EditTelephone, true}}, true, true, true},
    };
    qint64 group = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case joins a group with a number of its own, 101 to 104, so the rules of an earlier
        // group do not mix with the new ones.
        joinGroup(++group, c.rules);
        tp2RefElementOrgs e;
        e.SetIDInt(id);
        cards->Answers = {false};
        // Emptied first, because the refused case asserts that nothing was shown, and the card
        // left by the case before would spoil that.
        cards->LastShown = TRefCard();
        const int created = cards->Created;
        if (c.opens) {
            // The dialog is cancelled in the cases that open, so false here means cancelled and
            // not refused; a refusal arrives as an exception with its message.
            EXPECT_FALSE(e.UpdateDialog());
            EXPECT_EQ(cards->LastShown.Enabled.value(QStringLiteral("BtnOk")), c.okEnabled);
            EXPECT_EQ(cards->LastShown.Enabled.value(QStringLiteral("EditTelephone")), c.telephoneEnabled);
        } else {
            EXPECT_EQ(messageOf([&] { e.UpdateDialog(); }), QStringLiteral("Нет доступа к карточкам контрагента данной группе пользователей"));
            EXPECT_TRUE(cards->LastShown.Values.isEmpty());
            EXPECT_EQ(cards->Created, created + 1); // made, never filled nor shown
        }
    }
}

TEST_F(references_orgs, AStoredAcceptanceTypeOutsideTheListOpensWithTheFirstItemAndAnAlert)
{
    // The stored 7 has no position in the list of acceptance types. The dialog must still open,
    // with position 0 chosen and one error hint that names the field.
    const qint64 id = org(QStringLiteral("Семь"), QStringLiteral(",mdlp_sent_type"), QStringLiteral(",7"));
    tp2RefElementOrgs e;
    e.SetIDInt(id);
    // Cancelled, since only the opening of the card is under test here.
    cards->Answers = {false};
    EXPECT_FALSE(e.UpdateDialog());
    EXPECT_EQ(cards->LastShown.Values.value(QStringLiteral("EditMDLPSentType")).toInt(), 0);
    const QList<UiRecord> hints = ui->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Header, QStringLiteral("Ошибка установки поля \"Тип акцепта в МДЛП\""));
    EXPECT_EQ(hints[0].HintType, mtError);
}

TEST_F(references_orgs, NotRegisteredInMarkingWithAStorageIdAsksBeforeClosing)
{
    TCardValues v;
    v[QStringLiteral("CheckMDLPNotRegistered")] = Variant(true);
    v[QStringLiteral("EditMDLPStorageID")] = Variant(QStringLiteral("00000000-0000"));
    // Answer 2 declines the question and keeps the card open, answer 1 lets it close. Both calls
    // use the same values, so the question is asked each time and the earlier consent is not
    // remembered.
    ui->PushAnswer(2);
    EXPECT_FALSE(OrgCardMayClose(v));
    ui->PushAnswer(1);
    EXPECT_TRUE(OrgCardMayClose(v));
    const QList<UiRecord> asked = ui->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Confirm_.Text, QStringLiteral("Указано, что организация не зарегистрирована в МДЛП,\r\nи одновременно указан адрес "
                                                     "Storage_ID МДЛП\r\n\r\nВы уверены?"));
    // An ID made only of spaces counts as empty. There is no contradiction left to ask about, so
    // the number of questions stays at 2.
    v[QStringLiteral("EditMDLPStorageID")] = Variant(QStringLiteral("   "));
    EXPECT_TRUE(OrgCardMayClose(v));
    EXPECT_EQ(ui->Records(UiRecord::Confirm).size(), 2);
}

TEST_F(references_orgs, DefaultAccountFollowsTheOrganisationAndIsClearedWithItsAccount)
{
    const qint64 a = org(QStringLiteral("А"));
    const qint64 bank = insertId(QStringLiteral("insert into banks (name, bik, corr_account) values ('Банк', '044525225', '30101810400000000225') returning id"));
    // The first account has a bank and the second has none. The accounts query further down must
    // list both, so it may not drop an account for want of a bank.
    const qint64 a1 = insertId(QStringLiteral("insert into orgs_accounts (id_orgs, account, id_banks) values (?, '40702810000000000001', ?) returning id"),
                               {Variant(a), Variant(bank)});
    const qint64 a2 = insertId(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (?, '40702810000000000002') returning id"), {Variant(a)});
    exec(QStringLiteral("update orgs set id_account_default = ? where id = ?"), {Variant(a2), Variant(a)});

    RecordingListForm list(QStringLiteral("tp2RefElementOrgs"));
    // The element is created with the list form as its parent, which is how SetDefault_ACC reaches
    // the form to reopen it. It is deleted at the end of the test, before the form goes out of
    // scope.
    auto *e = new tp2RefElementOrgs(&list);
    e->SetIDInt(a);
    // Going to the organisation selects its default account, here the second one, without any
    // account being asked for.
    EXPECT_EQ(e->IDIntDetail(), a2);
    e->SetIDIntDetail(a1);
    // Going to the same organisation again keeps the account chosen by hand, although the database
    // still names the other one as the default. Only a first move to an organisation takes its
    // default.
    e->SetIDInt(a);
    EXPECT_EQ(e->IDIntDetail(), a1);

    // Cleared so that the entries found below come from SetDefault_ACC itself, which has to
    // refresh both the organisations and their accounts.
    list.Log.clear();
    e->SetDefault_ACC();
    EXPECT_EQ(value(QStringLiteral("select id_account_default from orgs where id = ?"), {Variant(a)}).toInt64(), a1);
    EXPECT_TRUE(list.Log.contains(QStringLiteral("Open")));
    EXPECT_TRUE(list.Log.contains(QStringLiteral("OpenDetail")));

    // The accounts query lists an account without a bank, with the bank's values where there is one.
    const QString accounts = e->SQLTextDetail().replace(QStringLiteral(":id_master"), QString::number(a));
    EXPECT_EQ(value(QStringLiteral("select count(*) from (") + accounts + QStringLiteral(")")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select corr_account from (") + accounts + QStringLiteral(") where id = ?"), {Variant(a1)}).toString(),
              QStringLiteral("30101810400000000225"));

    // Deleting the default account clears the organisation's default.
    e->DeleteDetail(QString::number(a1));
    EXPECT_TRUE(value(QStringLiteral("select id_account_default from orgs where id = ?"), {Variant(a)}).isNull());
    delete e;
}

TEST_F(references_orgs, AnAccountSavedWithoutABankStoresNullAndAnOrganisationWithAccountsIsKept)
{
    const qint64 a = org(QStringLiteral("Счета"));
    tp2RefElementOrgs e;
    e.SetIDInt(a);
    cards->Answers = {true};
    // The bank control is not touched, and the comment is typed as an empty text. Both columns
    // must hold Null in the saved row, not 0 or an empty string.
    cards->TypeCard = [](TCardValues &v, int) {
        v[QStringLiteral("EditShet")] = Variant(QStringLiteral("40702810000000000009"));
        v[QStringLiteral("EditComment")] = Variant(QString());
    };
    ASSERT_TRUE(e.InsertDialogdetail());
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs_accounts where id_orgs = ? and id_banks is null and comments is null"), {Variant(a)}).toInt(), 1);
    EXPECT_EQ(e.CountDetail(), 1);
    // messageOf returns the exception's text, or "<no exception>" when nothing was thrown. Only
    // the refusal is asserted, not its wording, and the count that follows proves that the row is
    // still there.
    EXPECT_NE(messageOf([&] { e.Delete(); }), QStringLiteral("<no exception>"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs where id = ?"), {Variant(a)}).toInt(), 1);

    // A storage of a document and a reason of a document are kept too.
    const qint64 storage = org(QStringLiteral("Склад"));
    const qint64 reason = insertId(QStringLiteral("insert into doc_reasons (name) values ('Приход') returning id"));
    // One invoice refers to both the storage and the reason, so a single row protects the two of
    // them from deletion.
    exec(QStringLiteral("insert into in_invoices (date_doc, id_storage, id_doc_reasons) values ('2024-01-10', ?, ?)"), {Variant(storage), Variant(reason)});
    tp2RefElementOrgs s;
    EXPECT_NE(messageOf([&] { s.Delete(QString::number(storage)); }), QStringLiteral("<no exception>"));
    tp2RefElementDocReasons r;
    EXPECT_NE(messageOf([&] { r.Delete(QString::number(reason)); }), QStringLiteral("<no exception>"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs where id = ?"), {Variant(storage)}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from doc_reasons where id = ?"), {Variant(reason)}).toInt(), 1);
}

TEST_F(references_orgs, RolesTextListsTheRolesInOrder)
{
    struct Case { const char *columns; const char *values; const char *want; };
    // The roles come out in a fixed order whatever the order of the columns: the curator flag is
    // listed first in the last case, yet its role ends the text. An organisation without flags has
    // an empty text.
    const Case cases[] = {
        {",is_storage,is_in_orgs", ",1,1", "Склад (внутр.предприятие), Поставщик"},
        {"", ""},
        {",is_curator,is_out_orgs,is_consign", ",1,1,1", "Покупатель, Грузополучатель /-отправитель, Куратор"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        const qint64 id = org(QStringLiteral("Роли"), QString::fromLatin1(c.columns), QString::fromLatin1(c.values));
        tp2RefElementOrgs e;
        e.SetIDInt(id);
        EXPECT_EQ(e.AsString(QStringLiteral("NAME_ORG_TYPE")), QString::fromUtf8(c.want));
    }
}

// The roles text is kept beside the organisation: every change of the row must reach it, in
// the transaction that makes the change and no further.
TEST_F(references_orgs, RolesTextFollowsEveryChangeOfTheOrganisation)
{
    // The bar tells an empty text from a missing one: an empty text gives "|", while joining Null
    // to anything gives Null and the bar would be lost.
    const auto roles = [&](qint64 id) {
        return value(QStringLiteral("select get_orgs_type_name(?) || '|' from rdb$database"), {Variant(id)}).toString();
    };
    const qint64 id = org(QStringLiteral("Роли"), QStringLiteral(",is_in_orgs"), QStringLiteral(",1"));
    EXPECT_EQ(roles(id), QStringLiteral("Поставщик|"));
    struct Case { const char *set; const char *want; };
    // The updates build up on one row, and flags that a case does not name keep their value. Thus
    // the second case, which changes only the name and the comment, still expects the storage
    // role, and the fourth clears nine flags and leaves the curator set by the third.
    const Case cases[] = {
        {"is_storage = 1, is_in_orgs = 0", "Склад (внутр.предприятие)|"},
        {"name = 'Роли 2', comments = 'без ролей'", "Склад (внутр.предприятие)|"},
        {"is_storage = 1, is_in_orgs = 1, is_out_orgs = 1, is_agent = 1, is_source_finance = 1, is_cash_client = 1, "
         "is_division = 1, is_consign = 1, is_performer = 1, is_curator = 1",
         "Склад (внутр.предприятие), Поставщик, Покупатель, Менеджер /торг.агент, Источник финансирования, "
         "Клиент розницы, Отдел, Грузополучатель /-отправитель, Исполнитель, Куратор|"},
        {"is_storage = 0, is_in_orgs = 0, is_out_orgs = 0, is_agent = 0, is_source_finance = 0, is_cash_client = 0, "
         "is_division = 0, is_consign = 0, is_performer = 0", "Куратор|"},
        {"is_curator = 0", "|"},
        {"is_performer = 1, is_agent = 1", "Менеджер /торг.агент, Исполнитель|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        exec(QStringLiteral("update orgs set ") + QString::fromUtf8(c.set) + QStringLiteral(" where id = ?"), {Variant(id)});
        EXPECT_EQ(roles(id), QString::fromUtf8(c.want));
    }

    // A change rolled back leaves the text as it was; inside the transaction it is seen.
    {
        fb::WorkScope scope(db(), true);
        // The update and the reading after it share the scope's transaction, as only there is the
        // uncommitted text visible. After the rollback the roles are read again from outside it.
        uib::UIBExecSQLTr(QStringLiteral("update orgs set is_division = 1 where id = ?"), {Variant(id)}, scope.transaction());
        EXPECT_EQ(uib::UIBQueryValue(QStringLiteral("select get_orgs_type_name(?) from rdb$database"), {Variant(id)}, scope.transaction())
                      .toString(),
                  QStringLiteral("Менеджер /торг.агент, Отдел, Исполнитель"));
        scope.Rollback();
    }
    EXPECT_EQ(roles(id), QStringLiteral("Менеджер /торг.агент, Исполнитель|"));

    // A new ID takes the text along; a deleted organisation and an unknown ID have none.
    const qint64 moved = id + 1000;
    exec(QStringLiteral("update orgs set id = ? where id = ?"), {Variant(moved), Variant(id)});
    EXPECT_EQ(roles(id), QStringLiteral("|"));
    EXPECT_EQ(roles(moved), QStringLiteral("Менеджер /торг.агент, Исполнитель|"));
    exec(QStringLiteral("delete from orgs where id = ?"), {Variant(moved)});
    EXPECT_EQ(roles(moved), QStringLiteral("|"));
    // The function gives an empty text for an ID without a row, so a leftover row would not show
    // through it. The table is therefore counted directly.
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs_roles where id in (?, ?)"), {Variant(id), Variant(moved)}).toInt64(), 0);

    // Every organisation has its text, equal to the one worked out from its own flags.
    org(QStringLiteral("Склад"), QStringLiteral(",is_storage,is_consign"), QStringLiteral(",1,1"));
    // "is distinct from" treats Null as a value that can differ, so an organisation whose text is
    // missing is counted too; a plain <> would pass over it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs o where get_orgs_type_name(o.id) is distinct from "
                                   "orgs_roles_text(o.is_storage, o.is_in_orgs, o.is_out_orgs, o.is_agent, o.is_source_finance, "
                                   "o.is_cash_client, o.is_division, o.is_consign, o.is_performer, o.is_curator)"))
                  .toInt64(),
              0);
}

TEST_F(references_orgs, OutsideBuyerCaptionComesFromTheDatabaseVariable)
{
    // Without the variable the built-in caption is used. The second reading must see the row
    // inserted after the first, so the caption may not be remembered between the calls.
    EXPECT_EQ(OrgsIsOutOrgsCaption(), QStringLiteral("Покупатель"));
    exec(QStringLiteral("insert into db_vars_extended (name, fvalue) values ('ORGS_IS_OUT_ORGS_NAME', 'Клиент')"));
    EXPECT_EQ(OrgsIsOutOrgsCaption(), QStringLiteral("Клиент"));
}

TEST_F(references_orgs, DocumentReasonCardRules)
{
    struct Case
    {
        const char *column;
        const char *stored;
        const char *control;
        Variant shown;
        Variant typed;
        const char *saved;
    };
    // A position in the list is not always the code: position 18 of the withdrawal types saves 23,
    // while reasons and destruction types use the same number for both. A stored withdrawal type 5
    // is shown as position 0 and saved as Null. For the colours 0 is a real value and is stored as
    // 0; a Null background is shown as 0x00FFFFFF and a Null font colour as 0.
    const Case cases[] = {
        {"MDLP_WITHDRAWAL_TYPE", "5", "EditMDLPWithdrawalType", Variant(0), Variant(0), "<null>"},
        {"MDLP_WITHDRAWAL_TYPE", "null", "EditMDLPWithdrawalType", Variant(0), Variant(18), "23"},
        {"MDLP_WITHDRAWAL_REASON", "4", "EditMDLPWithdrawalReason", Variant(4), Variant(0), "<null>"},
        {"MDLP_DESTRUCTION_TYPE", "3", "EditMDLPDestructionType", Variant(3), Variant(0), "<null>"},
        {"MDLP_DESTRUCTION_REASON", "null", "EditMDLPDestructionReason", Variant(0), Variant(7), "7"},
        {"IN_INVOICES_COLOR", "null", "EditInInvoicesColor", Variant(0x00FFFFFF), Variant(0), "0"},
        {"IN_INVOICES_COLOR_FONT", "null", "EditInInvoicesColorFont", Variant(0), Variant(255), "255"},
        {"IN_INVOICES_COLOR_FONT", "255", "EditInInvoicesColorFont", Variant(255), Variant(65280), "65280"},
        {"IS_INVOICE_CL_N_AG", "0", "EditIsInvoiceClientNeedAgent", Variant(false), Variant(true), "1"},
        {"INVOICE_TYPE", "3", "EditInvoiceType", Variant(3), Variant(3), "3"},
        {"ISDISABLED", "1", "EditIsEnabled", Variant(false), Variant(true), "0"},
        {"CODE", "'ВОЗВ'", "EditCODE", Variant(QStringLiteral("ВОЗВ")), Variant(QString()), "<null>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column + QStringLiteral(" ").toStdString() + c.stored);
        // The reason is inserted by hand and not through the card, so a case can start from a
        // stored value that the card itself would not offer.
        const qint64 id = insertId(QStringLiteral("insert into doc_reasons (name, ") + QString::fromLatin1(c.column) + QStringLiteral(") values ('Осн', ")
                                   + QString::fromUtf8(c.stored) + QStringLiteral(") returning id"));
        tp2RefElementDocReasons e;
        checkCard(e, id, QString::fromLatin1(c.column), QString::fromLatin1(c.control), c.shown, c.typed, QString::fromUtf8(c.saved));
    }
    tp2RefElementDocReasons e;
    const qint64 archive = insertId(QStringLiteral("insert into doc_reasons (name, invoice_type) values ('Архивная', 3) returning id"));
    e.SetIDInt(archive);
    EXPECT_EQ(e.AsString(QStringLiteral("INVOICE_TYPE_NAME")).trimmed(), QStringLiteral("Архив"));
    EXPECT_EQ(DocReasonInvoiceTypeNames().value(3), QStringLiteral("Архив"));
}

TEST_F(references_orgs, DocumentReasonRemembersItsLastWriter)
{
    const qint64 user = insertId(QStringLiteral("insert into db_users (name) values ('Кассир') returning id"));
    // The old connection is closed before the new one is made, since the fixture has already
    // connected without this user. The user's ID is set before Connect, so the connection is
    // opened on that user's behalf.
    dm.reset();
    dm = std::make_unique<TCustomDM>();
    dm->DatabaseName = path();
    dm->FCurrentUserID = user;
    dm->Connect(false);
    dm->RegisterServices();
    tp2RefElementDocReasons e;
    cards->Answers = {true};
    cards->TypeCard = [](TCardValues &v, int) { v[QStringLiteral("EditName")] = Variant(QStringLiteral("Продажа")); };
    ASSERT_TRUE(e.InsertDialog());
    // A second element reads the row by its ID, so the writer's name and the time come from the
    // database and not from what the first element holds after its save.
    tp2RefElementDocReasons read;
    read.SetID(e.ID());
    EXPECT_EQ(read.AsString(QStringLiteral("NAME_USER")), QStringLiteral("Кассир"));
    EXPECT_FALSE(read.IsNull(QStringLiteral("REGDT")));
}

TEST_F(references_orgs, SmallBooksStoreTheirCardsByTheRules)
{
    // A city without a country.
    Tp2RefElementCities city;
    // Only the name is typed. The untouched country must be stored as Null, and its name must then
    // read as an empty text.
    cards->Answers = {true};
    cards->TypeCard = [](TCardValues &v, int) { v[QStringLiteral("EditName")] = Variant(QStringLiteral("Тверь")); };
    ASSERT_TRUE(city.InsertDialog());
    EXPECT_TRUE(value(QStringLiteral("select id_countries from cities where id = ?"), {Variant(city.IDInt())}).isNull());
    EXPECT_EQ(city.AsString(QStringLiteral("NAME_COUNTRY")), QString());

    // A bank switched off and with its ID typed.
    Tp2RefElementBanks bank;
    cards->Answers = {true};
    cards->TypeCard = [](TCardValues &v, int) {
        v[QStringLiteral("EditName")] = Variant(QStringLiteral("Банк"));
        v[QStringLiteral("EditEnabled")] = Variant(false);
        // The typed ID takes the place of a generated one, which the query below relies on when it
        // looks for row 777. Switching the enabled box off is stored as isdisabled = 1.
        v[QStringLiteral("EditID")] = Variant(QStringLiteral("777"));
    };
    ASSERT_TRUE(bank.InsertDialog());
    EXPECT_EQ(value(QStringLiteral("select isdisabled from banks where id = 777")).toInt(), 1);

    // A curator: always a curator, switched off without a date.
    const qint64 org = insertId(QStringLiteral("insert into orgs (name, is_curator, inn) values ('Куратор Ю', 1, '123') returning id"));
    tp2RefElementCurators curator;
    // The curators' book edits the same orgs table through a smaller card. The check of the INN
    // proves that a column the test did not touch keeps its value through the save.
    curator.SetIDInt(org);
    cards->Answers = {true};
    cards->TypeCard = [](TCardValues &v, int) { v[QStringLiteral("CheckIsEnabled")] = Variant(false); };
    ASSERT_TRUE(curator.UpdateDialog());
    // The values come back in the order of the select, which is what the positions 0 to 3 below
    // refer to.
    const fb::VarArr row = fib::FIBQueryValuesDB(QStringLiteral("select is_curator, isdisabled, date_disabled, inn from orgs where id = ?"), {Variant(org)}, db());
    EXPECT_EQ(row.at(0).toInt(), 1);
    EXPECT_EQ(row.at(1).toInt(), 1);
    EXPECT_TRUE(row.at(2).isNull());
    EXPECT_EQ(row.at(3).toString(), QStringLiteral("123"));

}

#include "OrgsBooksTest.moc"

// The saved row as another program sees it: read with isql-fb once every attachment is closed.
TEST_F(references_orgs, SavedCardReadWithIsqlAfterDetaching)
{
    // The starting values differ from the expected ones, so a save that did nothing would be
    // noticed. The VAT type starts as Null and is not typed at all: it is shown as 0 and therefore
    // saved as 0.
    const qint64 id = org(QStringLiteral("Вега"), QStringLiteral(",inn,pay_period_w,main_nds_type,first_perc_formula_gnvls"),
                          QStringLiteral(",'7701',12,null,5"));
    {
        // The block ends the element's life before the data module it works through is destroyed.
        tp2RefElementOrgs e;
        e.SetIDInt(id);
        cards->Answers = {true};
        cards->TypeCard = [](TCardValues &v, int) {
            v[QStringLiteral("EditPayPeriodW")] = Variant(QStringLiteral("0"));
            v[QStringLiteral("EditFirstPercentFormulaGNVLS")] = Variant(0);
            v[QStringLiteral("EditMDLPSentType")] = Variant(2);
            v[QStringLiteral("CheckIsEnabled")] = Variant(false);
            v[QStringLiteral("EditINN")] = Variant(QString());
            v[QStringLiteral("EditEGAIS_FULLNAME")] = Variant(QStringLiteral("  ООО Вега  "));
        };
        ASSERT_TRUE(e.UpdateDialog());
    }
    // The data module goes first and the remaining connections after it, so that isql reads what
    // was committed to the file with no attachment of the test left open.
    dm.reset();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\nselect pay_period_w, main_nds_type, first_perc_formula_gnvls, "
                                                            "mdlp_sent_type, isdisabled, inn, egais_fullname, date_disabled "
                                                            "from orgs where id = %1;\n").arg(id));
    QMap<QString, QString> row;
    // In list mode isql prints one column to a line, the name followed by spaces and the value.
    // Each line is split at its first space only, so a value with a space inside, such as ООО
    // Вега, stays whole; lines without a space are skipped.
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString t = line.trimmed();
        const int sp = t.indexOf(QLatin1Char(' '));
        if (sp > 0)
            row.insert(t.left(sp), t.mid(sp).trimmed());
    }
    // The whole map is compared, so a column that is missing from the output fails the test just
    // as a wrong value does. The acceptance type is expected as 1 because position 2 was chosen on
    // the card.
    const QMap<QString, QString> want{{QStringLiteral("PAY_PERIOD_W"), QStringLiteral("<null>")},
                                      {QStringLiteral("MAIN_NDS_TYPE"), QStringLiteral("0")},
                                      {QStringLiteral("FIRST_PERC_FORMULA_GNVLS"), QStringLiteral("<null>")},
                                      {QStringLiteral("MDLP_SENT_TYPE"), QStringLiteral("1")},
                                      {QStringLiteral("ISDISABLED"), QStringLiteral("1")},
                                      {QStringLiteral("INN"), QStringLiteral("<null>")},
                                      {QStringLiteral("EGAIS_FULLNAME"), QStringLiteral("ООО Вега")},
                                      {QStringLiteral("DATE_DISABLED"), QStringLiteral("<null>")}};
    EXPECT_EQ(row, want) << out.toStdString();
}
