// The incoming invoice window in a main window of 1280×800: the row's "Марки" is in view or in
// the tool bar's "››" menu, which opens on a click and runs it on the current row.
#include "InInvoiceWindowFixture.h"
#include "OverflowMenu.h"
#include "TestDirs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QToolBar>

using incoming_At1280 = InInvoiceWindowTest;

// Pictured as "in_invoice_row_marks_1280x800.png".
TEST_F(incoming_At1280, RowMarksWithinReach)
{
    const qint64 inv = Invoice();
    const qint64 r = Row(inv, G1, 3, 10.5, 10);
    Exec("update in_invoices_rows set price_out = price * 1.25, nds_out = nds where id = :r", {r});
    FMain->setGeometry(0, 0, 1280, 800);
    auto *form = NewForm();
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("ToolBarMain"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(vex::test::CommandReachable(bar, QStringLiteral("Марки"),
                                            QDir(vex::test::PictureDir()).filePath(QStringLiteral("in_invoice_row_marks_1280x800.png"))));
    form->Document().NoDialog = true;
    sub->close();
}
