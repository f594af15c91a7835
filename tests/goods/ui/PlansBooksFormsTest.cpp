// The plan books' windows offscreen on a real database: a sales plan's list and its one detail
// window per plan (in-place editing, the goods already in the plan, a script asking for a
// reload, deleting the plan closes its window), the specifications window's focused-grid rules,
// the storages window's duplicate plan, and pictures of the three windows for a person.
#include "../GoodsFixture.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "AssortGroupsStoragesUnit.h"
#include "BookQueries.h"
#include "EditSpecUnit.h"
#include "FBUserProgram.h"
#include "GetVal1Form.h"
#include "GetValStringForm.h"
#include "GoodsPlanScriptsMenu.h"
#include "KnownForms.h"
#include "MyDBIniFile.h"
#include "PrivateProgramFolder.h"
#include "RefGoodsPlanDetailUnit.h"
#include "RefGoodsPlanUnit.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterPlansBooks.h"
#include "RegisterReferences.h"
#include "ScriptModules.h"
#include "SpecUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Gives each test one buyer and one sales plan with four goods rows. The forms run against that
// plan, with their modal dialogs replaced by callbacks.
class goods_plans_forms : public goods
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        goods::SetUp();
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterGoodsBooks();
        RegisterPlansBooks();
        Buyer = Id(QStringLiteral("insert into orgs (name) values ('Аптека на Садовой') returning id"));
        // Three months from 15 January 2024 end on 14 April, the date the list is expected to
        // show. The three also divide the totals into monthly quantities.
        Plan = Id(QStringLiteral("insert into goods_out_plan_headers (date_start, months_count, id_orgs) values ('2024-01-15', 3, :o) returning id"),
                  {Buyer});
        const char *names[] = {"Аскорбиновая кислота драже 50мг №200", "Валидол таб. 60мг №10", "Нурофен таб. 200мг №20",
                               "Парацетамол таб. 500мг №10"};
        int n = 0;
        for (const char *name : names) {
            const qint64 g = NewGoods(QString::fromUtf8(name));
            Goods << g;
            // A braced list is evaluated from left to right, so the price already uses the
            // increased n: the first row gets 12 and 45.5, the fourth 48 and 182.
            Exec(QStringLiteral("insert into goods_out_plan_rows (id_goods_out_plan_headers, id_goods, quantity_all, price) values (:p, :g, :q, :pr)"),
                 {Plan, g, qint64(12 * ++n), 45.5 * n});
        }
    }
    void TearDown() override
    {
        // Deleting a list window may take its detail window with it. The QPointer then turns null,
        // and deleting null does nothing, so no window is deleted twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TRefGoodsPlanDetailForm *>(w) || qobject_cast<TRefGoodsPlanForm *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        goods::TearDown();
    }
    QList<TRefGoodsPlanDetailForm *> details() const
    {
        QList<TRefGoodsPlanDetailForm *> r;
        // All widgets are searched and not just top-level ones, so a detail window is found even
        // when it has a parent.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<TRefGoodsPlanDetailForm *>(w))
                r << d;
        return r;
    }
    void dbIni(const QString &section, const QString &key, const QString &value)
    {
        // The settings go into the test database, so they must be written before a form that reads
        // them is made.
        TMyDBIniFile ini(db());
        ini.WriteString(section, key, value);
    }
    static void screenshot(QWidget *w, const char *name)
    {
        const QString dir = vex::test::PictureDir();
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().toImage().save(QDir(dir).filePath(QString::fromLatin1(name))));
    }
    qint64 Buyer = 0, Plan = 0;
    QList<qint64> Goods;
};

} // namespace

TEST_F(goods_plans_forms, SalesPlanDetailIsOnePerPlanAndEditsInPlace)
{
    TRefGoodsPlanForm *list = ShowGoodsPlanList(TGoodsPlanKind::Out);
    ASSERT_TRUE(list->Data.Active());
    EXPECT_EQ(list->Data.FieldByName(QStringLiteral("CNT"))->AsInteger(), 4);
    EXPECT_EQ(list->Data.FieldByName(QStringLiteral("DATE_END"))->AsDateTime(), dt::EncodeDate(2024, 4, 14));
    list->findChild<QAction *>(QStringLiteral("ActionEdit"))->trigger();
    // The action is triggered a second time for the same plan, and the count below must still be
    // one window.
    list->ActionEdit->trigger();
    ASSERT_EQ(details().size(), 1);
    TRefGoodsPlanDetailForm *d = details().first();
    EXPECT_EQ(d->PlanID(), Plan);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("План продаж - детализация : Аптека на Садовой"));
    EXPECT_EQ(d->Rows().RecordCount(), 4);
    // The first row's total of 12 spread over three months gives 4 per month.
    EXPECT_DOUBLE_EQ(d->Rows().FieldByName(QStringLiteral("QUANTITY_PM"))->AsFloat(), 4);

    // The goods already in the plan: its row becomes current with the error alert.
    d->Rows().Last();
    // Zero means that nothing was added. The move to the last row beforehand makes it visible that
    // the call itself jumps back to the existing row.
    EXPECT_EQ(d->AddFromRefGoods(Goods.first()), 0);
    EXPECT_EQ(d->Rows().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), Goods.first());
    EXPECT_TRUE(Alerts(mtError).contains(QStringLiteral("Ошибка добавления товара из справочника|Данный код : %1 уже присутствует в этом плане продаж")
                                             .arg(Goods.first())));

    // "2.5" typed per month closes with Down: the total 8 is stored and the next row is current.
    const qint64 row = BookCurrentID(d->Rows());
    // This stands in for the modal editor: returning true accepts the value, and LastKey pretends
    // that Down closed it, which decides the move to the next row.
    d->ExecEditor = [](TInPlaceEditorForm &e) {
        e.LastKey = VK_DOWN;
        return true;
    };
    d->GridDetail->SetSelectedIndex(5);
    d->EditCell(QStringLiteral("2.5"));
    // 2.5 per month over three months is 7.5, and the stored total is the whole number 8.
    EXPECT_EQ(Value(QStringLiteral("select quantity_all from goods_out_plan_rows where id = :i"), {row}).toInt(), 8);
    EXPECT_NE(BookCurrentID(d->Rows()), row);
    // A digit typed on the price column opens the number editor with it.
    d->Rows().First();
    const qint64 first = BookCurrentID(d->Rows());
    // No digit key can produce -1, so a changed value proves that the editor was really opened.
    double shown = -1;
    d->ExecEditor = [&shown](TInPlaceEditorForm &e) {
        // The cast is unchecked and holds only while the price column opens the number editor.
        // Another column index below would need another type here.
        shown = static_cast<TGetVal1Form &>(e).Value();
        return true;
    };
    d->GridDetail->SetSelectedIndex(3);
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(d->GridDetail, &seven);
    EXPECT_DOUBLE_EQ(shown, 7);
    // The callback accepted the editor without changing it, so the typed 7 is also what gets
    // stored.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select price from goods_out_plan_rows where id = :i"), {first}).toDouble(), 7);

    // Deleting the plan closes its detail window.
    QPointer<TRefGoodsPlanDetailForm> alive(d);
    // The answer is queued before the action, because the confirmation is asked while trigger() is
    // running.
    FPort->PushAnswer(1);
    list->ActionDelPlan->trigger();
    // No events are processed in between, so the window has to be destroyed within the delete
    // action itself for the pointer to be null here.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_out_plan_rows")).toInt(), 0);
    EXPECT_TRUE(list->Data.IsEmpty());
}

TEST_F(goods_plans_forms, ScriptAskingForReloadAndListNotOpen)
{
    RegisterScriptModules();
    QTemporaryDir dir;
    // The script is stored under a bare file name, so the current directory is moved to the
    // temporary one for the test and remembered here.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile script(dir.filePath(QStringLiteral("reopen.pas")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The flag is set only when VarID is positive, so a reload also shows that the script was
    // given a plan.
    script.write("begin if VarID > 0 then NeedReOpen := True; end.");
    script.close();
    // The key becomes the menu caption and the value names the script file. It is written before
    // either form is made, so that both have the script in their menus.
    dbIni(QStringLiteral("goods_out_plan_scripts"), QStringLiteral("Обновить"), QStringLiteral("reopen.pas"));
    {
        // This form is constructed but never opened, so the script button is enabled while there
        // is no data to run on.
        TRefGoodsOutPlanForm closed;
        ASSERT_TRUE(closed.Scripts->BtnScripts->isEnabled());
        closed.Scripts->PMScripts->actions().last()->trigger();
        EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("|Список не открыт.")));
    }
    TRefGoodsPlanForm *list = ShowGoodsPlanList(TGoodsPlanKind::Out);
    // A plan written elsewhere shows only after the reload the script asks for.
    Id(QStringLiteral("insert into goods_out_plan_headers (date_start, months_count, id_orgs) values ('2023-01-01', 1, :o) returning id"), {Buyer});
    // The count is still 1 here, which ties the later 2 to the script's request and not to some
    // refresh of the list's own.
    EXPECT_EQ(list->Data.RecordCount(), 1);
    list->Scripts->PMScripts->actions().last()->trigger();
    EXPECT_EQ(list->Data.RecordCount(), 2);
    // The script just run becomes the menu's default action.
    EXPECT_EQ(list->Scripts->PMScripts->defaultAction(), list->Scripts->PMScripts->actions().last());
    // The old directory returns before the QTemporaryDir goes out of scope, so the process does
    // not stay in a folder that is being removed.
    QDir::setCurrent(oldDir);
}

TEST_F(goods_plans_forms, SpecificationsFollowTheFocusedGrid)
{
    TSpecForm f;
    f.show();
    int dialogs = 0;
    QString seen;
    // The callback replaces each modal dialog and answers by its number: the first is the header,
    // the second a row with quantity 0, the third the same kind of row with "1/2". A dialog of the
    // wrong type or beyond the third is cancelled.
    f.ExecDialog = [&](QDialog &d) {
        ++dialogs;
        seen = QString::fromLatin1(d.metaObject()->className());
        if (auto *h = qobject_cast<TEditSpecForm *>(&d); h && dialogs == 1) {
            h->SetIDGoods(Goods.at(2));
            h->SetPrice(Currency::fromInt(150));
            return true;
        }
        if (auto *r = qobject_cast<TEditSpecRowsForm *>(&d); r && dialogs == 2) {
            r->SetIDGoods(Goods.at(0));
            r->EditQuantity->setText(QStringLiteral("0"));
            return true;
        }
        if (auto *r = qobject_cast<TEditSpecRowsForm *>(&d); r && dialogs == 3) {
            // Only the quantity is set this time. The goods chosen in the second dialog must
            // survive its return, or the row could not be saved.
            r->EditQuantity->setText(QStringLiteral("1/2"));
            return true;
        }
        return false;
    };
    // No header yet: a row is refused before any dialog.
    f.GridDetail->setFocus();
    f.ActionInsert->trigger();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("Таблица спецификаций пуста, необходимо сначала создать хотя бы одну запись")));
    // F2 on the empty header list adds.
    f.GridMain->setFocus();
    f.ActionEdit->trigger();
    ASSERT_EQ(f.Headers.RecordCount(), 1);
    // F2 on the empty row list opens the add dialog; a quantity of 0 brings it back.
    f.GridDetail->setFocus();
    f.ActionEdit->trigger();
    // The variable keeps the class of the last dialog, so this names the row editor and not the
    // header editor that came first.
    EXPECT_EQ(seen, QStringLiteral("TEditSpecRowsForm"));
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("|Не указано количество")));
    // A typed "1/2" is stored as two numbers, 1 in quantity and 2 in quantity_dnmr, and not as the
    // fraction 0.5.
    EXPECT_EQ(Value(QStringLiteral("select quantity || '/' || quantity_dnmr from spec_rows")).toString(), QStringLiteral("1/2"));
    screenshot(&f, "specifications.png");
    // Focus elsewhere: the warnings of edit and delete.
    f.BtnPrint->setFocus();
    f.ActionEdit->trigger();
    f.ActionDelete->trigger();
    const QStringList w = Alerts(mtWarning);
    // Edit ran before delete, so its warning is the last but one and the delete warning is the
    // last.
    EXPECT_TRUE(w.at(w.size() - 2).endsWith(QStringLiteral("|Необходимо выбрать таблицу, которую будем редактировать")));
    EXPECT_TRUE(w.last().endsWith(QStringLiteral("|Выберите необходимую таблицу")));
    // Deleting the header takes its rows.
    f.GridMain->setFocus();
    FPort->PushAnswer(1);
    f.ActionDelete->trigger();
    EXPECT_TRUE(f.Headers.IsEmpty());
    // Nothing here deletes the rows directly, so the zero shows that they went together with their
    // header.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from spec_rows")).toInt(), 0);
}

TEST_F(goods_plans_forms, StoragesWindowWarnsOnADuplicatePlan)
{
    const qint64 s = Storage(QStringLiteral("Аптека №1"));
    Storage(QStringLiteral("Аптека №2"));
    const qint64 p1 = Id(QStringLiteral("insert into assort_groups (name) values ('Обязательный ассортимент') returning id"));
    // The form is made after both storages are inserted, so that they are there for it to load.
    TAssortGroupsStoragesForm f;
    // With two storages in the table the test picks one by ID and does not rely on which row is
    // current at open.
    ASSERT_TRUE(f.Storages.Locate(QStringLiteral("ID"), Variant(s)));
    // The choice of a group is replaced by a fixed answer, so pressing insert twice offers the
    // same group twice.
    f.SelectGroup = [p1] { return p1; };
    f.ActionInsertGroup->trigger();
    f.ActionInsertGroup->trigger();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("|Эти данные уже есть в таблице")));
    // A new row returns its nonzero ID. Offering the same goods again returns 0 and adds nothing.
    EXPECT_NE(f.AddFromRefGoods(Goods.at(1)), 0);
    EXPECT_EQ(f.AddFromRefGoods(Goods.at(1)), 0);
    // The two rows are one for the group and one for the single goods item. Both refused
    // duplicates left no trace.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from assort_groups_storages where id_storage = :s"), {s}).toInt(), 2);
    EXPECT_EQ(f.Requirements.RecordCount(), 2);
    screenshot(&f, "assortment_storages.png");
}

TEST_F(goods_plans_forms, PictureOfASalesPlanDetail)
{
    TRefGoodsPlanForm *list = ShowGoodsPlanList(TGoodsPlanKind::Out);
    TRefGoodsPlanDetailForm *d = list->EditRows();
    ASSERT_NE(d, nullptr);
    d->resize(900, 260);
    screenshot(d, "sales_plan_detail.png");
}

TEST_F(goods_plans_forms, HeaderDialogIsReachedByClassNameOnly)
{
    {
        // This form is made before the dialog is registered, so adding and editing are disabled.
        // Deleting needs no such dialog and stays enabled.
        TRefGoodsOutPlanForm without;
        EXPECT_FALSE(without.ActionAddPlan->isEnabled());
        EXPECT_FALSE(without.ActionEditPlan->isEnabled());
        EXPECT_TRUE(without.ActionDelPlan->isEnabled());
    }
    // A stand-in for the reports' dialog: it saves a header and keeps its ID.
    RegisterKnownForm(QStringLiteral("TEditRefGoodsOutPlanForm"), [](QWidget *owner) -> QWidget * { return new QDialog(owner); });
    // A new form is made after the registration, and its add and edit actions are expected to be
    // enabled.
    TRefGoodsOutPlanForm f;
    f.Open(0);
    ASSERT_TRUE(f.ActionAddPlan->isEnabled());
    qint64 given = -1;
    // The "ID" property carries data both ways: the form puts in the plan to edit, or 0 for a new
    // one, and the dialog leaves the ID of the plan it saved.
    f.ExecDialog = [&](QDialog &d) {
        given = d.property("ID").toLongLong();
        d.setProperty("ID", QVariant::fromValue<qint64>(
                                Id(QStringLiteral("insert into goods_out_plan_headers (date_start, months_count, id_orgs) values ('2025-01-01', 1, :o) returning id"),
                                   {Buyer})));
        return true;
    };
    f.ActionEditPlan->trigger();
    EXPECT_EQ(given, Plan);
    // The callback saved a different plan from the one it was given, so the current row shows that
    // the list follows the returned ID and not the one it sent.
    const qint64 added = BookCurrentID(f.Data);
    EXPECT_NE(added, Plan);
    EXPECT_EQ(f.Data.RecordCount(), 2);
    f.ActionAddPlan->trigger();
    // The value was left at the plan's ID by the edit, so the zero here can only come from the add
    // action.
    EXPECT_EQ(given, 0);
}
