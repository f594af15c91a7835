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
#include <memory>

namespace {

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
        ini = DefaultIniFile();
        if (!ini) {
            own = std::make_unique<TzvIniFile>(QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver.ini")));
            ini = own.get();
        }
    }
    ~SettingsStore()
    {
        if (own)
            own->UpdateFile();
    }
};

} // namespace

QStringList TableSaverFilters()
{
    return {QStringLiteral("Все форматы (*.*)"),
            QStringLiteral("Файл Paradox (.db) (*.db)"),
            QStringLiteral("Файл dBase (.dbf) (*.dbf)"),
            QStringLiteral("Файл FoxPro (.dbf) (*.dbf)"),
            QStringLiteral("Файл DBF -встроенный драйвер TDBF (.dbf) (*.dbf)"),
            QStringLiteral("Текстовый файл-таблица (.txt) (*.txt)"),
            QStringLiteral("Текстовый файл-таблица с файлом описания (.txt) (*.txt)"),
            QStringLiteral("Файл Excel -встроенный драйвер (.xlsx) (*.xlsx)"),
            QStringLiteral("Файл MS Word (-OLE (с помощью MS Word) (.doc) (*.doc)"),
            QStringLiteral("Файл CSV (.csv) (*.csv)"),
            QStringLiteral("Файл XML -драйвер TClientDataset (.xml) (*.xml)"),
            QStringLiteral("Файл TClientDataset (.cds) (*.cds)")};
}

void MigrateTableSaverMemFiles()
{
    if (migrated)
        return;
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

void ResetTableSaverMigration() { migrated = false; }

void SaveTableWithDialog(QObject *Source, const QString &Name, const QString &FileName, bool WithDialog)
{
    auto *grid = qobject_cast<TzvDBGrid *>(Source);
    DataSet *data = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    QString name = Name;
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
        spec.FilterIndex = store.ini->ReadInteger(kSection, name + QStringLiteral(".filter"), 1);
        spec.Text = store.ini->ReadString(kSection, name + QStringLiteral(".dir"), QString());
    }
    if (!spec.Text.isEmpty())
        spec.Root = QFileInfo(spec.Text).absolutePath();
    MigrateTableSaverMemFiles();
    const QString variantFile = QDir(saverFolder()).filePath(name + QStringLiteral(".ini"));
    QDir().mkpath(saverFolder());
    if (!FileName.isEmpty())
        spec.Text = FileName;
    if (WithDialog || FileName.isEmpty()) {
        if (!UiPort().Query(spec))
            return;
    }
    {
        SettingsStore store;
        store.ini->WriteInteger(kSection, name + QStringLiteral(".filter"), spec.FilterIndex);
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
    form.Flags.UseFoxPro = spec.FilterIndex == 4;
    form.Flags.UseNativeDBF = spec.FilterIndex == 5;
    form.Flags.UseTXTBDE = spec.FilterIndex == 7;
    form.Grid = grid;
    form.SaverFileName = variantFile;
    form.ThData = data;
    form.TableName = spec.Text;
    if (!WithDialog)
        form.CheckShowResult->setChecked(false);
    {
        SettingsStore store;
        form.CheckTextAnsi->setChecked(store.ini->ReadBool(kSection, QStringLiteral("TextAnsi"), false));
    }
    QApplication::processEvents();
    form.FormShow();
    if (WithDialog)
        form.exec();
    else
        form.BtnOkClick();
    if (!form.CheckTextAnsi->isHidden()) {
        SettingsStore store;
        store.ini->WriteBool(kSection, QStringLiteral("TextAnsi"), form.CheckTextAnsi->isChecked());
    }
}
