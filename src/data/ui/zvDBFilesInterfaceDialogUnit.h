#pragma once
// "Встроенный в базу каталог файлов": the database's file catalogue as a tree of virtual
// folders and files; files and whole folders are added from disk, copied, renamed, deleted and
// exported. Opened from the main window it is a document window; through SelectDBFile a modal
// picker with "Выбор", "Без выбора" and "Закрыть".
#include "DBFilesTree.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TzvDBFilesInterfaceDialogForm : public QDialog
{
    Q_OBJECT
public:
    // Raises "В приложении не найден интерфейс внутреннего хранения файлов" + CR +
    // "Продолжение работы невозможно" without a catalogue.
    explicit TzvDBFilesInterfaceDialogForm(QWidget *parent = nullptr, bool AsDialog = false,
                                           std::shared_ptr<IDBFilesInterface> Files = nullptr);
    ~TzvDBFilesInterfaceDialogForm() override;

    bool IsDialog() const { return FIsDialog; }
    TDBFilesTree &Tree() { return *FTree; }

    // Rebuilds the tree; the named node (the focused one without a name) is focused again.
    void InitRoot(const QString &CurrentFilename = QString());
    // The view item of a catalogue name (any case), nullptr when none.
    QTreeWidgetItem *FindItem(const QString &FileName) const;
    TDBFileNode *NodeOf(QTreeWidgetItem *Item) const;
    // The first selected node, nullptr without a selection.
    TDBFileNode *FirstSelectedNode() const;
    void SelectName(const QString &FullName);

    QTreeWidget *TreeView = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionCreateFolder = nullptr, *ActionAddFiles = nullptr,
            *ActionAddDir = nullptr, *ActionCopy = nullptr, *ActionRename = nullptr, *ActionDelete = nullptr,
            *ActionExport = nullptr;
    QPushButton *BtnSelect = nullptr, *BtnNoSelect = nullptr, *BtnClose = nullptr;
    // The picker's answer.
    QString SelectedName;

    // The dialogs of the actions (replaced in tests): files to add, a folder (caption given),
    // the import choice (true when accepted; CreateFolder: the first choice).
    std::function<QStringList()> ChooseFiles;
    std::function<QString(const QString &Caption)> ChooseFolder;
    std::function<bool(bool &CreateFolder)> AskImport;

    void ActionRefreshExecute() { InitRoot(); }
    void ActionCreateFolderExecute();
    void ActionAddFilesExecute();
    void ActionAddDirExecute();
    void ActionCopyExecute();
    void ActionRenameExecute();
    void ActionDeleteExecute();
    void ActionExportExecute();
    void BtnSelectClick();

    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    void SetSort(int Column, bool Descending);

private:
    void buildItems(QTreeWidgetItem *parentItem, TDBFileNode &node);
    void headerClicked(int section);
    void readSettings();
    void writeSettings();
    // The selected file for copy and rename, or nullptr after the warning.
    TDBFileNode *selectedFile(const QString &NoSelection, const QString &FolderText);

    std::unique_ptr<TDBFilesTree> FTree;
    bool FIsDialog = false;
    int FSortColumn = 0;
    bool FSortDescending = false;
    QList<QIcon> FImages;
    QHash<QString, int> FCacheExt;
    QHash<TDBFileNode *, QTreeWidgetItem *> FItems;
};

// The import choice "Укажите параметры копирования:".
bool AskImportParams(bool &CreateFolder);
// The modal picker: the chosen catalogue name, empty when left without choosing.
QString SelectDBFile(const QString &InitialFolder = QString());
// The document window (the main window's action); a warning when the program has no catalogue.
void ShowDBFilesInterfaceDialog();
