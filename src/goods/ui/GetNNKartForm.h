#pragma once
// "Карточки товара:" (TGetNNKartForm): the one lot list of the program, kept on top beside the
// goods list or an invoice. A caller sets the storage and one of the setters; every setter only
// stores the kind and value and starts StartTimer, whose tick loads the list in the background
// (TGetNNKartFormThread) once the grid is attached. The statement, captions, colour rules and the
// barcode of a lot are NNKartQuery's; the window binds them to its widgets.
//
// After a stopped or failed load the grid is attached again (to the closed list), so the next
// request loads (otherwise every later request would wait on the timer until the window is
// reopened).
//
// Settings (section = the class name): "FilterIndex", "Order", "PanelBottom", "Border".
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "zvFormSaver.h"

#include <QPointer>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class ScannerReceiver;
class TDBThread;
class TSelectionRowsHelper;
class TzvDBGrid;

class TGetNNKartForm : public TForm
{
    Q_OBJECT
public:
    explicit TGetNNKartForm(QWidget *parent = nullptr);
    ~TGetNNKartForm() override;

    // ---- what callers set
    qint64 thID_STORAGE = 0;
    QString ThName;
    TRational FDefaultQuantity = RationalInit(1);
    QString Code() const { return FCode; }
    void SetCode(const QString &Value);
    int CodeType() const { return FCodeType; }
    void SetCodeType(int Value) { FCodeType = Value; }
    void SetID_GOODS(qint64 Value);
    void SetCodeGoods(const QString &Value);
    void SetBarcode(const QString &Value);
    void SetPrice(double Value);
    void SetPricePartial(double Value);
    void SetSeria(const QString &Value);
    void SetNameLike(const QString &Value);
    void SetGoodsJoinCash(const QString &Value);
    void SetMNN(const QString &Value);
    void SetMNNLike(const QString &Value);

    // ---- state
    MemDataSet TaThis;
    TRational TotalBalance = RationalInit(0);
    bool IsRunning() const { return !FThread.isNull(); }
    bool GridAttached() const;
    // Loads now (what the timer's tick does).
    void Load();

    // ---- actions
    void ActionCennikExecute();
    void InInvoiceExecute();
    // A scanned or typed code for the current lot (the right, the question, the update).
    void BarcodeForCurrentLot(const QString &Code);
    void TogglePanelBottom();
    void ToggleBorder();

    TzvDBGrid *DBGrid = nullptr;
    DataSource *DS = nullptr;
    QWidget *PanelBottom = nullptr, *PanelInner = nullptr, *PanelButtons = nullptr;
    QToolButton *SpeedButtonCennik = nullptr;
    QLabel *LabKol = nullptr, *LabRecNo = nullptr, *ImageSort = nullptr;
    QComboBox *EditNull = nullptr, *EditOrder = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    QAction *ActionCennik = nullptr, *ActionInInvoice = nullptr, *ActionReturn = nullptr, *NPanelBottom = nullptr,
            *NBorder = nullptr;
    QTimer *StartTimer = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    // "today" of the colour rules; the typed-barcode dialog (tests answer it).
    std::function<DateTime()> Today;
    std::function<int(QDialog &)> ExecDialog;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QString FCode;
    int FCodeType = 0;
    int BottHeight = 0;
    int FInNNNakladClick = 0;
    QPointer<TDBThread> FThread;
    void request(int Kind, const QString &Value);
    void timerTick();
    void loadDone(TDBThread *Sender);
    void setDisplayFormats();
    void registerColours();
    void updateRecNo();
    void typedBarcode(const QString &First);
    qint64 currentLong(const char *Field) const;
};

// The window when it exists (nullptr otherwise).
TGetNNKartForm *GetNNKartFormInstance();
// The window, created (owner: the application) and shown when missing.
TGetNNKartForm *ShowNNKartForm();
