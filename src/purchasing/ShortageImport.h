#pragma once
// The import routes of the shortage list beside the summary price list: a file of the sibling
// program chosen by the user, the newest "*.zip" dropped into the watched folder "PELORIA_PREQ",
// and a user script (database setting IntegrationExtDefectScript) that appends lines through its
// variable DATASET; and the goods-group filter of the list.
//
// Every route runs inside one frame: the name registrar made, the posting flags set, the list's
// controls off; afterwards, whatever happened, the controls on, the flags cleared and the
// registrar freed.
//
// The folder import deletes, after a successful load, the entries the folder held when the import
// began (the newest file and those beside it), never a file dropped while it ran, which is offered
// next. Links are removed as links and never followed; nothing outside the folder is touched.
// Goods-group IDs from the settings reach the statement only as parsed 64-bit integers.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TShortageList;

class TShortageImport
{
public:
    explicit TShortageImport(TShortageList &List);

    // The folder of "PELORIA_PREQ" (the user's data folder by default).
    QString DataFolder;
    QString PeloriaFolder() const;

    // "Импорт файла в формате Peloria" after the file dialog: an empty name (dialog cancelled)
    // does nothing; otherwise the file is read and on success "Дефектура принята" is shown and the
    // list opened again. True on success.
    bool ImportPeloriaFile(const QString &FileName);
    // The newest "*.zip" of the folder; empty when none.
    QString NewestFolderFile() const;
    // ImportFromPeloriaFolder: with Ask the question "Обновился файл заявки:…Принять?" first.
    bool ImportFromPeloriaFolder(bool Ask);
    // "Импорт из внешнего файла": the table-import wizard, then the field mapping into the list
    // with the 27 target lines and the variant "import_storedvar"; "Дефектура принята" on success.
    bool ImportFromTableFile();
    static QStringList TargetLines();
    // "Импорт с помощью скрипта": the script named by the setting (empty: the warning
    // "Не определен скрипт импорта, процедура остановлена"); errors: "Ошибка скрипта".
    bool ImportByScript(const QString &ScriptName);

    // The goods-group filter: Choose edits the list of group IDs (false: cancelled, the list is
    // cleared). Returns whether the filter is on afterwards. Stop in the wait window clears the
    // list; lines checked so far keep their mark.
    bool ToggleGoodsGroupsFilter(bool CurrentlyOn, QString &StoredList,
                                 const std::function<bool(QString &List)> &Choose);
    // Parsed IDs of a comma-separated list (anything that is no number left out).
    static std::vector<qint64> ParseGroupIDs(const QString &List);

    // Called after the folder's entries were listed and before they are deleted (tests drop a
    // file there).
    std::function<void()> OnFolderImportLoaded;
    // Called for each checked line with the wait window's stop flag setter.
    std::function<void(int Line, const std::function<void()> &Stop)> OnGroupLine;

private:
    TShortageList &FList;
};
