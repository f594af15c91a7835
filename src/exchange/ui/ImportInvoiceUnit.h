#pragma once
// "Импорт приходной накладной": the import window, a thin shell over TImportInvoice. The grid
// shows the import dataset, the text under it the header; the tool bar reads an exchange packet
// (ToolButton4), registers the outside codes (the analysis menu SpeedButtonNN, the hidden F5,
// BtnChangeNames for users with the right "OPER:IN_INVOICES:IMPORT_INVOICES:EDIT_REFS"), opens
// the glossaries and the producers' barcode list (SpeedButton4) and generates the incoming
// invoice (SpButtonImportRegister) into the first visible incoming-invoice window or a new one.
// The grid's menu keeps the producers' barcode register. While the glossary window exists it
// follows the current row.
#include <QWidget>

#include <functional>
#include <memory>

class DataSource;
class QLabel;
class TzvComboEdit;
class TzvRefElement;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QAction;
class QMenu;
class QComboBox;
class QTabWidget;
class QPushButton;
class ScannerReceiver;
class TImportInvoice;
class TzvDBGrid;
class InInvoiceDocument;

class TImportInvoiceForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TImportInvoiceForm(QWidget *parent = nullptr);
    ~TImportInvoiceForm() override;

    TImportInvoice *Model() const { return FModel.get(); }

    void ImportInvoiceFromJournal(qint64 ID);
    // Asks for the packet file (the folder kept per supplier) and reads it.
    void ImportInvoiceFromPeloriaPackage();
    void SpButtonImportRegisterClick();
    // The glossary window of a book (0 goods, 1 certifying, 2 analysing bodies, 3 producers),
    // on the current row.
    void NGlossGoodsClick(int Book);
    // The producers' barcode list on the current row's barcode.
    void NProducerBarcodesRegClick();

    // The file dialog; tests answer it.
    std::function<QString(const QString &caption, const QString &folder, const QString &filter)> AskOpenFile;
    // The incoming-invoice document the generation fills: the first visible incoming-invoice
    // window's, else a new window's (the windows library installs it).
    static std::function<InInvoiceDocument *(QWidget *importWindow)> FindInInvoiceDocument;

    // Totals under the grid, the retail price warning, the file source, the journal, the row
    // commands, the marks of a row and the scanner (ImportInvoiceRowsUi.cpp).
    void ShowSummary();
    void CheckOutPrices();
    void SpButtonReadFileClick();
    void BtnImportFromJournalClick();
    void N1Click();
    void N5Click();
    void NClearCodesClick(int Which);
    void EditRowMarks();
    void zvBarCodeScanerReceiver1ScannerEvent(QString &code);
    // The file variant forced by the caller.
    QString CurrentFieldsVAriantName;
    // The column filter page: the field of the chosen title and the value.
    void SetFilterColumn(const QString &Title);
    void SetFilterValue(const QString &Value);

    QAction *SpButtonReadFile = nullptr, *BtnImportFromJournal = nullptr;
    QAction *N1 = nullptr, *N5 = nullptr;
    QToolButton *SpeedButtonClearNN = nullptr;
    QAction *NClearCodes[5] = {};
    QTabWidget *PageControl = nullptr;
    QComboBox *ComboFilterField = nullptr, *ComboFilterValue = nullptr;
    QLabel *LabelTotals[5] = {};
    QPushButton *BtnRefreshSummary = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;
    // The marks dialog (tests replace it): the register row; true when accepted.
    std::function<bool(qint64 IDInvoiceROW)> ShowMarksDialog;
    // The goods card of the row (tests replace it): true when saved.
    std::function<bool(qint64 IDGoods)> EditGoods;

    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ToolButton4 = nullptr;
    QAction *SpButtonImportRegister = nullptr;
    QToolButton *SpeedButtonNN = nullptr;
    QAction *NRegAll = nullptr, *NRegTovar = nullptr, *NRegProducer = nullptr, *NRegSertif = nullptr;
    QAction *ActionRegArticles = nullptr, *ActionNotVisibleRegAll = nullptr;
    QAction *NRegAllWithoutDialog = nullptr;
    QAction *NNewCodes = nullptr;
    QAction *BtnChangeNames = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QAction *NGlossGoods = nullptr, *NGlossSertif = nullptr, *NGlossAnalize = nullptr, *NGlossProducer = nullptr;
    QAction *NProducerBarcodesReg = nullptr;
    QMenu *GridMenu = nullptr;
    QAction *NAddBarcode = nullptr, *NAddGTIN = nullptr, *N7 = nullptr;
    // The storage of the invoice: a bound field of the organisations among storages.
    TzvComboEdit *EditStorage = nullptr;
    QLabel *LabelStorage = nullptr;
    QPlainTextEdit *HeaderText = nullptr;

private:
    std::unique_ptr<TImportInvoice> FModel;
    TzvRefElement *FStorageElement = nullptr;
    void refresh();
    void buildRegistrationMenus();
    void glossaryFollowsRow();
    void buildRowCommands(class QVBoxLayout *layout);
};

// Registers the window, its right and the main window's action.
void RegisterExchangeWindows();
