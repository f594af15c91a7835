#pragma once
// Reading a table file of almost any kind (Paradox, dBase or FoxPro DBF, delimited text, Excel
// workbooks, data-packet files in XML or binary form) into an in-memory dataset, from explicit
// parameters or from a saved variant (Tab2TabVariants.h).
//
// Every load works on a private copy: the file and every file of its folder with the same base
// name (memo, index and schema files) are copied into a new unique temporary folder readable
// only by its owner, which is removed on every path; the source file is never changed (the DBF
// header correction is written into the copy).
//
// Drivers keep their numbers and captions (stored variants name them): 0 by file type (DBF 3,
// Excel 7, data packets read as such, anything else nothing), 1 Paradox, 2, 3, 6 and 10 DBF
// (all read by our own DBF reader), 4 refused with "Текстовые таблицы с файлом описания
// недоступны в этой системе", 5 delimited text, 7, 8 and 9 Excel (8 and 9 read by the built-in reader with its
// warning). Errors: "Файл <name> не найден".
#include "SpreadsheetLoading.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class CustomIniFile;
class MemDataSet;
class StringList;
class QTemporaryDir;

// The driver captions by number, the decode and DBF-correction choices, the cell-format choices.
extern const QStringList TableDriverCaptions;
// The readers the dialog offers: only those that read here (no BDE, ADO or OLE engine exists),
// each once, with its number and Russian caption.
struct TTableDriverChoice
{
    int Driver;
    QString Caption;
};
const std::vector<TTableDriverChoice> &TableDriverChoices();
// The offered reader that reads what a stored driver number names: 2, 3, 6 → 10 (our DBF
// reader), 8, 9 → 7 (the built-in Excel reader), 4 → 5 (delimited text); others unchanged.
int OfferedTableDriver(int Driver);
// Decode choices: 0 ANSI->OEM, 1 none, 2 OEM->ANSI, 3 a delimited text read as UTF-8 with or
// without its byte-order mark (without the choice a text is CP1251 unless a mark says otherwise).
extern const QStringList TableDecodeCaptions;
extern const QStringList TableDecodeDBFCaptions;
extern const QStringList TableFormatCellsCaptions;
// The language-driver byte of each DBF-correction choice (0: none).
int TableDecodeDBFByte(int DecodeDBF);

// Every parameter of a load, as the dialog and the variant file hold them.
struct TReadTableParams
{
    QString FileName;
    QString IDFieldName, DopFieldName;
    int Driver = 0;
    int Decode = 1;
    int DecodeDBF = 0;
    bool NoHeader = false;
    int MissRows = 0;
    QString MissRowsToString;
    bool CheckTab = false;
    QString Delimiter;
    bool NoCSVAlgoritm = false;
    bool NullF = false;
    int NullFNum = 0;
    QString NoString;
    QString StopField;
    TXLSFormatCells UseFormatCells = xfcDefault;

    // The variant keys (sections common, xls_txt, txt, xls); a missing key keeps the value,
    // UseFormatCells defaults to 0.
    void ReadFrom(CustomIniFile &Ini);
    void WriteTo(CustomIniFile &Ini) const;
};

// A private copy of a table file with its companions; the folder goes with the object.
class TTableFileCopy
{
public:
    // KeepBytes: the file is read whole and its bytes are kept (TakeBytes), so a reader of the
    // unchanged copy need not read it again; the copy of the file is then written on a thread of
    // its own while the caller works on the bytes, and WaitWritten must be called before the
    // copy is read or the load is taken as done.
    explicit TTableFileCopy(const QString &FileName, bool KeepBytes = false);
    // Waits for a write still running (no thread outlives the copy) and removes the folder.
    ~TTableFileCopy();
    TTableFileCopy(const TTableFileCopy &) = delete;
    TTableFileCopy &operator=(const TTableFileCopy &) = delete;
    // The copy of the file.
    QString FileName() const { return FFile; }
    QString Folder() const;
    // The bytes written to the copy of the file (empty unless kept); they are handed over once.
    QByteArray TakeBytes() { return std::move(FBytes); }
    // Returns when the copy of the file is whole; throws "Не удалось скопировать файл <name>"
    // when it could not be written. Does nothing without kept bytes or once it has answered.
    void WaitWritten();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FFile;
    QString FSource; // the file copied, for the error text
    QByteArray FBytes;
    std::vector<QByteArray> FMade; // the copies' paths, removed by name
    std::future<bool> FWritten;
};

// The driver after the rule of driver 0 (DBF 3, Excel 7).
int EffectiveTableDriver(int Driver, const QString &FileName);

// Loads without a dialog; true when the destination is open afterwards. A named variant that
// exists replaces the parameters with its keys.
bool ReadTableFromParams(MemDataSet *pCDS, const QString &pFilename, const QString &StoredVariantName,
                         const QString &pIDFieldName = QString(), const QString &pDopFieldName = QString(),
                         int pDriver = 0, int pDecode = 0, int pDecodeDBF = 0, bool pNoHeader = false, int pMissRows = 0,
                         const QString &pMissRowsToString = QString(), bool pCheckTab = false,
                         const QString &pDelimiter = QString(), bool pNoCSVAlgoritm = false, bool pNullF = false,
                         int pNullFNum = 0, const QString &pNoString = QString(), const QString &pStopField = QString(),
                         TXLSFormatCells UseFormatCells = xfcDefault);
bool ReadTableFromParams(MemDataSet *pCDS, TReadTableParams Params, const QString &StoredVariantName = QString());

// The dialog's rules: the driver that follows a newly chosen file; the text settings of driver 5
// for a file (CSV: ";" with a header and quote decoding; other files: tab); the delimiter list
// of a preview (every character that is neither a space nor a letter or digit, once each).
int PreviewDriverForFile(int Driver, const QString &FileName);
void SetTextDefaults(TReadTableParams &Params);
QString PreviewDelimiters(const QString &Preview);
// The preview text of a file for the dialog (see the header of the dialog).
QString ReadTablePreview(const TReadTableParams &Params);

// The dialog "Прием файла": true when the user accepted a loaded table, which is then copied
// into CDS; StoredVariantName returns the variant box's text. The window library installs it.
struct TReadTableRequest
{
    MemDataSet *CDS = nullptr;
    QString FileName, IDFieldName, DopFieldName, SessionVarName;
    QString StoredVariantName;
};
using TReadTableDialog = std::function<bool(TReadTableRequest &Request)>;
void SetReadTableDialog(TReadTableDialog Dialog);
bool ReadTable(MemDataSet *CDS, const QString &FileName, const QString &IDFieldName, const QString &DopFieldName,
               const QString &SessionVarName, QString &StoredVariantName);
// ReadTable into the given dataset (in place of a temporary desktop table: nothing is written
// to disk); true when it holds the loaded table.
bool ReadTableToMemTable(MemDataSet *Table, const QString &FileName, const QString &IDFieldName,
                         const QString &DopFieldName, const QString &SessionVarName, QString &VariantName);
// ReadTable into a temporary in-memory table, then copied (BatchMoveToTable) into a new dBase
// table named by GetTempTableName(TableBase, "zv_", ".DBF") in the database TableBase (an alias
// or a folder): the table's file path, empty when the dialog was cancelled. dBase rather than
// Paradox so that memos survive: a text field longer than 254 characters becomes a memo. The
// table is readable by its owner only; deleting it is the caller's (DeleteTableIfExists).
QString ReadTableToTempTable(const QString &TableBase, const QString &FileName, const QString &IDFieldName,
                             const QString &DopFieldName, const QString &SessionVarName, QString &VariantName);
