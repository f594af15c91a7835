// The banks list's BIK and correspondent account filters and the producers list's country and
// head-enterprise filters, offscreen on a fresh database: the rows they leave, the macros they
// write once, the bound values and the filter strings.
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DataSet.h"
#include "PrivateProgramFolder.h"
#include "RegisterOrgsBooks.h"
#include "p2RefBanksUnit.h"
#include "p2RefProducersUnit.h"
#include "zvComboEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

// Drives the banks and producers lists through their own filter controls and compares the rows
// that remain. SetUp prepares the folder, the database, the settings and the registrations before
// a form is created. Each test inserts its rows, creates one form and runs a table of cases on it,
// so a filter left over from one case would show in the next. The helpers read the rows and count
// the filter macros in the select text.
class references_banks_producers : public RefFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        // With automatic fetching off, the helper below has to ask for all rows itself.
        GetAppIniFile()->SetAutoFetch(false);
        RegisterOrgsBooks();
    }
    // Reads the whole table and sorts the names, so the database's row order does not matter.
    // Expected lists must therefore be written in sorted order, as in ВТБ, Кавычка, Сбербанк. The
    // table's cursor is left at the end.
    static QStringList names(Tp2RefForm &f)
    {
        QStringList out;
        f.Table->FetchAll();
        for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
            out << f.Table->FieldByName(QStringLiteral("NAME"))->AsString();
        out.sort();
        return out;
    }
    static int macroCount(Tp2RefForm &f, const char *macro)
    {
        // For bik_filter the text searched for is @@bik_filter%, in any letter case. The closing
        // percent sign keeps a longer macro name from being counted too.
        return f.Table->ListQuery().SelectText().count(QStringLiteral("@@%1%").arg(QLatin1String(macro)), Qt::CaseInsensitive);
    }
};

TEST_F(references_banks_producers, BanksListFiltersByBikAndCorrespondentAccount)
{
    exec(QStringLiteral("insert into banks (name, bik, corr_account) values ('Сбербанк', '044525225', '30101810400000000225')"));
    exec(QStringLiteral("insert into banks (name, bik, corr_account) values ('ВТБ', '044525187', '30101810700000000187')"));
    // The doubled quote is SQL escaping; the stored BIK is 12'45, which the quote case below types
    // as it stands.
    exec(QStringLiteral("insert into banks (name, bik, corr_account) values ('Кавычка', '12''45', '40702')"));
    std::unique_ptr<tP2RefBanksForm> f(CreateRefForm<tP2RefBanksForm>(nullptr));
    EXPECT_EQ(f->CheckBIKLike->text(), QStringLiteral("Похожее"));
    EXPECT_EQ(f->CheckCorrLike->toolTip(), QStringLiteral("Выкл: точное совпадение, Вкл: поиск похожих"));

    // Every case sets both edits and both boxes. An empty edit filters nothing even with its box
    // on. In "both", 4525 occurs in the BIKs of ВТБ and Сбербанк, but 225 occurs in the account of
    // Сбербанк alone, so one row is left.
    const struct
    {
        const char *name, *bik;
        bool bikLike;
        const char *corr;
        bool corrLike;
        QStringList rows;
    } cases[] = {
        {"exact BIK", "044525225", false, "", false, {"Сбербанк"}},
        {"part of a BIK, exact", "4525", false, "", false, {}},
        {"part of a BIK, like", "4525", true, "", false, {"ВТБ", "Сбербанк"}},
        {"exact account", "", false, "30101810700000000187", false, {"ВТБ"}},
        {"part of an account, like", "", true, "0000000", true, {"ВТБ", "Сбербанк"}},
        {"both", "4525", true, "225", true, {"Сбербанк"}},
        {"a quote is a letter", "12'45", false, "", false, {"Кавычка"}},
        {"cleared", "", true, "", false, {"ВТБ", "Кавычка", "Сбербанк"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f->EditBIK->setText(QString::fromUtf8(c.bik));
        f->CheckBIKLike->setChecked(c.bikLike);
        f->EditCorr->setText(QString::fromUtf8(c.corr));
        f->CheckCorrLike->setChecked(c.corrLike);
        f->ActionRefreshExecute();
        EXPECT_EQ(names(*f), c.rows);
    }
    // After the eight cases, ten more refreshes must still leave one copy of each macro; a refresh
    // that added its macro again would raise the count.
    for (int i = 0; i < 10; ++i)
        f->ActionRefreshExecute();
    for (const char *m : {"bik_filter", "bik1_filter", "Corr_filter", "Corr1_filter"})
        EXPECT_EQ(macroCount(*f, m), 1) << m;
    EXPECT_FALSE(f->Table->ListQuery().SelectText().contains(QStringLiteral("044525225")));

    // Enter in an edit refreshes at once
    f->CheckBIKLike->setChecked(false);
    // The account edit is still empty from the last case, so the BIK alone decides. No refresh is
    // called here: the single row has to come from the key event.
    f->EditBIK->setText(QStringLiteral("044525187"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f->EditBIK, &enter);
    EXPECT_EQ(names(*f), (QStringList{"ВТБ"}));

    // the filter string: search text, BIK, account
    f->SetFilterString(QStringLiteral("Сбер\r\n0445\r\n3010"));
    EXPECT_EQ(f->EditSubText->text(), QStringLiteral("Сбер"));
    EXPECT_EQ(f->EditBIK->text(), QStringLiteral("0445"));
    EXPECT_EQ(f->EditCorr->text(), QStringLiteral("3010"));
    EXPECT_EQ(f->GetFilterString(), QStringLiteral("Сбер\r\n0445\r\n3010"));

    // the two boxes are kept in the common section
    f->CheckBIKLike->setChecked(true);
    f->CheckCorrLike->setChecked(false);
    // The form is destroyed before the settings are read, so they must have been written by then.
    // Each default below is the opposite of the expected value, so a missing key fails the check.
    f.reset();
    EXPECT_TRUE(GetAppIniFile()->ReadBool(QStringLiteral("common_components"), QStringLiteral("CheckBIKLike"), false));
    EXPECT_FALSE(GetAppIniFile()->ReadBool(QStringLiteral("common_components"), QStringLiteral("CheckCorrLike"), true));
    f.reset(CreateRefForm<tP2RefBanksForm>(nullptr));
    EXPECT_TRUE(f->CheckBIKLike->isChecked());
    EXPECT_FALSE(f->CheckCorrLike->isChecked());
}

TEST_F(references_banks_producers, ProducersListFiltersByCountryAndHeadEnterprises)
{
    const qint64 germany = insertId(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
    const qint64 east = insertId(QStringLiteral("insert into countries (name) values ('Восточная Германия') returning id"));
    const qint64 france = insertId(QStringLiteral("insert into countries (name) values ('Франция') returning id"));
    exec(QStringLiteral("insert into producers (name, id_countries, isparent) values ('Байер', ?, 1)"), {Variant(germany)});
    exec(QStringLiteral("insert into producers (name, id_countries) values ('Штада', ?)"), {Variant(east)});
    exec(QStringLiteral("insert into producers (name, id_countries, isparent) values ('Санофи', ?, 1)"), {Variant(france)});
    exec(QStringLiteral("insert into producers (name) values ('Без страны')"));
    std::unique_ptr<tP2RefProducersForm> f(CreateRefForm<tP2RefProducersForm>(nullptr));
    EXPECT_EQ(f->CheckOnlyIsParent->text(), QStringLiteral("Только головные предприятия"));
    f->ActionRefreshExecute();
    // The unfiltered list is taken from the form and not spelled out, and the "cleared" case must
    // return to it. It has to hold the producer without a country, so the country lookup may not
    // drop such rows.
    const QStringList all = names(*f);
    ASSERT_TRUE(all.contains(QStringLiteral("Без страны")));

    // A chosen country matches by id: Германия gives Байер, not Штада, whose country is Восточная
    // Германия. Typed text matches part of the country's name, so "Герм" finds both. The spaces
    // around " Герм " must not count.
    const struct
    {
        const char *name;
        qint64 country;
        const char *text;
        bool onlyParent;
        QStringList rows;
    } cases[] = {
        {"chosen country", germany, "", false, {"Байер"}},
        {"typed text", 0, "Герм", false, {"Байер", "Штада"}},
        {"head enterprises", 0, "", true, {"Байер", "Санофи"}},
        {"typed text and heads", 0, " Герм ", true, {"Байер"}},
        {"chosen country and heads", france, "", true, {"Санофи"}},
        {"cleared", 0, "", false, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TzvRefElement *e = GetElement(f->EditCountry, true);
        // The order matters: clearing the ID empties the field, the text is typed next, and a
        // chosen country comes last because setting its ID replaces the text with its name.
        e->SetID(QString());
        f->EditCountry->setText(QString::fromUtf8(c.text));
        if (c.country)
            e->SetIDInt(c.country);
        f->CheckOnlyIsParent->setChecked(c.onlyParent);
        f->ActionRefreshExecute();
        EXPECT_EQ(names(*f), c.rows);
    }
    for (const char *m : {"OnlyIsParent", "country_filter", "country1_filter"})
        EXPECT_EQ(macroCount(*f, m), 1) << m;

    // the filter string of four lines; a country that is gone leaves its text, which filters by name
    GetElement(f->EditCountry, true)->SetIDInt(germany);
    f->CheckOnlyIsParent->setChecked(true);
    f->EditSubText->setText(QStringLiteral("Ба"));
    // The lines are search text, head-enterprise flag (-1 for on, 0 for off), country id and
    // country text.
    EXPECT_EQ(f->GetFilterString(), QStringLiteral("Ба\r\n-1\r\n%1\r\nГермания").arg(germany));
    // No country has this id, so the element ends with 0 and the fourth line stays in the field as
    // typed text.
    f->SetFilterString(QStringLiteral("\r\n0\r\n%1\r\nГерм").arg(france + 1000));
    EXPECT_EQ(GetElement(f->EditCountry, true)->IDInt(), 0);
    EXPECT_EQ(f->EditCountry->text(), QStringLiteral("Герм"));
    EXPECT_FALSE(f->CheckOnlyIsParent->isChecked());
    f->ActionRefreshExecute();
    EXPECT_EQ(names(*f), (QStringList{"Байер", "Штада"}));
    // Here the id exists, so it wins over the text: "не то" is replaced by the name read from the
    // record.
    f->SetFilterString(QStringLiteral("\r\n-1\r\n%1\r\nне то").arg(france));
    EXPECT_EQ(GetElement(f->EditCountry, true)->IDInt(), france);
    EXPECT_EQ(f->EditCountry->text(), QStringLiteral("Франция"));
    EXPECT_TRUE(f->CheckOnlyIsParent->isChecked());
}
