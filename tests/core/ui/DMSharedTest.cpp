// The shared picture lists and the SQL trace viewer.
#include "DM.h"
#include "SQLTrace.h"
#include "DMShared.h"
#include "FBUserProgram.h"
#include "SQLLogViewForm.h"

#include "RecordingUiPort.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

// Follows the pointer that DMShared() returns through the lives of two modules and checks the
// pictures of the first one, then traces a real query and looks for its text in the viewer window.
// The first test needs no database. The second takes one from DbTest and changes state shared by
// the whole process: the UI port, the user program, the log viewer and the log file. Its closing
// lines put these back or clear them once the window is closed.
TEST(core_ui, SharedPictureListsComeFromTheResources)
{
    EXPECT_EQ(DMShared(), nullptr);
    {
        TDMShared shared;
        EXPECT_EQ(DMShared(), &shared);
        struct Case
        {
            TImageList *list;
            int size;
        };
        // Each list is paired with its expected size by hand, because the number in the name is
        // not always the size: ImageList20 must give 24x24 pictures.
        for (const Case &c : {Case{shared.ImageList11, 11}, Case{shared.ImageList16, 16}, Case{shared.ImageList20, 24}}) {
            ASSERT_GT(c.list->Count(), 0);
            EXPECT_EQ(c.list->Count(), shared.ImageList11->Count()) << "the same pictures in every size";
            for (int i = 0; i < c.list->Count(); ++i) {
                const QImage img = c.list->Image(i);
                EXPECT_EQ(img.size(), QSize(c.size, c.size)) << c.size << " #" << i;
                EXPECT_TRUE(img.hasAlphaChannel());
                EXPECT_EQ(img.depth(), 32);
            }
            // Valid indexes run from 0 to Count() - 1, so Count() and -1 are the nearest wrong
            // ones on either side. Both must give a null result.
            EXPECT_TRUE(c.list->Image(c.list->Count()).isNull());
            EXPECT_TRUE(c.list->Icon(-1).isNull());
            EXPECT_FALSE(c.list->Icon(0).isNull());
        }
        {
            TDMShared second;
            EXPECT_EQ(DMShared(), &shared) << "the first module stays the global one";
        }
        // The later module is destroyed by now, and its end must not reset the pointer either.
        EXPECT_EQ(DMShared(), &shared);
    }
    EXPECT_EQ(DMShared(), nullptr);
}

class core_ui_SQLLog : public DbTest
{
};

TEST_F(core_ui_SQLLog, ShowSQLLogOpensTheTraceReadOnly)
{
    auto port = std::make_shared<TRecordingUiPort>();
    auto prev = SetUiPort(port);
    RegisterSQLLogViewForm();
    {
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        TDM dm;
        dm.Connect(false);
        // A log left by an earlier run could already hold the query text, so the file is removed
        // before tracing starts.
        QFile::remove(TSQLTrace::GetSQLMonitorLogName());
        dm.SQLTrace().SetSQLMonitor(true);
        dm.QueryValue(QStringLiteral("select 'для лога' from rdb$database"));
        dm.SQLTrace().SetSQLMonitor(false);
        dm.SQLTrace().ShowSQLLog();
    }
    // ShowSQLLog() hands back no window, so it is looked up among the top-level widgets. The data
    // module is already destroyed here, and the window must outlive it.
    TSQLLogViewForm *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TSQLLogViewForm *>(w))
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->FileName(), TSQLTrace::GetSQLMonitorLogName());
    EXPECT_TRUE(form->Memo->isReadOnly());
    EXPECT_TRUE(form->Memo->toPlainText().contains(QStringLiteral("select 'для лога' from rdb$database")));
    EXPECT_TRUE(port->Records(UiRecord::PrepareHint).isEmpty());
    form->close();
    QApplication::processEvents();
    QFile::remove(TSQLTrace::GetSQLMonitorLogName());
    TSQLTrace::SetSQLLogViewer({});
    UserProgram()->Clear();
    SetUiPort(prev);
}
