// The mark-ups by goods groups window: the detail follows the current storage and the two boxes,
// a storage with ID 0 shows no detail, the groups' own rows are grey, the boxes are kept.
#include "../NacAdvGrSeed.h"
#include "ReportsFixture.h"
#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "MemDataSet.h"
#include "NacAdvGrUnit.h"
#include "PrivateProgramFolder.h"
#include "ProgramDataModule.h"
#include "ShowColumnProperties.h"
#include "WinColors.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>

class cross_ui_NacAdvGr : public ReportsTest
{
};

TEST_F(cross_ui_NacAdvGr, DetailFollowsStorageAndBoxes)
{
    UsePrivateProgramFolder();
    const NagSeed &s = nagSeed();
    const QString path = testdb::Folder() + QStringLiteral("/nac_adv_gr_ui.fdb");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s.Path, path));
    {
        auto db = testdb::Attach(path);
        fb::RunOnDatabase(db.get(), true, [](fb::Transaction *tr) {
            fb::QueryValue(tr, QStringLiteral("insert into orgs (id, code, name, is_storage) values (0, 'N0', 'Аптека ноль', 1)"), {});
        });
        db->Detach();
    }
    connect(path);
    const QString previous = UserProgram()->DatabaseName();
    UserProgram()->SetDatabaseName(path);
    auto dm = MakeProgramDataModule(path);
    auto *f = new TNacAdvGrForm;
    ASSERT_TRUE(f->TaAgents->Locate(QStringLiteral("id"), Variant(s.Storage)));
    EXPECT_EQ(f->CDSDetail->RecordCount(), 5);
    // The group rows are grey, the storage's own rows are not.
    auto colour = [f] {
        CellFont font;
        TColor bg = clWindow;
        f->GridAdv->OnGetCellParams(f->GridAdv, nullptr, font, bg, false);
        return font.Color;
    };
    f->CDSDetail->First();
    EXPECT_NE(colour(), clGrayText);
    f->CDSDetail->Last();
    EXPECT_EQ(colour(), clGrayText);
    f->CheckFilterAllGroups->setChecked(false);
    EXPECT_EQ(f->CDSDetail->RecordCount(), 3);
    f->CheckFilterAllStorages->setChecked(false);
    EXPECT_EQ(f->CDSDetail->RecordCount(), 2);
    // ID 0: no detail.
    ASSERT_TRUE(f->TaAgents->Locate(QStringLiteral("id"), Variant(qint64(0))));
    EXPECT_FALSE(f->CDSDetail->Active());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UserProgram()->SetDatabaseName(previous);
    EXPECT_FALSE(GetAppIniFile()->ReadBool(QStringLiteral("TNacAdvGrForm"), QStringLiteral("filterallgroups"), true));
}
