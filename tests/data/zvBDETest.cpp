// The desktop-table helpers: sessions and their private folders, temporary names, copies of
// datasets into table files of each kind, levels, indexes and the cooperative locks (held
// against flock(1) from outside).
#include "DateTime.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "DesktopTestUtil.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvBDE.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {

// The later checks rely on values derived from the row index: QTY is 0, 10, 20, the raw PRICE is
// 12345, 24690, 37035 (ten-thousandths, so 1.2345 for the first row), and MADE runs from 1 to 3
// May 2024. Changing a formula here breaks the literal rows expected below.
void FillSource(MemDataSet &ds)
{
    ds.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds.GetFieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    ds.GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    ds.GetFieldDefs().Add(QStringLiteral("MADE"), ftDate);
    ds.CreateDataSet();
    const char *names[] = {"Аспирин", "Бинт", "Вата"};
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName("NAME")->SetAsString(QString::fromUtf8(names[i]));
        ds.FieldByName("QTY")->SetAsInteger(i * 10);
        ds.FieldByName("PRICE")->SetAsCurrency(Currency::fromRaw(12345 * (i + 1)));
        ds.FieldByName("MADE")->SetAsDateTime(dt::EncodeDate(2024, 5, i + 1));
        ds.Post();
    }
}

// With no message recorded this gives an empty string, so a comparison fails normally instead of
// last() being called on an empty list.
QString LastMessage(const PortScope &ui)
{
    const auto m = ui.port->Records(UiRecord::Message);
    return m.isEmpty() ? QString() : m.last().Text;
}

} // namespace

TEST(data, BdeSessionsNamesAndPrivateFolders)
{
    // "Default" is replaced by a generated name, SU and digits, while a name of its own such as
    // "Mine" below is kept.
    TSession named(QStringLiteral("Default"));
    CheckUniqueSessionName(&named);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SU\\d+$")).match(named.SessionName).hasMatch());
    EXPECT_TRUE(named.PrivateDir.contains(QStringLiteral("DBLOCK/")));
    TSession custom(QStringLiteral("Mine"));
    QTemporaryDir own;
    CheckUniqueSessionName(&custom, own.path());
    EXPECT_EQ(custom.SessionName, QStringLiteral("Mine"));
    // The folder passed in is only the parent: the session's private folder is created below it,
    // hence the check for the trailing slash.
    EXPECT_TRUE(custom.PrivateDir.startsWith(own.path() + QLatin1Char('/')));
    const QString before = custom.PrivateDir;
    CheckUniqueSessionName(&custom, before); // already its folder: nothing changes
    EXPECT_EQ(custom.PrivateDir, before);

    // The default session: a private folder, temporary names inside it, deleted at the end.
    CheckUniqueSessionName();
    // The default session is closed and opened again before its folder is read, so the path
    // checked below belongs to the reopened session.
    TSession::Default().Close();
    TSession::Default().Open();
    const QString priv = BDECurrentPrivateDir();
    ASSERT_FALSE(priv.isEmpty());
    EXPECT_TRUE(QDir(priv).exists());
    const QString temp = GetTempTableName();
    EXPECT_TRUE(temp.startsWith(priv));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zv_\\d{1,5}$")).match(QFileInfo(temp).fileName()).hasMatch()) << temp.toStdString();
    // The second and third arguments are a prefix and an extension; only the extension is checked
    // here, and it comes without its dot.
    EXPECT_TRUE(GetTempTableName(QString(), QStringLiteral("t_"), QStringLiteral("dbf")).endsWith(QStringLiteral(".dbf")));

    MemDataSet src;
    FillSource(src);
    // Two copies of one source must not share a name, or the second would overwrite the first.
    const QString a = BDEBatchMoveToTMP(&src);
    const QString b = BDEBatchMoveToTMP(&src);
    EXPECT_NE(a, b);
    TTable t;
    t.TableName = a;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    // The temporary name has no extension. The table opened under it resolves to a Paradox file,
    // so ".DB" is appended to the name.
    EXPECT_EQ(t.FilePath(), a + QStringLiteral(".DB"));
    t.Close();
    // The table is closed first because finalizing removes the private folder from disk. The
    // current path is empty afterwards, so names taken earlier no longer lead anywhere.
    FinalizeBDEUnit();
    EXPECT_FALSE(QDir(priv).exists());
    EXPECT_TRUE(BDECurrentPrivateDir().isEmpty());
    EXPECT_EQ(GetBDEVersion(), 0);
}

TEST(data, BdeTableCopyDByExtension)
{
    PortScope ui;
    QTemporaryDir dir;
    MemDataSet src;
    FillSource(src);

    // TableCopyD does not throw to its caller here: a failure arrives as a message on the UI port,
    // which is why the checks read the recorded messages.
    TableCopyD(dir.filePath("out.xlsx"), &src);
    EXPECT_EQ(LastMessage(ui), QStringLiteral("Не знаю способов сохранить в таблице указанного формата: .XLSX"));
    TableCopyD(dir.filePath("out.doc"), &src);
    EXPECT_EQ(LastMessage(ui), QStringLiteral("Не могу сохранить данные\r\rСообщение: OLE-автоматизация недоступна в этой системе: Word.Basic"));
    EXPECT_FALSE(QFile::exists(dir.filePath("out.doc")));

    // no extension: the table type's, Paradox by default
    ui.port->Clear();
    TableCopyD(dir.filePath("out"), &src);
    EXPECT_TRUE(ui.port->Records(UiRecord::Message).isEmpty());
    ASSERT_TRUE(QFile::exists(dir.filePath("out.DB")));
    TTable back;
    back.TableName = dir.filePath("out.DB");
    back.Open();
    ASSERT_EQ(back.RecordCount(), 3);
    EXPECT_EQ(back.FieldByName("NAME")->AsString(), QStringLiteral("Аспирин"));
    EXPECT_EQ(back.FieldByName("PRICE")->AsCurrency().raw(), 12345);
    back.Close();

    // the id field on dBase counts rows; dbfread sees the values
    TableCopyD(dir.filePath("ids.dbf"), &src, false, QStringLiteral("ID"));
    // The source has no ID field. The copy adds it as the first column and numbers the rows from
    // 1.
    const QStringList seen = DbfRead(dir.filePath("ids.dbf"));
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(seen[i].startsWith(QStringLiteral("ID=%1|NAME=").arg(i + 1))) << seen[i].toStdString();
    // The row of index 1 in full: ID 2, QTY 1 * 10, PRICE 12345 * 2 = 24690 raw, shown as 2.4690,
    // and day 2 of May.
    EXPECT_EQ(seen[1], QStringLiteral("ID=2|NAME=Бинт|QTY=10|PRICE=2.4690|MADE=2024-05-02"));
    // Paradox: the id is the key of a ".PX"
    TableCopyD(dir.filePath("ids.db"), &src, false, QStringLiteral("ID"));
    EXPECT_TRUE(QFile::exists(dir.filePath("ids.px")));

    // text, packets
    TableCopyD(dir.filePath("out.txt"), &src);
    EXPECT_TRUE(QFile(dir.filePath("out.txt")).size() > 0);
    TableCopyD(dir.filePath("out.cds"), &src);
    MemDataSet packet;
    packet.LoadFromFile(dir.filePath("out.cds"));
    EXPECT_EQ(packet.RecordCount(), 3);

    // an error in the middle of the copy leaves no table behind
    ui.port->Clear();
    // The hook throws when the cursor reaches row 2, so the copy has already passed row 1 and
    // fails with its output begun.
    src.AfterScroll = [](DataSet &ds) {
        if (ds.RecNo() == 2)
            throw Exception(QStringLiteral("сбой чтения"));
    };
    TableCopyD(dir.filePath("broken.dbf"), &src);
    src.AfterScroll = nullptr;
    EXPECT_EQ(LastMessage(ui), QStringLiteral("Не могу сохранить данные\r\rСообщение: сбой чтения"));
    EXPECT_FALSE(QFile::exists(dir.filePath("broken.dbf")));
    // The wildcard and the Hidden filter also catch a working file whose name only contains
    // "broken", not just the target itself.
    const QStringList left = QDir(dir.path()).entryList(QStringList{QStringLiteral("*broken*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

TEST(data, BdeLevelsAndIndexes)
{
    QTemporaryDir dir;
    MemDataSet src;
    FillSource(src);
    const QString dbf = dir.filePath("lev.dbf");
    TableCopyD(dbf, &src, false, QString(), false);
    // A null refusal means the change must succeed and the header must then carry the given
    // version byte. For level 7 the version is not compared, because the call throws first.
    const struct
    {
        int level;
        quint8 version;
        const char *refusal;
    } cases[] = {{25, 0x30, nullptr}, {3, 0x03, nullptr}, {4, 0x03, nullptr}, {7, 0, "Уровень 7 таблиц dBase не поддерживается в этой системе"}};
    // The cases share one file, so each change starts from the level the previous one left: 25,
    // then 3, then 4. The three rows must survive each successful step.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        try {
            ChangeLevel1(dbf, c.level);
            // Reached only when nothing was thrown, so it fails for a case that should have been
            // refused.
            EXPECT_FALSE(c.refusal);
            EXPECT_EQ(DbfTable::ReadHeader(dbf).Version, c.version);
            EXPECT_EQ(DbfRead(dbf).size(), 3);
        } catch (const Exception &e) {
            ASSERT_TRUE(c.refusal);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
    }
    TTable dos;
    dos.TableName = dbf;
    SetTableLangDriver(&dos, QStringLiteral("db866ru0"));
    // 0x26 is 38, the dBase language mark for code page 866. The name must still read back
    // correctly after the change.
    EXPECT_EQ(DbfTable::ReadHeader(dbf).LanguageDriver, 0x26);
    EXPECT_TRUE(DbfRead(dbf).first().startsWith(QStringLiteral("NAME=Аспирин")));

    TableCopyD(dir.filePath("px.db"), &src, false, QString(), false);
    TTable px;
    px.TableName = dir.filePath("px.db");
    EXPECT_TRUE(ThrowsWithText([&] { ChangeLevel(&px, 4); }, QStringLiteral("Смена уровня таблиц Paradox не поддерживается в этой системе")));
    // QTY is the second field of the table, so it cannot start a primary key. FAIL() catches a
    // call that returns without throwing.
    try {
        BDECheckPrimaryIndex(&px, QStringLiteral("QTY"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Первичный индекс таблицы Paradox может включать только первые поля таблицы"));
    }
    // NAME is the first field and is found although it is given in lower case.
    BDECheckPrimaryIndex(&px, QStringLiteral("name"));
    EXPECT_TRUE(QFile::exists(dir.filePath("px.px")));
    ASSERT_EQ(px.ReadIndexDefs().size(), 1u);
    TTable d;
    d.TableName = dbf;
    EXPECT_TRUE(ThrowsWithText([&] { BDECheckPrimaryIndex(&d, QStringLiteral("NAME")); }, QStringLiteral("Первичный индекс для таблиц dBase не поддерживается")));
    // an index differing only in uniqueness stays as it is: a numeric key kept by the object, and
    // a character key, a tag of the production index
    for (const QString &field : {QStringLiteral("QTY"), QStringLiteral("NAME")}) {
        SCOPED_TRACE(field.toStdString());
        // The object d serves both passes and keeps its definitions, so the expected count is 1
        // for QTY and 2 for NAME.
        const size_t count = d.IndexDefs.size() + 1;
        BDECheckIndex(&d, field, nullptr, false, false);
        BDECheckIndex(&d, field, nullptr, false, true);
        ASSERT_EQ(d.IndexDefs.size(), count);
        EXPECT_FALSE(d.IndexDefs.back().Unique);
        // Only a difference in direction replaces the index: the count stays the same, but the
        // definition is now descending.
        BDECheckIndex(&d, field, nullptr, false, true, true);
        ASSERT_EQ(d.IndexDefs.size(), count);
        EXPECT_EQ(d.IndexDefs.back().Name, field);
        EXPECT_TRUE(d.IndexDefs.back().Descending);
    }
    ASSERT_EQ(d.ReadIndexDefs().size(), 2u);
    // only the character key is in the file
    TTable again;
    again.TableName = dbf;
    const std::vector<TIndexDef> written = again.ReadIndexDefs();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Name, QStringLiteral("NAME"));
}

TEST(data, BdeLockTableAgainstFlockAndUnlockOfClosedTable)
{
    PortScope ui;
    QTemporaryDir dir;
    MemDataSet src;
    FillSource(src);
    const QString dbf = dir.filePath("lock.dbf");
    TableCopyD(dbf, &src, false, QString(), false);
    TTable t;
    t.TableName = dbf;
    // Unlocking a table that was never opened does not throw; it leaves a hint with a header and a
    // text.
    BDEUnlockTable(&t);
    auto hints = ui.port->Records(UiRecord::PrepareHint);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.last().Text, QStringLiteral("Таблица не открыта."));
    EXPECT_EQ(hints.last().Header, QStringLiteral("Ошибка при разблокировке таблицы"));
    {
        // The outside lock lasts for this block, so the attempt inside must fail and the one after
        // the brace can succeed.
        FlockHolder holder(dbf, 3);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(BDELockTable(&t, 1, true)); // no answer queued: the question is cancelled
        const qint64 waited = timer.elapsed();
        // The bounds show that the call keeps trying for about a second before it asks, and that
        // the cancelled question ends it without another round.
        EXPECT_GE(waited, 900);
        EXPECT_LT(waited, 2800);
        const auto asked = ui.port->Records(UiRecord::Confirm);
        ASSERT_EQ(asked.size(), 1);
        // Only the start is compared, since the reason after the last label is not fixed by this
        // test.
        EXPECT_TRUE(asked[0].Text.startsWith(QStringLiteral("Не могу заблокировать таблицу  -") + dbf + QStringLiteral("\rПовторить?\rСообщение: ")));
        EXPECT_EQ(t.LockCount(), 0);
    }
    // The test never opens the table itself, yet the edit below works once the lock is taken.
    EXPECT_TRUE(BDELockTable(&t, 1, true));
    EXPECT_EQ(t.LockCount(), 1);
    // while held here, flock(1) cannot take it
    EXPECT_NE(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), dbf, QStringLiteral("true")}), 0);
    // the holder's own posts still write
    t.Edit();
    t.FieldByName("QTY")->SetAsInteger(77);
    t.Post();
    // The row had QTY 0. The outside reader sees 77 while the lock is still held, because flock is
    // advisory and does not stop reads.
    EXPECT_EQ(DbfRead(dbf)[0].contains(QStringLiteral("QTY=77")), true);
    BDEUnlockTable(&t);
    EXPECT_EQ(t.LockCount(), 0);
    // With -n flock gives up at once with a non-zero code instead of waiting; zero means it got
    // the lock and ran "true".
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), dbf, QStringLiteral("true")}), 0);
}

// A dBase text column holds 254 characters: a longer text field of the source becomes a memo,
// so a batch move keeps the whole value.
TEST(data, BdeBatchMoveKeepsLongTextsAsMemos)
{
    QTemporaryDir dir;
    MemDataSet src;
    src.GetFieldDefs().Add("NAME", ftString, 300);
    src.GetFieldDefs().Add("CODE", ftString, 10);
    src.CreateDataSet();
    // 280 letters and 5 more make 285: within the source field's 300, but beyond the 254 of a text
    // column. The different ending would be missing if the value were cut.
    const QString longText = QString(280, QChar(u'ж')) + QStringLiteral("конец");
    src.Append();
    src.FieldByName("NAME")->SetValue(longText);
    src.FieldByName("CODE")->SetValue(QStringLiteral("A1"));
    src.Post();
    TTable t;
    t.TableName = dir.filePath("long.dbf");
    // The result is the number of rows moved.
    EXPECT_EQ(BatchMoveToTable(&t, &src), 1);
    const DbfTable::Header h = DbfTable::ReadHeader(t.FilePath());
    ASSERT_EQ(h.Columns.size(), 2u);
    // The choice is made per column from the declared size: 300 gives a memo (M), 10 stays
    // character (C).
    EXPECT_EQ(h.Columns[0].Type, 'M');
    EXPECT_EQ(h.Columns[1].Type, 'C');
    const QStringList rows = desktoptest::DbfRead(t.FilePath());
    ASSERT_EQ(rows.size(), 1) << rows.value(0).toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("NAME=") + longText + QStringLiteral("|CODE=A1"));
}
