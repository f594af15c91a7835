// The print manager dialog: rights, printers, the variant tree, placement, delete and copy.
#include "PrintingFixture.h"
#include "ScreenFit.h"
#include "RepoManagerFormStyleUnit.h"
#include "SaveDialogForm.h"
#include "zvRepoManagerForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Variant files are named after the group with the variant in square brackets, as in "Приходная
// накладная[Копия].xls". The tree shows just the part in brackets.
const QString Group = QStringLiteral("Приходная накладная");
}

// Adds to the base fixture a manager for one group and helpers that open the dialog, read its tree
// and answer its naming prompts. The forms hold a pointer to the manager, which as a fixture
// member outlives the forms the tests create.
class printing_ManagerForm : public printing_Manager
{
protected:
    TRepoManager manager;

    void SetUp() override
    {
        printing_Manager::SetUp();
        manager.GroupName = Group;
    }
    void TearDown() override
    {
        // The editing right is a global switch that a test may have turned off. Giving it back
        // here covers a test that stopped early at a failed ASSERT.
        SetReportEditingEnabled(true);
        printing_Manager::TearDown();
    }
    // A dialog showing the group's variants, the node of the given text selected.
    std::unique_ptr<TzvRepoManagerForm> open(const QString &select = QString())
    {
        auto form = std::make_unique<TzvRepoManagerForm>(&manager);
        TPrintManagerState state;
        state.Caption = Group;
        // The variants are listed once, when the dialog is filled. Tests that remove or replace a
        // file afterwards rely on the dialog still showing the node of the old file.
        state.Nodes = manager.ListVariants();
        // The first node with the wanted text wins. A text that matches no node leaves Selected at
        // its default.
        for (size_t i = 0; i < state.Nodes.size(); ++i)
            if (state.Nodes[i].Text == select && state.Selected < 0)
                state.Selected = int(i);
        state.Printers = QStringList{DefaultPrinterText()};
        form->LoadState(state);
        return form;
    }
    // Reads the first column of the top-level items in display order, so comparisons with the
    // result also check the sorting.
    static QStringList texts(QTreeWidget *tree)
    {
        QStringList r;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            r << tree->topLevelItem(i)->text(0);
        return r;
    }
    // Answers every naming dialog that opens: the next name with OK, then Cancel. Returns how
    // many naming dialogs were shown.
    int answerNaming(const QStringList &names, const std::function<void()> &run)
    {
        // The run blocks in the modal loops of the dialogs it opens, so the answers have to come
        // from a timer that those loops serve. Every 5 ms it looks at the active modal widget and
        // ignores anything but a naming dialog.
        int shownCount = 0;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<TSaveDialogForm *>(QApplication::activeModalWidget());
            // The mark keeps one showing from being counted twice when the timer ticks again
            // before the queued click has run.
            if (!dlg || dlg->property("answered").toBool())
                return;
            dlg->setProperty("answered", true);
            const int n = shownCount++;
            // The answer is queued with the dialog as its context, so it is dropped if the dialog
            // is destroyed first. The number and the names are copied because the lambda runs
            // after this slot has returned.
            QTimer::singleShot(0, dlg, [dlg, n, names] {
                // Cleared before the click, because a refused name can bring the same dialog
                // object back, and that showing must be counted and answered anew.
                dlg->setProperty("answered", false);
                // Once the names are used up the dialog is cancelled. One refused name therefore
                // gives a count of 2 and the run ends, where repeating the name would loop.
                if (n < names.size()) {
                    dlg->EditName->setText(names[n]);
                    dlg->BtnOk->click();
                } else
                    dlg->BtnCancel->click();
            });
        });
        timer.start();
        run();
        timer.stop();
        return shownCount;
    }
};

TEST_F(printing_ManagerForm, RightsPrintersCopiesUnderliningAndPlacement)
{
    useStore();
    storeFile(QStringLiteral("RepoEdit\\Приходная накладная[Вариант 2].FR3"));
    diskFile(Group + QStringLiteral("[Копия].xls"));
    SetReportEditingEnabled(false);
    auto form = open();
    for (QAction *a : {form->NEdit, form->NDelete, form->NCloneReport, form->NCreateQR, form->NCreateXLS})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(form->BitBtnEdit->isEnabled());
    // Passes when the item is hidden or disabled; it fails when the item is both visible and
    // enabled.
    EXPECT_FALSE(form->NCreateFR->isVisible() && form->NCreateFR->isEnabled());
    EXPECT_FALSE(form->NConverterQR2FR->isVisible());
    // Run once more to make sure that refreshing the menu does not bring copying back while the
    // right is missing.
    form->UpdatePopup();
    EXPECT_FALSE(form->NCloneReport->isEnabled());

    EXPECT_EQ(form->ListPrinters->itemText(0), QStringLiteral("По умолчанию"));
    EXPECT_EQ(form->ListPrinters->currentIndex(), 0);
    EXPECT_EQ(form->SpinEditCount->minimum(), 1);
    EXPECT_EQ(form->SpinEditCount->maximum(), 1000);
    EXPECT_TRUE(form->SpinEditCount->font().bold());
    EXPECT_EQ(form->windowTitle(), Group);
    EXPECT_EQ(form->CheckInOnePaper->text(), QStringLiteral("на 1 листе"));
    // Three line breaks, so the hint has four lines.
    EXPECT_EQ(form->CheckInOnePaper->toolTip().count(QLatin1Char('\n')), 3);

    ASSERT_EQ(texts(form->EditCurrentVariant), (QStringList{QStringLiteral("Вариант 2"), QStringLiteral("Копия")}));
    // Underlining tells a variant kept in the database store from one on disk: the first node came
    // from storeFile, the second from diskFile.
    EXPECT_TRUE(form->EditCurrentVariant->topLevelItem(0)->font(0).underline());
    EXPECT_FALSE(form->EditCurrentVariant->topLevelItem(1)->font(0).underline());
    EXPECT_EQ(form->EditCurrentVariant->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 6);
    EXPECT_EQ(form->EditCurrentVariant->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 7);

    // The first dialog has to be on screen before the second is made, as the second is expected
    // one title bar height below it.
    form->show();
    auto second = open();
    EXPECT_EQ(second->y() - form->y(), second->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, second.get()));

    // With the right, delete and copy are offered (the editor still needs a layout editor).
    SetReportEditingEnabled(true);
    auto third = open();
    EXPECT_TRUE(third->NDelete->isEnabled());
    EXPECT_TRUE(third->NCloneReport->isEnabled());
    EXPECT_FALSE(third->NEdit->isEnabled());

    // The export button clears the target so that the export asks for it.
    manager.ExportFileName = QStringLiteral("/tmp/x.pdf");
    TPrintManagerState st;
    // ShowModal does not return until the dialog closes, so the click is queued beforehand and
    // runs inside the modal loop. The button ends that loop with the result 203.
    QTimer::singleShot(0, third.get(), [&] { third->BitBtnExport->click(); });
    EXPECT_EQ(third->ShowModal(st), 203);
    EXPECT_TRUE(manager.ExportFileName.isEmpty());
}

TEST_F(printing_ManagerForm, DeleteFromTheStoreAndAFailedDiskDelete)
{
    useStore();
    const QString name = QStringLiteral("RepoEdit\\Приходная накладная[Вариант 2].FR3");
    storeFile(name);
    diskFile(Group + QStringLiteral("[Копия].xls"));
    auto form = open(QStringLiteral("Вариант 2"));
    // The answer is queued before the action because the confirmation is asked inside trigger().
    // Here 1 confirms; the 2 further down declines.
    ui->PushAnswer(1);
    form->NDelete->trigger();
    EXPECT_EQ(texts(form->EditCurrentVariant), QStringList{QStringLiteral("Копия")});

    // The disk file replaced by a folder with content after listing: the delete fails.
    const QString file = GetRepoEditDir() + Group + QStringLiteral("[Копия].xls");
    // A folder that is not empty can be removed neither as a file nor as an empty folder, so the
    // failure does not depend on the user's rights.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inner")));
    form->EditCurrentVariant->setCurrentItem(form->EditCurrentVariant->topLevelItem(0));
    // Drops the records of the first delete, so the error counted below belongs to this attempt.
    // The new answer is pushed after the clearing.
    ui->Clear();
    ui->PushAnswer(1);
    form->NDelete->trigger();
    EXPECT_EQ(alerts(mtError).size(), 1);
    // The node stays in the tree when its file could not be deleted.
    EXPECT_EQ(texts(form->EditCurrentVariant), QStringList{QStringLiteral("Копия")});
    EXPECT_TRUE(QFileInfo(file).isDir());

    // Declined confirmation leaves everything.
    ui->Clear();
    ui->PushAnswer(2);
    form->NDelete->trigger();
    EXPECT_TRUE(alerts(mtError).isEmpty());
    EXPECT_EQ(texts(form->EditCurrentVariant), QStringList{QStringLiteral("Копия")});

    // CloseAll comes before isql opens the database, so the check rests on the rows in the file
    // and not on the dialog's tree.
    CloseAll();
    const QString out = IsqlUtf8(path(), QStringLiteral(
        "select count(*) from DB_FILES where upper(filename) = upper('RepoEdit\\Приходная накладная[Вариант 2].FR3');\n"));
    // isql prints the column heading, a line of "=" and then the number, so the count is the third
    // word. With less output value(2) is empty and the comparison fails without reading past the
    // end.
    EXPECT_EQ(out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(2), QStringLiteral("0")) << out.toStdString();
}

TEST_F(printing_ManagerForm, CopyIntoTheStoreAsksAgainForATakenName)
{
    useStore();
    storeFile(QStringLiteral("RepoEdit\\Приходная накладная[Занято].XLS"));
    diskFile(Group + QStringLiteral("[Копия].xls"));
    auto form = open(QStringLiteral("Копия"));
    // A taken name, an empty one and a free one: the first two each give a warning and a new
    // prompt, which makes three prompts in all.
    const int shownCount = answerNaming({QStringLiteral("Занято"), QString(), QStringLiteral("Копия 2")},
                                        [&] { form->NCloneReport->trigger(); });
    EXPECT_EQ(shownCount, 3) << alerts(mtError).join(";").toStdString();
    EXPECT_EQ(alerts(mtWarning), (QStringList{QStringLiteral("Вариант с таким именем уже существует во внутренней файловой системе базы"),
                                              QStringLiteral("Не указано имя варианта")}));
    EXPECT_TRUE(store->DBFileExists(QStringLiteral("RepoEdit\\Приходная накладная[Копия 2].XLS")));
    ASSERT_EQ(texts(form->EditCurrentVariant),
              (QStringList{QStringLiteral("Занято"), QStringLiteral("Копия"), QStringLiteral("Копия 2")}));
    // The ASSERT above guarantees three items, so the item at index 2 exists. Its underline shows
    // that the copy went into the store although its source lies on disk.
    EXPECT_TRUE(form->EditCurrentVariant->topLevelItem(2)->font(0).underline());
    EXPECT_EQ(form->EditCurrentVariant->currentItem()->text(0), QStringLiteral("Копия 2"));

    CloseAll();
    // The prefix has no closing bracket, so it would match "[Копия]" as well as "[Копия 2]". In
    // list mode each row prints its own FILENAME line, and one such line means that the source
    // itself was not stored.
    const QString out = IsqlUtf8(path(), QStringLiteral(
        "set list on; select filename, packed_type from DB_FILES where filename starting 'RepoEdit\\Приходная накладная[Копия';\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("RepoEdit\\Приходная накладная[Копия 2].XLS"))) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("FILENAME")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("PACKED_TYPE\\s+2")))) << out.toStdString();
}

TEST_F(printing_ManagerForm, DiskCopyOfAVanishedSourceAddsNoNode)
{
    diskFile(Group + QStringLiteral("[Копия].xls"));
    auto form = open(QStringLiteral("Копия"));
    // Removed after the listing, so the node can still be chosen but the copy finds nothing to
    // read.
    ASSERT_TRUE(QFile::remove(GetRepoEditDir() + Group + QStringLiteral("[Копия].xls")));
    const int shownCount = answerNaming({QStringLiteral("Копия 2")}, [&] { form->NCloneReport->trigger(); });
    EXPECT_EQ(shownCount, 2); // shown again after the error, then cancelled
    EXPECT_EQ(alerts(mtError).size(), 1);
    EXPECT_EQ(texts(form->EditCurrentVariant), QStringList{QStringLiteral("Копия")});
    EXPECT_FALSE(QFile::exists(GetRepoEditDir() + Group + QStringLiteral("[Копия 2].XLS")));

    // A disk copy without the store: the copy keeps the source's kind and lies in the folder.
    diskFile(Group + QStringLiteral("[Копия].xls"));
    // The same dialog and node are used again. With the source back on disk, the copy that failed
    // before now goes through.
    answerNaming({QStringLiteral("Третья")}, [&] { form->NCloneReport->trigger(); });
    EXPECT_TRUE(QFile::exists(GetRepoEditDir() + Group + QStringLiteral("[Третья].XLS")));
    EXPECT_FALSE(form->EditCurrentVariant->currentItem()->font(0).underline());
}

// The style button of the dialog: the style dialog shows the manager's preview style, "Принять"
// keeps the choice for the runs, "Отмена" keeps the old one.
TEST_F(printing_ManagerForm, StyleButtonChoosesThePreviewStyleOfTheRun)
{
    diskFile(Group + QStringLiteral("[Основной].qrsa"));
    // Execute gets its dialog from this factory, so the timer below meets the real form.
    SetPrintManagerDialogFactory([](TRepoManager &owner) { return std::make_unique<TzvRepoManagerForm>(&owner); });
    // One round of choosing a style. The rounds depend on their order, because the style accepted
    // in one is what the next dialog opens with: the first leaves "inside", the second cancels a
    // change to "normal", and the third opens on "inside" again.
    struct Case
    {
        const char *what;
        bool shownInside; // the style dialog opens on "Внутри главного окна приложения"
        bool pickInside;
        bool accept;
        int runStyle; // the preview style the run gets
    };
    const Case cases[] = {
        {"inside accepted", false, true, true, int(fsMDIChild)},
        {"normal cancelled", true, false, false, int(fsMDIChild)},
        {"normal accepted", true, false, true, int(fsNormal)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each round so that exactly one call, at index 0, belongs to the run being
        // checked.
        backend->Calls.clear();
        // The dialogs are answered as a person would: the style button, the style dialog, then
        // "На экран".
        int stage = 0;
        // Starts as the opposite of the expected value, so a style dialog that did not open fails
        // the check below.
        bool shownInside = !c.shownInside;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // The stage says which step is due: 0 opens the style dialog, 1 answers it, 2 starts
            // the preview and 3 is the end. It moves on before the click is made, so further ticks
            // do not repeat the click.
            if (auto *form = qobject_cast<TzvRepoManagerForm *>(modal); form && (stage == 0 || stage == 2)) {
                QAbstractButton *next = stage == 0 ? static_cast<QAbstractButton *>(form->BtnStyle) : form->BitBtnPreview;
                ++stage;
                // Queued and not clicked here: the style button opens a nested modal dialog, and
                // this slot has to return before the timer can tick for that dialog.
                QTimer::singleShot(0, next, [next] { next->click(); });
            } else if (auto *styleForm = qobject_cast<TRepoManagerFormStyleForm *>(modal); styleForm && stage == 1) {
                ++stage;
                shownInside = styleForm->RadioInside->isChecked();
                // The radio button is set and the dialog closed in one queued step, after
                // shownInside was read, so the reading shows the state at opening and not the new
                // choice.
                QTimer::singleShot(0, styleForm, [styleForm, c] {
                    (c.pickInside ? styleForm->RadioInside : styleForm->RadioNormal)->setChecked(true);
                    styleForm->findChild<QPushButton *>(c.accept ? QStringLiteral("BitBtnOk") : QStringLiteral("BitBtnCancel"))->click();
                });
            }
        });
        timer.start();
        // Blocks until the dialogs are done; the timer answers them from within their event loops.
        const TRepoExecuteResult r = manager.Execute(0);
        timer.stop();
        EXPECT_EQ(stage, 3);
        EXPECT_EQ(shownInside, c.shownInside);
        EXPECT_EQ(r.status, TRepoExecuteResult::Done) << r.Text.toStdString();
        ASSERT_EQ(backend->Calls.size(), 1u);
        EXPECT_EQ(backend->Calls[0].r.Action, TReportAction::Preview);
        EXPECT_EQ(backend->Calls[0].r.PreviewFormStyle, c.runStyle);
    }
}

// The print manager, where a form of print is chosen, opens within the screen with every control
// in view (ctest runs this again on screens of 1280×800 and 1600×1000).
TEST_F(printing_ManagerForm, FitsTheScreen)
{
    auto form = open();
    form->show();
    // Pending show and layout events are handled first, so the controls are measured at their
    // final places.
    QApplication::processEvents();
    const QStringList faults = vex::test::OutsideTheScreen(form.get());
    EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(form.get()).toStdString() << "\n" << faults.join(u'\n').toStdString();
}
