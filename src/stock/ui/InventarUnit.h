#pragma once
// The inventory sheet window "Инвентарная ведомость": an MDI child over a TInventorySheet,
// freed when closed. The toolbar's "Открыть" (right "OPER:INVENTAR") chooses or creates a
// sheet; page "Общие" (shown first) holds the status box, the sort box and the three filters,
// page "Данные" the read-only grid of the sheet's rows with the totals panel below it.
//
// Counting arrives through the scanner receiver `Scaner` (or "Штрихкод"), typed digits in
// "Остаток по факту" / "Остаток по факту дополнительно", "Редактировать параметр" (F2), the marks
// window (F11), the barcode-list import and the goods book's "Выбрать" (the window is a goods
// destination). Every change is written at once; the totals follow while AutoShowSumma is on.
//
// The window opens the sheet it showed when a window of this class was last closed (local
// section "TInventarForm", key "ID") and writes back the sheet and the sort ("ORDER") when it
// goes; the sound settings (section "Sounds") and the default import and export items only
// when they were changed in the window.
#include "InterfaceRefGoodsDestinationUnit.h"
#include "InventoryEdit.h"
#include "InventoryScan.h"
#include "InventorySheet.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class ScannerReceiver;
class TzvDBGrid;

class TInventarForm : public QWidget, public IInterfaceRefGoodsDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInventarForm(QWidget *parent = nullptr);
    ~TInventarForm() override;

    // How the window runs its dialogs (modal); tests answer them in place. Returns the
    // dialog's result.
    static std::function<int(QDialog *)> &ExecDialog();

    TInventorySheet &Sheet() { return *FSheet; }
    TInventoryScanner &Scanner() { return *FScanner; }
    TInventoryEditor &Editor() { return *FEditor; }
    qint64 ID() const { return FSheet->ID(); }
    qint64 ID_Storage() { return FSheet->ID_Storage(); }
    bool CheckStatus(bool ShowWarning) { return FSheet->CheckStatus(ShowWarning); }

    void LoadInventory(qint64 ID);
    // Runs the selection dialog; true when a sheet (or, with ID 0, a new one) was chosen.
    bool SelectInventory(qint64 &ID);
    // The status box's choice (by the user or a test).
    void StatusBoxChosen(int item);

    // ---- totals, filters, rows
    void ShowSumma();
    bool AutoShowSumma() const { return FAutoShowSumma; }
    void SetAutoShowSumma(bool on);
    void CheckFilterFunc();
    void CheckEditors();
    void RefreshRow(qint64 id);

    // ---- counting and editing
    void ScanerScannerEvent(QString &ScanCode);
    // A digit typed into a count column of the grid (ThGridKeyPress).
    void ThGridKeyPress(const QString &digit);
    void NEditParamClick();
    void SpButtonNULLRealOstatClick();
    void BtnCheckBalancesClick();
    // "Оформить накладные": the shortages and surpluses of the sheet as two invoices.
    void SpButtonDoNakladClick();
    void DeleteCurrentRow();
    void ActionIMportBarcodesExecute();
    void ExportBarcodes();
    void ShowMarks();
    void ShowUsers();
    void Print();
    // Runs the export script an item of the "Экспорт" menu names in its hint.
    void RunExportScript(QAction *item);

    // ---- IInterfaceRefGoodsDestination
    bool IsOpened() override;
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;

    QAction *ActionOpen = nullptr, *ActionRecount = nullptr, *ActionClear = nullptr, *ActionPrint = nullptr,
            *ActionGoods = nullptr, *ActionMarks = nullptr, *ActionUsers = nullptr, *ActionBarcode = nullptr,
            *ActionDoNaklad = nullptr, *ActionDelRow = nullptr, *NEditParam = nullptr, *NMarks = nullptr;
    QAction *ActionImportFull = nullptr, *ActionImportBalances = nullptr, *ActionIMportBarcodes = nullptr;
    QAction *ActionExportStandard = nullptr, *ActionExportBarcodes = nullptr;
    QToolButton *ButtonImport = nullptr, *ButtonExport = nullptr, *ButtonAutoSumma = nullptr, *ButtonRefreshSumma = nullptr;
    QMenu *PMImport = nullptr, *PMExport = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabGeneral = nullptr, *TabData = nullptr, *PanelTotals = nullptr;
    QComboBox *ComboStatus = nullptr, *ComboOrder = nullptr;
    QCheckBox *CheckSurplus = nullptr, *CheckExpense = nullptr, *CheckNonZeroReal = nullptr;
    QLabel *LabelBook = nullptr, *LabelReal = nullptr, *LabelMinus = nullptr, *LabelPlus = nullptr, *LabelSearch = nullptr,
           *LabelRecNo = nullptr;
    TzvDBGrid *Grid = nullptr;
    ScannerReceiver *Scaner = nullptr;
    QString ThSearchBuffer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TInventorySheet> FSheet;
    std::unique_ptr<TInventoryScanner> FScanner;
    std::unique_ptr<TInventoryEditor> FEditor;
    DataSource *FDS = nullptr;
    QString FDefaultCaption;
    bool FAutoShowSumma = true;
    // The storage the selection's filter had when "Создать новую" was pressed: the new sheet's.
    qint64 FNewStorage = 0;
    // The settings as read at creation (the menus' default items as shown then).
    InventorySounds FReadSounds;
    int FReadExportIndex = 0, FReadImportIndex = 0;
    bool createSheet(qint64 &ID);
    void load(qint64 ID);
    void showStatus(int item);
    void buildToolbar(class QVBoxLayout *layout);
    void buildGrid(QWidget *page);
    void buildGeneral(QWidget *page);
    void enableMenus();
    void changed();
    bool incrementalSearch(const QString &text);
    qint64 currentRowForMarks();
};
