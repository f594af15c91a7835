// The import window over the test database, driven by object names.
#include "Codepage.h"
#include "DesktopTable.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "ImportTableUnit.h"
#include "ReadTableUnit.h"
#include "RecordingUiPort.h"
#include "PrivateProgramFolder.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

// Checks the import window against a real database: matching source columns to table fields,
// committing by hand, and reading a text file through a temporary table. The fixture creates two
// target tables with different field lists, so that a change of target shows in the mapping. A
// source arrives either through LoadSource or by pressing BtnRead, whose dialog a test replaces
// with its own function. The base fixture is set up first and torn down last, because creating the
// tables needs its connection.
class shell_ui_ImportTableForm : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> old;
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        SetProcessFormatSettings(RussianFormatSettings());
        old = SetUiPort(port);
        fib::FibExecSQLDB("create table T2_FORM_A (NAME varchar(20), QTY integer)", {}, db());
        fib::FibExecSQLDB("create table T2_FORM_B (NAME varchar(20))", {}, db());
    }
    void TearDown() override
    {
        SetUiPort(old);
        DbTest::TearDown();
    }
};

TEST_F(shell_ui_ImportTableForm, MappingAnotherTableAndTheCommitButtons)
{
    auto *form = new TImportTableForm(nullptr, db());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Импорт данных из внешних источников"));
    auto *table = form->findChild<QComboBox *>("EditTableName");
    ASSERT_TRUE(table);
    EXPECT_GE(table->findText("T2_FORM_A"), 0);
    EXPECT_FALSE(form->findChild<QPushButton *>("BtnCommitALL")->isEnabled());

    // copying names needs a source first
    form->findChild<QPushButton *>("BtnCopyFields")->click();
    // An ASSERT, since the next line reads the first record and needs it to exist.
    ASSERT_EQ(port->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Message)[0].Text, QStringLiteral("Таблица, откуда читать, не указана"));

    MemDataSet src;
    src.GetFieldDefs().Add("NAME", ftString, 20);
    // QTY is text in the source but an integer in T2_FORM_A; the fields are still paired by name.
    src.GetFieldDefs().Add("QTY", ftString, 5);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("NAME")->SetAsString("Йод");
    src.FieldByName("QTY")->SetAsString("2");
    src.Post();
    form->LoadSource(src, "prices");
    table->setCurrentText("T2_FORM_A");
    EXPECT_EQ(form->ToNamePickList, (QStringList{"NAME", "QTY"}));
    form->findChild<QPushButton *>("BtnCopyFields")->click();
    auto *grid = form->findChild<QTableWidget *>("Grid");
    // Each grid row is a source field and column 1 is its target. T2_FORM_A has both names, so
    // both rows are filled.
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");
    EXPECT_EQ(grid->item(1, 1)->text(), "QTY");
    // another table empties "Копировать в поле"
    table->setCurrentText("T2_FORM_B");
    EXPECT_EQ(grid->item(0, 1)->text(), "");
    EXPECT_EQ(grid->item(1, 1)->text(), "");
    form->findChild<QPushButton *>("BtnCopyFields")->click();
    // T2_FORM_B has no QTY, so only the NAME row is checked after the second copy.
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");

    // With automatic commit off, the flush count has no use and is disabled, and the imported row
    // waits for one of the commit buttons.
    form->findChild<QCheckBox *>("CheckAutoCommit")->setChecked(false);
    EXPECT_FALSE(form->findChild<QSpinBox *>("EditFlushRECCount")->isEnabled());
    form->findChild<QPushButton *>("BtnGo")->click();
    EXPECT_TRUE(form->findChild<QPushButton *>("BtnCommitALL")->isEnabled());
    // Counted through Other() and not db(), so that uncommitted work stays out of the result: 0
    // after the import, 1 after the commit.
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_FORM_B", {}, Other()).toInt(), 0);
    form->findChild<QPushButton *>("BtnCommitALL")->click();
    EXPECT_FALSE(form->findChild<QPushButton *>("BtnRollback")->isEnabled());
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_FORM_B", {}, Other()).toInt(), 1);
    delete form;
}

// "Из файла..": the file is read through a temporary dBase table in the temp folder; the filter
// "*ИБУ*" narrows its rows without regard to case; closing the source or the window deletes the
// table, and a cancelled reading leaves none.
TEST_F(shell_ui_ImportTableForm, FromFileReadsThroughATemporaryDbfThatGoesWithTheSource)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("goods.csv");
    {
        // The enclosing block closes the file, which flushes it to disk before the window reads
        // it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("NAME;QTY\r\n");
        // Every 30th row is an "Ибупрофен" row: 30, 60 and so on up to 300, ten in all. A single
        // arg(i) fills both %1 places, so row 30 reads "Ибупрофен 30;30".
        for (int i = 1; i <= 300; ++i)
            text += (i % 30 == 0 ? QStringLiteral("Ибупрофен %1;%1\r\n") : QStringLiteral("Товар %1;%1\r\n")).arg(i);
        f.write(Codepage::toAnsi(text));
    }
    bool cancel = false;
    int asked = 0;
    // Replaces the reading dialog. Returning false acts as a cancel; otherwise the file is read
    // straight into the request's data set. The function holds references to local variables, so
    // it has to be removed before the test ends.
    SetReadTableDialog([&](TReadTableRequest &r) {
        ++asked;
        if (cancel)
            return false;
        TReadTableParams p;
        p.FileName = csv;
        p.Driver = PreviewDriverForFile(p.Driver, csv);
        SetTextDefaults(p);
        r.StoredVariantName = QStringLiteral("csv");
        return ReadTableFromParams(r.CDS, p);
    });
    auto tempDbfs = [] {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("zv_*.DBF"), QStringLiteral("zv_*.dbf")}, QDir::Files);
    };
    // The temp folder is shared and may already hold such files. New ones are found by removing
    // this list from a later listing.
    const QStringList before = tempDbfs();

    auto *form = new TImportTableForm(nullptr, db());
    form->findChild<QPushButton *>("BtnRead")->click();
    QStringList made = tempDbfs();
    for (const QString &b : before)
        made.removeAll(b);
    // Gathered only for the failure message, to show what the window reported if no table was
    // made.
    QStringList shown;
    for (const UiRecord &r : port->Records())
        shown << r.Header + QLatin1Char(':') + r.Text;
    ASSERT_EQ(made.size(), 1) << "one new table in the temp folder; shown: " << shown.join('|').toStdString()
                               << " asked " << asked << " enabled " << form->findChild<QPushButton *>("BtnRead")->isEnabled();
    const QString file = QDir(QDir::tempPath()).filePath(made[0]);
    EXPECT_EQ(form->Model().Source().RecordCount(), 300);
    EXPECT_TRUE(dynamic_cast<TTable *>(&form->Model().Source()));
    // The read bits of group and others must both be clear, so other accounts on the machine
    // cannot read the imported rows from the shared temp folder.
    EXPECT_EQ(int(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);

    auto *filter = form->findChild<QLineEdit *>("EditFilter");
    ASSERT_TRUE(filter);
    // The pattern is in lower case while the rows begin with a capital letter, so the ten matches
    // also prove that case is ignored.
    form->Model().SetFilter(QStringLiteral("NAME = '*ибу*'"));
    EXPECT_EQ(form->Model().Source().RecordCount(), 10);
    for (form->Model().Source().First(); !form->Model().Source().Eof(); form->Model().Source().Next())
        EXPECT_TRUE(form->Model().Source().FieldByName("NAME")->AsString().startsWith(QStringLiteral("Ибупрофен")));

    // Closing the source deletes the table; so does the window, for a table read again.
    form->Model().CloseSource();
    EXPECT_FALSE(QFile::exists(file));
    form->findChild<QPushButton *>("BtnRead")->click();
    made = tempDbfs();
    for (const QString &b : before)
        made.removeAll(b);
    ASSERT_EQ(made.size(), 1);
    // The source is still open here, so the window's own destruction has to remove the file.
    delete form;
    made = tempDbfs();
    for (const QString &b : before)
        made.removeAll(b);
    EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();

    // A cancelled reading leaves no table.
    cancel = true;
    form = new TImportTableForm(nullptr, db());
    form->findChild<QPushButton *>("BtnRead")->click();
    // Listings can be compared directly because entryList sorts by name unless told otherwise.
    EXPECT_EQ(tempDbfs(), before);
    delete form;
    // An empty function takes the replacement away while the variables it refers to still exist.
    SetReadTableDialog({});
}
