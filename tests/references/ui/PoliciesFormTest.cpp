// The user groups list with its "Доступ" action and the access rules editor over a group, by
// object names; a screenshot of the editor when VEX_SCREENSHOT_DIR is set.
#include "../RefTestSupport.h"

#include "FBUserProgram.h"
#include "ModalSteps.h"
#include "PoliciesUnit.h"
#include "PrivateProgramFolder.h"
#include "p2RefUserGroupsUnit.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QPushButton>

class references_ui_Policies : public RefFixture
{
protected:
    void SetUp() override
    {
        RefFixture::SetUp();
        UsePrivateProgramFolder();
        UserProgram()->Clear();
        DropPolicyCaches();
        exec("insert into DB_USERS_GROUPS (ID, NAME) values (21, 'Кассиры')");
        exec("insert into DB_USERS_GROUPS (ID, NAME, ADMINS) values (22, 'Админы', 1)");
        RegisterPolicy("OPER", "Операции", "Доступ к меню \"Операции\"", true, true, -10000);
        RegisterPolicy("OPER:T5_IN", "Приход", "Приходные накладные", true, true, 1);
        RegisterPolicy("OPER:T5_OUT", "Расход", "Расходные накладные", true, false, 2);
        RegisterPolicy("REF", "Справочники", "Доступ к справочникам", true, true, -8000);
        RegisterPolicy("УСТАНОВКИ", "Установки", "Разные настройки", false, true, 0);
        RegisterPolicy("УСТАНОВКИ:ПЕЧАТЬ", "Печать", "Общий доступ к печати", true, true, 0);
        RegisterUserGroupsBook();
    }
    void TearDown() override
    {
        DropPolicyCaches();
        RefFixture::TearDown();
    }
    static QTreeWidgetItem *itemOf(QTreeWidget *tree, const QString &caption)
    {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(references_ui_Policies, TheEditorShowsTheGroupsRulesAndSavesTheChangedBoxes)
{
    TPoliciesForm form;
    EXPECT_EQ(form.windowTitle(), "Редактор правил доступа группы пользователей");
    form.setProperty("ID_GROUP", qint64(21));
    EXPECT_EQ(form.IdGroup(), 21);
    EXPECT_EQ(form.findChild<TzvComboEdit *>("EditGroup")->text(), "Кассиры");
    auto *tree = form.findChild<QTreeWidget *>("Tree");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->headerItem()->text(0), "Параметр");
    EXPECT_EQ(tree->headerItem()->text(1), "Описание");
    QTreeWidgetItem *in = itemOf(tree, "Приход"), *out = itemOf(tree, "Расход"), *settings = itemOf(tree, "Установки");
    ASSERT_TRUE(in && out && settings);
    EXPECT_EQ(in->parent(), itemOf(tree, "Операции"));
    // A group without rules: every box clear, defaults on or off.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        EXPECT_EQ((*it)->checkState(0), Qt::Unchecked) << (*it)->text(0).toStdString();
    // A heading has a box when boxes stand below it.
    EXPECT_TRUE(settings->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(in->parent()->isExpanded());
    // "Операции" comes before "Справочники" by their order values
    EXPECT_LT(tree->indexOfTopLevelItem(itemOf(tree, "Операции")), tree->indexOfTopLevelItem(itemOf(tree, "Справочники")));

    const qint64 before = count("DB_POLICIES");
    EXPECT_EQ(form.BtnSaveClick(), 0);
    EXPECT_EQ(count("DB_POLICIES"), before);
    // Ticking "Операции" ticks both its keys; clearing one shows "Операции" mixed.
    QTreeWidgetItem *oper = itemOf(tree, "Операции");
    oper->setCheckState(0, Qt::Checked);
    EXPECT_EQ(in->checkState(0), Qt::Checked);
    EXPECT_EQ(out->checkState(0), Qt::Checked);
    in->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(oper->checkState(0), Qt::PartiallyChecked);
    // The heading "Установки" ticks the key below it.
    settings->setCheckState(0, Qt::Checked);
    EXPECT_EQ(itemOf(tree, "Печать")->checkState(0), Qt::Checked);
    form.findChild<QPushButton *>("BtnSave")->click();
    EXPECT_EQ(ui->Records(UiRecord::PrepareHint).last().Text, "Настройки сохранены");
    EXPECT_EQ(value("select ENABLED from DB_POLICIES where NAME = 'УСТАНОВКИ:ПЕЧАТЬ' and ID_DB_USERS_GROUPS = 21").toInt(), 1);
    EXPECT_EQ(value("select ENABLED from DB_POLICIES where NAME = 'OPER:T5_OUT' and ID_DB_USERS_GROUPS = 21").toInt(), 1);
    // the first save of a new group writes every box, the clear ones too
    EXPECT_EQ(value("select ENABLED from DB_POLICIES where NAME = 'OPER:T5_IN' and ID_DB_USERS_GROUPS = 21").toInt(), 0);
    EXPECT_EQ(value("select ENABLED from DB_POLICIES where NAME = 'REF' and ID_DB_USERS_GROUPS = 21").toInt(), 0);
    EXPECT_EQ(value("select ENABLED from DB_POLICIES where NAME = 'OPER' and ID_DB_USERS_GROUPS = 21").toInt(), 1);

    // the incremental search finds a key by part of its name
    tree->keyboardSearch("t5_out");
    EXPECT_EQ(tree->currentItem(), out);
    if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR")) {
        form.resize(760, 480);
        form.show();
        QApplication::processEvents();
        form.grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/policies_form.png");
    }
}

TEST_F(references_ui_Policies, TheGroupsListOffersAccessOnlyForOrdinaryGroups)
{
    std::unique_ptr<Tp2RefUserGroupsForm> f(CreateRefForm<Tp2RefUserGroupsForm>(nullptr));
    EXPECT_EQ(f->windowTitle(), "Группы пользователей");
    ASSERT_TRUE(f->Table->LocateID(22));
    f->TableAfterScroll();
    EXPECT_FALSE(f->ActionEditProperties->isEnabled());
    ASSERT_TRUE(f->Table->LocateID(21));
    f->TableAfterScroll();
    ASSERT_TRUE(f->ActionEditProperties->isEnabled());
    bool shown = false;
    OnModal<TPoliciesForm>([&](TPoliciesForm *form) {
        shown = form->IdGroup() == 21;
        form->findChild<QPushButton *>("BtnCancel")->click();
    });
    f->ActionEditProperties->trigger();
    EXPECT_TRUE(shown);
}
