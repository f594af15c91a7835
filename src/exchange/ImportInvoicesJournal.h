#pragma once
// The import register journal without widgets: the list statement from a plain filter, the
// background query that fills the journal's table and totals it, the answer texts of a row, the
// colouring rules, and the commands that act on entries (deletion mark, storage check, source
// packet, supplier-code template values, refresh of a row from the register).
//
// Every outside value reaches the statement as a parameter: the supplier and consignee IDs as
// :id_orgs and :id_consignee, their typed texts as :name_org and :name_org2, the templates as
// :number_doc and :edo_status. A template with a quote matches literally.
//
// The answer texts (ANSWER_TYPE_TXT, EGAIS_ANSWER_TICKET1_TXT, EGAIS_ANSWER_TICKET2_TXT) follow
// their type columns: 0 or empty "", 1 "Подтверждено", 2 "Отвергнуто", 3 "Расхождения", any other
// value "?"; the load sets them on every row and the table sets them before every post.
//
// Commands write the register with the data module's one-statement helpers (each commits on its
// own) and change the current table row; nothing reloads the list.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "WinColors.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class Field;
class TDM;
class TShowColumnProperties;

// Writes a source packet to a new file "tmp_pack_*.zip" of the temporary packing folder, taken
// exclusively and readable by the user alone; empty after the warning "Ошибка записи файла …".
QString WritePackFile(const QByteArray &pack);

struct ImportInvoicesJournalFilter
{
    qint64 IDOrg = 0;        // a chosen supplier
    QString OrgText;         // else a typed supplier name (empty: any)
    qint64 IDConsignee = 0;  // a chosen consignee
    QString ConsigneeText;   // else a typed consignee name
    DateTime MinDate = 0, MaxDate = 0; // 0: open
    // The lists of the settings page: 0 "ВСЕ", then the two choices in the order shown.
    int StorageFound = 0;    // 1 "Склад указан", 2 "Склад НЕ указан"
    int Orders = 0;          // 1 "Пусто", 2 "НЕ пусто"
    int ImportStatus = 0;    // 1 "Не принятые в нашу базу", 2 "Принятые в нашу базу"
    int Answer = 0;          // 1 "Не было ответа поставщику", 2 "Был ответ поставщику"
    int EdoStatus = 0;       // 1 "Пусто", 2 "НЕ пусто"
    int EdoID = 0;           // 1 "Отсутствует", 2 "Назначен"
    bool HideDeleted = true, HideRejected = false, HideDuplicates = false;
    QString NumberDoc;       // the number template
    QString EdoStatusTemplate;
    // 0 "Хронология прихода", 1 its reverse (default), 2 "Даты накладных", 3 its reverse.
    int Sort = 1;
};

// The list statement, a line per condition.
QString ImportInvoicesJournalSQL(const ImportInvoicesJournalFilter &f);
// The statement's named parameters.
std::vector<std::pair<QString, Variant>> ImportInvoicesJournalParams(const ImportInvoicesJournalFilter &f);

// The answer text of a type value.
QString AnswerTypeText(const Variant &type);
// Sets the three answer texts of the current record from its type columns (fields the dataset
// lacks are skipped).
void SetAnswerTexts(DataSet &ds);

// The background load: the statement over the second connection into the journal's table, then
// "Пересчет сумм" adds every row's SUMMARY into Summary as money.
class TDBImportInvoicesJournalThread : public TDBThread
{
    Q_OBJECT
public:
    explicit TDBImportInvoicesJournalThread(const ImportInvoicesJournalFilter &f);
    Currency Summary;

protected:
    void Execute() override;
};

// The colouring rules of the journal, in the order they are applied (a later rule wins).
struct TJournalColorRule
{
    QString Name;
    QString Caption; // the label on the "Цвета" page (empty for "SELECTED")
    TColor Font, Back;
    QString Fields;
};
const std::vector<TJournalColorRule> &JournalColorRules();

// What the rules look at besides the row.
struct TJournalColorState
{
    bool Selected = false;
    QString NumberTemplate, CheckedNumberDoc;
    QString EdoTemplate, CheckedEDOStatus;
};
// Names of the rules that hold for the current record of ds, in the table's order.
QStringList JournalRowRules(const DataSet &ds, const TJournalColorState &state);
// Defines every rule on the grid's rule list (bold off); user colours come in rules.
void DefineJournalRules(TShowColumnProperties &props, const std::vector<TJournalColorRule> &rules);
// Applies the named rules that hold, in order, to a cell of the field.
void ApplyJournalRules(const TShowColumnProperties &props, const QStringList &holding, const Field *field,
                       struct CellFont &font, TColor &background);
// Whether the number template is "live" (not empty and not what the list was loaded with).
bool JournalTemplateLive(const QString &templ, const QString &checked);

class TImportInvoicesJournal
{
public:
    explicit TImportInvoicesJournal(TDM *dm);
    ~TImportInvoicesJournal();

    TDM *DM() const { return FDM; }
    MemDataSet Table;
    // Selected entries, by ID.
    QSet<qint64> Selected;
    QString CheckedNumberDoc, CheckedEDOStatus;
    Currency Summary;

    // A thread filling Table, for the filter; the templates become the checked ones.
    TDBImportInvoicesJournalThread *NewLoadThread(const ImportInvoicesJournalFilter &f);
    // After the thread: the display formats, the total, the entry ID (0: the first row), the
    // selection cleared.
    void Loaded(TDBImportInvoicesJournalThread *thread, qint64 locateID);
    // The whole load on the calling thread (the thread started and waited for).
    bool Load(const ImportInvoicesJournalFilter &f, qint64 locateID = 0);

    bool IsOpenNotEmpty() const { return Table.Active() && !Table.IsEmpty(); }
    qint64 CurrentID() const;
    // The first row whose field contains the text, ignoring case; without one the cursor stays.
    bool LocatePartial(const QString &fieldName, const QString &text);
    // The selected IDs in the table's order, or the current one when nothing is selected.
    QList<qint64> SelectedOrCurrent();

    // "Удаление": toggles the mark of the selected entries (or the current one), one alert each.
    void ToggleDeleted();
    // "Проверить склады": 1 the current entry, 2 the selected ones, 3 all; the count found.
    int CheckStorages(int Variant);
    // "Исходные данные": writes the current entry's packet to a new "tmp_pack_*.zip" and returns
    // it; empty after a warning.
    QString WriteSourceData();
    // "Создать шаблон": the values of the organisation-code record (false after a warning).
    struct TOrgCodeTemplate
    {
        qint64 IDOrgsExternal = 0, IDOrgsInternal = 0;
        QString Code;
    };
    bool SupplierCodeTemplate(TOrgCodeTemplate &t);
    // Copies the register's current values of the entry into the current row and posts it.
    void RefreshCurrentRow();

    // The wait of the storage check over several rows (tests leave it unset).
    std::function<void(int pos, int max)> OnProgress;

    // The result memo under the grid: its text and the window's repaint of it.
    const QString &ResultData() const { return FResultData; }
    void SetResultData(const QString &text);
    void AddResultData(const QString &line);
    std::function<void(const QString &text, bool lastEmpty)> OnResultData;

private:
    TDM *FDM;
    QString FResultData;
};
