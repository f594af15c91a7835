#pragma once
// The shortage list of the summary price list ("дефектура"): the goods a sales point lacks with
// the amounts required, kept per workstation in "PREQ/PREQ.CDS" under the user's data folder,
// with the no-auto-order list "PREQ/NOAUTOPREQ.CDS" beside it.
//
// Promises:
// - Open() upgrades a file written before a field existed, one field at a time (each under the
//   wait text "Идет добавление поля " + name), and writes the upgraded file back.
// - Close() writes the list to its file (binary packet).
// - Every posted line runs the posting rules: names normalised (during an import), our codes
//   found by outside codes, the import registrar asked without a dialog, and `NO_AUTO_PREQ`
//   made to agree with the no-auto-order list. Codes and names reach SQL as parameters.
// - LoadShortageFile reads a file of the sibling program into a new table and replaces the list
//   only when the whole file was read: a file failing half-way leaves the old list whole. A zip
//   is unpacked into a private folder (owner-only) removed afterwards, with a size limit.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <memory>
#include <optional>

namespace fb {
class Database;
}
class TxpRegister;
class TMyWait;

// The sums under the grid, recomputed at every opening.
struct TShortageSums
{
    Currency SummaNeed;         // Σ price × demand
    Currency SummaWithoutPreq;  // Σ (demand − preq) × price over lines where that is not 0
    double CNTWithoutPreq = 0;  // Σ (demand − preq) over the same lines
    Currency SummaPreq;         // Σ price × preq
    qint64 CNT = 0;             // Σ preq
};

class TShortageList
{
public:
    // db: the attachment of the look-ups and of "В дефект."; the data folder defaults to
    // GetAppLocalDataFolder().
    explicit TShortageList(fb::Database *db);
    ~TShortageList();
    TShortageList(const TShortageList &) = delete;
    TShortageList &operator=(const TShortageList &) = delete;

    MemDataSet CDSExtDefect;
    MemDataSet CdsNoAutoPreq;
    QString DataFolder;
    QString FileName() const;
    QString NoAutoPreqFileName() const;

    // The full structure of the list (in the order of the grid).
    static FieldDefs ShortageFieldDefs();

    // Posting flags, set only while an import copies lines.
    bool FCheckNormFieldsExtDefect = false;
    bool FUseExternalCodes = false;
    TxpRegister *FAutoRegExtDefect = nullptr;

    // "Открыть": closes (writing the file), opens or creates the list, upgrades an old file,
    // computes the sums and goes to the first line. Errors: the alert "Ошибка при открытии
    // дефектуры" and false.
    bool Open();
    // Writes the list to its file and closes it; nothing when closed.
    void Close();
    bool Active() const { return CDSExtDefect.Active(); }
    // "Удалить": after "Очистить файл дефектуры?" the file goes and an empty list opens.
    bool ClearDefect();
    // "Очистить": preq, checked_dt and dialog_tag of every line cleared after the question.
    bool ClearPreqField();

    TShortageSums Sums;
    void CalcSums();

    // The list's filter: the ordered-differs condition and the goods-group condition.
    bool FilterNoAutoPreq = false;
    bool FilterGroups = false;
    QString FilterText() const;
    // Applies FilterText (with its alerts); the list is filtered when the text is not empty.
    void ApplyFilter(bool alerts = true);

    // The no-auto-order list, opened on first need (created empty when the file is missing).
    void CheckActiveNoAutoPreq();
    // F2: the current line's goods on or off the no-auto-order list; false (with its warning)
    // for a line without goods.
    bool ToggleNoAutoPreq();

    // Reads a shortage file of the sibling program (".CDS", or a ".ZIP" holding one); true when
    // the copy ran to its end. Progress goes to wait when given.
    bool LoadShortageFile(const QString &fileName);
    // "В дефект.": the current line to the shortage reference (today's date).
    bool SendToDefect(DateTime today);

    // The merged-list row of the current line's offer: by id_prices, else id_goods, else
    // id_goods_qt, else name starting with the line's first word (any case); the merged list
    // is left on it. False when none is found.
    bool LocateOffer(DataSet &mainDS) const;

    // The first blank-separated word of a name (blank, tab, CR or LF).
    static QString FirstWord(const QString &name);

private:
    struct Lookups;
    fb::Database *FDB;
    std::unique_ptr<Lookups> FLookups;
    void BeforePost(DataSet &ds);
    void SetupList();
    void Upgrade();
    void SaveNoAutoPreq();
};
