#pragma once
// The watcher of the data module's watched folders: one item per row of the watched-folder
// list, each watching its folder and every subfolder (renewed after each run of the folder).
#include <QFileSystemWatcher>
#include <QStringList>
#include <functional>
#include <memory>

struct TAutoScanWatch
{
    // The watched folder of each row of the list (empty: the row is not watched).
    QStringList Folders;
    bool Enabled = false;
    std::unique_ptr<QFileSystemWatcher> Watcher;
    // Called with the row of a folder whose contents changed.
    std::function<void(int Index)> OnChange;

    // Watches folder Index and its subfolders again (a folder made since is added).
    void Renew(int Index);
    // The row whose folder is Path or holds it; -1 when none.
    int IndexOf(const QString &Path) const;
    void Clear();
};
