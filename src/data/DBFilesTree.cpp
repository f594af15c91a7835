/*
 * Turns the flat list of file names kept in the database into a tree of folders and files, and
 * carries out the file operations on that storage. InitRoot passes each record to AddPathNode,
 * which creates the folders a backslash-separated name needs and adds the file's figures to them;
 * searching, sorting and collecting then walk the nodes. The import, copy, rename, delete and
 * export methods go to the storage through FFiles and do not touch the nodes, so a caller has to
 * bring the tree up to date itself.
 */
#include "DBFilesTree.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
const QString DbTreeFolderTypeText = QStringLiteral("Виртуальная папка");
const QString DbTreeStoppedText = QStringLiteral("Операция остановлена пользователем");
const QString DbTreeInterruptedText = QStringLiteral("Операция прервана пользователем");

// The type texts of known extensions (upper-cased, without the dot).
QString dbTreeKnownFileType(const QString &ext)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("EXE"), QStringLiteral("Приложение")},
        {QStringLiteral("QRS"), QStringLiteral("Отчет QuickReport")},
        {QStringLiteral("QRSA"), QStringLiteral("Отчет QuickReport")},
        {QStringLiteral("FRF"), QStringLiteral("Отчет FastReport")},
        {QStringLiteral("FR3"), QStringLiteral("Отчет FastReport")},
        {QStringLiteral("XLS"), QStringLiteral("Отчет Excel")},
        {QStringLiteral("PAS"), QStringLiteral("Скрипт PAS")},
    };
    // An unknown extension serves as its own type text: "TXT" gives "TXT".
    return types.value(ext, ext);
}

QString dbTreeLastPart(const QString &path)
{
    const int i = path.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? path : path.mid(i + 1);
}

// Keeps the tree's stable order for equal keys: -1, 0, 1.
int compareDbNodes(const TDBFileNode &a, const TDBFileNode &b, int column)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case dfcName:
        return a.Name.compare(b.Name, Qt::CaseInsensitive);
    case dfcType:
        return a.TypeText.compare(b.TypeText, Qt::CaseInsensitive);
    case dfcSize:
        return sign(a.Size, b.Size);
    case dfcRealSize:
        return sign(a.RealSize, b.RealSize);
    case dfcFileDT:
        return -sign(a.FileDT, b.FileDT); // later first
    // For any other column all nodes are equal, so the stable sort leaves them in their present
    // order.
    default:
        return 0;
    }
}
} // namespace

QString TDBFileNode::FolderPath() const
{
    // The closing backslash is kept: "a\b\c.txt" gives "a\b\", and a top-level name gives an empty
    // text. FindNodeInFolder compares with this form.
    const int i = FullName.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : FullName.left(i + 1);
}

TDBFilesTree::TDBFilesTree(std::shared_ptr<IDBFilesInterface> Files) : FFiles(std::move(Files)) {}

void TDBFilesTree::Clear()
{
    // Frees all nodes, so pointers handed out earlier are dead. The root itself stays, which is
    // why its totals are reset by hand.
    FRoot.Children.clear();
    FRoot.ChildByName.clear();
    FRoot.FileCount = 0;
    FRoot.Size = FRoot.RealSize = 0;
    FRoot.FileDT = FRoot.RegDT = 0;
}

void TDBFilesTree::InitRoot()
{
    if (!FFiles)
        throw Exception(QStringLiteral("В приложении не найден интерфейс внутреннего хранения файлов"));
    InitRoot(FFiles->DbFileList(QString()));
}

void TDBFilesTree::InitRoot(const std::vector<TDBFileInfoREC> &List)
{
    Clear();
    for (const TDBFileInfoREC &r : List)
        AddPathNode(r.Filename, true, &r);
}

TDBFileNode *TDBFilesTree::addChild(TDBFileNode *Parent, const QString &Path, bool IsFile)
{
    auto node = std::make_unique<TDBFileNode>();
    node->FullName = Path;
    node->Name = dbTreeLastPart(Path);
    node->IsFile = IsFile;
    node->TypeText = FileTypeText(node->Name, IsFile);
    node->Parent = Parent;
    TDBFileNode *raw = node.get();
    // Children owns the node, while ChildByName only points to it under its full path. The raw
    // pointer stays valid when the vector grows or is sorted.
    Parent->Children.push_back(std::move(node));
    Parent->ChildByName.insert(Path, raw);
    return raw;
}

TDBFileNode *TDBFilesTree::AddPathNode(const QString &Path, bool IsFile, const TDBFileInfoREC *Data)
{
    if (Path.isEmpty())
        return &FRoot;
    const int cut = Path.lastIndexOf(QLatin1Char('\\'));
    // Parents come first: for "a\b\c.txt" the recursion finds or creates "a", then "a\b", and the
    // file goes under that. A name without a backslash goes under the root.
    TDBFileNode *parent = cut < 0 ? &FRoot : AddPathNode(Path.left(cut), false);
    // A path already in the tree is returned as it is, without reading its data again, so a
    // repeated record does not count twice in the folder totals.
    if (TDBFileNode *found = parent->ChildByName.value(Path))
        return found;
    TDBFileNode *node = addChild(parent, Path, IsFile);
    // A folder gets its figures only from the files added below it.
    if (!IsFile)
        return node;
    if (Data) {
        node->Size = Data->FileSize;
        node->RealSize = Data->RealSize;
        node->FileDT = Data->DT;
        node->RegDT = Data->REGDT;
    } else if (FFiles) {
        node->Size = FFiles->DBFileSize(Path);
        node->RealSize = FFiles->DBFileRealSize(Path);
        node->FileDT = FFiles->DBFileDT(Path);
        node->RegDT = FFiles->DBFileREGDT(Path);
    }
    // Each folder up to the root takes in the new file: one of 100 bytes in "a\b" adds 100 to the
    // size and 1 to the count of "a\b", "a" and the root. The dates keep the latest value.
    for (TDBFileNode *up = parent; up; up = up->Parent) {
        up->Size += node->Size;
        up->RealSize += node->RealSize;
        up->FileCount += 1;
        up->FileDT = std::max(up->FileDT, node->FileDT);
        up->RegDT = std::max(up->RegDT, node->RegDT);
    }
    return node;
}

TDBFileNode *TDBFilesTree::FindNode(const QString &FileName) const
{
    // Searches depth first, ignoring case, and returns the first match; the root itself is not
    // compared. It is a std::function because the lambda calls itself.
    std::function<TDBFileNode *(const TDBFileNode &)> walk = [&](const TDBFileNode &n) -> TDBFileNode * {
        for (const auto &c : n.Children) {
            if (c->FullName.compare(FileName, Qt::CaseInsensitive) == 0)
                return c.get();
            if (TDBFileNode *f = walk(*c))
                return f;
        }
        return nullptr;
    };
    return walk(FRoot);
}

TDBFileNode *TDBFilesTree::FindNodeInFolder(const QString &Folder) const
{
    QString want = Folder;
    if (!want.endsWith(QLatin1Char('\\')))
        want += QLatin1Char('\\');
    want = want.toUpper();
    std::function<TDBFileNode *(const TDBFileNode &)> walk = [&](const TDBFileNode &n) -> TDBFileNode * {
        for (const auto &c : n.Children) {
            // Matches a node lying directly in the folder, not the folder's own node: for "docs"
            // the first hit may be "docs\a.txt". A folder without children gives null.
            if (c->FolderPath().toUpper() == want)
                return c.get();
            if (TDBFileNode *f = walk(*c))
                return f;
        }
        return nullptr;
    };
    return walk(FRoot);
}

void TDBFilesTree::RemoveNode(TDBFileNode *Node)
{
    // The root has no parent and cannot be removed.
    if (!Node || !Node->Parent)
        return;
    TDBFileNode *parent = Node->Parent;
    // The map entry must go first, as the erase below destroys Node, its FullName and its whole
    // subtree. The caller's pointer is dead afterwards.
    parent->ChildByName.remove(Node->FullName);
    auto &kids = parent->Children;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [Node](const auto &c) { return c.get() == Node; }), kids.end());
}

void TDBFilesTree::CollectFiles(const TDBFileNode *Node, QStringList &List)
{
    if (!Node)
        return;
    // Names are appended in the tree's current order, and the list is not cleared, so several
    // selected nodes can be collected into one list.
    if (Node->IsFile) {
        List << Node->FullName;
        return;
    }
    for (const auto &c : Node->Children)
        CollectFiles(c.get(), List);
}

QString TDBFilesTree::FileTypeText(const QString &Name, bool IsFile)
{
    if (!IsFile)
        return DbTreeFolderTypeText;
    const QString name = dbTreeLastPart(Name);
    // Only the last dot counts: "report.old.fr3" is looked up as "FR3". A name without a dot has
    // no type text.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return dbTreeKnownFileType(name.mid(dot + 1).toUpper());
}

QString TDBFilesTree::TargetFolder(const TDBFileNode *FirstSelected)
{
    // An empty result means the top level, which JoinName turns into a name without a folder in
    // front.
    if (!FirstSelected)
        return QString();
    if (!FirstSelected->IsFile)
        return FirstSelected->FullName;
    return FirstSelected->Parent ? FirstSelected->Parent->FullName : QString();
}

QString TDBFilesTree::JoinName(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? Name : Folder + QLatin1Char('\\') + Name;
}

QString TDBFilesTree::FolderImportName(const QString &Target, const QString &FolderName, const QString &Relative,
                                       bool CreateFolder)
{
    QString rel = Relative;
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // With Target "docs", FolderName "new" and Relative "x/y.txt" this gives "docs\new\x\y.txt"
    // when CreateFolder is set and "docs\x\y.txt" when it is not.
    return JoinName(Target, CreateFolder ? FolderName + QLatin1Char('\\') + rel : rel);
}

std::optional<QString> TDBFilesTree::ExportPath(const QString &Folder, const QString &CatalogueName)
{
    QString rel = CatalogueName;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A name that is empty, starts at the root or carries a drive letter cannot be placed below
    // Folder.
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || (rel.size() >= 2 && rel[1] == QLatin1Char(':')))
        return std::nullopt;
    const QStringList parts = rel.split(QLatin1Char('/'));
    // Any single bad part refuses the whole name: "a\..\b" fails on "..", and "a\\b" on the empty
    // part between the backslashes.
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String("..") || p == QLatin1String(".") || p.contains(QLatin1Char(':')))
            return std::nullopt;
    const QString base = QDir::cleanPath(QDir(Folder).absolutePath());
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + rel);
    // Compared with the slash included; otherwise a base of "/tmp/out" would also accept
    // "/tmp/output/x".
    if (!target.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return target;
}

bool TDBFilesTree::SortsBefore(const TDBFileNode &a, const TDBFileNode &b, int Column, bool Descending)
{
    // Folders stay above files in both directions, so this is decided before Descending is looked
    // at.
    if (a.IsFile != b.IsFile)
        return !a.IsFile;
    const int c = compareDbNodes(a, b, Column);
    // Equal nodes give false in both directions, as std::stable_sort requires; simply negating the
    // ascending answer would break that.
    return Descending ? c > 0 : c < 0;
}

void TDBFilesTree::Sort(int Column, bool Descending)
{
    std::function<void(TDBFileNode &)> sortLevel = [&](TDBFileNode &n) {
        // Only the owning pointers are moved, so node addresses, Parent links and ChildByName
        // remain good.
        std::stable_sort(n.Children.begin(), n.Children.end(), [&](const auto &x, const auto &y) {
            return SortsBefore(*x, *y, Column, Descending);
        });
        for (auto &c : n.Children)
            sortLevel(*c);
    };
    sortLevel(FRoot);
}

QString TDBFilesTree::SizeText(qint64 Size)
{
    if (Size == 0)
        return QString();
    // The sign is set aside while grouping; otherwise -123456 would get a separator right after
    // the minus.
    QString digits = QString::number(Size < 0 ? -Size : Size);
    const QChar sep = GetFormatSettings().ThousandSeparator;
    if (!sep.isNull())
        for (int i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, sep);
    return Size < 0 ? QLatin1Char('-') + digits : digits;
}

QString TDBFilesTree::DateText(DateTime Value)
{
    return Value == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Value);
}

int TDBFilesTree::AddFiles(const QString &Target, const QStringList &Paths)
{
    TMyWait wait(QStringLiteral("Идет копирование файлов в базу"), nullptr, nullptr, true);
    wait.SetProgressBounds(0, int(Paths.size()));
    wait.ShowProgress();
    for (const QString &path : Paths) {
        // A missing file is reported and the loop goes on with the next one.
        if (QFileInfo::exists(path))
            FFiles->DBFileFromFile(JoinName(Target, QFileInfo(path).fileName()), path, ptZLib);
        else
            CreateHintW(QStringLiteral("Файл \"") + path + QStringLiteral("\" не найден"));
        wait.IncProgress();
        // The stop is checked between files, so the current file is finished and the earlier ones
        // stay in the storage.
        if (wait.CheckStop()) {
            CreateHintW(DbTreeStoppedText);
            break;
        }
    }
    CreateHint(QStringLiteral("Операция копирования файлов в базу завершена. Скопировано файлов: ")
               + QString::number(Paths.size()));
    return int(Paths.size());
}

int TDBFilesTree::AddFolder(const QString &Target, const QString &Folder, bool CreateFolder)
{
    StringList list;
    GetFileList1(Folder, &list, QString(), false, true);
    // cleanPath drops a trailing slash, without which fileName() of "C:/data/" would be empty.
    const QString folderName = QFileInfo(QDir::cleanPath(Folder)).fileName();
    TMyWait wait(QStringLiteral("Идет импорт каталога"), nullptr, nullptr, true);
    wait.SetProgressBounds(0, list.Count());
    wait.ShowProgress();
    for (int i = 0; i < list.Count(); ++i) {
        FFiles->DBFileFromFile(FolderImportName(Target, folderName, list[i], CreateFolder),
                               QDir(Folder).filePath(list[i]), ptZLib);
        wait.IncProgress();
        if (wait.CheckStop()) {
            CreateHintW(DbTreeStoppedText);
            // -1 tells the caller of a stop; files imported before it are not taken back.
            return -1;
        }
    }
    CreateHint(QStringLiteral("Операция завершена. Добавлено файлов: ") + QString::number(list.Count()));
    return list.Count();
}

bool TDBFilesTree::CopyFile(const QString &OldName, const QString &NewName)
{
    // Names that differ only in case count as the same file here.
    if (NewName.compare(OldName, Qt::CaseInsensitive) == 0) {
        CreateHintW(QStringLiteral("Нельзя копировать файл в самого себя"));
        return false;
    }
    const bool exists = FFiles->DBFileExists(NewName);
    if (exists
        && GetConfirm(QStringLiteral("Файл с именем ") + NewName + QStringLiteral(" уже существует в базе. Заменить данным?"))
               != 1)
        return false;
    // The flag passed on is true only when the target was there and the user answered 1 to
    // replacing it.
    FFiles->DBFileCopy(OldName, NewName, exists);
    return true;
}

bool TDBFilesTree::RenameFile(const QString &OldName, const QString &NewName)
{
    if (NewName.isEmpty())
        return false;
    // A taken name is refused outright, with no offer to replace as in CopyFile; this also covers
    // renaming a file to its own name.
    if (FFiles->DBFileExists(NewName)) {
        CreateHintW(QStringLiteral("Файл с именем \"") + NewName + QStringLiteral("\" существует"));
        return false;
    }
    FFiles->DBFileRename(OldName, NewName);
    return true;
}

int TDBFilesTree::DeleteFiles(const QStringList &Names)
{
    TMyWait wait(QStringLiteral("Идет удаление файлов из базы"), nullptr, nullptr, true);
    wait.SetProgressBounds(0, int(Names.size()));
    wait.ShowProgress();
    for (const QString &name : Names) {
        // A name that has gone from the storage is passed over without a message.
        if (FFiles->DBFileExists(name))
            FFiles->DBFileDelete(name);
        wait.IncProgress();
        if (wait.CheckStop()) {
            CreateHintW(DbTreeInterruptedText);
            return -1;
        }
    }
    CreateHint(QStringLiteral("Операция завершена, удалено файлов: ") + QString::number(Names.size()));
    return int(Names.size());
}

int TDBFilesTree::ExportFiles(const QStringList &Names, const QString &Folder)
{
    TMyWait wait(QStringLiteral("Идет экспорт файлов из базы"), nullptr, nullptr, true);
    wait.SetProgressBounds(0, int(Names.size()));
    wait.ShowProgress();
    int copied = 0;
    for (const QString &name : Names) {
        if (const std::optional<QString> target = ExportPath(Folder, name)) {
            // The catalogue's folders may not exist on disk yet: "a\b.txt" exported to "/out"
            // needs "/out/a" first.
            QDir().mkpath(QFileInfo(*target).absolutePath());
            FFiles->DBFileToFile(name, *target);
            ++copied;
        } else {
            // A refused name is reported and left out of the count, and the export goes on.
            CreateHintW(QStringLiteral("Файл ") + name + QStringLiteral(" пропущен: недопустимое имя"));
        }
        wait.IncProgress();
        if (wait.CheckStop()) {
            CreateHintW(DbTreeInterruptedText);
            // Files written before the stop remain in the folder, though the result is -1 and not
            // their number.
            return -1;
        }
    }
    CreateHint(QStringLiteral("Операция завершена, скопировано файлов: ") + QString::number(copied));
    return copied;
}
