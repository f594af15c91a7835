// The catalogue browser's tree on a large catalogue: 20,000 stored files in 2,000 virtual
// folders (20 groups of 100 folders of 10 files). InitRoot (the catalogue list read and the tree
// of folders with their totals built) against the bare catalogue list of the same rows in the
// same run (target: within 1.5 x).
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DBFilesTree.h"
#include "DbFilesStore.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {
const int kFiles = BenchSize(20000, 200), kFolders = BenchSize(2000, 20), kRounds = BenchSize(5, 2);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into db_files (filename, filesize, packed_type, filedata, fileage) values ("
                                   "'group' || mod(:i / %2, 20) || '\\folder' || (:i / %2) || '\\file' || :i || '.pas', "
                                   "12, 0, 'begin end.', current_timestamp); "
                                   "i = i + 1; end end")
                        .arg(kFiles)
                        .arg(kFiles / kFolders),
                    {}, db);
    std::printf("catalogue of %d files filled in %.1f s\n", kFiles, seconds(t));

    auto store = std::make_shared<DbFilesStore>(db);
    TDBFilesTree tree(store);
    // Warm both paths once, then take the best of several rounds of each.
    store->DbFileList(QString());
    tree.InitRoot();
    double bare = 1e9, built = 1e9;
    size_t rows = 0;
    for (int r = 0; r < kRounds; ++r) {
        t.restart();
        rows = store->DbFileList(QString()).size();
        bare = std::min(bare, seconds(t));
        t.restart();
        tree.InitRoot();
        built = std::min(built, seconds(t));
    }
    int folders = 0;
    std::function<void(const TDBFileNode &)> count = [&](const TDBFileNode &n) {
        for (const auto &c : n.Children)
            if (!c->IsFile) {
                ++folders;
                count(*c);
            }
    };
    count(tree.Root());
    std::printf("rows %zu, files in the tree %d, folders %d\n", rows, tree.Root().FileCount, folders);
    std::printf("%-44s %8.3f s  against %8.3f s  ratio %5.2f x%s\n", "InitRoot vs the bare DbFileList", built, bare,
                built / bare, built / bare <= 1.5 ? "  within target" : "  ABOVE TARGET");
    SameSides("files in the tree", tree.Root().FileCount, static_cast<long long>(rows));
    // The catalogue's names: every folder under one of 20 groups.
    SameSides("folders in the tree", folders, std::min(20, kFolders) + kFolders);
    return SidesExit();
}
