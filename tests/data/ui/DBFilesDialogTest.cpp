// The catalogue browser offscreen over the catalogue of a real database: columns, sorting by a
// header click, adding into the selected file's folder, the rename refusal and the picker.
#include "DbFilesStore.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "zvDBFilesInterfaceDialogUnit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
class data_DBFilesDialog : public DbTest
{
protected:
    std::shared_ptr<DbFilesStore> store;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    QTemporaryDir disk;

    // The base fixture goes first because the store needs db(). The earlier port is kept so that
    // TearDown can put it back.
    void SetUp() override
    {
        DbTest::SetUp();
        previous = SetUiPort(port);
        store = std::make_shared<DbFilesStore>(db());
        // The sizes give the tests their numbers: the two files under reports have 300 and 10
        // bytes, a.pas has 1000 and b.pas has 1, so order by name and order by size differ.
        store->DBFileFromBytes(u"reports\\q.fr3"_s, QByteArray(300, 'q'), 0, ptNone);
        store->DBFileFromBytes(u"reports\\sub\\r.fr3"_s, QByteArray(10, 'r'), 0, ptNone);
        store->DBFileFromBytes(u"a.pas"_s, QByteArray(1000, 'a'), 0, ptNone);
        store->DBFileFromBytes(u"b.pas"_s, QByteArray(1, 'b'), 0, ptNone);
    }
    void TearDown() override
    {
        SetUiPort(previous);
        DbTest::TearDown();
    }
    static QStringList topNames(QTreeWidget *t)
    {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(0);
        return out;
    }
};
} // namespace

TEST_F(data_DBFilesDialog, ColumnsAndHeaderSortingKeepFoldersFirst)
{
    TzvDBFilesInterfaceDialogForm form(nullptr, false, store);
    QTreeWidget *t = form.TreeView;
    ASSERT_EQ(t->columnCount(), 6);
    const QStringList titles{u"Имя"_s, u"Тип"_s, u"Размер"_s, u"Размер реальный"_s, u"Дата файла"_s, u"Дата фиксации в базе"_s};
    const int widths[] = {410, 145, 109, 103, 132, 128};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t->headerItem()->text(i), titles[i]);
        EXPECT_EQ(t->columnWidth(i), widths[i]);
    }
    EXPECT_FALSE(form.BtnSelect->isVisibleTo(&form)) << "the picker's buttons belong to the dialog only";
    EXPECT_EQ(topNames(t), (QStringList{u"reports"_s, u"a.pas"_s, u"b.pas"_s}));

    // "Размер": first click sorts by it, the second reverses; the folder stays on top both ways.
    emit t->header()->sectionClicked(2);
    EXPECT_EQ(topNames(t), (QStringList{u"reports"_s, u"b.pas"_s, u"a.pas"_s}));
    emit t->header()->sectionClicked(2);
    EXPECT_TRUE(form.SortDescending());
    EXPECT_EQ(topNames(t), (QStringList{u"reports"_s, u"a.pas"_s, u"b.pas"_s}));
    QTreeWidgetItem *reports = t->topLevelItem(0);
    EXPECT_EQ(reports->text(1), u"Виртуальная папка"_s);
    // A folder shows the total of its files, the nested folder included: 300 for q.fr3 plus 10 for
    // r.fr3.
    EXPECT_EQ(reports->text(2), u"310"_s);
}

TEST_F(data_DBFilesDialog, AddsIntoTheSelectedFilesFolderAndRefusesACaseRename)
{
    TzvDBFilesInterfaceDialogForm form(nullptr, false, store);
    const QString path = disk.filePath(u"a.txt"_s);
    {
        // The block closes the file, so its text is on disk before the dialog reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    form.SelectName(u"reports\\q.fr3"_s);
    // Stands in for the file dialog, which would wait for a user.
    form.ChooseFiles = [&] { return QStringList{path}; };
    form.ActionAddFiles->trigger();
    EXPECT_TRUE(store->DBFileExists(u"reports\\a.txt"_s));
    ASSERT_NE(form.FirstSelectedNode(), nullptr);
    EXPECT_EQ(form.FirstSelectedNode()->FullName, u"reports\\a.txt"_s) << "the new file is focused";

    form.SelectName(u"a.pas"_s);
    port->Clear();
    // The answer has to be queued before the action runs, because the rename asks for the name
    // while it runs. "A.PAS" differs from the selected a.pas in case alone and is refused as an
    // existing name.
    port->PushAnswer(UiAnswer{1, 0, 0, u"A.PAS"_s});
    form.ActionRename->trigger();
    QStringList warnings;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        if (r.HintType == mtWarning)
            warnings << r.Text;
    EXPECT_EQ(warnings, QStringList{u"Файл с именем \"A.PAS\" существует"_s});

    // A folder cannot be renamed.
    form.SelectName(u"reports"_s);
    // Drops the records of the rename above, so the count of 1 covers this attempt alone.
    port->Clear();
    form.ActionRename->trigger();
    ASSERT_EQ(port->Records(UiRecord::PrepareHint).size(), 1);
    EXPECT_TRUE(port->Records(UiRecord::PrepareHint)[0].Text.startsWith(u"Выделяемый объект должен быть файлом."_s));
}

TEST_F(data_DBFilesDialog, PickerReturnsTheFirstSelectedName)
{
    TzvDBFilesInterfaceDialogForm form(nullptr, true, store);
    EXPECT_TRUE(form.BtnSelect->isVisibleTo(&form));
    // With nothing selected the button only shows a message, and the dialog's result stays 0.
    form.TreeView->clearSelection();
    form.BtnSelectClick();
    EXPECT_EQ(form.result(), 0);
    ASSERT_EQ(port->Records(UiRecord::PrepareHint).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::PrepareHint)[0].Text, u"Необходимо выделить выбираемый файл"_s);

    // The folder is given in capitals and still found, so the lookup ignores case; SelectedName
    // comes back as the store spells it.
    TDBFileNode *first = form.Tree().FindNodeInFolder(u"REPORTS\\SUB"_s);
    ASSERT_NE(first, nullptr);
    form.SelectName(first->FullName);
    form.BtnSelectClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.SelectedName, u"reports\\sub\\r.fr3"_s);
}
