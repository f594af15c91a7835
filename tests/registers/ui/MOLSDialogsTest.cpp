// The code registration from the report window through its two dialogs, and the supplier
// check window with its search dialog, answered by tests through the dialogs' exec hooks.
#include "../MOLSFixture.h"

#include "CheckREGLiveneedParamsUnit.h"
#include "Field.h"
#include "FindCodeInBrakUnit.h"
#include "FindStatOrgUnit.h"
#include "LiveNeedCheckOrgsUnit.h"
#include "MOLS_RoszdravnadzorUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Each hook belongs to its dialog class, not to one dialog object, so a hook set in one test would
// still be there in the next.
class registers_MOLSDialogs : public registers_MOLS
{
protected:
    // Two of the hooks set below capture locals of the test body by reference. They must be
    // cleared once the body ends, or a later dialog would write into variables that are gone.
    void TearDown() override
    {
        TCheckREGLiveneedParamsForm::ExecHook = nullptr;
        TFindCodeInBrakForm::ExecHook = nullptr;
        TFindStatOrgForm::ExecHook = nullptr;
        registers_MOLS::TearDown();
    }
};

TEST_F(registers_MOLSDialogs, CodeRegistrationAsksWithTheStemAndRemembersTheLink)
{
    const qint64 g = Id(QStringLiteral("insert into goods (name) values ('Анальгин-ультра') returning id"));
    const qint64 p = Producer(QStringLiteral("Завод Альфа"));
    // Both book names fit the stem, but 701 alone is given the producer. The search hook picks no
    // row itself, so reaching 701 proves the dialog opened on the right one.
    Book(701, QStringLiteral("АНАЛЬГИН"));
    Exec(QStringLiteral("update stat_ext_book set name_producer = 'Завод Альфа' where id = 701"));
    Book(702, QStringLiteral("АНАЛЬГИН УЛЬТРА"));
    const qint64 row = CurrRow(QStringLiteral("Анальгин-ультра"), 10, 12);
    // The goods link matters for the last check, which looks the remembered code up in
    // stat_glossary by id_goods.
    Exec(QStringLiteral("update stat_curr set id_goods = :g, id_producers = :p where id = :id"), {V(g), V(p), V(row)});
    TMOLS_RoszdravnadzorForm f;
    QStringList searched;
    TCheckREGLiveneedParamsForm::ExecHook = [](TCheckREGLiveneedParamsForm *d) {
        d->BtnFirst->setChecked(true);
        return int(QDialog::Accepted);
    };
    // Returning d->result() passes on what the button's own handler decided, so a refused OK would
    // not count as accepted.
    TFindCodeInBrakForm::ExecHook = [&searched](TFindCodeInBrakForm *d) {
        searched << d->EditName->text();
        // The rows found for the stem; the current one starts with the producer's first word.
        d->BtnOk->click();
        return d->result();
    };
    f.findChild<QAction *>(QStringLiteral("SpButtonCheck"))->trigger();
    // Comparing the whole list also proves that the search ran exactly once. The text is the first
    // six letters of "Анальгин-ультра".
    EXPECT_EQ(searched, QStringList{QStringLiteral("Анальг")});
    EXPECT_EQ(Value(QStringLiteral("select id_stat_ext_book from stat_curr where id = :id"), {V(row)}).toInt64(), 701);
    EXPECT_EQ(Value(QStringLiteral("select id_stat_ext_book from stat_glossary where id_goods = :g"), {V(g)}).toInt64(), 701);
}

TEST_F(registers_MOLSDialogs, SupplierCheckLinksAndStopEndsTheRun)
{
    const qint64 a = Id(QStringLiteral("insert into orgs (name) values ('Альфа поставщик') returning id"));
    const qint64 b = Id(QStringLiteral("insert into orgs (name) values ('Бета поставщик') returning id"));
    const qint64 linked = Id(QStringLiteral("insert into orgs (name, inn) values ('Гамма', '7701') returning id"));
    Exec(QStringLiteral("insert into stat_orgs (id_stat, name) values (1, 'АЛЬФА ООО')"));
    Exec(QStringLiteral("insert into stat_orgs (id_stat, name, inn) values (2, 'Гамма', '7701')"));
    // One report row per supplier, because the window lists the suppliers met in stat_curr.
    for (const qint64 o : {a, b, linked}) {
        const qint64 r = CurrRow(QStringLiteral("Товар"), 1, 1);
        Exec(QStringLiteral("update stat_curr set id_orgs = :o where id = :id"), {V(o), V(r)});
    }
    TLiveNeedCheckOrgsForm *w = OpenLiveNeedCheckOrgs();
    ASSERT_EQ(w->Table.RecordCount(), 3);
    int asked = 0;
    QStringList captions;
    // The first call presses the real button. A later call answers Abort, which is how the hook
    // plays the stop.
    TFindStatOrgForm::ExecHook = [&](TFindStatOrgForm *d) {
        ++asked;
        captions << d->BtnOk->text();
        if (asked == 1) {
            d->BtnOk->click(); // both without INN: the temporary INN
            return d->result();
        }
        return int(TFindStatOrgForm::Abort);
    };
    // "Уже связано" on the linked row, no dialog.
    ASSERT_TRUE(w->Table.Locate(QStringLiteral("ID"), V(linked)));
    w->ActionCorrect->trigger();
    // The supplier "Гамма" shares INN 7701 with site entry 2, so it counts as linked and the hook
    // stays untouched.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(AlertTexts(mtInformation).last(), QStringLiteral("Уже связано"));
    w->ActionCorrectAll->trigger();
    EXPECT_EQ(asked, 2); // the second answered "СТОП": the run ends there
    EXPECT_EQ(captions.first(), QStringLiteral("Установить временный ИНН в нашем справочнике и буфере данных с сайта"));
    // The temporary INN is the supplier's own id as text: id 15 would give "15".
    EXPECT_EQ(Value(QStringLiteral("select inn from orgs where id = :id"), {V(a)}).toString(), QString::number(a));
    // The link was written during the run, so the list is read again before the field is checked.
    w->ActionRefresh->trigger();
    ASSERT_TRUE(w->Table.Locate(QStringLiteral("ID"), V(a)));
    EXPECT_FALSE(w->Table.FieldByName(QStringLiteral("ID_STAT_ORGS"))->IsNull());
    w->close();
    QApplication::processEvents();
}
