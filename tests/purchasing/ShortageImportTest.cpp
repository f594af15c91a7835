// The import routes of the shortage list: the sibling file, the watched folder (newest file only,
// what the folder held goes, a file dropped meanwhile stays, links removed as links), the script
// route, and the goods-group filter with its cancel and stop.
#include "ShortageFixture.h"

#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "ShortageImport.h"
#include "zvZIPUnit.h"

#include <QDateTime>
#include <QFile>

class purchasing_ShortageImport : public ShortageTest
{
protected:
    void SetUp() override
    {
        ShortageTest::SetUp();
        ASSERT_TRUE(List->Open());
        Imp = std::make_unique<TShortageImport>(*List);
        Imp->DataFolder = List->DataFolder;
        QDir().mkpath(Imp->PeloriaFolder());
    }
    // A zip of one sibling file in the watched folder, its time set.
    QString Zip(const QString &name, const QString &goods, int ageSeconds)
    {
        const QString cds = SiblingFile(QStringLiteral("PREQ.CDS"), {{"31", goods, 4.0, 9, "", ""}});
        const QString zip = QDir(Imp->PeloriaFolder()).filePath(name);
        ZipFilesToFile(zip, cds, FDir.path(), false);
        QFile f(zip);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return zip;
    }
    std::unique_ptr<TShortageImport> Imp;
};

TEST_F(purchasing_ShortageImport, SiblingFileAndTheWatchedFolder)
{
    // The file dialog cancelled: nothing, no alert.
    EXPECT_FALSE(Imp->ImportPeloriaFile(QString()));
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());

    const QString older = Zip(QStringLiteral("old.zip"), QStringLiteral("Старый"), 100);
    const QString newer = Zip(QStringLiteral("new.zip"), QStringLiteral("Новый"), 10);
    const QString outside = FDir.filePath(QStringLiteral("outside.txt"));
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, QDir(Imp->PeloriaFolder()).filePath(QStringLiteral("link.zip.lnk"))));
    EXPECT_EQ(Imp->NewestFolderFile(), newer);

    // Cancel keeps the file.
    EXPECT_FALSE(Imp->ImportFromPeloriaFolder(true));
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).last().Text.contains(QStringLiteral("Обновился файл заявки:\r")));
    EXPECT_TRUE(QFile::exists(newer));

    FPort->PushAnswer(1);
    QString dropped;
    Imp->OnFolderImportLoaded = [&] {
        dropped = QDir(Imp->PeloriaFolder()).filePath(QStringLiteral("later.zip"));
        QFile(dropped).open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(Imp->ImportFromPeloriaFolder(true));
    EXPECT_EQ(Lines({"NAME"}), QStringList{QStringLiteral("Новый")});
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Дефектура принята"));
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_FALSE(QFile::exists(newer));
    EXPECT_TRUE(QFile::exists(dropped));       // dropped while the import ran: offered next
    EXPECT_TRUE(QFile::exists(outside));       // the link went, its target stays
    EXPECT_FALSE(QFileInfo(QDir(Imp->PeloriaFolder()).filePath(QStringLiteral("link.zip.lnk"))).isSymLink());
    EXPECT_FALSE(List->FCheckNormFieldsExtDefect);
    EXPECT_EQ(List->FAutoRegExtDefect, nullptr);
}

TEST_F(purchasing_ShortageImport, ScriptRoute)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    EXPECT_FALSE(Imp->ImportByScript(QString()));
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Не определен скрипт импорта, процедура остановлена"));
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Header, QStringLiteral("Ошибка выполнения скрипта"));

    const QString good = File(QStringLiteral("imp.pas"),
                              {QStringLiteral("var UseExternalCodes: Boolean;"), QStringLiteral("begin"),
                               QStringLiteral("  DATASET.Append; DATASET.FieldByName('NAME').AsString := 'Йод'; DATASET.Post;"),
                               QStringLiteral("  DATASET.Append; DATASET.FieldByName('NAME').AsString := 'Бинт'; DATASET.Post;"),
                               QStringLiteral("end.")});
    EXPECT_TRUE(Imp->ImportByScript(good));
    EXPECT_EQ(Lines({"NAME"}), (QStringList{QStringLiteral("Бинт"), QStringLiteral("Йод")}));

    const QString bad = File(QStringLiteral("bad.pas"), {QStringLiteral("begin"), QStringLiteral("  RaiseException('сбой');"),
                                                         QStringLiteral("end.")});
    EXPECT_FALSE(Imp->ImportByScript(bad));
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Header, QStringLiteral("Ошибка скрипта"));
    ScriptModuleList::instance().ResetForTests();
}

TEST_F(purchasing_ShortageImport, GoodsGroupFilter)
{
    const qint64 g1 = Id(QStringLiteral("insert into goods (name) values ('Йод') returning id"));
    const qint64 g2 = Id(QStringLiteral("insert into goods (name) values ('Бинт') returning id"));
    const qint64 grp = Id(QStringLiteral("insert into goods_groups (name) values ('Антисептики') returning id"));
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods_groups, id_goods) values (:g, :a)"), {grp, g1});
    Line(QStringLiteral("Йод"), 1, 0, 10, g1);
    Line(QStringLiteral("Бинт"), 1, 0, 10, g2);
    Line(QStringLiteral("Вата"), 1, 0, 10);

    QString stored = QStringLiteral("5");
    // The dialog cancelled: the list cleared and the filter off.
    EXPECT_FALSE(Imp->ToggleGoodsGroupsFilter(false, stored, [](QString &) { return false; }));
    EXPECT_TRUE(stored.isEmpty());

    // A list with a word in it: only the number counts.
    EXPECT_TRUE(Imp->ToggleGoodsGroupsFilter(false, stored, [&](QString &l) {
        l = QString::number(grp) + QStringLiteral(",1 or 1=1");
        return true;
    }));
    EXPECT_EQ(stored, QString::number(grp));
    EXPECT_EQ(Lines({"NAME"}), QStringList{QStringLiteral("Йод")});
    EXPECT_FALSE(Imp->ToggleGoodsGroupsFilter(true, stored, {}));
    EXPECT_EQ(Lines({"NAME", "FILTER_GROUP"}).size(), 3);

    // Stopped at the second line (the list is in name order): the first line takes its new mark,
    // the others keep theirs, the list cleared, the filter off.
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods_groups, id_goods) values (:g, :a)"), {grp, g2});
    Imp->OnGroupLine = [](int line, const std::function<void()> &stop) {
        if (line == 2)
            stop();
    };
    EXPECT_FALSE(Imp->ToggleGoodsGroupsFilter(false, stored, [](QString &) { return true; }));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(Lines({"NAME", "FILTER_GROUP"}),
              (QStringList{QStringLiteral("Бинт|1"), QStringLiteral("Вата|0"), QStringLiteral("Йод|1")}));
}

TEST(purchasing_ShortageImportIDs, GroupIDsAreParsedNumbers)
{
    EXPECT_EQ(TShortageImport::ParseGroupIDs(QStringLiteral("1, 22,x,9223372036854775807,3)--")),
              (std::vector<qint64>{1, 22, 9223372036854775807LL}));
}
