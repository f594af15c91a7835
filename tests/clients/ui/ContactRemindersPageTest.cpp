// The settings page of the reminders written into a manager's contacts, as the program shows it
// with the clients registered: each of its thirteen controls is set in the page, the dialog
// saves, a fresh reader of another attachment and the running program read the stored values,
// and the reopened page shows them again.
#include "MainWindowFixture.h"

#include "InterfaceParamsSaveUnit.h"
#include "MyDBIniFile.h"
#include "ParamsFrameAutoContactsDogUnit.h"
#include "ParamsFrameBase.h"
#include "ParamsFramesShell.h"
#include "ParamsRefEdit.h"
#include "RegisterClientsUnit.h"
#include "p2ParamProgUnit.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>

#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPage = u"Автоматизация: Напоминания в контактах для редактируемых договоров"_s;

class clients_ui_RemindersPage : public MainWindowTest
{
protected:
    qint64 Meeting = 0, Call = 0; // two contact types the page may pick
    TParamsQuitHook previousQuit;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        Meeting = uib::UIBExecSQLDB(u"insert into contact_types (id, name) values (5, 'Встреча') returning id"_s, {}, db(), true).toInt64();
        Call = uib::UIBExecSQLDB(u"insert into contact_types (id, name) values (6, 'Звонок') returning id"_s, {}, db(), true).toInt64();
        connectAs(u"admin"_s, AdminPassword);
        ClearParamsFrames();
        RegisterShellParamsFrames();
        RegisterClients();
        previousQuit = SetParamsQuitHook([] {});
    }
    void TearDown() override
    {
        delete ParamProgForm();
        SetParamsQuitHook(previousQuit);
        ClearParamsFrames();
        MainWindowTest::TearDown();
    }
    // The page in the settings dialog, as the program's tree opens it.
    TParamsFrameBase *open()
    {
        Tp2ParamProgForm *f = ParamProgForm() ? ParamProgForm() : new Tp2ParamProgForm;
        EXPECT_TRUE(f->SelectPath(kPage)) << "the page is not shown";
        return dynamic_cast<TParamsFrameAUTOContactDog *>(f->CurrentPage());
    }
    // "Сохранить", its question answered, and the dialog closed.
    void save()
    {
        port->PushAnswer(1);
        EXPECT_TRUE(ParamProgForm()->DoSave());
        delete ParamProgForm();
    }
};

// One control of the page: the value put into it, what the control shows then, the stored key of
// [AddContact] and what the program's own property reads.
struct Control
{
    const char *name;
    QString value; // a check box: "1"/"0"; a reference edit: the ID
    const char *key;
    std::function<QString(TMyDBIniFile &)> property;
};

QString shown(QWidget *w)
{
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? u"1"_s : u"0"_s;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *r = qobject_cast<TParamsRefEdit *>(w))
        return r->IDText();
    return u"<an unknown control>"_s;
}

void put(QWidget *w, const QString &value)
{
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(value == u"1"_s);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value);
    else if (auto *r = qobject_cast<TParamsRefEdit *>(w))
        r->LocateByField(u"ID"_s, value);
}

QString flag(bool on) { return on ? u"1"_s : u"0"_s; }

} // namespace

TEST_F(clients_ui_RemindersPage, EveryControlIsSavedAndShownAgain)
{
    // The stored text of a Boolean is "1"/"0", as the store writes it.
    const std::vector<Control> controls{
        {"EditAddContactBirthday", u"1"_s, "BirthDay", [](TMyDBIniFile &i) { return flag(i.AddContactBirthday()); }},
        {"EditAddContactBirthdayText", u"Поздравить: %s"_s, "BirthDayText", [](TMyDBIniFile &i) { return i.AddContactBirthdayText(); }},
        {"EditAddContactBirthday3", u"1"_s, "BirthDay3", [](TMyDBIniFile &i) { return flag(i.AddContactBirthDay3()); }},
        {"EditAddContactBirthDay3Text", u"Через 3 дня: %s"_s, "BirthDay3Text", [](TMyDBIniFile &i) { return i.AddContactBirthDay3Text(); }},
        {"EditAddContactDogDay5", u"1"_s, "DogDay5", [](TMyDBIniFile &i) { return flag(i.AddContactDogDay5()); }},
        {"EditAddContactDogDay5Text", u"Пятый день"_s, "DogDay5Text", [](TMyDBIniFile &i) { return i.AddContactDogDay5Text(); }},
        {"EditAddContactDogDay15", u"1"_s, "DogDay15", [](TMyDBIniFile &i) { return flag(i.AddContactDogDay15()); }},
        {"EditAddContactDogDay15Text", u"Пятнадцатый день"_s, "DogDay15Text", [](TMyDBIniFile &i) { return i.AddContactDogDay15Text(); }},
        {"EditAddContactDogEveryMonth", u"1"_s, "DogEveryMonth", [](TMyDBIniFile &i) { return flag(i.AddContactDogEveryMonth()); }},
        {"EditAddContactDogEveryMonthText", u"%s %s месяц"_s, "DogEveryMonthText", [](TMyDBIniFile &i) { return i.AddContactDogEveryMonthText(); }},
        {"EditAddContactDogDayEnd", u"10"_s, "DogDayEnd", [](TMyDBIniFile &i) { return i.AddContactDogDayEnd(); }},
        {"EditAddContactDogDayEndText", u"%s %s до конца"_s, "DogDayEndText", [](TMyDBIniFile &i) { return i.AddContactDogDayEndText(); }},
        {"EditAddContactType", QString::number(Call), "Type", [](TMyDBIniFile &i) { return QString::number(i.AddContactType()); }},
    };
    TParamsFrameBase *page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Bindings().size(), controls.size()) << "a control of the page is left out of the table";
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *w = page->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        // Every value differs from what a fresh database holds, so a control that saves nothing fails.
        TMyDBIniFile before(Other());
        EXPECT_NE(before.ReadString(u"AddContact"_s, QLatin1String(c.key), u"<none>"_s), c.value);
        put(w, c.value);
        EXPECT_EQ(shown(w), c.value);
    }
    save();

    TMyDBIniFile fresh(Other());
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fresh.ReadString(u"AddContact"_s, QLatin1String(c.key), u"<none>"_s), c.value);
        EXPECT_EQ(c.property(*DM()->Ini()), c.value) << "the running program reads another value";
    }

    page = open();
    ASSERT_NE(page, nullptr);
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *w = page->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(shown(w), c.value);
    }
    // Switched off and chosen again: the other way round, through the same controls.
    for (const char *name : {"EditAddContactBirthday", "EditAddContactDogEveryMonth"})
        put(page->findChild<QWidget *>(QLatin1String(name)), u"0"_s);
    put(page->findChild<QWidget *>(u"EditAddContactType"_s), QString::number(Meeting));
    save();
    EXPECT_FALSE(DM()->Ini()->AddContactBirthday());
    EXPECT_FALSE(DM()->Ini()->AddContactDogEveryMonth());
    EXPECT_TRUE(DM()->Ini()->AddContactDogDay5());
    EXPECT_EQ(DM()->Ini()->AddContactType(), Meeting);
    TMyDBIniFile again(Other());
    EXPECT_EQ(again.ReadString(u"AddContact"_s, u"BirthDay"_s, u"<none>"_s), u"0"_s);
    EXPECT_EQ(again.ReadString(u"AddContact"_s, u"Type"_s, u"<none>"_s), QString::number(Meeting));
}
