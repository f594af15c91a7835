#pragma once
// The database's file catalogue as a tree of virtual folders and files, and the browser's work
// on it (adding files and folders, copying, renaming, deleting, exporting).
//
// Catalogue names hold folder parts separated by "\"; a folder exists only as a part of a file
// name, so a created folder with no file is gone after the next rebuild. A folder totals the
// files below it: their count, size and real size, and the latest file and registration dates.
//
// Export writes each file under the chosen folder at its catalogue name; a stored name that
// would leave that folder (a ".." part, a drive, a leading separator) is skipped with the
// warning "Файл <name> пропущен: недопустимое имя" and not counted as copied.
#include "DataModule.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct TDBFileNode
{
    QString FullName; // the catalogue name of a file, the path of a folder
    QString Name;     // the last part
    QString TypeText;
    bool IsFile = false;
    qint64 Size = 0;
    qint64 RealSize = 0;
    DateTime FileDT = 0;
    DateTime RegDT = 0;
    int FileCount = 0; // folders: the files below
    TDBFileNode *Parent = nullptr;
    std::vector<std::unique_ptr<TDBFileNode>> Children;
    QHash<QString, TDBFileNode *> ChildByName; // by full name, exact

    // The path part of the full name with a trailing "\" (empty at the top).
    QString FolderPath() const;
};

// The tree's columns: "Имя", "Тип", "Размер", "Размер реальный", "Дата файла", "Дата фиксации в базе".
enum TDBFilesColumn { dfcName = 0, dfcType, dfcSize, dfcRealSize, dfcFileDT, dfcRegDT };

class TDBFilesTree
{
public:
    explicit TDBFilesTree(std::shared_ptr<IDBFilesInterface> Files = nullptr);

    IDBFilesInterface *Files() const { return FFiles.get(); }
    TDBFileNode &Root() { return FRoot; }
    const TDBFileNode &Root() const { return FRoot; }

    // Rebuilds the tree from the whole catalogue (every name, ordered by upper-cased name).
    void InitRoot();
    // The same from a list already read.
    void InitRoot(const std::vector<TDBFileInfoREC> &List);
    void Clear();

    // The node of the path, made with its folders when missing (an empty path is the root). A
    // new file takes its values from Data, or from the catalogue without it; the folders above
    // a new file take its totals.
    TDBFileNode *AddPathNode(const QString &Path, bool IsFile, const TDBFileInfoREC *Data = nullptr);
    // The first node, in tree order, whose full name equals the name ignoring case.
    TDBFileNode *FindNode(const QString &FileName) const;
    // The first node whose folder (FolderPath) equals Folder with a trailing "\", ignoring case.
    TDBFileNode *FindNodeInFolder(const QString &Folder) const;
    // Removes a node (not the root) with its children; folder totals are not recalculated.
    void RemoveNode(TDBFileNode *Node);

    // A file node's full name, or every file below a folder, appended to the list.
    static void CollectFiles(const TDBFileNode *Node, QStringList &List);
    // "Виртуальная папка", or the file's type by its extension.
    static QString FileTypeText(const QString &Name, bool IsFile);
    // The folder that adding and creating go to, from the first selected node: a file's parent
    // folder (empty at the top), a folder itself, the top without a selection.
    static QString TargetFolder(const TDBFileNode *FirstSelected);
    // Folder + "\" + name, or the name at the top.
    static QString JoinName(const QString &Folder, const QString &Name);
    // The stored name of a file of an imported folder: target folder, the folder's own name
    // when CreateFolder, and the path relative to the folder ("/" become "\").
    static QString FolderImportName(const QString &Target, const QString &FolderName, const QString &Relative,
                                    bool CreateFolder);
    // Where export writes a catalogue name under Folder; none when the name would leave it.
    static std::optional<QString> ExportPath(const QString &Folder, const QString &CatalogueName);

    // Whether a comes before b when the column sorts that way: folders always first, then by the
    // column (texts without case, sizes by value, later file dates first in ascending order;
    // the registration date does not sort).
    static bool SortsBefore(const TDBFileNode &a, const TDBFileNode &b, int Column, bool Descending);
    // Sorts every level of the tree (stable).
    void Sort(int Column, bool Descending);

    // Display texts: sizes with the thousands separator, 0 empty; dates "dd/mm/yyyy hh:nn" with
    // the process separators, 0 empty.
    static QString SizeText(qint64 Size);
    static QString DateText(DateTime Value);

    // The browser's work; warnings and results are desktop alerts, a wait window with Stop
    // shows the progress. Each returns the count of its result message.
    // Stores each existing file under the target folder; the count is the number chosen.
    int AddFiles(const QString &Target, const QStringList &Paths);
    // Stores the folder's files (sub-folders too) under the target; -1 when stopped.
    int AddFolder(const QString &Target, const QString &Folder, bool CreateFolder);
    // Copies a stored file; false when refused (alerts say why). Confirm: asks before
    // replacing an existing name.
    bool CopyFile(const QString &OldName, const QString &NewName);
    // Renames a stored file; false when refused.
    bool RenameFile(const QString &OldName, const QString &NewName);
    // Deletes each name that still exists; the count is the number of names given; -1 when stopped.
    int DeleteFiles(const QStringList &Names);
    // Writes the files under the folder; the count is the number written; -1 when stopped.
    int ExportFiles(const QStringList &Names, const QString &Folder);

private:
    std::shared_ptr<IDBFilesInterface> FFiles;
    TDBFileNode FRoot;
    TDBFileNode *addChild(TDBFileNode *Parent, const QString &Path, bool IsFile);
};
