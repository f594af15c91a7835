/*
 * Runs a table export from a grid: it asks for the target file, remembers folder and format for
 * each grid, and hands the columns over to TSaveTableGetColumnsForm. Remembered formats are stored
 * as fixed numbers and turned into dialog positions and back, so the offered list can change
 * without altering old settings. Settings are opened in short scopes, because a store of its own
 * is written out when its scope ends.
 */
#include "SaveTableWithDialog.h"

#include "AppDataFolderUnit.h"
#include "SaveTableGetColumnsUnit.h"
#include "StringList.h"
#include "UiPort.h"
#include "zvDBGridControl.h"
#include "zvFiles.h"
#include "zvIniUnit.h"
#include "zvMessageUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <memory>

namespace {

// Set by the first migration, so later exports in the same run skip the folder scan.
bool migrated = false;

const QString kSection = QStringLiteral("TableSaverDirs");

QString saverFolder()
{
    return QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver"));
}

// The default ini file when there is one, else "TableSaver.ini" in the user data folder.
struct SettingsStore
{
    std::unique_ptr<TzvIniFile> own;
    TzvIniFile *ini = nullptr;
    SettingsStore()
    {
        // The default ini file is only borrowed; own is filled just for the fallback and is then
        // the sole owner.
        ini = DefaultIniFile();
        if (!ini) {
            own = std::make_unique<TzvIniFile>(QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver.ini")));
            ini = own.get();
        }
    }
    ~SettingsStore()
    {
        // Only the fallback file is updated here, which is why users of this struct keep it in a
        // block that ends before the next dialog or read.
        if (own)
            own->UpdateFile();
    }
};

} // namespace

namespace {
// The kinds the settings store by their position in the dialog's list as it once was (from 1):
// a stored position keeps its kind. The text table with a description file (7) and the Word
// document (9) are written by nothing here, and are no longer offered: a position stored for
// one of them opens the dialog on the kind nearest to it.
struct SaverKind
{
    // The number kept in the settings. Keep it for an existing kind, and give a new kind an unused
    // one.
    int Stored;
    const char *Filter;
};
const SaverKind kSaverKinds[] = {
    {1, "Все форматы (*.*)"},
    {2, "Файл Paradox (.db) (*.db)"},
    {3, "Файл dBase (.dbf) (*.dbf)"},
    {4, "Файл FoxPro (.dbf) (*.dbf)"},
    {5, "Файл DBF -встроенный драйвер TDBF (.dbf) (*.dbf)"},
    {6, "Текстовый файл-таблица (.txt) (*.txt)"},
    {8, "Файл Excel -встроенный драйвер (.xlsx) (*.xlsx)"},
    {10, "Файл CSV (.csv) (*.csv)"},
    {11, "Файл XML -драйвер TClientDataset (.xml) (*.xml)"},
    {12, "Файл TClientDataset (.cds) (*.cds)"},
};
constexpr int kStoredTextWithDescription = 7, kStoredTextTable = 6, kStoredWord = 9, kStoredAll = 1;
} // namespace

// The order must stay that of kSaverKinds, since the two index functions count positions in it
// from 1.
QStringList TableSaverFilters()
{
    QStringList list;
    for (const SaverKind &k : kSaverKinds)
        list << QString::fromUtf8(k.Filter);
    return list;
}

// Turns a stored number into a position in the offered list. Stored 8 is the seventh entry and
// gives 7; stored 7 is first replaced by 6 and gives 6; an unknown number falls back to the first
// entry.
int TableSaverDialogIndex(int Stored)
{
    if (Stored == kStoredTextWithDescription)
        Stored = kStoredTextTable;
    else if (Stored == kStoredWord)
        Stored = kStoredAll;
    for (int i = 0; i < int(std::size(kSaverKinds)); ++i)
        if (kSaverKinds[i].Stored == Stored)
            return i + 1;
    return 1;
}

// The way back: position 7 gives stored 8. Positions outside the list give the all-formats kind.
int TableSaverStoredIndex(int DialogIndex)
{
    return DialogIndex >= 1 && DialogIndex <= int(std::size(kSaverKinds)) ? kSaverKinds[DialogIndex - 1].Stored : kStoredAll;
}

// Renames old ".mem" variant files to ".ini", the extension the variant chooser looks for. Where
// both exist the ".ini" is kept and the ".mem" is deleted.
void MigrateTableSaverMemFiles()
{
    if (migrated)
        return;
    // Set before the work, so a file that could not be renamed is not tried again in this run.
    migrated = true;
    const QDir dir(saverFolder());
    for (const QString &f : dir.entryList({QStringLiteral("*.mem")}, QDir::Files)) {
        const QString mem = dir.filePath(f);
        const QString ini = mem.left(mem.size() - 4) + QStringLiteral(".ini");
        if (QFileInfo::exists(ini))
            QFile::remove(mem);
        else
            QFile::rename(mem, ini);
    }
}

// Makes the next export scan the folder again.
void ResetTableSaverMigration() { migrated = false; }

// WithDialog false with a file name exports straight away; without a file name the file is still
// asked for. Name is the key for the remembered settings and the variant file.
void SaveTableWithDialog(QObject *Source, const QString &Name, const QString &FileName, bool WithDialog)
{
    // A null source or one of another class gives a null grid, and so null data, which is refused
    // further down.
    auto *grid = qobject_cast<TzvDBGrid *>(Source);
    DataSet *data = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    QString name = Name;
    // Without a given name the key is built from the parent's class and the object's name, such as
    // "TOrdersForm.Grid", so grids with the same name on different forms keep separate settings.
    if (name.isEmpty() && Source) {
        name = Source->objectName();
        if (Source->parent() && !name.isEmpty())
            name = QString::fromLatin1(Source->parent()->metaObject()->className()) + QLatin1Char('.') + name;
    }
    if (name.isEmpty())
        name = QStringLiteral("Default");

    QuerySpec spec;
    spec.Kind = TQueryKind::SaveFile;
    spec.Filters = TableSaverFilters();
    spec.DefaultExt = QStringLiteral("DBF");
    {
        SettingsStore store;
        spec.FilterIndex = TableSaverDialogIndex(store.ini->ReadInteger(kSection, name + QStringLiteral(".filter"), 1));
        spec.Text = store.ini->ReadString(kSection, name + QStringLiteral(".dir"), QString());
    }
    if (!spec.Text.isEmpty())
        spec.Root = QFileInfo(spec.Text).absolutePath();
    MigrateTableSaverMemFiles();
    const QString variantFile = QDir(saverFolder()).filePath(name + QStringLiteral(".ini"));
    QDir().mkpath(saverFolder());
    // A file given by the caller replaces the remembered one.
    if (!FileName.isEmpty())
        spec.Text = FileName;
    if (WithDialog || FileName.isEmpty()) {
        // Cancelling leaves before anything is stored.
        if (!UiPort().Query(spec))
            return;
    }
    {
        // The choice is stored before the checks below, so it is remembered even if the export is
        // then refused.
        SettingsStore store;
        store.ini->WriteInteger(kSection, name + QStringLiteral(".filter"), TableSaverStoredIndex(spec.FilterIndex));
        store.ini->WriteString(kSection, name + QStringLiteral(".dir"), spec.Text);
    }
    if (!data || !data->Active()) {
        zvMessage(QStringLiteral("Таблица не открыта."), QStringLiteral("!"));
        return;
    }
    if (!grid) {
        zvMessage(QStringLiteral("Не определена сетка."), QStringLiteral("!"));
        return;
    }
    if (spec.Text.trimmed().isEmpty()) {
        zvMessage(QStringLiteral("Не указано, где сохранять таблицу!"), QStringLiteral("!"));
        return;
    }
    TSaveTableGetColumnsForm form;
    // Several kinds share the ".dbf" extension, so the file name cannot tell them apart; the
    // chosen kind sets the flags instead.
    const int kind = TableSaverStoredIndex(spec.FilterIndex);
    form.Flags.UseFoxPro = kind == 4;
    form.Flags.UseNativeDBF = kind == 5;
    form.Grid = grid;
    form.SaverFileName = variantFile;
    form.ThData = data;
    form.TableName = spec.Text;
    // In a run without the dialog no request to show the result is passed on.
    if (!WithDialog)
        form.CheckShowResult->setChecked(false);
    {
        // One encoding setting serves all tables, as its key carries no name. FormShow changes
        // only the box's visibility, so the value set here holds.
        SettingsStore store;
        form.CheckTextAnsi->setChecked(store.ini->ReadBool(kSection, QStringLiteral("TextAnsi"), false));
    }
    QApplication::processEvents();
    form.FormShow();
    if (WithDialog)
        form.exec();
    else
        form.BtnOkClick();
    // Stored only when the box applied to the chosen format, and also when the dialog was
    // cancelled.
    if (!form.CheckTextAnsi->isHidden()) {
        SettingsStore store;
        store.ini->WriteBool(kSection, QStringLiteral("TextAnsi"), form.CheckTextAnsi->isChecked());
    }
}
