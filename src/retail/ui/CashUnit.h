#pragma once
// The retail receipt window: the sale-mode tool bar, the client and order fields, the receipt
// grid over the model's table and the totals panel. Every decision is the model's (TCashDesk);
// the window routes keys and commands to it and shows what it leaves.
#include "CashDesk.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfacePerebrosTargetUnit.h"
#include "InterfaceRefGoodsDestinationUnit.h"
#include "InterfaceSetMNNUnit.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class DataSource;
class TzvDBGrid;
class TzvComboEdit;
class TzvRefElement;
class QMenu;
class QSplitter;
class QToolButton;
class QTimer;
class TRepoManager;
class ScannerReceiver;

class TCashForm : public QWidget,
                  public IInterfaceSetMNN,
                  public IInterfaceRefGoodsDestination,
                  public IInterfaceIDGoods,
                  public IInterfacePerebrosTarget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCashForm(QWidget *parent = nullptr);
    ~TCashForm() override;

    TCashDesk &Desk() { return *FDesk; }
    TzvDBGrid *Grid() const { return FGrid; }
    // Runs "ЧЕК" once and shows the result.
    bool NewOpen();
    // The window's state from the model: caption, modes, totals, status texts.
    void RefreshView();
    // A key typed into the grid: opens the cell's edit box with Text as its first characters.
    void GridTypeIn(const QString &Text);
    // The cell's edit box (nullptr when closed) and its confirmation.
    QLineEdit *CellEdit() const { return FCellEdit; }
    void AcceptCellEdit();
    // "Печать": the non-fiscal printout through the report manager.
    void ActionPrintExecute();

    // The window's action by object name (nullptr when none).
    QAction *Action(const QString &Name) const;
    // The actions in the window's order: a short cut shared by two actions belongs to the first.
    const QList<QAction *> &ActionList() const { return FActionList; }
    // "Склад": another storage of the workstation for an empty receipt.
    void ActionAltStorageExecute();
    // "Аннотация (в окне)": the description window on the current row's goods.
    void ShowGoodsInfo();
    // Font size of the sale-mode and client bars (0: keep) and the layout that follows it.
    void ApplyToolbarFontSize(int Value);
    int ToolbarFontSize() const { return FToolbarFontSize; }
    // Size step of the totals panel.
    int IncPanelSummarySizes() const { return FIncPanelSummarySizes; }
    void SetIncPanelSummarySizes(int Value);
    // The text of the status label (row ":" rows).
    QString StatusText() const;

    // capability interfaces
    void SetMNN(const QString &Value) override;
    void SetMNNLike(const QString &Value) override;
    bool IsOpened() override { return true; }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override { return FDesk->GetIDGoods(); }
    // Goods passed on from an incoming invoice (CashPerebrosTarget.cpp): a new receipt, one row
    // per lot (per free mark for marked goods), the totals.
    bool PerebrosStart(bool NewDocument, const TPerebrosHeader &Header) override;
    void PerebrosAppendRow(const TPerebrosRow &Row) override;
    void PerebrosFinish() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<TCashDesk> FDesk;
    DataSource *FSource = nullptr;
    TzvDBGrid *FGrid = nullptr;
    QToolBar *FModesBar = nullptr; // ToolBarBtn
    QHash<QString, QAction *> FModes;
    QAction *ActionNew = nullptr, *ActionCancel = nullptr, *ActionGetBarCode = nullptr;
    QAction *ActionIncKol = nullptr, *ActionDecKol = nullptr, *ActionDelRow = nullptr, *ActionEditField = nullptr;
    // "Печать" (F4), the register and terminal switches and the "Касса-доп." menu.
    QAction *ActionPrint = nullptr, *SpButtonDoCash = nullptr, *SpButtonDoCards = nullptr;
    QAction *CheckNotKassa = nullptr, *CheckNotCards = nullptr;
    QAction *NSysAdminCancelCheck = nullptr, *NContinuePrint = nullptr;
    QAction *ActionSummaWithoutTovar = nullptr, *ActionVozvratWithoutTovar = nullptr;
    QToolButton *CashAdvButton = nullptr;
    // "СК. %" (F10), the hard discount "-%" (Alt+F10) with its button, and the price-script
    // buttons (actions with the tag 135 beside it).
    QAction *ActionNacenka = nullptr, *ActionNacDef = nullptr;
    QToolButton *ButtonNacDef = nullptr;
    QList<QAction *> FPriceScriptActions;
    void buildPriceScripts(QToolBar *bar);
    QMenu *CashAdvMenu = nullptr;
    TRepoManager *RepoManager = nullptr;
    TzvComboEdit *EditAgent = nullptr;
    TzvRefElement *FAgent = nullptr;
    QLineEdit *EditAddInfo = nullptr, *EditEMail = nullptr, *EditInfoPreq = nullptr;
    QWidget *PanelRecept = nullptr;
    QLineEdit *EditReceptSeria = nullptr, *EditReceptNumber = nullptr, *EditReceptDate = nullptr;
    QLineEdit *CurrencySum = nullptr;
    QLabel *LabItogNal = nullptr, *LabSumma = nullptr, *LabSummaAdv = nullptr, *LabSummaNacen = nullptr;
    QLabel *LabCashSummary = nullptr, *DBStatusLabel = nullptr, *LabKassa = nullptr, *LabCards = nullptr;
    QLabel *LabKassaState = nullptr; // the register's state in words, in the status line
    QPlainTextEdit *MemoInfo = nullptr;
    QTimer *TimerClearSumma = nullptr, *TimerBalances = nullptr;
    QLineEdit *FCellEdit = nullptr;
    QString FCellColumn;
    int FCellIndex = 0;
    bool FSyncing = false;

    void buildActions();
    void buildModes();
    void buildCashActions();
    // CashUnitActions.cpp: the rest of the action list, the bars, menus and the short-cut order.
    void buildActionTable();
    void buildBars(class QVBoxLayout *layout);
    void buildMenus();
    void resolveShortcuts();
    void openJournal(const QString &ClassName, bool Cash, bool CurrentUser);
    void refreshActions();
    // CashUnitLayout.cpp: sizes, colours, the status label, voice prompts.
    void defineColourRules();
    void readWindowState();
    void writeWindowState();
    void fontStep(QWidget *w, int delta);
    // "Цвет шрифта" of the totals control the menu was opened on.
    void chooseFontColour();
    void updateStatusLabel();
    void speak(const char *Type);
    void firstKeyUp();
    QList<QAction *> FActionList;
    QToolBar *ToolBarBtn1 = nullptr, *ToolBarButtons = nullptr;
    QWidget *PanelTop = nullptr, *PanelDiscount = nullptr, *PanelSummary = nullptr;
    QLabel *LabDiscount = nullptr, *LabSummaCaption = nullptr, *LabSummaAdvCaption = nullptr;
    QPlainTextEdit *MemoGoodsJoinCodes = nullptr;
    QSplitter *SplitterBottom = nullptr, *SplitterMemo = nullptr;
    QMenu *PopupMenuNakl = nullptr, *PopupMenuSizes = nullptr, *PopupMenusizesBtn = nullptr;
    QMenu *PopupMenuStatus = nullptr, *PopupMenuMemo = nullptr;
    QAction *CheckSpeak = nullptr;
    QTimer *TimerPeriodSpeak = nullptr;
    bool IsFirstKeyUp = true;
    int FToolbarFontSize = 0, StdToolBtnFontSize = 0, FIncPanelSummarySizes = 2;
    QPointer<QWidget> FSizesMenuTarget;
    struct TStatusObserver;
    std::unique_ptr<TStatusObserver> FStatusObserver;
    // The edit fields' texts into the model (before printing).
    void syncFields();
    void showRow();
    void closeCellEdit();
    void appendRow();
    // The grid column of BARCODE (-1 without one).
    int barcodeColumn() const;
    ScannerReceiver *zvBarCodeScanerReceiver = nullptr;
    void scannerEvent(QString &ScanCode);
    // A command of the model run with errors shown, then the view refreshed.
    void run(const std::function<void()> &f);
};

// The known form, the rights keys and the main window's "Чек розницы" handler.
void RegisterCashUnit();
