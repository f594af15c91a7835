// The invoice journals on a small screen, opened as the program opens them in its maximised main
// window: each fits the frame (as opened and maximised) and shows the columns that tell a
// document (date, number, reason, counterparty) without scrolling sideways. ctest runs each again
// on screens of 1280×800 and 1600×1000.
#include "InInvoiceWindowFixture.h"

#include "InInvoiceJournalWindowOps.h"
#include "ScreenFit.h"
#include "zvDBGridControl.h"

#include <QApplication>

class incoming_JournalsFit : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        InInvoiceWindowTest::SetUp();
        vex::test::ShowAsTheProgramsFrame(FMain);
        QApplication::processEvents();
    }
    void journalFits(const QString &className, const char *gridName)
    {
        QWidget *f = CreateKnownForm(className);
        ASSERT_NE(f, nullptr);
        AdjustFormStyleToInterface(f);
        f->show();
        auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget());
        ASSERT_NE(sub, nullptr);
        journal::Open(f, true);
        ASSERT_TRUE(journal::IsShown(f));
        auto *grid = f->findChild<TzvDBGrid *>(QString::fromLatin1(gridName));
        ASSERT_NE(grid, nullptr);
        QList<int> main;
        for (const char *field : {"DATE_DOC", "NUMBER_DOC", "NAME_DOC_REASON", "NAME_ORGS"})
            for (int i = 0; i < grid->Columns().Count(); ++i)
                if (grid->Columns().Items(i)->FieldName() == QLatin1String(field))
                    main << grid->Columns().Items(i)->Index();
        ASSERT_EQ(main.size(), 4);
        for (bool maximised : {false, true}) {
            SCOPED_TRACE(maximised ? "maximised" : "as opened");
            if (maximised)
                sub->showMaximized();
            QApplication::processEvents();
            const QStringList faults = vex::test::OutsideTheFrame(sub) + vex::test::ColumnsOutOfSight(grid, main);
            EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(FMain).toStdString() << "\n"
                                          << faults.join(u'\n').toStdString();
        }
    }
};

TEST_F(incoming_JournalsFit, IncomingJournalFitsTheScreen)
{
    journal::Register();
    journalFits(QStringLiteral("TInInvoicesListForm"), "GridInInvoicesList");
}

TEST_F(incoming_JournalsFit, OutgoingJournalFitsTheScreen)
{
    journal::RegisterOut();
    journalFits(QStringLiteral("TOutInvoicesListForm"), "GridOutInvoicesList");
}
