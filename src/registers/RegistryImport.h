#pragma once
// The import of the state register of maximum producer prices into REGISTRY_PRICES: the
// register is downloaded from the state drug register site (a zip holding a workbook) or read
// from a workbook or archive the user picks, and the table is made equal to it — rows the file
// still holds stay, new ones are inserted, rows it no longer holds are deleted.
//
// Promises:
// - A row is found again by all 23 stored columns (Null equal to Null), so importing one file
//   twice inserts and deletes nothing; a row differing in any one column is a new row and the
//   old one goes in the deletion pass.
// - Work is committed every 100 rows; Stop ("Операция загрузки реестра цен остановлена") or an
//   error leaves the committed batches, rolls back the rest and deletes nothing; old rows are
//   deleted only after the whole file was read.
// - The site's host comes from the local setting "grls"/"url" (scheme and host). The link
//   value after "FileGUID=" must be letters, digits and "-". The archive is unpacked into a
//   fresh folder readable by the owner only: only the first item whose name ends in ".xls" or
//   ".xlsx" is taken, by its plain name, at most 500 MB; both files are removed at the end,
//   whatever the outcome. A workbook or archive the user picked is never removed.
// - Every failure of the download, the archive, the file or its columns is an alert and the
//   result false; database errors and sheet-reader errors other than a missing sheet reach the
//   caller.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <array>

class Field;
class MemDataSet;
class TDM;
class TMyWait;
class ScriptScope;

// One party of the owner text.
struct TRegistryParty
{
    QString Name, Country;
    bool operator==(const TRegistryParty &o) const { return Name == o.Name && Country == o.Country; }
};
struct TRegistryOwners
{
    TRegistryParty Owner, Producer, Packer, IssuingControl;
};
// The owner column split into its parties: ";" between parties; a party is an optional role
// list ("ВЛ.", "ПР.", "УП.", "ПЕРВ.УП.", "ВТОР.УП.", "ВЫП.К.", comma-separated) and "-", the
// name, then "," or "-" and the country. A party without roles takes the role of its place
// (owner, producer, packer, issuing control); a later party of a role replaces an earlier one;
// without a producer the owner is the producer too.
TRegistryOwners SplitRegistryOwnerText(const QString &Full);

// The registration cell "15.03.2019 (123/20-19)": the first 10 characters are the date text,
// the rest without its brackets the decision number, "?-" when there is none.
struct TRegistryRegCell
{
    QString DateText, OrderNumber;
};
TRegistryRegCell SplitRegistryRegCell(const QString &Cell);

// The column names the sheet reader gives the workbook's headers, in the order they are checked.
const QStringList &RegistryImportColumns();

// The site's base address (scheme and host) from the local settings.
QString RegistrySiteBase();

// Moves the sheet rows into REGISTRY_PRICES (see the promises); NameSource is written into
// every new row. False when stopped (the warning shown). EmptyDates counts rows stored without
// a registration date.
struct TRegistryImportCounts
{
    int Added = 0, Deleted = 0, EmptyDates = 0;
};
bool ImportRegistryRows(TDM *dm, MemDataSet *Rows, const QString &NameSource, TMyWait *WF, TRegistryImportCounts &Counts);

// The 23 columns a register row is found by and stored with, in the order of the values
// TRegistryRowReader gives, and the two statements over them: the find (every column "is not
// distinct from" its parameter of the same name) and the insert returning the new ID.
const QStringList &RegistryStoredColumns();
QString RegistryFindSQL();
QString RegistryInsertSQL();

// The stored values of the current row of a register sheet, as the import writes them: texts
// cut to their columns' lengths and trimmed (empty ones Null, but the trade name), the owner
// text split into its parties, the dates, price, package and primary-package flag read. The
// sheet's fields and the column lengths are looked up once, when the reader is made.
class TRegistryRowReader
{
public:
    static constexpr int ValueCount = 23;
    using Values = std::array<Variant, ValueCount>;
    TRegistryRowReader(TDM *dm, MemDataSet *Rows, const QString &NameSource);
    // False for a row without a trade name, which is not stored; EmptyDate is set for a row
    // with neither a registration date nor an effective date.
    bool Read(Values &values, bool &EmptyDate) const;

private:
    std::array<int, ValueCount> FLengths{};
    const ::Field *FName = nullptr, *FRegDate = nullptr, *FDateStart = nullptr, *FOwner = nullptr, *FPlaceCap = nullptr,
                  *FRegNumber = nullptr, *FForm = nullptr, *FPrice = nullptr, *FMNN = nullptr, *FBarcode = nullptr,
                  *FATX = nullptr, *FPrimary = nullptr;
    Variant FSource;
};

// The whole import: the source choice (UseDialog), the download or the picked file, the sheets,
// the rows and the summary. True when it ran to its end.
bool LoadRegistryFromRosminzdrav(bool UseDialog = true, TMyWait *MainWaitForm = nullptr);

// The import dialog's choice run ("STDTYPE1": 0 script, 1 outside file, 2 Фармнет, 3 Медзаказ,
// 4 the site): the script path loses one pair of enclosing quotes (written back), is loaded
// through the script host, compiled and run; the three switched-off options only say so; the
// site import runs with the dialog and a wait window with Stop. Errors are alerts. True only
// when the site import finished.
bool RunLoadRegistryChoice(int Choice, QString &ScriptPath);

// "procedure LoadRegistryFromRosminzdrav(UseDialog :boolean = true; MainWaitForm :TMyWait = nil)".
void AddRegistryImportScripts(ScriptScope &scope);
