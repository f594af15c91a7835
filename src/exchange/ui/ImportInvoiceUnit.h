#pragma once
// "Импорт приходной накладной": the import window, a thin shell over TImportInvoice. The grid
// shows the import dataset, the text under it the header; the tool bar reads an exchange packet
// (ToolButton4) and generates the incoming invoice (SpButtonImportRegister) into the first
// visible incoming-invoice window or a new one.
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
class TImportInvoice;
class TzvDBGrid;
class InInvoiceDocument;

class TImportInvoiceForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImportInvoiceForm(QWidget *parent = nullptr);
    ~TImportInvoiceForm() override;

    TImportInvoice *Model() const { return FModel.get(); }

    void ImportInvoiceFromJournal(qint64 ID);
    // Asks for the packet file (the folder kept per supplier) and reads it.
    void ImportInvoiceFromPeloriaPackage();
    void SpButtonImportRegisterClick();

    // The file dialog; tests answer it.
    std::function<QString(const QString &caption, const QString &folder, const QString &filter)> AskOpenFile;
    // The incoming-invoice document the generation fills: the first visible incoming-invoice
    // window's, else a new window's (the windows library installs it).
    static std::function<InInvoiceDocument *(QWidget *importWindow)> FindInInvoiceDocument;

    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ToolButton4 = nullptr;
    QAction *SpButtonImportRegister = nullptr;
    QToolButton *SpeedButtonNN = nullptr;
    QAction *NRegAllWithoutDialog = nullptr;
    QAction *NNewCodes = nullptr;
    // The storage of the invoice: a bound field of the organisations among storages.
    TzvComboEdit *EditStorage = nullptr;
    QLabel *LabelStorage = nullptr;
    QPlainTextEdit *HeaderText = nullptr;

private:
    std::unique_ptr<TImportInvoice> FModel;
    TzvRefElement *FStorageElement = nullptr;
    void refresh();
};

// Registers the window, its right and the main window's action.
void RegisterExchangeWindows();
