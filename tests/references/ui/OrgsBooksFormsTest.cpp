// The edit forms of the organisations books, offscreen on a fresh database: the card shown in
// the controls and read back, the country and city rule, the marking confirmation of
// "Принять", the bank of an account, the marking lists of the document reasons, and a
// screenshot of the organisation card.
#include "../RefTestSupport.h"

#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "FBUserProgram.h"
#include "OrgLookups.h"
#include "RegisterOrgsBooks.h"
#include "PrivateProgramFolder.h"
#include "p2EditBanksUnit.h"
#include "p2EditCountriesUnit.h"
#include "p2EditDocReasonsUnit.h"
#include "p2EditOrgsUnit.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// The fixture gives each test a fresh database, on which the edit forms are driven without being
// executed as modal dialogs. Most tests insert a record, let an element fill the form through
// OnGetValues or set the id of a lookup field, and then check the controls. Where saving matters,
// OnSetValues takes the controls back into the element and Update writes it, after which the row
// is read with plain SQL.
class references_orgs_ui : public RefFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        UserProgram()->Clear();
        DropPolicyCaches();
    }
    template <class W>
    static W *child(QWidget &form, const char *name)
    {
        // Searches all nested children by type and object name, so controls on any page of a tab
        // widget are found. The failure message carries the name, which shows at once which
        // control was renamed or removed.
        W *w = form.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(references_orgs_ui, OrganisationCardShowsTheRecordAndWritesTheEntry)
{
    const qint64 group = insertId(QStringLiteral("insert into orgs_groups (name) values ('Аптеки') returning id"));
    const qint64 id = insertId(QStringLiteral("insert into orgs (name, inn, main_nds_type, id_orgs_groups, is_in_orgs, pay_period_s) "
                                              "values ('Фарм', '7701234567', 2, ?, 1, 10) returning id"),
                               {Variant(group)});
    tp2RefElementOrgs e;
    e.SetIDInt(id);
    TEditOrgsForm form;
    e.OnGetValues(&form);
    EXPECT_EQ(child<QLineEdit>(form, "EditName")->text(), QStringLiteral("Фарм"));
    // The stored 2 appears as its text. The two checks after it cover columns left out of the
    // insert: the formula shows its default entry, and the missing period shows an empty field and
    // not a 0.
    EXPECT_EQ(child<QComboBox>(form, "EditMainNDSType")->currentText(), QStringLiteral("Без НДС"));
    EXPECT_EQ(child<QComboBox>(form, "EditFirstPercentFormulaGNVLS")->currentText(), QStringLiteral("По-умолчанию"));
    EXPECT_EQ(child<QLineEdit>(form, "EditPayPeriodW")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(form, "EditINN")->maxLength(), 12);
    EXPECT_EQ(child<QLineEdit>(form, "EditKPP")->maxLength(), 9);
    EXPECT_TRUE(child<QCheckBox>(form, "CheckIsInOrgs")->isChecked());
    // The box is the reverse of the column isdisabled, which the insert leaves out. Clearing the
    // box further down therefore has to store a 1.
    EXPECT_TRUE(child<QCheckBox>(form, "CheckIsEnabled")->isChecked());
    EXPECT_EQ(child<TzvComboEdit>(form, "EditGroup")->text(), QStringLiteral("Аптеки"));
    EXPECT_EQ(form.PageControl->count(), 8);
    EXPECT_EQ(form.PageControl->tabText(7), QStringLiteral("Дисконт"));

    // The list position is not the stored value: position 2 is written as 1.
    child<QComboBox>(form, "EditMDLPSentType")->setCurrentIndex(2);
    child<QCheckBox>(form, "CheckIsEnabled")->setChecked(false);
    // A period of 0 means none and is stored as null, replacing the 10 from the insert.
    child<QLineEdit>(form, "EditPayPeriodS")->setText(QStringLiteral("0"));
    // OnSetValues only moves the controls' contents into the element; the database changes with
    // Update. Calling them the other way round would save the old values.
    e.OnSetValues(&form);
    e.Update();
    const fb::VarArr row = fib::FIBQueryValuesDB(QStringLiteral("select mdlp_sent_type, isdisabled, pay_period_s, id_orgs_groups from orgs where id = ?"),
                                                 {Variant(id)}, db());
    EXPECT_EQ(row.at(0).toInt(), 1);
    EXPECT_EQ(row.at(1).toInt(), 1);
    EXPECT_TRUE(row.at(2).isNull());
    // The group was not touched in the form and has to survive the save.
    EXPECT_EQ(row.at(3).toInt64(), group);
}

TEST_F(references_orgs_ui, CityAndCountryKeepEachOtherInStep)
{
    const qint64 russia = insertId(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 belarus = insertId(QStringLiteral("insert into countries (name) values ('Беларусь') returning id"));
    const qint64 minsk = insertId(QStringLiteral("insert into cities (name, id_countries) values ('Минск', ?) returning id"), {Variant(belarus)});
    // Inserted before the form is made, because the form takes the caption of the check box from
    // this variable while it is being constructed.
    exec(QStringLiteral("insert into db_vars_extended (name, fvalue) values ('ORGS_IS_OUT_ORGS_NAME', 'Клиент')"));
    TEditOrgsForm form;
    EXPECT_EQ(form.CheckIsOutOrgs->text(), QStringLiteral("Клиент"));
    GetElement(form.EditCountry, true)->SetIDInt(russia);
    // Минск belongs to Беларусь, so choosing it replaces the country Россия that was set just
    // before.
    GetElement(form.EditCity, true)->SetIDInt(minsk);
    EXPECT_EQ(form.EditCountry->text(), QStringLiteral("Беларусь"));
    // The other direction: Минск does not lie in Россия, so the city is emptied and its id becomes
    // 0. Emptying it must not in turn clear or change the country just chosen.
    GetElement(form.EditCountry, true)->SetIDInt(russia);
    EXPECT_EQ(GetElement(form.EditCity, true)->IDInt(), 0);
    EXPECT_EQ(form.EditCountry->text(), QStringLiteral("Россия"));
}

TEST_F(references_orgs_ui, NotRegisteredWithAStorageIdAsksBeforeAccepting)
{
    TEditOrgsForm form;
    child<QCheckBox>(form, "CheckMDLPNotRegistered")->setChecked(true);
    child<QLineEdit>(form, "EditMDLPStorageID")->setText(QStringLiteral("00000000000001"));
    int accepted = 0;
    // The form is not executed, so there is no return value to look at; the signal shows whether
    // BtnOk really accepted the dialog.
    QObject::connect(&form, &QDialog::accepted, [&] { ++accepted; });
    // With answer 2 the dialog stays open and can be confirmed again. The second click asks anew,
    // and only answer 1 lets it through, so the counter ends at 1.
    ui->PushAnswer(2);
    form.BtnOk->click();
    EXPECT_EQ(accepted, 0);
    ui->PushAnswer(1);
    form.BtnOk->click();
    EXPECT_EQ(accepted, 1);
}

TEST_F(references_orgs_ui, ChoosingABankShowsItsCorrespondentAccountAndBik)
{
    const qint64 bank = insertId(QStringLiteral("insert into banks (name, bik, corr_account) values ('Сбер', '044525225', '30101810400000000225') returning id"));
    TEditOrg_ACCForm form;
    // An old text is put in first, to prove that choosing a bank replaces what is there and does
    // not merely fill an empty field.
    form.EditCOR->setText(QStringLiteral("старое"));
    GetElement(form.EditBank, true)->SetIDInt(bank);
    EXPECT_EQ(form.EditCOR->text(), QStringLiteral("30101810400000000225"));
    EXPECT_EQ(form.EditBik->text(), QStringLiteral("044525225"));
    EXPECT_TRUE(form.EditCOR->isReadOnly());
    // An empty id means no bank, and the account number of the previous one must not stay behind.
    GetElement(form.EditBank, true)->SetID(QString());
    EXPECT_EQ(form.EditCOR->text(), QString());
}

TEST_F(references_orgs_ui, DocumentReasonFormListsTheMarkingCodesAndKeepsColours)
{
    const qint64 id = insertId(QStringLiteral("insert into doc_reasons (name, invoice_type, mdlp_withdrawal_type, in_invoices_color) "
                                              "values ('Списание', 3, 23, 255) returning id"));
    TEditDocReasonsForm form;
    // The numbers are the full lengths of the lists, so adding or removing a code requires a
    // change here too.
    const struct { const char *name; int count; } lists[] = {
        {"EditMDLPWithdrawalType", 19}, {"EditMDLPWithdrawalReason", 11}, {"EditMDLPDestructionType", 4}, {"EditMDLPDestructionReason", 8}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(child<QComboBox>(form, l.name)->count(), l.count);
    }
    tp2RefElementDocReasons e;
    e.SetIDInt(id);
    e.OnGetValues(&form);
    EXPECT_EQ(child<QComboBox>(form, "EditInvoiceType")->currentText(), QStringLiteral("Архив"));
    // The entry is found by its code and not by its position: the list has only 19 entries, so 23
    // could not be an index.
    EXPECT_EQ(child<QComboBox>(form, "EditMDLPWithdrawalType")->currentText(), QStringLiteral("23: Списание при отсутствии информации о приемке"));
    EXPECT_EQ(child<ColorBox>(form, "EditInInvoicesColor")->Selected(), 255);
    // The first entry stands for no value, and saving it has to turn the stored 23 into null.
    child<QComboBox>(form, "EditMDLPWithdrawalType")->setCurrentIndex(0);
    e.OnSetValues(&form);
    e.Update();
    const fb::VarArr row = fib::FIBQueryValuesDB(QStringLiteral("select mdlp_withdrawal_type, in_invoices_color, in_invoices_color_font from doc_reasons where id = ?"),
                                                 {Variant(id)}, db());
    EXPECT_TRUE(row.at(0).isNull());
    EXPECT_EQ(row.at(1).toInt(), 255);
    // The font colour was not part of the insert and still reads as 0 after the save, while the
    // 255 beside it is kept.
    EXPECT_EQ(row.at(2).toInt(), 0);
}

TEST_F(references_orgs_ui, CodesOfBanksAreTypedThoseOfCountriesAreNot)
{
    TEditCountriesForm country;
    // Both forms have a control named EditID; whether it is enabled is what sets them apart.
    TEditBanksForm bank;
    EXPECT_FALSE(child<QLineEdit>(country, "EditID")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(bank, "EditID")->isEnabled());
    EXPECT_EQ(country.windowTitle(), QStringLiteral("Страна"));
    EXPECT_EQ(bank.windowTitle(), QStringLiteral("Банк"));
}

TEST_F(references_orgs_ui, OrganisationCardScreenshot)
{
    const qint64 russia = insertId(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 city = insertId(QStringLiteral("insert into cities (name, id_countries) values ('Тверь', ?) returning id"), {Variant(russia)});
    const qint64 group = insertId(QStringLiteral("insert into orgs_groups (name) values ('Оптовые поставщики') returning id"));
    const qint64 id = insertId(QStringLiteral("insert into orgs (name, inn, kpp, code, is_in_orgs, id_orgs_groups, id_countries, id_cities, main_nds_type) "
                                              "values ('Фармкомплект, ООО', '6901234567', '690101001', 'ФК-01', 1, ?, ?, ?, 1) returning id"),
                               {Variant(group), Variant(russia), Variant(city)});
    tp2RefElementOrgs e;
    e.SetIDInt(id);
    TEditOrgsForm form;
    e.OnGetValues(&form);
    // The fixed size keeps the picture independent of the size the form would take by itself. The
    // test checks only that the picture could be saved, not what it shows.
    form.resize(640, 600);
    form.show();
    QApplication::processEvents();
    const QString file = QStringLiteral("/tmp/references_orgs_card.png");
    EXPECT_TRUE(form.grab().save(file));
}

// SelectOrg of the data module's lookups with the installed picker: the picker of the
// organisations book gets the supplier filter, the caption, the search text and the INN, and
// its choice comes back.
TEST_F(references_orgs_ui, SelectOrgOpensTheOrganisationsPickerWithTheRequest)
{
    const qint64 id = insertId(QStringLiteral("insert into orgs (name, inn, is_in_orgs) values ('Аптека Мир, ООО', '7701234567', 1) returning id"));
    // Installs the picker that SelectOrg calls; the last line of the test takes it out again, so
    // that it does not stay in force for later tests.
    RegisterOrgsBooks();
    RecordingListForm list(QStringLiteral("tp2RefElementOrgs"));
    // The choice is fixed in advance: the recording list reports this id as picked, and the queued
    // answer true accepts it.
    list.PickID = QString::number(id);
    host->List = &list;
    host->Answers = {true};
    TOrgLookups lookups(db());
    EXPECT_EQ(lookups.SelectOrg(atInOrg, QStringLiteral("Аптека Мир, ООО"), 0, QStringLiteral("7701234567"), QString()), id);
    EXPECT_TRUE(host->Log.contains(QStringLiteral("CreateListForm:tP2RefOrgsForm")));
    EXPECT_TRUE(host->Log.contains(QStringLiteral("Caption:Поиск контрагента : Аптека Мир, ООО")));
    const QStringList lines = list.Filter.split(QStringLiteral("\r\n"));
    // Has to stop the test on a wrong count, because the lines are accessed by index right after
    // it.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Аптека"));
    EXPECT_EQ(lines[5], QStringLiteral("7701234567"));
    // The host holds a plain pointer to the local list, which is destroyed at the end of the test,
    // so the pointer is taken back here.
    host->List = nullptr;
    SetSelectOrgDialog({});
}
