#pragma once
// One supplier invoice from outside as the import window holds it, without widgets: the
// import dataset Table (ImportDataset.h) and the header list FHeader in the exchange packet's
// key vocabulary, filled from the import register (ImportInvoiceFromJournal) or from an
// exchange packet (ImportInvoiceFromPeloriaPackage).
//
// Before every post of Table our names are refreshed from the codes (RefreshThisFields, three
// statements prepared once per model). While Table's controls are enabled, a changed
// QUANTITY_REFUSED or BARCODE of a row that came from the register is written back to that
// register row; bulk fills run with controls disabled and write nothing back.
//
// Opening from the register shows the wait window "Открытие накладной" over WaitParent, reading
// a packet "Идет просмотр пакета".
//
// Faults: an unknown register ID raises "Не найдено накладной с указанным ID = <id> в реестре
// импортированных накладных" under FNoDialog and shows it as an error alert otherwise; a packet
// that cannot be read shows "Ошибка при приеме:" with the reader's text (raised under FNoDialog).
#include "MemDataSet.h"
#include "StringList.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TDM;
class InInvoiceDocument;
namespace uib { class TUIBPreparedQ; }

class TImportInvoice : public QObject
{
    Q_OBJECT
public:
    explicit TImportInvoice(TDM *dm, QObject *parent = nullptr);
    ~TImportInvoice() override;

    MemDataSet Table;
    StringList FHeader;
    qint64 FIDImportInvoice = 0;
    qint64 ID_ORG = 0;
    QString SessionVarName;
    bool FNoDialog = false;
    bool FStopped = false;
    // Generation settings read at creation (section "TImportNakladForm" of the database settings).
    bool CheckDublicateStr = true, CheckFirstCena = true, CheckEqualNDS = false, CheckAddNamesAuto = false;
    // Skip counters of the registration passes.
    int PassNNC = 0, PassProducerC = 0, PassSertifC = 0, PassAnalizeC = 0;
    // The storage of the invoice (the window's storage field).
    qint64 IDStorage = 0;
    // The window the wait windows of the loads and of the generation sit over (owner and
    // parent; nullptr: none).
    QObject *WaitParent = nullptr;

    StringList &Header() { return FHeader; }
    qint64 IDImportInvoice() const { return FIDImportInvoice; }
    void SetIDImportInvoice(qint64 id) { FIDImportInvoice = id; }
    InInvoiceDocument *InInvoiceForm() const { return FInInvoiceForm; }
    // The target of the generation; the import dataset's text fields take its rows' sizes.
    void SetInInvoiceForm(InInvoiceDocument *doc);

    void ImportInvoiceFromJournal(qint64 ID);
    // Fills the window through a supplier's import script (ImportScript.h); a failure is the
    // error alert "Ошибка при выполнении скрипта" (raised under FNoDialog).
    void ImportInvoiceFromScript(const QString &ScriptFile, const QString &SessVarName);
    // Reads the packet file (an empty name does nothing).
    void ImportInvoiceFromPeloriaPackage(const QString &FileName);
    // MARKS_BARCODES of the current row from the register's unrefused marks.
    void GetMarks();
    // Our names of the current row's codes (run before every post).
    void RefreshThisFields();

    TDM *DM() const { return FDM; }

signals:
    // The rows or the header changed (the window shows the header text again).
    void DataChanged();

private:
    TDM *FDM;
    InInvoiceDocument *FInInvoiceForm = nullptr;
    std::unique_ptr<uib::TUIBPreparedQ> FPreparedDS;
    // Table's fields RefreshThisFields reads and writes, found once (Table's fields are made
    // once, with the model): the codes, then the names and values filled from them.
    struct TThisFields
    {
        Field *Goods, *Producer, *Certifier, *Analizer;
        Field *Name, *MaxPercent, *Mnn, *PriceGoods;
        Field *ProducerName, *Country, *CountryName, *CountryCode;
        Field *CertifierName, *AnalizerName;
    } FThis{};
    // While a packet is read: the rows RefreshThisFields has read, by statement and code (a
    // packet names a few hundred goods in thousands of rows); null otherwise.
    std::map<std::pair<const QString *, qint64>, std::vector<Variant>> *FReadRows = nullptr;
    void bindTable();
    void writeBackQuantityRefused(Field &f);
    void writeBackBarcode(Field &f);
    void fail(const QString &header, const QString &text);
};
