// The profiler's results window: its lists, total label, header sorting, Init and Close.
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "FormatSettings.h"
#include "ShowPointsForm.h"
#include "zvFormSaver.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Each test gets a fresh profiler, a temporary program folder and a clock it sets by hand. The
// tests record measurements through run(), open the window with ShowResults() and read its tree
// widgets back as strings through column() and headers(). The program path, format settings,
// window factory and test clock are process-wide, so SetUp sets what the window needs before any
// window exists.
class data_ui_ShowPoints : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    TzvProfiler *p = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        SetProgramFilePath(tmp.path() + "/vexlager"); // the window bounds land here
        vex::test::MarkPortableFolder(tmp.path());
        RegisterShowPointsForm();
        p = new TzvProfiler;
    }
    // Order matters: the profiler goes first, then the posted deferred deletes are delivered by
    // hand, as no event loop runs between tests. Only then are the factory, clock, layout file and
    // program path put back, so a dying window still finds them.
    void TearDown() override
    {
        delete p; // its windows go with it
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetProfilerWindowFactory({});
        dt::SetNowForTests(0);
        CloseFormsLayoutFile();
        SetProgramFilePath(QString());
    }
    // Records one measurement without sleeping: the clock is set, Start is called, the clock is
    // moved, Stop is called. Times are fractions of a day counted from noon, hence the division by
    // 86400000 ms; run("a", "", 0, 5) lasts 5 ms.
    void run(const QString &point, const QString &group, int fromMs, int toMs)
    {
        const DateTime day = dt::EncodeDate(2026, 3, 2) + 0.5;
        dt::SetNowForTests(day + fromMs / 86400000.0);
        p->Start(point, group);
        dt::SetNowForTests(day + toMs / 86400000.0);
        p->Stop(point);
    }
    static QStringList column(QTreeWidget *l, int col)
    {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            out << l->topLevelItem(i)->text(col);
        return out;
    }
    static QStringList headers(QTreeWidget *l)
    {
        QStringList out;
        for (int i = 0; i < l->columnCount(); ++i)
            out << l->headerItem()->text(i);
        return out;
    }
};
} // namespace

TEST_F(data_ui_ShowPoints, EmptyProfilerShowsEmptyListsAndZeroTotal)
{
    auto *f = qobject_cast<TShowPointsForm *>(p->ShowResults());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Show Profiler Results");
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(f->ListView2->topLevelItemCount(), 0);
    EXPECT_EQ(f->LabelSumm->text(), " summ of time = 00:00:00.000  count = 0 ");
    EXPECT_EQ(headers(f->ListView1),
              QStringList({"#", "Name", "Group", "Time", "%", "Count", "% of count", "Time /Count"}));
    EXPECT_EQ(headers(f->ListView2), QStringList({"#", "Name", "Time", "%", "count", "% of count", "Time /Count"}));
    EXPECT_EQ(f->CloseButton->text(), "Close");
    EXPECT_TRUE(f->CloseButton->isDefault());
    EXPECT_EQ(f->InitButton->text(), "Init");
}

TEST_F(data_ui_ShowPoints, ListsSortByTheClickedHeaderInitEmptiesAndCloseFrees)
{
    // Twelve groups: "10" sorts before "2" by the caption text.
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k <= i % 3; ++k)
            run(QString("p%1").arg(i), QString("g%1").arg(i), 1000 * i, 1000 * i + 10 * (i + 1));
    // QPointer turns null when the window is destroyed, which is what the last check of this test
    // relies on.
    QPointer<TShowPointsForm> f = qobject_cast<TShowPointsForm *>(p->ShowResults());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 12);
    // Row numbers in the points list are zero-based and padded to four digits, while the groups
    // list shows them unpadded. Names come back in upper case: "p3" is listed as "P3".
    EXPECT_EQ(f->ListView1->topLevelItem(3)->text(0), "0003");
    EXPECT_EQ(f->ListView1->topLevelItem(3)->text(1), "P3");
    EXPECT_EQ(column(f->ListView2, 1).first(), "G0");
    // Point i runs i % 3 + 1 times for 10 * (i + 1) ms each. Every three points add 1 + 2 + 3
    // runs, so twelve give 24, and the times add up to 1640 ms.
    EXPECT_EQ(f->LabelSumm->text(), QString(" summ of time = 00:00:01.640  count = 24 "));

    // The header signal is emitted directly, so no mouse position or section width matters.
    emit f->ListView2->header()->sectionClicked(0);
    EXPECT_EQ(f->GroupsSortColumn, 0);
    EXPECT_EQ(column(f->ListView2, 0).mid(0, 4), QStringList({"0", "1", "10", "11"}));
    emit f->ListView2->header()->sectionClicked(4); // "count", descending
    EXPECT_EQ(f->GroupsSortColumn, 4);
    const QStringList counts = column(f->ListView2, 4);
    for (int i = 1; i < counts.size(); ++i)
        EXPECT_GE(counts[i - 1].toInt(), counts[i].toInt());
    // Groups with i % 3 == 2 were run three times, the highest count.
    EXPECT_EQ(counts.first(), "3");
    emit f->ListView1->header()->sectionClicked(3); // time, descending: the last point took longest
    EXPECT_EQ(f->PointsSortColumn, 3);
    EXPECT_EQ(f->ListView1->topLevelItem(0)->text(1), "P11");
    // P11 took 3 * 120 = 360 ms, ahead of P8 with 3 * 90 = 270 ms. PointRows() has to follow the
    // same order as the visible rows.
    EXPECT_EQ(f->PointRows().front().Rec.pName, "P11");

    f->InitButton->click();
    EXPECT_TRUE(p->Pointers.empty());
    EXPECT_EQ(f->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(f->ListView2->topLevelItemCount(), 0);

    f->CloseButton->click();
    // A deferred delete is not carried out by click() itself, so it is delivered here before the
    // pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);
}

TEST_F(data_ui_ShowPoints, ModalWindowWaitsUntilClosed)
{
    run("a", "", 0, 5);
    bool sawModal = false;
    // Looks for the shown window until it is there (the pending events run before it shows).
    QTimer poll;
    poll.setInterval(5);
    // ShowResults(true) blocks until the window closes, so the checks have to run from a timer
    // inside its event loop. The timer must therefore be started before the call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TShowPointsForm *>(w); f && f->isVisible()) {
                // The result is stored before close(), while the window is still modal and its
                // list can be read; the one row is the single "a" measurement.
                sawModal = f->isModal() && f->ListView1->topLevelItemCount() == 1;
                poll.stop();
                f->close();
            }
    });
    poll.start();
    QObject *r = p->ShowResults(true);
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(r, nullptr); // closed and freed by the time the call returns
}
