#pragma once
// One invoice leaving the program as an exchange packet: SetCurrentInvoice loads the invoice's
// header values and rows, MakeFiles writes the packet (the rows table "naklad" in one of six
// formats and "header.txt", zipped into "<number>_<date>.zip" or not) and DoExport delivers it
// into a folder or by e-mail. The export window and the script classes are shells over it.
//
// Delivery settings live in the database-wide settings, section "TExportNaklToPelForm": the
// general keys are read when the model is made and written when it is destroyed; the keys of
// the invoice's organisation (the general name followed by the decimal ID, "DIR15") are read by
// SetCurrentInvoice and written on destruction while RestoreCurrClientIni is on (organisation 0
// reads none and writes with 0). Texts keep CR LF as "<ENTERSEPARATOR>".
//
// Promises:
//   - Every export writes its files into a fresh folder of its own, readable by the owner only
//     (two exports never overwrite each other's files); the folder is removed after the delivery,
//     or when the model is destroyed for files MakeFiles handed out.
//   - A file that cannot be moved into the target folder raises "Не удалось переместить файл
//     <name> в каталог <folder>" and the packet files are removed: no export is reported done
//     that did not arrive.
//   - IDs are 64-bit everywhere; the invoice ID is bound as a parameter in every statement.
//   - The mail password never reaches a log or a message.
// Refusals raise Exception with the Russian texts of the constants in the .cpp; a failed send
// asks "Ошибка почты: …" with the button "Повторить" and ends quietly when not retried. The mail
// processor channel (and no channel at all) is refused: there is no mail processor here.
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <functional>

class DataSet;
class TDM;
class TMyWait;

// The invoice values SetCurrentInvoice reads.
struct TExportInvoiceValues
{
    qint64 ID = 0;
    bool IsPrihod = false;
    int NaklNomer = 0;
    QString NaklID_DOC;
    DateTime NaklDATE = 0;
    qint64 Osnov = 0;
    QString OsnovCode, OsnovName, OsnovAdv;
    int NomerFactura = 0;
    qint64 Client = 0;
    QString ClientName, ClientCode, ClientAdv;
    qint64 Client2 = 0;
    QString Client2Name, Client2Code;
    qint64 Sklad = 0;
    QString SkladName, SkladAdv;
};

// Which controls of the export window are enabled.
struct TExportNaklEdits
{
    bool Dir = false;          // folder field
    bool Mail = false;         // address, subject, text and their labels
    bool Language = false;     // language list and its label
};

// The delivery channels (OutputVariant).
enum TExportOutput : int { eoNone = -1, eoDir = 0, eoMail = 1, eoMailProcessor = 2 };

class TExportNaklToPel
{
public:
    explicit TExportNaklToPel(TDM *DM) : TExportNaklToPel(DM, false) {}
    virtual ~TExportNaklToPel();
    TExportNaklToPel(const TExportNaklToPel &) = delete;
    TExportNaklToPel &operator=(const TExportNaklToPel &) = delete;

    // The language list: " По-умолчанию" first, then the drivers the writers support, sorted.
    static const QStringList &LanguageNames();
    // The driver name of an entry ("cyrr"), empty for the default entry or an index out of range.
    static QString LanguageDriverName(int Index);
    // The DBF language-driver byte and the Paradox code page of an entry (the default: Windows-1251).
    static int DbfLanguageByte(int Index);
    static int ParadoxCodePage(int Index);
    // The packet formats' captions, by index.
    static const QStringList &FileTypeNames();

    // ---- delivery settings (the window's controls)
    int OutputVariant = eoDir;
    QString Dir;
    QString Address;
    QString Theme;
    QString Body;
    int FileType = 0;
    int LD = 0;
    bool UseZip = true;
    bool AddHeader = true;
    bool UseNumberAsFilename = false; // the 1C table only
    bool RestoreCurrClientIni = true;
    bool NeedConnect = true;
    // Selects the first language entry containing Text; -1 when none does.
    void SetLanguageByName(const QString &Text);
    QString LanguageName() const;

    // The enabled states of the controls for the current channel and format.
    virtual TExportNaklEdits CheckEdits() const;

    // Loads the invoice; raises "Приходная|Расходная накладная с ID <ID> не найдена в базе данных".
    virtual void SetCurrentInvoice(bool IsInputDoc, qint64 ID);
    const TExportInvoiceValues &Values() const { return FValues; }
    bool HasRows() const { return FRows.Active(); }
    MemDataSet &Rows() { return FRows; }

    // Writes the packet into a fresh folder; returns the archive's full name (zip on) or the
    // rows file's and the header's joined by ";" (zip off); empty without rows data.
    QString MakeFiles();
    // Makes and delivers the packet by the chosen channel.
    void DoExport();
    // Sends the ";"-separated files to the address with the subject and text.
    void SendMail(const QString &pattachfile);
    // Removes the folders of files MakeFiles handed out (also done on destruction).
    void RemoveMadeFiles();

    // Replaceable: a fresh owner-only folder for one export's files (tests fix it).
    std::function<QString()> NewExportFolder;

protected:
    // OneC: the settings of the 1C table (section "TExportNaklTo1CForm", no format keys).
    TExportNaklToPel(TDM *DM, bool OneC);
    QString SectionName() const;
    void ReadGeneralSettings();
    void WriteSettings();
    void ReadClientSettings();
    // Writes the rows file and the header into Folder; returns the rows file's full name.
    virtual QString WriteRowsFile(const QString &Folder, TMyWait &Wait);
    // The header lines of the packet (1C leaves the additional texts out).
    virtual QStringList HeaderLines() const;
    // Writes Table as a dBase level 5 or FoxPro file with the language entry's driver byte.
    static void WriteDbf(const QString &FileName, DataSet &Table, bool FoxPro, int LD);
    // The archive's file name (without folder).
    QString ArchiveName() const;
    void WriteHeaderFile(const QString &FileName) const;
    QString ReadIniText(const QString &Key, const QString &Default) const;
    void WriteIniText(const QString &Key, const QString &Value) const;

    TDM *FDM;
    const bool FOneC;
    TExportInvoiceValues FValues;
    MemDataSet FRows;

private:
    void exportToDir();
    void exportByMail();
    void checkAddress() const;
    QString makeFilesInto(const QString &folder, TMyWait &wait);

    QStringList FMadeFolders;
};

// Removes a folder an export made, with everything in it (nothing for an empty name).
void RemoveExportFolder(const QString &Folder);
