// Bound edit fields on a real database, offscreen: the field's text and style follow its element,
// keys forget the record, Enter / double click / Down open the picker, GetElement, SynchronizeTo
// onto fields and filter trees, the Qt dialog host, and a screenshot of three fields.
#include "../RefTestSupport.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DemoReferences.h"
#include "PrivateProgramFolder.h"
#include "QtColors.h"
#include "RefFormRegistry.h"
#include "RegisterReferences.h"
#include "TreeViewHelperRef.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

// Exercises edit fields bound to reference elements, from typing and picking to copying a choice
// elsewhere. Binding attaches an element to a field; setting the element's ID fills the text, and
// typing clears the ID again. The fixture inserts two countries for each test and sends synthetic
// key and mouse events straight to the widgets. Picker tests use the fixture's recording host,
// while the dialog test installs the Qt host first. The element declared here works on ORGS and
// serves the filter tree check.
class TestStoragesElement : public TzvRefElement
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets the Qt meta-object create an instance from the class alone.
    Q_INVOKABLE explicit TestStoragesElement(QObject *o = nullptr) : TzvRefElement(o) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
};

class references_ui : public RefFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        a = insertId(QStringLiteral("insert into countries (name) values ('Австрия') returning id"));
        b = insertId(QStringLiteral("insert into countries (name) values ('Бельгия') returning id"));
    }
    // Ids of Австрия and Бельгия, inserted anew for each test, so a test may change or delete its
    // rows.
    qint64 a = 0, b = 0;

    // Sends press and release directly, so the widget needs neither focus nor a visible window.
    // What gets typed is the text argument, not the key code: Key_A with "Б" enters Б.
    static void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(w, &release);
    }
    static void doubleClick(QWidget *w)
    {
        const QPointF p(5, 5);
        QMouseEvent ev(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    }
    // This look goes with a set ID, not with a found record: a field whose record was deleted
    // shows it too.
    static bool resolvedStyle(TzvComboEdit &edit)
    {
        return !edit.FontUnderline() && edit.FontColor() == ColorToQColor(clWindowText);
    }
    // The look of a field without an ID, whether it holds typed text or is empty.
    static bool unresolvedStyle(TzvComboEdit &edit)
    {
        return edit.FontUnderline() && edit.FontColor() == ColorToQColor(clHotLight);
    }
};

#include "BoundFieldTest.moc"

TEST_F(references_ui, BoundFieldFollowsItsElementAndForgetsOnTyping)
{
    QWidget form;
    auto *edit = new TzvComboEdit(&form);
    // The text is set before binding to show that binding clears whatever the field held.
    edit->setText(QStringLiteral("старый текст"));
    int events = 0;
    TzvRefElement *e = BindComboEditToElement(edit, RefElementClass<TestCountriesElement>(), QStringLiteral("FilterIsActive"),
                                              [&](QObject *) { ++events; });
    EXPECT_EQ(GetElement(edit, true), e);
    // The field owns its element, so the element is destroyed with it.
    EXPECT_EQ(e->parent(), edit);
    EXPECT_STREQ(e->metaObject()->className(), "TestCountriesElement");
    EXPECT_EQ(e->DefaultSelectFilterAction(), QStringLiteral("FilterIsActive"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->ClickKey(), QKeyCombination(Qt::NoModifier, Qt::Key_Down));
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);

    e->SetIDInt(a);
    EXPECT_EQ(edit->text(), QStringLiteral("Австрия"));
    EXPECT_TRUE(resolvedStyle(*edit));
    // One event in all: the change of ID raised it and binding raised none.
    EXPECT_EQ(events, 1);

    // Moving keys keep the record.
    for (int k : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up), int(Qt::Key_Home), int(Qt::Key_End), int(Qt::Key_Escape)}) {
        SCOPED_TRACE(k);
        key(edit, k);
        EXPECT_EQ(e->IDInt(), a);
        EXPECT_TRUE(resolvedStyle(*edit));
    }
    // A typed letter forgets it and lands in the field, underlined.
    key(edit, Qt::Key_A, Qt::NoModifier, QStringLiteral("Б"));
    EXPECT_EQ(e->ID(), QString());
    // The old name goes before the letter arrives; otherwise the field would read "АвстрияБ".
    // Dropping the ID counts as one more change.
    EXPECT_EQ(edit->text(), QStringLiteral("Б"));
    EXPECT_TRUE(unresolvedStyle(*edit));
    EXPECT_EQ(events, 2);
    // So does Shift.
    e->SetIDInt(a);
    key(edit, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(e->ID(), QString());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(unresolvedStyle(*edit));

    // A record deleted meanwhile.
    e->SetIDInt(b);
    EXPECT_EQ(edit->text(), QStringLiteral("Бельгия"));
    exec(QStringLiteral("delete from countries where id = :id"), {b});
    // The same ID is set a second time and must be looked up again. A shortcut for an unchanged ID
    // would leave "Бельгия" on screen.
    e->SetIDInt(b);
    EXPECT_EQ(edit->text(), QStringLiteral("( Не найдено! )"));
    EXPECT_TRUE(resolvedStyle(*edit));
}

TEST_F(references_ui, EnterDoubleClickAndDownOpenThePicker)
{
    RecordingListForm list(QStringLiteral("TestCountriesElement"));
    host->List = &list;
    QWidget form;
    auto *edit = new TzvComboEdit(&form);
    TzvRefElement *e = BindComboEditToElement(edit, RefElementClass<TestCountriesElement>());

    // Typed text, then Enter: the picker gets that text as line 1 of FilterString.
    key(edit, Qt::Key_G, Qt::NoModifier, QStringLiteral("Г"));
    key(edit, Qt::Key_E, Qt::NoModifier, QStringLiteral("е"));
    e->SetFilterStringLine(2, QStringLiteral("вторая"));
    list.PickID = QString::number(a);
    // One answer is queued for each opening expected. True accepts the picker, and the element
    // takes PickID; false cancels it and the element keeps its record.
    host->Answers = {true};
    key(edit, Qt::Key_Return);
    EXPECT_EQ(host->Shown, 1);
    EXPECT_EQ(list.Log.value(0), QStringLiteral("SetFilterString:Ге\r\nвторая"));
    EXPECT_EQ(e->IDInt(), a);
    EXPECT_EQ(edit->text(), QStringLiteral("Австрия"));
    EXPECT_TRUE(resolvedStyle(*edit));

    // A double click on a resolved field opens the picker on the current record.
    list.Log.clear();
    host->Answers = {false};
    doubleClick(edit);
    EXPECT_EQ(host->Shown, 2);
    EXPECT_EQ(list.Log.value(0), QStringLiteral("FindRec:%1").arg(a));
    EXPECT_EQ(e->IDInt(), a);

    // Down, and the button itself.
    host->Answers = {false, false};
    key(edit, Qt::Key_Down);
    edit->Button()->click();
    // The counter runs through the whole test: one for Enter, one for the double click, and two
    // here.
    EXPECT_EQ(host->Shown, 4);
    EXPECT_EQ(e->IDInt(), a);

    // Without CanUseEnter, Enter is a typed key: the record is forgotten, no picker.
    auto *edit2 = new TzvComboEdit(&form);
    // The last argument switches off CanUseEnter; the empty braces leave both optional callbacks
    // unset.
    TzvRefElement *e2 = BindComboEditToElement(edit2, RefElementClass<TestCountriesElement>(), QString(), {}, {}, false);
    e2->SetIDInt(a);
    key(edit2, Qt::Key_Return);
    EXPECT_EQ(e2->ID(), QString());
    EXPECT_EQ(host->Shown, 4);

    // Without direct input keys change nothing.
    e2->SetIDInt(a);
    edit2->SetDirectInput(false);
    // The text is checked as well as the ID, since a blocked key must not reach the field either.
    key(edit2, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(e2->IDInt(), a);
    EXPECT_EQ(edit2->text(), QStringLiteral("Австрия"));
}

TEST_F(references_ui, GetElementBindingErrorsAndSynchronizeTo)
{
    QLineEdit plain;
    // The flag decides what a missing element means: false returns null, true raises an error with
    // the message checked next.
    EXPECT_EQ(GetElement(&plain, false), nullptr);
    EXPECT_EQ(messageOf([&] { GetElement(&plain, true); }), QStringLiteral("GetElement: искомый объект типа tzvRefElement не найден"));
    EXPECT_EQ(messageOf([&] { BindComboEditToElement(nullptr, RefElementClass<TestCountriesElement>()); }),
              QStringLiteral("Comboedit не назначен"));
    TzvComboEdit unbound;
    EXPECT_EQ(messageOf([&] { BindComboEditToElement(&unbound, TzvRefElementClass()); }), QStringLiteral("ElementClass не назначен"));

    QWidget form;
    auto *from = new TzvComboEdit(&form);
    auto *same = new TzvComboEdit(&form);
    auto *other = new TzvComboEdit(&form);
    int sameEvents = 0, otherEvents = 0;
    TzvRefElement *src = BindComboEditToElement(from, RefElementClass<TestCountriesElement>());
    TzvRefElement *eSame = BindComboEditToElement(same, RefElementClass<TestCountriesElement>(), QString(), [&](QObject *) { ++sameEvents; });
    TzvRefElement *eOther = BindComboEditToElement(other, RefElementClass<TestCountriesElement>(), QString(), [&](QObject *) { ++otherEvents; });
    src->SetIDInt(a);
    eSame->SetIDInt(a);
    // Setting the ID above has already raised an event, so the counter restarts to measure the
    // synchronisation alone.
    sameEvents = 0;
    // The list includes a field that already has this ID and the source itself. The first must
    // stay silent, while the third field takes the ID and raises one event.
    src->SynchronizeTo(QList<QObject *>{same, other, from});
    EXPECT_EQ(sameEvents, 0);
    EXPECT_EQ(otherEvents, 1);
    EXPECT_EQ(eOther->IDInt(), a);
    EXPECT_EQ(other->text(), QStringLiteral("Австрия"));

    // Onto a filter tree: the tree checks that ID alone.
    const DemoReferences demo = FillDemoReferences(db());
    CheckTreeView tree;
    auto *h = new TTreeViewHelperStorages(&tree);
    // The list is generated before synchronising, because an ID can be checked only on a node that
    // exists.
    h->GenerateList();
    TestStoragesElement storage;
    const qint64 id = demo.StoragesByCity[1][3];
    storage.SetIDInt(id);
    storage.SynchronizeTo(&tree);
    EXPECT_EQ(h->GetCheckedIDsArr(), TInt64DynArray{id});
    // And the tree gives its single choice back to the element through the base accessors.
    storage.SetID(QString());
    h->SynchronizeTo(&storage);
    EXPECT_EQ(storage.IDInt(), id);
    EXPECT_EQ(storage.AsString(QStringLiteral("NAME")), value(QStringLiteral("select name from orgs where id = :id"), {id}).toString());
}

// An edit form registered with the Qt host: a dialog that copies one line edit to NAME. Once
// shown, its "user" runs OnShown (types and presses OK).
class TTestEditCountriesForm : public QDialog, public IRefEditForm
{
public:
    explicit TTestEditCountriesForm(QWidget *parent) : QDialog(parent), Name(new QLineEdit(this)) { Name->setObjectName(QStringLiteral("EditName")); }
    QLineEdit *Name;
    // Stands in for the user; it may stay empty, and then showing the dialog triggers nothing.
    std::function<void(TTestEditCountriesForm *)> OnShown;
    void ValuesToForm(TzvRefElement *e) override { Name->setText(e->AsString(QStringLiteral("NAME"))); }
    void FormToValues(TzvRefElement *e) override { e->SetValue(QStringLiteral("NAME"), Name->text()); }

protected:
    // The zero timer postpones the callback until the dialog's modal loop runs, so that accept()
    // can end that loop. Naming the dialog as context drops the call if the dialog is destroyed
    // first.
    void showEvent(QShowEvent *ev) override
    {
        QDialog::showEvent(ev);
        if (OnShown)
            QTimer::singleShot(0, this, [this] { OnShown(this); });
    }
};

TEST_F(references_ui, QtHostCreatesRegisteredFormsAndShowsThemModally)
{
    RegisterRefDialogHost();
    // The cast confirms that the Qt host is installed, so the dialogs below are real ones and not
    // answers queued in the fixture.
    ASSERT_NE(dynamic_cast<TRefDialogHostQt *>(RefDialogHost()), nullptr);
    QWidget owner;
    TzvRefElement *e = new TestCountriesElement(&owner);
    e->SetIDInt(a);
    QPointer<QWidget> seenParent;
    // The factory captures a local by reference, which works because it is called inside
    // UpdateDialog below, while that local is alive.
    RegisterRefEditForm(QStringLiteral("TTestEditCountriesForm"), [&](QWidget *parent) {
        auto *f = new TTestEditCountriesForm(parent);
        seenParent = parent;
        f->OnShown = [](TTestEditCountriesForm *form) {
            // The name is already in the edit when the dialog appears, so ValuesToForm has run
            // before showing.
            EXPECT_EQ(form->Name->text(), QStringLiteral("Австрия"));
            form->Name->setText(QStringLiteral("Австрия-2"));
            form->accept();
        };
        return f;
    });
    // True means the dialog was accepted and the new name has reached the database: the query
    // below reads the row, not the element. The dialog's parent is the element's own parent, the
    // owner widget.
    EXPECT_TRUE(e->UpdateDialog());
    EXPECT_EQ(seenParent.data(), &owner);
    EXPECT_EQ(value(QStringLiteral("select name from countries where id = :id"), {a}).toString(), QStringLiteral("Австрия-2"));

    // A list form class nobody registered: no picker.
    EXPECT_FALSE(e->SelectDialog());
}

TEST_F(references_ui, ScreenshotOfThreeBoundFields)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Привязанные поля"));
    auto *layout = new QFormLayout(&form);
    auto *resolved = new TzvComboEdit(&form);
    auto *missing = new TzvComboEdit(&form);
    auto *typed = new TzvComboEdit(&form);
    layout->addRow(QStringLiteral("Страна:"), resolved);
    layout->addRow(QStringLiteral("Удалённая:"), missing);
    layout->addRow(QStringLiteral("Поиск:"), typed);
    BindComboEditToElement(resolved, RefElementClass<TestCountriesElement>())->SetIDInt(a);
    // No country has this id, so the field shows the not-found text.
    BindComboEditToElement(missing, RefElementClass<TestCountriesElement>())->SetIDInt(987654);
    BindComboEditToElement(typed, RefElementClass<TestCountriesElement>());
    // All three events carry Key_A; the letters come from the text, and together they give "Гер".
    for (const QString &ch : {QStringLiteral("Г"), QStringLiteral("е"), QStringLiteral("р")})
        key(typed, Qt::Key_A, Qt::NoModifier, ch);
    form.resize(360, 120);
    form.show();
    // Pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_EQ(resolved->text(), QStringLiteral("Австрия"));
    EXPECT_EQ(missing->text(), QStringLiteral("( Не найдено! )"));
    EXPECT_EQ(typed->text(), QStringLiteral("Гер"));
    EXPECT_TRUE(unresolvedStyle(*typed));
    // The path is fixed, so each run overwrites the picture, and the test fails where /tmp cannot
    // be written.
    const QString file = QStringLiteral("/tmp/references_bound_fields.png");
    EXPECT_TRUE(form.grab().save(file));
}
