/*
 * Checks the confirmation, message, query, calendar and in-place editing windows in two ways. Some
 * tests open the real window: a callback is registered with OnModal first, because the call that
 * shows the window blocks until the callback has pressed a button or closed it. Others call the
 * plain routines, which reach a recording port that opens nothing, answers from a queue and keeps
 * a record of each request. The fixture installs that port before each test and puts the former
 * one back afterwards. Values needed after a window closes are copied out inside the callback.
 */
#include "CalendarForm.h"
#include "ConfirmForm1.h"
#include "FormatSettings.h"
#include "GetValDateForm.h"
#include "GetValForm.h"
#include "MessageForm.h"
#include "QueryDateForm.h"
#include "QueryDialogs.h"
#include "QueryDialogsQt.h"
#include "QueryStringForm.h"
#include "RecordingUiPort.h"
#include "ScannerReceiver.h"
#include "zvConfirmUnit.h"
#include "zvMessageUnit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "ModalHelper.h"

namespace {

class foundation_Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Date and number formats are shared by the whole process, so they are set before each
        // test whatever an earlier one left behind.
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        // SetUiPort hands back the port it replaces. TearDown needs it, or later tests would go on
        // talking to this test's recorder.
        previous = SetUiPort(port);
    }
    void TearDown() override { SetUiPort(previous); }
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> previous;
};

TEST_F(foundation_Dialogs, ConfirmButtonsAndCloseBox)
{
    struct Case
    {
        const char *button; // nullptr: the close box
        QString ignore;
        int expected;
    };
    // Closing the window gives 2, the same as the No button, so a caller need not treat it
    // separately. The third button gives 5 and is offered only when it has a text.
    const Case cases[] = {{"BtnOk", {}, 1}, {"BtnNo", {}, 2}, {nullptr, {}, 2}, {"BtnIgnore", QStringLiteral("Пропустить"), 5}};
    for (const auto &c : cases) {
        ConfirmSpec spec;
        spec.Text = QStringLiteral("Удалить?");
        spec.IgnoreText = c.ignore;
        bool ignoreVisible = false;
        // This has to come before ShowConfirmDialog, which does not return until the window is
        // closed.
        OnModal([&](QDialog *d) {
            // Visibility is read while the window is up, because a child of a closed window no
            // longer counts as visible.
            ignoreVisible = d->findChild<QPushButton *>(QStringLiteral("BtnIgnore"))->isVisible();
            if (c.button)
                Click(d, c.button);
            else
                d->close();
        });
        EXPECT_EQ(ShowConfirmDialog(spec), c.expected) << (c.button ? c.button : "close");
        EXPECT_EQ(ignoreVisible, !c.ignore.isEmpty());
    }
}

TEST_F(foundation_Dialogs, ConfirmTextsAndWidening)
{
    TConfirmForm1 f;
    ConfirmSpec blank;
    // Spaces alone count as no text, so the default question must appear instead of an empty
    // label.
    blank.Text = QStringLiteral("   ");
    f.Setup(blank);
    EXPECT_EQ(f.LabelText->text(), QStringLiteral("Подтвердите операцию"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Подтверждение"));
    EXPECT_EQ(f.BtnOk->text(), QStringLiteral("Да"));
    EXPECT_EQ(f.BtnNo->text(), QStringLiteral("Нет"));
    // One row: the strip is as high as the button row.
    EXPECT_EQ(f.BottomPanel->height(), 2 * f.BtnOk->y() + f.BtnOk->height());

    TConfirmForm1 g;
    ConfirmSpec wide;
    wide.Text = QStringLiteral("Удалить?");
    wide.OkText = QStringLiteral("Удалить навсегда");
    wide.IgnoreText = QStringLiteral("Пропустить");
    wide.Caption = QStringLiteral("Удаление");
    g.Setup(wide);
    // A long caption widens its own button to the text plus 16 pixels, while the short "Нет"
    // beside it stays at 75.
    EXPECT_EQ(g.BtnOk->width(), g.BtnOk->fontMetrics().horizontalAdvance(wide.OkText) + 16);
    EXPECT_EQ(g.BtnNo->width(), 75);
    EXPECT_EQ(g.windowTitle(), QStringLiteral("Удаление"));
    EXPECT_EQ(g.LabelText->text(), QStringLiteral("Удалить?"));
    EXPECT_EQ(g.BottomPanel->height(), TConfirmForm1::StripHeight);
    // The two buttons centred in the strip, 7 pixels apart; the third centred below.
    const int w = g.BottomPanel->width();
    // With a strip of 300 and buttons of 120 and 75, the pair takes 120 + 75 + 7 = 202. The first
    // button then starts at 150 - 101 = 49 and the second at 49 + 120 + 7 = 176.
    EXPECT_EQ(g.BtnOk->x(), w / 2 - (g.BtnOk->width() + g.BtnNo->width() + 7) / 2);
    EXPECT_EQ(g.BtnNo->x(), g.BtnOk->x() + g.BtnOk->width() + 7);
    EXPECT_EQ(g.BtnIgnore->x(), w / 2 - g.BtnIgnore->width() / 2);
    EXPECT_GT(g.BtnIgnore->y(), g.BtnOk->y());
}

TEST_F(foundation_Dialogs, ConfirmThroughRecordingPort)
{
    // One answer is queued for two calls. The first takes the 5; the second finds the queue empty,
    // gets the close result, and its record is marked as defaulted.
    port->PushAnswer(5);
    EXPECT_EQ(GetConfirm(QStringLiteral("Удалить?"), QStringLiteral("Пропустить")), 5);
    EXPECT_EQ(GetConfirm(QStringLiteral("Ещё?")), 2); // empty queue: the close result
    const auto recs = port->Records(UiRecord::Confirm);
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].Confirm_.Text, QStringLiteral("Удалить?"));
    EXPECT_EQ(recs[0].Confirm_.IgnoreText, QStringLiteral("Пропустить"));
    EXPECT_TRUE(recs[1].Defaulted);
}

TEST_F(foundation_Dialogs, LongMessageFitsScreenAndCopies)
{
    TMessageForm f;
    // A space after every 50 characters makes 200 breakable chunks, 10200 characters in all, so
    // the text can wrap and must then overflow in height.
    const QString text = QString(10000, QLatin1Char('x')).replace(QRegularExpression(QStringLiteral("(.{50})")),
                                                                  QStringLiteral("\\1 "));
    f.SetMessage(TMessageKind::Error, text, QStringLiteral("Ошибка"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(f.width(), screen.width() - 100);
    EXPECT_LE(f.height(), screen.height() - 100);
    // The exact match shows that the text really reached the height limit, which the looser check
    // above would not reveal.
    EXPECT_EQ(f.height(), screen.height() - 100);
    f.show();
    // The scroll range is settled only once the window is shown and its layout events have run.
    QApplication::processEvents();
    EXPECT_GT(f.ScrollBox->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(f.ActCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    f.ActCopy->trigger();
    // The clipboard must hold the original text, without line breaks added by the wrapping on
    // screen.
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    f.close();

    TMessageForm small;
    small.SetMessage(TMessageKind::Information, QStringLiteral("Готово"), QStringLiteral("!"));
    // A short message does not shrink the window below 314 by 165.
    EXPECT_GE(small.width(), 314);
    EXPECT_GE(small.height(), 165);
    EXPECT_EQ(small.windowTitle(), QStringLiteral("!"));
}

TEST_F(foundation_Dialogs, MessageRoutinesThroughPort)
{
    // This call and the error one give no caption, so the records must show the defaults, "!" and
    // "Ошибка".
    zvMessage(QStringLiteral("a"));
    zvMessageWarning(QStringLiteral("b"), QStringLiteral("Внимание"));
    zvMessageError(QStringLiteral("c"));
    const auto recs = port->Records(UiRecord::Message);
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(recs[0].Caption, QStringLiteral("!"));
    EXPECT_EQ(recs[1].MessageKind, TMessageKind::Warning);
    EXPECT_EQ(recs[2].MessageKind, TMessageKind::Error);
    EXPECT_EQ(recs[2].Caption, QStringLiteral("Ошибка"));
}

TEST_F(foundation_Dialogs, QueryDefaultsAndValues)
{
    // "?" keeps the dialog's texts; other texts replace them.
    DateTime d = dt::EncodeDate(2026, 3, 1);
    // The 1 accepts the query and the date beside it becomes the result. Nothing is queued for the
    // second call, so that one returns false as if cancelled.
    port->PushAnswer(UiAnswer{1, dt::EncodeDate(2026, 4, 2), 0, {}});
    EXPECT_TRUE(QueryDate(d));
    EXPECT_EQ(d, dt::EncodeDate(2026, 4, 2));
    EXPECT_FALSE(QueryDate(d, QStringLiteral("Дата отчёта")));
    auto recs = port->Records(UiRecord::Query);
    EXPECT_EQ(recs[0].Query_.Caption, QStringLiteral("Укажите дату:"));
    EXPECT_EQ(recs[0].Query_.Label, QStringLiteral("Введите дату:"));
    EXPECT_EQ(recs[1].Query_.Caption, QStringLiteral("Дата отчёта"));

    // The window shows what the port was given and returns the edit's date.
    QuerySpec s;
    // The spec works in both directions: Date1 sets the date shown at first, and after acceptance
    // it holds the date from the edit.
    s.Kind = TQueryKind::Date;
    s.Caption = QStringLiteral("Укажите дату:");
    s.Label = QStringLiteral("Введите дату:");
    s.Date1 = dt::EncodeDate(2026, 3, 1);
    QString caption;
    OnModal([&](QDialog *dlg) {
        caption = dlg->windowTitle();
        dlg->findChild<QDateEdit *>(QStringLiteral("EditData"))->setDate(QDate(2026, 5, 9));
        Click(dlg, "BtnOk");
    });
    EXPECT_TRUE(ShowQueryDialog(s));
    EXPECT_EQ(caption, QStringLiteral("Укажите дату:"));
    EXPECT_EQ(s.Date1, dt::EncodeDate(2026, 5, 9));

    QuerySpec t;
    t.Kind = TQueryKind::DateTime;
    t.Date1 = dt::EncodeDateTime(2026, 3, 1, 13, 45, 10, 0);
    OnModal([&](QDialog *dlg) { Click(dlg, "BtnOk"); });
    EXPECT_TRUE(ShowQueryDialog(t));
    // The window is accepted untouched, so the seconds of 13:45:10 must survive the trip through
    // the edits. The unit is a day, so the tolerance of 1e-9 is under a tenth of a millisecond.
    EXPECT_NEAR(t.Date1, dt::EncodeDateTime(2026, 3, 1, 13, 45, 10, 0), 1e-9);

    QuerySpec p;
    p.Kind = TQueryKind::Password;
    OnModal([&](QDialog *dlg) {
        auto *e = dlg->findChild<QLineEdit *>(QStringLiteral("EditPassword"));
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        e->setText(QStringLiteral("секрет"));
        Click(dlg, "BtnCancel");
    });
    // Cancel decides the result even though a password was typed.
    EXPECT_FALSE(ShowQueryDialog(p));
}

TEST_F(foundation_Dialogs, QueryStringCheckAndScanner)
{
    TQueryStringForm f;
    f.FCheckNotEmptyVAlue = true;
    f.EditValue->setEditText(QStringLiteral("   "));
    // Shown without exec, so the click below returns to the test and the form can be examined
    // while it is still open.
    f.show();
    Click(&f, "BtnOk");
    // Three spaces count as empty while the check is on. OK is refused, the form stays open, and
    // the reason is given as a warning hint.
    EXPECT_TRUE(f.isVisible());
    const auto hints = port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Text, QStringLiteral("Необходимо ввести непустое значение"));
    EXPECT_EQ(hints[0].HintType, mtWarning);
    EXPECT_EQ(f.EditValue->width(), 385);

    // A scanned code replaces the text and is consumed.
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("4601234567890")));
    // The code replaces the three spaces instead of being added to them, so the second OK passes
    // the check and closes the form.
    EXPECT_EQ(f.EditValue->currentText(), QStringLiteral("4601234567890"));
    Click(&f, "BtnOk");
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(foundation_Dialogs, CalendarNullAndImpossibleDay)
{
    QuerySpec s;
    s.Kind = TQueryKind::Calendar;
    s.Date1 = dt::EncodeDate(2026, 3, 1);
    OnModal([&](QDialog *dlg) { Click(dlg, "BtnNull"); });
    // "No date" is an accepted answer: the call returns true with a zero date, which keeps it
    // apart from cancelling.
    EXPECT_TRUE(ShowQueryDialog(s));
    EXPECT_EQ(s.Date1, 0);

    TCalendarForm f;
    f.SetDate(dt::EncodeDate(2026, 4, 15));
    EXPECT_EQ(f.ComboMonth->currentText(), QStringLiteral("Апрель"));
    EXPECT_EQ(f.Calendar->firstDayOfWeek(), Qt::Monday);
    // April has 30 days, so 31 must be refused: the day goes back to 15, the date stays, and one
    // message is recorded.
    f.SpinDay->setValue(31);
    EXPECT_EQ(f.SpinDay->value(), 15);
    EXPECT_EQ(f.Date(), dt::EncodeDate(2026, 4, 15));
    const auto msgs = port->Records(UiRecord::Message);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0].Text, QStringLiteral("Нет такой даты!"));
    // A possible day moves the calendar; a month name moves the month.
    f.SpinDay->setValue(30);
    EXPECT_EQ(f.Calendar->selectedDate(), QDate(2026, 4, 30));
    f.ComboMonth->setCurrentIndex(5);
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // raised by hand. Index 5 counts from zero and means June, which also has a day 30.
    emit f.ComboMonth->activated(5);
    EXPECT_EQ(f.Date(), dt::EncodeDate(2026, 6, 30));
}

// Sends a key press to the widget that has the focus in w (or w itself).
void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Only a press is sent, directly to w and without text, so it acts as a command and types
    // nothing.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

TEST_F(foundation_Dialogs, InPlaceEditorsCloseByKey)
{
    // Up, Down and Return accept the editor and Escape rejects it. LastKey tells the caller which
    // key closed it, using the numbers in this table instead of Qt's own key values.
    struct Case
    {
        int key;
        int lastKey;
        int result;
    };
    const Case cases[] = {{Qt::Key_Up, 38, QDialog::Accepted},
                          {Qt::Key_Down, 40, QDialog::Accepted},
                          {Qt::Key_Return, 13, QDialog::Accepted},
                          {Qt::Key_Escape, 27, QDialog::Rejected}};
    for (const auto &c : cases) {
        TGetValForm f;
        EXPECT_EQ(f.EditRovn->currentText(), QStringLiteral("Без округления"));
        EXPECT_EQ(f.EditRovn->count(), 14);
        // The callback ignores the dialog it receives, since the form is a local object whose
        // editor can be reached directly.
        OnModal([&](QDialog *) { Key(f.EditValue, c.key); });
        EXPECT_EQ(f.exec(), c.result) << c.key;
        EXPECT_EQ(f.LastKey, c.lastKey);

        TGetValDateForm g;
        OnModal([&](QDialog *) { Key(g.EditValue, c.key); });
        EXPECT_EQ(g.exec(), c.result) << c.key;
        EXPECT_EQ(g.LastKey, c.lastKey);
    }
}

// The number editor of a cell at the screen's right or bottom edge stays within the screen, its
// box on the cell and the rounding list and check box whole beside it.
TEST_F(foundation_Dialogs, NumberEditorStaysWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // These edges are one past the last pixel, because QRect's own right() and bottom() give one
    // less. They are therefore compared with x + width and y + height.
    const int right = area.x() + area.width(), bottom = area.y() + area.height();
    QWidget host;
    host.setGeometry(area);
    host.show();
    const struct
    {
        const char *where;
        // The cells are 60 by 24. At the right edge one starts 70 pixels before the end, leaving
        // 10 beside it; in the corner only 6 remain below. The rounding controls have to find room
        // elsewhere without moving the box.
        QPoint cell; // in the host
    } cases[] = {
        {"middle", QPoint(area.width() / 2 - 100, 100)},
        {"right edge", QPoint(area.width() - 70, 100)},
        {"bottom right corner", QPoint(area.width() - 70, area.height() - 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        TGetValForm f;
        f.SetCoord(&host, QRect(c.cell, QSize(60, 24)), true, false);
        const QRect r = f.frameGeometry();
        EXPECT_GE(r.left(), area.x());
        EXPECT_LE(r.x() + r.width(), right);
        EXPECT_LE(r.y() + r.height(), bottom);
        // The box is compared with the cell, not the form's corner, since the form may have to
        // extend to the left or upwards.
        EXPECT_EQ(f.EditValue->mapToGlobal(QPoint(0, 0)), host.mapToGlobal(c.cell)) << "the box stays on its cell";
        for (QWidget *w : {static_cast<QWidget *>(f.EditRovn), static_cast<QWidget *>(f.EditRovnUp)}) {
            EXPECT_TRUE(f.rect().contains(w->geometry()));
            EXPECT_FALSE(w->geometry().intersects(f.EditValue->geometry()));
        }
    }
}

TEST_F(foundation_Dialogs, NumberEditorStepsRoundingAndPlaces)
{
    TGetValForm f;
    Key(f.EditValue, Qt::Key_Left, Qt::ShiftModifier); // already at the first
    EXPECT_EQ(f.EditRovn->currentIndex(), 0);
    // Control, Alt and Shift all turn the arrows into rounding steps: two to the right reach index
    // 2, and one to the left returns to 1.
    Key(f.EditValue, Qt::Key_Right, Qt::ControlModifier);
    Key(f.EditValue, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(f.EditRovn->currentIndex(), 2);
    Key(f.EditValue, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.EditRovn->currentIndex(), 1);
    EXPECT_EQ(f.EditRovnUp->text(), QStringLiteral("Округлять вверх"));
    EXPECT_EQ(f.EditValue->toolTip(), QStringLiteral(" Вызов калькулятора - CTRL+Стрелка ВНИЗ"));

    QWidget host;
    host.setGeometry(100, 100, 400, 300);
    f.SetCoord(&host, QRect(10, 20, 150, 24), true, false);
    EXPECT_EQ(f.pos(), host.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(f.EditValue->size(), QSize(150, 24));
    // The list starts one pixel below the 24-pixel box, and the check box follows it with the same
    // gap.
    EXPECT_EQ(f.EditRovn->y(), 25);
    EXPECT_EQ(f.EditRovnUp->y(), f.EditRovn->y() + f.EditRovn->height() + 1);
    // With the last argument true, the narrower cell of 90 leaves the box at 150. With false, as
    // in the later call, the box follows the cell down to 60.
    f.SetCoord(&host, QRect(10, 20, 90, 24), true, true); // only widens
    EXPECT_EQ(f.EditValue->width(), 150);
    // Over a narrow cell the rounding list and its check box still show their texts whole
    // ("Без округления", not "Без округлени").
    f.SetCoord(&host, QRect(10, 20, 60, 24), true, false);
    EXPECT_EQ(f.EditValue->width(), 60);
    // The list must be wider than each of its texts.
    for (int i = 0; i < f.EditRovn->count(); ++i)
        EXPECT_LT(f.EditRovn->fontMetrics().horizontalAdvance(f.EditRovn->itemText(i)), f.EditRovn->width())
            << f.EditRovn->itemText(i).toStdString();
    EXPECT_GE(f.EditRovn->width(), f.EditRovn->sizeHint().width());
    EXPECT_GE(f.EditRovnUp->width(), f.EditRovnUp->sizeHint().width());
    EXPECT_GE(f.EditRovn->height(), f.EditRovn->sizeHint().height());
    // The form takes its width from the rounding list here, not from the 60-pixel box.
    EXPECT_EQ(f.width(), f.EditRovn->width());
}

} // namespace
