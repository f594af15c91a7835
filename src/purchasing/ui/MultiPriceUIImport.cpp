// The shortage list's imports in the summary price list: the menu "Импорт дефектуры" with its
// four routes, the goods-group filter "Группы" and the watched folder "PELORIA_PREQ" (its names
// and times compared every 1000 ms, a first check deferred until the program is idle).
#include "MultiPriceUIUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "SelectGoodsGroupsUnit.h"
#include "ShortageImport.h"
#include "ShortageList.h"
#include "UiPort.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kFormSection = QStringLiteral("TMultiPriceUIForm");

// The folder's entries with their times, the watcher's picture of it.
QString folderPicture(const QString &folder)
{
    QString out;
    // Sorting by name makes the same content always give the same text, so a plain string
    // comparison is enough. Hidden files count, subfolders do not. A file "a.zip" changed at 5000
    // ms gives the line "a.zip|5000"; a rewritten, added, renamed or deleted file therefore
    // changes the picture. An empty folder gives an empty text.
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        out += fi.fileName() + QLatin1Char('|') + QString::number(fi.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n');
    return out;
}

} // namespace

// Needs FShortage to exist already, as the importer is built on it. The watcher is set up last
// because the method returns early when there is no folder to watch; anything added below that
// check would be skipped on such machines.
void TMultiPriceUIForm::BuildImportParts(QToolBar *tools)
{
    FImport = std::make_unique<TShortageImport>(*FShortage);
    FImport->DataFolder = FShortage->DataFolder;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmImportDefect"));
    NImportPeloria = menu->addAction(QStringLiteral("Импорт файла в формате Peloria"), this, [this] { ImportPeloriaFileDialog(); });
    NImportPeloria->setObjectName(QStringLiteral("NImportPeloria"));
    Peloria1 = menu->addAction(QStringLiteral("Импорт из стандартного каталога Peloria"), this,
                               [this] { FImport->ImportFromPeloriaFolder(false); });
    Peloria1->setObjectName(QStringLiteral("Peloria1"));
    NImportFile = menu->addAction(QStringLiteral("Импорт из внешнего файла"), this, [this] { FImport->ImportFromTableFile(); });
    NImportFile->setObjectName(QStringLiteral("NImportFile"));
    // The script setting is read at the click and not when the menu is built, so a change made
    // while the window is open takes effect.
    NImportScript = menu->addAction(QStringLiteral("Импорт с помощью скрипта"), this,
                                    [this] { FImport->ImportByScript(DMIni()->IntegrationExtDefectScript()); });
    NImportScript->setObjectName(QStringLiteral("NImportScript"));
    auto *button = new QToolButton(tools);
    button->setObjectName(QStringLiteral("ToolButtonImportDefect"));
    button->setText(QStringLiteral("Импорт дефектуры"));
    button->setToolTip(QStringLiteral("Импорт"));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(button);

    // The remembered groups are only loaded here; nothing in this method switches the filter on by
    // itself.
    FFilterGroupsList = GetAppIniFile()->ReadString(kFormSection, QStringLiteral("FilterExtDefectGoodsGroups"), QString());
    ActionFilterExtDefectGoodsGroups = tools->addAction(QStringLiteral("Группы"));
    ActionFilterExtDefectGoodsGroups->setObjectName(QStringLiteral("ActionFilterExtDefectGoodsGroups"));
    ActionFilterExtDefectGoodsGroups->setToolTip(QStringLiteral("Фильтровать дефектуру по товарным группам"));
    ActionFilterExtDefectGoodsGroups->setCheckable(true);
    // Connected to triggered, which setChecked does not emit, so correcting the check mark below
    // cannot start this handler again. The click has already flipped the mark by now, hence the
    // former state is taken from FShortage and not from the action.
    connect(ActionFilterExtDefectGoodsGroups, &QAction::triggered, this, [this] {
        const bool wasOn = FShortage->FilterGroups;
        const bool on = FImport->ToggleGoodsGroupsFilter(wasOn, FFilterGroupsList, [this](QString &list) {
            TSelectGoodsGroupsForm dialog(this);
            return dialog.SelectGoodsGroups(list);
        });
        const QSignalBlocker block(ActionFilterExtDefectGoodsGroups);
        // The mark follows the filter's real state: if the toggle returns false, the button goes
        // back up although the click had pressed it.
        ActionFilterExtDefectGoodsGroups->setChecked(on);
        GetAppIniFile()->WriteString(kFormSection, QStringLiteral("FilterExtDefectGoodsGroups"), FFilterGroupsList);
    });

    // The watched folder, only when it exists.
    const QString folder = FImport->PeloriaFolder();
    // The folder is looked for once, while the window is being built. A folder created later is
    // not watched by this window.
    if (!QFileInfo(folder).isDir())
        return;
    try {
        // The picture is taken before the timer starts, so files already present do not count as a
        // change at the first tick. They are left to the single deferred check below.
        FPeloriaPicture = folderPicture(folder);
        ChangeNotifyListPeloriaDefect = new QTimer(this);
        ChangeNotifyListPeloriaDefect->setObjectName(QStringLiteral("ChangeNotifyListPeloriaDefect"));
        ChangeNotifyListPeloriaDefect->setInterval(1000);
        // The folder is captured by value because the timer goes on ticking long after this method
        // and its local variable are gone.
        connect(ChangeNotifyListPeloriaDefect, &QTimer::timeout, this, [this, folder] {
            const QString now = folderPicture(folder);
            if (now == FPeloriaPicture)
                return;
            // Stored before the import is called, so one change is reported once, even when
            // PeloriaFolderChanged decides to do nothing.
            FPeloriaPicture = now;
            PeloriaFolderChanged();
        });
        ChangeNotifyListPeloriaDefect->start();
        QTimer::singleShot(0, this, [this] { PeloriaFolderChanged(); });
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Ошибка при инициализации обработчика для дефектуры пелорияа: ") + e.message());
    }
}

// Reached from the timer and from the first deferred check. It imports only while the shortage
// list is switched on, and never from within an import that is still running.
void TMultiPriceUIForm::PeloriaFolderChanged()
{
    if (!ActionExtDefectura->isChecked() || FInFolderImport)
        return;
    // If the import opens a dialog, the dialog's event loop keeps the timer ticking. The flag
    // stops a tick from starting a second import inside the first.
    FInFolderImport = true;
    FImport->ImportFromPeloriaFolder(true);
    FInFolderImport = false;
    // The import may itself change the folder. Taking the picture again afterwards keeps the next
    // tick from treating those changes as new files.
    FPeloriaPicture = folderPicture(FImport->PeloriaFolder());
}

// Returns false when the dialog is cancelled or no file is chosen, otherwise the result of the
// import. The query's text works in both directions: it carries the stored folder into the dialog
// and the chosen file out of it.
bool TMultiPriceUIForm::ImportPeloriaFileDialog()
{
    QuerySpec q;
    q.Kind = TQueryKind::OpenFile;
    q.Text = GetAppIniFile()->ReadString(kFormSection, QStringLiteral("import_def_dir"), QString());
    q.Filters = QStringList{QStringLiteral("Заявки в формате Peloria (*.zip *.cds)"), QStringLiteral("Все файлы (*.*)")};
    if (!UiPort().Query(q) || q.Text.isEmpty())
        return false;
    return FImport->ImportPeloriaFile(q.Text);
}
