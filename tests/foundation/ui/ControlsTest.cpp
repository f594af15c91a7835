/*
 * Tries the widget helpers on real Qt widgets built inside each test, and judges them by their
 * outcome: visibility and enabled flags, geometry, ini values, drawn pixels and received events.
 * Three small functions at the top build menus, list hidden actions and turn a thrown Exception
 * into its text. The main form, the control bar folder and the UI port are state shared by the
 * whole process, so a test that sets one of them resets it before it ends.
 */
#include "Exceptions.h"
#include "IniFile.h"
#include "Pictures.h"
#include "RecordingUiPort.h"
#include "TickStamp.h"
#include "WidgetPictures.h"
#include "zvControls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

namespace {
// A "-" stands for a separator. Without a parent the caller owns the menu.
QMenu *menuOf(const QStringList &items, QWidget *parent = nullptr)
{
    auto *m = new QMenu(parent);
    for (const QString &s : items)
        if (s == QLatin1String("-"))
            m->addSeparator();
        else
            m->addAction(s);
    return m;
}

// Positions count separators too, so they match the order of the list given to menuOf.
QList<int> hiddenIndexes(QMenu *m)
{
    QList<int> list;
    const auto actions = m->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->isVisible())
            list << i;
    return list;
}

// An empty result means nothing was thrown, which then fails the comparison with the expected
// message.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(foundation_ui, TidyMenuSeparatorsHidesLeadingDoubledAndTrailing)
{
    std::unique_ptr<QMenu> m(menuOf({"-", "A", "-", "-", "B", "-"}));
    TidyMenuSeparators(m.get());
    // Of "-", A, "-", "-", B, "-", the leading separator (0), the second of the pair (3) and the
    // trailing one (5) are hidden. The separator at 2 stays, as it divides A from B.
    EXPECT_EQ(hiddenIndexes(m.get()), (QList<int>{0, 3, 5}));
    EXPECT_TRUE(m->menuAction()->isVisible());

    std::unique_ptr<QMenu> top(menuOf({"X"}));
    QMenu *sub = menuOf({"-", "a", "b"}, top.get());
    // With both items hidden, only a separator is left in the submenu, so its entry in the parent,
    // at index 1 after X, must go as well.
    sub->actions()[1]->setVisible(false);
    sub->actions()[2]->setVisible(false);
    top->addMenu(sub);
    TidyMenuSeparators(top.get());
    EXPECT_FALSE(sub->menuAction()->isVisible());
    EXPECT_EQ(hiddenIndexes(top.get()), QList<int>{1});
}

TEST(foundation_ui, RebuildWindowMenuKeepsOneSetOfItems)
{
    QWidget main;
    SetMainForm(&main);
    QWidget shown, hidden, untitled;
    shown.setWindowTitle(QStringLiteral("Накладная"));
    hidden.setWindowTitle(QStringLiteral("Журнал"));
    shown.show();
    QMenu menu;
    menu.addAction(QStringLiteral("Каскадом"));
    RebuildWindowMenu(&menu);
    // The second call must replace the items of the first. If it added to them, the count below
    // would be 6 and not 3.
    RebuildWindowMenu(&menu);
    QStringList captions;
    int autos = 0;
    for (QAction *a : menu.actions())
        if (a->objectName().startsWith(QLatin1String("NAUTO_"))) {
            ++autos;
            if (!a->isSeparator())
                captions << a->text();
        }
    // main and untitled have no window title and get no item.
    EXPECT_EQ(autos, 3); // one separator, two forms
    // The number depends on the order in which the forms are listed, which the test leaves open.
    EXPECT_TRUE(captions.contains(QStringLiteral("1: Накладная")) || captions.contains(QStringLiteral("2: Накладная")));
    bool hiddenMarked = false;
    for (const QString &c : captions)
        hiddenMarked |= c.endsWith(QStringLiteral(": Журнал - скрыто"));
    EXPECT_TRUE(hiddenMarked) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Каскадом"));
    // main is destroyed at the end of the test, so the pointer to it is cleared first.
    SetMainForm(nullptr);
}

TEST(foundation_ui, EnablingModesRememberAndRestore)
{
    QWidget form;
    auto *a = new QPushButton(&form);
    auto *b = new QLineEdit(&form);
    // b is disabled beforehand to tell restoring from plain enabling: after emRestore it must
    // still be disabled.
    b->setEnabled(false);
    auto *box = new QWidget(&form);
    auto *c = new QPushButton(box);
    EnableChildControls(&form, emRememberDisable, true);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(c->isEnabled());
    // Created after the states were remembered, so emRestore has nothing to apply to it.
    auto *added = new QPushButton(&form);
    added->setEnabled(false);
    EnableChildControls(&form, emRestore, true);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(added->isEnabled()); // no remembered state: left alone

    // Only direct push buttons are disabled. box is no push button and stays enabled, which
    // matters because a Qt child of a disabled parent reports itself disabled too.
    EnableChildControlsOfClasses(&form, emDisable, {&QPushButton::staticMetaObject}, false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(c->isEnabled()); // not recursive
    // b is left out by its class, so it stays disabled while a is enabled again.
    EnableChildControlsExcept(&form, emEnable, {}, {&QLineEdit::staticMetaObject}, true);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
}

TEST(foundation_ui, AdjustControlToParentHalfGrowth)
{
    QWidget container;
    container.resize(400, 300);
    auto *child = new QLabel(&container);
    child->setGeometry(100, 50, 80, 20);
    // Must come before the resize: the later calls measure growth from the sizes known at this
    // point.
    AttachCoordHelpers(&container);
    container.resize(500, 340);
    // The container grew by 100 x 40. This call moves the child right by half of the growth, 100 +
    // 100 / 2 = 150, and leaves its top at 50.
    AdjustControlToParent(child, nullptr, 1, 1);
    EXPECT_EQ(child->geometry(), QRect(150, 50, 80, 20));
    // Here the whole growth goes to the size: 80 + 100 = 180 wide and 20 + 40 = 60 high. It is
    // still counted from the attached sizes, not from the previous call.
    AdjustControlToParent(child, nullptr, 4 | 8, 0);
    EXPECT_EQ(child->geometry(), QRect(150, 50, 180, 60));
    QObject notAControl;
    EXPECT_EQ(errorOf([&] { TControlCoordHelper h(&notAControl); }),
              QStringLiteral("AOwner для TControlCoordHelper может быть только объект типа TControl"));
    QPushButton plain;
    EXPECT_EQ(errorOf([&] { ClickDropdownBtn(&plain); }),
              QStringLiteral("Функция ClickDropdownBtn может выполняться только на объектах класса TToolButton"));
}

namespace {
class TTestBarForm : public QWidget
{
};
} // namespace

TEST(foundation_ui, ControlBarLayoutFileAndRestore)
{
    QTemporaryDir dir;
    // Keeps the layout file inside the temporary folder, away from the usual one.
    SetControlBarsFolderForTests(dir.path());
    const QString oldName = dir.filePath(QStringLiteral("Toolbars.ini"));
    {
        // The block closes the file, so its content is on disk before RestoreControlBar looks for
        // it.
        QFile f(oldName);
        f.open(QIODevice::WriteOnly);
        f.write("[QWidget]\r\nBandA_Left=33\r\nBandA_Top=4\r\nBandB_Visible=0\r\n");
    }
    // form and bar are plain QWidgets, which is why the section is [QWidget]. The keys are the
    // object name of the band plus a suffix such as _Left.
    QWidget form;
    auto *bar = new QWidget(&form);
    auto *bandA = new QToolBar(bar);
    bandA->setObjectName(QStringLiteral("BandA"));
    bandA->setGeometry(0, 0, 100, 24);
    auto *bandB = new QToolBar(bar);
    bandB->setObjectName(QStringLiteral("BandB"));
    bandB->setGeometry(100, 0, 100, 24);
    // The first restore finds only the old file name, renames the file to Controlbars.ini and then
    // applies it: bandA moves to 33, 4.
    RestoreControlBar(bar, true, {bandB});
    EXPECT_FALSE(QFile::exists(oldName));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Controlbars.ini"))));
    EXPECT_EQ(bandA->pos(), QPoint(33, 4));
    EXPECT_FALSE(bandB->isHidden()); // excepted: visible despite _Visible=0
    // With no exceptions given, the stored BandB_Visible=0 takes effect.
    RestoreControlBar(bar, true);
    EXPECT_TRUE(bandB->isHidden());

    // An old file is never moved over an existing one.
    {
        QFile f(oldName);
        f.open(QIODevice::WriteOnly);
        f.write("[QWidget]\r\nBandA_Left=99\r\n");
    }
    bandB->show();
    SaveControlBar(bar);
    EXPECT_TRUE(QFile::exists(oldName));
    IniFile ini(ControlBarsIniFileName());
    // 33 is the place bandA was restored to. The 99 in the second old file must not get through.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("QWidget"), QStringLiteral("BandA_Left"), -1), 33);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("QWidget"), QStringLiteral("BandB_Width"), -1), 100);
    // form is never shown, so bandB isn't really visible on screen. What is saved is the band's
    // own hidden flag, cleared by show() above.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("QWidget"), QStringLiteral("BandB_Visible"), false));
    ClearControlBarLayout(bar);
    EXPECT_FALSE(IniFile(ControlBarsIniFileName()).SectionExists(QStringLiteral("QWidget")));

    // Without a file every band stays in place.
    QTemporaryDir empty;
    SetControlBarsFolderForTests(empty.path());
    // Differs from the restored 33, 4, so a layout remembered from the first folder would show up
    // here.
    bandA->move(7, 8);
    RestoreControlBar(bar, true);
    EXPECT_EQ(bandA->pos(), QPoint(7, 8));
    EXPECT_FALSE(bandB->isHidden());
    // A bar without a parent is refused by both functions, each naming itself in the message.
    QWidget orphan;
    EXPECT_EQ(errorOf([&] { RestoreControlBar(&orphan, true); }),
              QStringLiteral("Функция RestoreControlBar рассчитана на то, что ControlBar имеет предка"));
    EXPECT_EQ(errorOf([&] { SaveControlBar(&orphan); }),
              QStringLiteral("Функция SaveControlBar рассчитана на то, что ControlBar имеет предка"));
    SetControlBarsFolderForTests(QString());
}

TEST(foundation_ui, TileFormsOutsideMdiWarnsThroughPort)
{
    auto port = std::make_shared<TRecordingUiPort>();
    auto previous = SetUiPort(port);
    TileForms();
    // The previous port is put back before the checks, because a failing ASSERT leaves the test at
    // once and would keep the recording port in place.
    SetUiPort(previous);
    const auto shown = port->Records(UiRecord::ShowHint);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Не реализовано в SDI-интерфейсе"));
    EXPECT_EQ(shown[0].HintType, mtWarning);
}

TEST(foundation_ui, IniMenuItemsWithHintAndShortcut)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("m.ini"));
    {
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        // Three forms of line: a hint followed by // and a quoted shortcut, a separator named "-",
        // and a value that is only a quoted text, which is taken as the hint and not as a
        // shortcut.
        f.write("[Menu]\r\nReport=Print the report // \"Ctrl+P\"\r\n-=\r\nPlain=\"just a hint\"\r\n");
    }
    IniFile ini(name);
    QMenu menu;
    QStringList clicked;
    AddIniMenuItems(ini, QStringLiteral("Menu"), &menu, [&](QAction *a) { clicked << a->text(); });
    const auto actions = menu.actions();
    // Three lines give four actions, since a separator is put in front of the added items even
    // though the menu was empty.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Report"));
    EXPECT_EQ(actions[1]->toolTip(), QStringLiteral("Print the report"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    // A line named "-" is a separator line, never an item reading "-".
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_TRUE(actions[2]->text().isEmpty());
    EXPECT_TRUE(actions[3]->shortcut().isEmpty());
    EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("just a hint"));
    actions[3]->trigger();
    EXPECT_EQ(clicked, QStringList{"Plain"});
    QMenu none;
    // A missing section adds nothing, not even the leading separator.
    AddIniMenuItems(ini, QStringLiteral("Missing"), &none, {});
    EXPECT_TRUE(none.actions().isEmpty());
}

TEST(foundation_ui, DrawCellTextPlacesLines)
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The expected heights are worked out from the font in use, so the test doesn't depend on
    // which font the machine has.
    const QFontMetrics fm(p.font());
    const QRect cell(10, 10, 200, 60);
    p.setPen(Qt::black);
    // The returned rectangle is the cell less 2 pixels on the left and right, which leaves 196 of
    // the 200 for text.
    const QRect one = DrawCellText(p, cell, QStringLiteral("коротко"), taLeftJustify, false, tlCenter);
    EXPECT_EQ(one, cell.adjusted(2, 0, -2, 0));
    {
        // One line, vertically centred: the inked rows sit around the cell's middle.
        const QImage snap = img.copy();
        // Finds the first and last rows with a dark pixel. -1 means that nothing was drawn, and
        // the ASSERT below catches it.
        int first = -1, last = -1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (qGray(snap.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        ASSERT_GE(first, 0);
        EXPECT_LT(last - first, fm.height() + 1);
        EXPECT_NEAR((first + last) / 2.0, cell.center().y(), fm.height() / 2.0);
        img.fill(Qt::white);
    }
    const QString longText = QStringLiteral("слово ").repeated(40);
    const QRect tall(10, 10, 200, 3 * fm.height());
    const QRect drawn = DrawCellText(p, tall, longText, taLeftJustify, false, tlBottom);
    const int needed = fm.boundingRect(QRect(0, 0, 196, 0), Qt::TextWordWrap | Qt::TextExpandTabs, longText).height();
    // Whether forty words fit three lines depends on the font, so both outcomes are allowed for.
    // Text that fits is set against the bottom; text that is too tall starts at the top of the
    // cell, so its beginning stays readable.
    if (needed < tall.height())
        EXPECT_EQ(drawn.top(), tall.y() + tall.height() - needed - 2);
    else
        EXPECT_EQ(drawn.top(), tall.top());
    const QRect medium(10, 10, 200, 5 * fm.height());
    const QString twoLines = QStringLiteral("слово ").repeated(8);
    const int need2 = fm.boundingRect(QRect(0, 0, 196, 0), Qt::TextWordWrap | Qt::TextExpandTabs, twoLines).height();
    // Makes sure the text fits, so that bottom alignment is really tested, whichever branch was
    // taken above.
    ASSERT_LT(need2, medium.height());
    const QRect bottom = DrawCellText(p, medium, twoLines, taLeftJustify, false, tlBottom);
    EXPECT_EQ(bottom.top() + need2, medium.y() + medium.height() - 2); // ends 2 pixels above the bottom
    // A short memo with its own line breaks: one line in a row one line high, its lines one under
    // the other in a taller row.
    const auto inkedRows = [&](const QRect &c) {
        img.fill(Qt::white);
        p.end();
        p.begin(&img);
        // begin() resets the painter to its defaults, so the pen has to be set again.
        p.setPen(Qt::black);
        DrawCellText(p, c, QStringLiteral("0104601234567890\r\n0104609876543210"), taLeftJustify, false, tlTop);
        const QImage snap = img.copy();
        int first = -1, last = -1;
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                if (qGray(snap.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    EXPECT_LE(inkedRows(QRect(10, 10, 280, fm.height() + 2)), fm.height());
    EXPECT_GT(inkedRows(QRect(10, 10, 280, 3 * fm.height())), fm.height());
    p.end();
    // Measuring at the inner width of 196 must agree with the height that the drawing was checked
    // against.
    EXPECT_EQ(CalcTextRect(QFont(), twoLines, 196, taLeftJustify, false).height(), need2);
}

TEST(foundation_ui, FileIconsCachedByUpperCasedExtension)
{
    QList<QIcon> images;
    QHash<QString, int> cache;
    // The cache maps an extension to a position in images, so the two must be passed together.
    // a.TXT adds icon 0 under ".TXT"; b.txt finds the same key after upper-casing and adds
    // nothing; c.pdf then gets 1.
    const int a = GetFileIconIndex(QStringLiteral("a.TXT"), images, cache);
    const int b = GetFileIconIndex(QStringLiteral("b.txt"), images, cache);
    EXPECT_EQ(a, b);
    EXPECT_EQ(images.size(), 1);
    EXPECT_TRUE(cache.contains(QStringLiteral(".TXT")));
    EXPECT_EQ(GetFileIconIndex(QStringLiteral("c.pdf"), images, cache), 1);
}

TEST(foundation_ui, ComboHelperShadesEvenUnselectedRows)
{
    QComboBox combo;
    for (int i = 0; i < 6; ++i)
        combo.addItem(QStringLiteral("строка %1").arg(i));
    auto *helper = new TComboBoxDrawHelper(&combo);
    QPalette pal;
    // Each role gets a colour of its own, so a single pixel tells which one filled the row.
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
    QList<int> shaded;
    for (int row = 0; row < 6; ++row) {
        QImage img(100, 20, QImage::Format_RGB32);
        // Black is none of the three colours, so a row left unpainted can't pass for a shaded one.
        img.fill(Qt::black);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 100, 20);
        opt.palette = pal;
        helper->paint(&p, opt, combo.model()->index(row, 0));
        p.end();
        // The top right corner is sampled because the short text starts at the left and doesn't
        // reach it.
        if (QColor(img.pixel(99, 0)) == QColor(200, 200, 200))
            shaded << row;
    }
    EXPECT_EQ(shaded, (QList<int>{0, 2, 4}));
    // Row 2 would be shaded, but selection comes first and gives the highlight colour.
    EXPECT_EQ(helper->RowBackground(2, true, pal), QColor(0, 0, 200));
    QLabel notCombo;
    EXPECT_EQ(errorOf([&] { TComboBoxDrawHelper h(&notCombo); }), QStringLiteral("Только для TCombobox"));
}

namespace {
// Counts the form messages numbered 1500. Q_OBJECT gives the class a meta-object of its own;
// without it staticMetaObject would be that of QWidget and the search by class would match other
// widgets.
class TFinderForm : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    int events = 0;
    bool event(QEvent *e) override
    {
        // The type is checked first, because the cast is valid only for a TFormMessageEvent. The
        // event still goes on to QWidget.
        if (e->type() == TFormMessageEvent::eventType() && static_cast<TFormMessageEvent *>(e)->Msg == 1500)
            ++events;
        return QWidget::event(e);
    }
};
} // namespace

TEST(foundation_ui, FindersFormsAndMessages)
{
    TFinderForm *a = nullptr;
    // The function calls the given factory, shows the form it returns and leaves no override
    // cursor behind.
    QWidget *made = CreateFormWithWaitCursor([&a](QWidget *owner) {
        a = new TFinderForm(owner);
        a->setObjectName(QStringLiteral("FormA"));
        a->setWindowTitle(QStringLiteral("Первая"));
        return a;
    });
    EXPECT_EQ(made, a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    TFinderForm b;
    b.setWindowTitle(QStringLiteral("Вторая"));
    // b is never shown. Passing true limits the search to visible forms and so gives a for
    // certain; with false either form may come first.
    EXPECT_EQ(FindFormByClass(&TFinderForm::staticMetaObject, nullptr, true), a);
    EXPECT_EQ(FindFormByClass(&TFinderForm::staticMetaObject, nullptr, false) != nullptr, true);
    EXPECT_EQ(FindFormByClassName(QStringLiteral("tfinderform"), nullptr, true), a);
    QWidget *afterA = FindFormByClass(&TFinderForm::staticMetaObject, a, false);
    // The order of the top-level forms isn't fixed: b may come before a, and then a search that
    // starts after a finds nothing.
    EXPECT_TRUE(afterA == &b || afterA == nullptr);
    EXPECT_TRUE(IsDocumentForm(a));
    b.setWindowTitle(QString());
    EXPECT_FALSE(IsDocumentForm(&b));

    auto *btn = new QPushButton(a);
    btn->setObjectName(QStringLiteral("OkBtn"));
    // The tag is an ordinary dynamic property named "Tag", which is what the search for 7 reads.
    btn->setProperty("Tag", 7);
    auto *panel = new QWidget(a);
    auto *inner = new QPushButton(panel);
    inner->setObjectName(QStringLiteral("Inner"));
    EXPECT_EQ(FindChildControl(a, {&QPushButton::staticMetaObject}, 7), btn);
    // Names are compared without regard to case, so "inner" finds Inner, even inside panel.
    EXPECT_EQ(FindChildControl(a, {&QPushButton::staticMetaObject}, AnyTag, QStringLiteral("inner")), inner);
    // Passing btn continues the search after it, so repeated calls can walk through the matches.
    EXPECT_EQ(FindChildControl(a, {&QPushButton::staticMetaObject}, AnyTag, QString(), btn), inner);
    // The last argument turns off the descent into children. Inner lies in panel, not directly in
    // a, so it isn't found.
    EXPECT_EQ(FindChildControl(a, {&QPushButton::staticMetaObject}, AnyTag, QStringLiteral("inner"), nullptr, false),
              nullptr);
    EXPECT_EQ(FindOwnedComponent(a, {&QPushButton::staticMetaObject}, nullptr, QStringLiteral("OKBTN")), btn);
    // Gives the position of the first class the object inherits from: a push button is no QLabel,
    // but it is a QWidget, hence 1.
    EXPECT_EQ(IndexOfClass(inner, {&QLabel::staticMetaObject, &QWidget::staticMetaObject}), 1);
    EXPECT_EQ(IndexOfControl(inner, {btn, inner}), 1);
    // A child widget counts as hidden until it is shown. Without this call the check that panel
    // stays visible would fail.
    panel->show();
    SetComponentsVisibleByClass(a, false, {&QPushButton::staticMetaObject});
    EXPECT_TRUE(btn->isHidden());
    EXPECT_FALSE(panel->isHidden());

    PostMessageToAllForms(1500, 1, 2);
    // The messages are only queued by the call above; the counters change when the queue is
    // delivered. b gets its message although it is hidden.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(a->events, 1);
    EXPECT_EQ(b.events, 1);
    // a was created with new and is deleted by hand after its last use; its buttons and panel go
    // with it.
    delete a;
}

#include "ControlsTest.moc"
