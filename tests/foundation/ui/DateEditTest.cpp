// The date box: an empty date shows blank, digits typed into a blank box make a date, the
// calendar and the arrows start from today, and wiping the text empties the box again; the
// dialogs' date boxes are the same box.
#include "DateEdit.h"
#include "DateTime.h"
#include "DialogParts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The press and release go straight to the given widget, not to whichever one has the focus. The
// text is what an edit would insert, so command keys such as Delete leave it empty. Draining the
// event queue at the end lets posted work run before the caller checks anything.
void DateKey(QWidget *to, int key, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &release);
    QApplication::processEvents();
}

void TypeDate(QWidget *to, const QString &digits)
{
    // Qt numbers its digit keys in sequence, so '7' becomes Qt::Key_0 + 7, which is Key_7. A dot
    // is sent as Key_Period. Any other character goes out as Key_Slash with its own text, so pass
    // only digits, dots and slashes.
    for (const QChar ch : digits)
        DateKey(to, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_Slash,
                QString(ch));
}

// A shown box with the focus, emptied.
std::unique_ptr<DateEdit> EmptyDateBox(DateTime before = 0)
{
    auto box = std::make_unique<DateEdit>();
    box->show();
    // Keyboard focus belongs to the active window, so this parentless box is activated before it
    // asks for the focus.
    box->activateWindow();
    box->setFocus();
    // A nonzero date is put in first and then wiped by the SetDate(0) below. The box is then empty
    // but has held a date, and remains of that date would show up in what is typed next.
    if (before)
        box->SetDate(before);
    box->SetDate(0);
    QApplication::processEvents();
    return box;
}

DateTime DayOfDate(int y, int m, int d) { return dt::FromQDate(QDate(y, m, d)); }

TEST(foundation_DateEdit, AnEmptyDateShowsBlankAndReadsBackAsZero)
{
    DateEdit box;
    box.SetDate(0);
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.text().trimmed(), QString());
    EXPECT_EQ(box.Date(), 0);
    box.SetDate(DayOfDate(2024, 3, 5));
    EXPECT_EQ(box.text(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(box.Date(), DayOfDate(2024, 3, 5));
    // A date with a time keeps its day; the empty date with a time is still empty.
    box.SetDate(DayOfDate(2024, 3, 6) + 0.5);
    EXPECT_EQ(box.Date(), DayOfDate(2024, 3, 6));
    // The value is not zero, but its whole part, the day, is. Emptiness therefore depends on the
    // day part: 0.25 must read back as 0, not as 0.25.
    box.SetDate(0.25);
    EXPECT_EQ(box.text().trimmed(), QString());
    EXPECT_EQ(box.Date(), 0);
}

TEST(foundation_DateEdit, DigitsTypedIntoAnEmptyBoxMakeTheDate)
{
    struct Case
    {
        const char *typed;
        QDate expected;
        DateTime before;   // the date the box held before it was emptied
    } cases[] = {
        {"01012025", QDate(2025, 1, 1), 0},
        {"31122024", QDate(2024, 12, 31), 0},
        {"15062023", QDate(2023, 6, 15), DayOfDate(2020, 2, 29)},
    };
    for (const Case &c : cases) {
        // The third row fills the box with 29.02.2020 before emptying it. A day, month or year
        // surviving from that leap day could spoil 15062023, so the row proves that typing starts
        // from nothing.
        auto box = EmptyDateBox(c.before);
        // Digits typed into a filled box would replace parts of its date instead, so the row stops
        // here if the box is not empty.
        ASSERT_TRUE(box->IsEmpty());
        TypeDate(box.get(), QLatin1String(c.typed));
        EXPECT_EQ(box->text(), c.expected.toString(QStringLiteral("dd.MM.yyyy"))) << c.typed;
        EXPECT_EQ(box->Date(), dt::FromQDate(c.expected)) << c.typed;
        // Leaving the box keeps what was typed.
        DateKey(box.get(), Qt::Key_Return);
        // Qt's spin boxes interpret pending text on Return and again when the focus leaves, and
        // either step could rewrite the date. Hence the second comparison.
        box->clearFocus();
        EXPECT_EQ(box->Date(), dt::FromQDate(c.expected)) << c.typed;
    }
}

TEST(foundation_DateEdit, WipingTheTextEmptiesTheBox)
{
    // The whole text selected, then Delete or Backspace.
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
        auto box = EmptyDateBox();
        box->SetDate(DayOfDate(2025, 1, 1));
        box->selectAll();
        DateKey(box.get(), key);
        EXPECT_TRUE(box->IsEmpty()) << key;
        EXPECT_EQ(box->text().trimmed(), QString());
        EXPECT_EQ(box->Date(), 0);
        box->clearFocus();
        EXPECT_EQ(box->Date(), 0) << "leaving the box keeps it empty";
        // Typing again after wiping works as in a box that was empty from the start.
        box->setFocus();
        // The day comes first: 02 03 2026 is 2 March 2026, not 3 February.
        TypeDate(box.get(), QStringLiteral("02032026"));
        EXPECT_EQ(box->Date(), DayOfDate(2026, 3, 2));
    }
    // The whole text cut away: leaving the box leaves it empty, not back at the former date.
    auto box = EmptyDateBox();
    box->SetDate(DayOfDate(2025, 1, 1));
    box->selectAll();
    // Cutting is another way to lose the text than Delete or Backspace. The control modifier makes
    // this a shortcut, so the "x" is not typed.
    DateKey(box.get(), Qt::Key_X, QStringLiteral("x"), Qt::ControlModifier);
    EXPECT_EQ(box->text().trimmed(), QString());
    box->clearFocus();
    EXPECT_TRUE(box->IsEmpty());
    EXPECT_EQ(box->Date(), 0);
    // Delete in a box that is empty already leaves it so.
    DateKey(box.get(), Qt::Key_Delete);
    EXPECT_EQ(box->Date(), 0);
    // A read-only box keeps its date.
    box->SetDate(DayOfDate(2025, 1, 1));
    box->setReadOnly(true);
    box->setFocus();
    box->selectAll();
    DateKey(box.get(), Qt::Key_Delete);
    EXPECT_EQ(box->Date(), DayOfDate(2025, 1, 1));
}

TEST(foundation_DateEdit, TheCalendarAndTheArrowsStartAtToday)
{
    // Both blocks below compare with this one reading of the current day.
    const QDate today = QDate::currentDate();
    {
        auto box = EmptyDateBox();
        // A click on the drop-down arrow at the right.
        const QPointF arrow(box->width() - 6, box->height() / 2);
        // Only a press is sent, and that is enough to open the calendar. The point lies 6 pixels
        // in from the right edge at half height, and the event needs it in both box and screen
        // coordinates.
        QMouseEvent press(QEvent::MouseButtonPress, arrow, box->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(box.get(), &press);
        QApplication::processEvents();
        QCalendarWidget *c = box->calendarWidget();
        // QDateEdit gives no calendar when its popup is switched off, so the pointer is checked
        // before it is used.
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isVisible());
        // These are the year and month of the page on display, not a chosen date. The page can
        // stand at today while the box is still empty.
        EXPECT_EQ(c->yearShown(), today.year());
        EXPECT_EQ(c->monthShown(), today.month());
        EXPECT_TRUE(box->IsEmpty()) << "opening the calendar chooses nothing";
        // A day clicked in the calendar becomes the box's date.
        emit c->clicked(QDate(2025, 1, 1));
        QApplication::processEvents();
        EXPECT_EQ(box->Date(), DayOfDate(2025, 1, 1));
        EXPECT_EQ(box->text(), QStringLiteral("01.01.2025"));
    }
    {
        auto box = EmptyDateBox();
        // The first step up from empty lands on today itself, not on the day after.
        DateKey(box.get(), Qt::Key_Up);
        EXPECT_EQ(box->Date(), dt::FromQDate(today));
    }
}

// A click at a character of the box's text, as a person clicks it (on the line edit).
void ClickAtCharacter(DateEdit *box, int position)
{
    QLineEdit *l = box->findChild<QLineEdit *>();
    int x = 0;
    // The scan moves right pixel by pixel until the line edit reports the wanted cursor position.
    // The width bounds it, so a position beyond the text still ends the loop.
    while (x < l->width() && l->cursorPositionAt(QPoint(x, l->height() / 2)) < position)
        ++x;
    const QPointF at(x + 1, l->height() / 2);
    // Qt's button state describes the moment after the event, so the release carries no pressed
    // button while the press carries the left one.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, l->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(l, &e);
    }
    QApplication::processEvents();
}

TEST(foundation_DateEdit, DigitsTypedIntoAFilledBoxReplaceWhatWasChosen)
{
    // Each row starts from 05.03.2024. Typing replaces just the chosen part: a click at character
    // 1 is inside the day, so "18" gives 18.03.2024. With everything selected the whole date is
    // replaced, and a two-digit year such as 25 means 2025.
    const QDate held(2024, 3, 5);
    struct Case
    {
        const char *how;
        std::function<void(DateEdit *)> choose;
        const char *typed;
        QDate expected;
    } cases[] = {
        {"click on the day", [](DateEdit *b) { ClickAtCharacter(b, 1); }, "18", QDate(2024, 3, 18)},
        {"click on the month", [](DateEdit *b) { ClickAtCharacter(b, 4); }, "11", QDate(2024, 11, 5)},
        {"click on the year", [](DateEdit *b) { ClickAtCharacter(b, 8); }, "2025", QDate(2025, 3, 5)},
        {"select all", [](DateEdit *b) { b->selectAll(); }, "16122026", QDate(2026, 12, 16)},
        {"select all, typed with dots", [](DateEdit *b) { b->selectAll(); }, "05.10.2025", QDate(2025, 10, 5)},
        {"select all, a year of two digits with dots", [](DateEdit *b) { b->selectAll(); }, "05.10.25", QDate(2025, 10, 5)},
        {"select all, a year of two digits", [](DateEdit *b) { b->selectAll(); }, "051025", QDate(2025, 10, 5)},
        {"select all, short parts with dots", [](DateEdit *b) { b->selectAll(); }, "5.1.2025", QDate(2025, 1, 5)},
        {"Tab into the box, typed with dots", [](DateEdit *b) {
             // EmptyDateBox already gave the box the focus, so it has to lose it first. Otherwise
             // setFocus would change nothing and no arrival by Tab would take place.
             b->clearFocus();
             b->setFocus(Qt::TabFocusReason);
         }, "17.11.2023", QDate(2023, 11, 17)},
        {"Tab into the box", [](DateEdit *b) {
             b->clearFocus();
             b->setFocus(Qt::TabFocusReason);
         }, "01012025", QDate(2025, 1, 1)},
        {"click on the day, Backspace", [](DateEdit *b) {
             ClickAtCharacter(b, 1);
             DateKey(b, Qt::Key_Backspace);
         }, "07", QDate(2024, 3, 7)},
        {"end of the text, Backspace", [](DateEdit *b) {
             // The cursor goes to the end without selecting. Backspace then removes the 4 of 2024,
             // and the typed "3" completes 2023.
             b->findChild<QLineEdit *>()->end(false);
             DateKey(b, Qt::Key_Backspace);
         }, "3", QDate(2023, 3, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        auto box = EmptyDateBox();
        box->SetDate(dt::FromQDate(held));
        QApplication::processEvents();
        c.choose(box.get());
        TypeDate(box.get(), QLatin1String(c.typed));
        EXPECT_EQ(box->Date(), dt::FromQDate(c.expected));
        box->clearFocus();
        // The text is compared only after the box is left, when short input must stand in full
        // form: "5.1.2025" reads 05.01.2025.
        EXPECT_EQ(box->text(), c.expected.toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(box->Date(), dt::FromQDate(c.expected)) << "leaving the box keeps what was typed";
    }
}

TEST(foundation_DateEdit, TheCalendarSpeaksRussian)
{
    auto box = EmptyDateBox();
    box->SetDate(DayOfDate(2026, 12, 16));
    const QPointF arrow(box->width() - 6, box->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, box->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &press);
    QApplication::processEvents();
    QCalendarWidget *c = box->calendarWidget();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->firstDayOfWeek(), Qt::Monday);
    // Qt itself gives this name to the month button inside its calendar, and the lookup depends on
    // it.
    QToolButton *month = c->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toLower(), QStringLiteral("декабрь"));
    // QLocale counts weekdays from 1 for Monday. Lower case on both sides keeps the check
    // independent of capitalisation.
    EXPECT_EQ(c->locale().dayName(1, QLocale::ShortFormat).toLower(), QStringLiteral("пн"));
    // The calendar sits in a popup window of its own, so that window is hidden to keep it from
    // staying open after the test.
    c->window()->hide();
}

TEST(foundation_DateEdit, TheDialogsDateBoxIsTheSameBox)
{
    QWidget w;
    QDateEdit *e = dialogparts::NewDateEdit(&w, QStringLiteral("EditData"));
    // The factory returns the base type, so the cast is what proves that the object really is a
    // DateEdit.
    ASSERT_NE(qobject_cast<DateEdit *>(e), nullptr);
    dialogparts::SetEditDate(e, 0);
    EXPECT_EQ(e->text().trimmed(), QString());
    EXPECT_EQ(dialogparts::EditDate(e), 0);
    dialogparts::SetEditDate(e, DayOfDate(2026, 5, 9));
    EXPECT_EQ(dialogparts::EditDate(e), DayOfDate(2026, 5, 9));
}

} // namespace
