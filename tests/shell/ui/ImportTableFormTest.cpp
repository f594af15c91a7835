// The import window over the test database, driven by object names.
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "ImportTableUnit.h"
#include "RecordingUiPort.h"
#include "PrivateProgramFolder.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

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
    ASSERT_EQ(port->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Message)[0].Text, QStringLiteral("Таблица, откуда читать, не указана"));

    MemDataSet src;
    src.GetFieldDefs().Add("NAME", ftString, 20);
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
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");
    EXPECT_EQ(grid->item(1, 1)->text(), "QTY");
    // another table empties "Копировать в поле"
    table->setCurrentText("T2_FORM_B");
    EXPECT_EQ(grid->item(0, 1)->text(), "");
    EXPECT_EQ(grid->item(1, 1)->text(), "");
    form->findChild<QPushButton *>("BtnCopyFields")->click();
    EXPECT_EQ(grid->item(0, 1)->text(), "NAME");

    form->findChild<QCheckBox *>("CheckAutoCommit")->setChecked(false);
    EXPECT_FALSE(form->findChild<QSpinBox *>("EditFlushRECCount")->isEnabled());
    form->findChild<QPushButton *>("BtnGo")->click();
    EXPECT_TRUE(form->findChild<QPushButton *>("BtnCommitALL")->isEnabled());
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_FORM_B", {}, Other()).toInt(), 0);
    form->findChild<QPushButton *>("BtnCommitALL")->click();
    EXPECT_FALSE(form->findChild<QPushButton *>("BtnRollback")->isEnabled());
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_FORM_B", {}, Other()).toInt(), 1);
    delete form;
}
