#pragma once
// "Картотека" (TCardsForm): incoming rows with their lots, balances, prices, mark-ups, rejected
// series findings and blocks under the browser's filters (CardsBrowserQuery), loaded in the
// background (TDBCardsThread) and totalled by VAT rate; the actions on the rows (scan for
// rejected series, processed mark, quarantine block, selection and record filters, price tags,
// the movement report, the invoice, handing a lot into an open outgoing invoice, the barcode
// scanner).
//
// - Kept in section TCardsForm: "EditOrder" (default 1, a negative value selects "Код"),
//   "EditFiltOstat" (default 1), "mindataprihtype"; CheckCalcMarks, EditDateType,
//   CheckIsChecked and EditFilterBadSeriesParam as control values. NoSave skips the store.
// - A refresh while a query runs is refused. The processed mark and the block each run as one
//   unit of work and change the shown row only after the commit.
// - The rejected-series report placement stays hidden until its service is installed.
#include "CardsBrowserQuery.h"
#include "DataSet.h"
#include "Rational.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDInInvoiceUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "ShowColumnProperties.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class CheckTreeView;
class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBCardsThread;
class TDBThread;
class TSeeKartForm;
class TSelectionRowsHelper;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TCardsForm : public QWidget,
                   public IInterfaceIDStorage,
                   public IInterfaceIDInInvoice,
                   public IInterfaceIDGoods,
                   public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCardsForm(QWidget *parent = nullptr);
    ~TCardsForm() override;

    // ---- capability interfaces
    void SetIDStorage(qint64 Value) override;
    qint64 GetIDStorage() override;
    void SetIDInInvoice(qint64 Value) override;
    qint64 GetIDInInvoice() override;
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override;
    // Runs the query; afterwards the row ID2 (else ID1, else the current one) is shown.
    void Open(qint64 ID1, qint64 ID2) override;
    bool IsOpened() override;
    bool IsOpening() override { return false; }

    void SetDate(DateTime Value);
    void SetDateOther(DateTime Value);
    void Setmindateother(DateTime Value);
    void SetNomer(const QString &Value);
    void SetbarCode(const QString &Value);
    void SetIsLiveNeed(bool Value);
    void SetFilterBalance(int Index);
    // The storage (LockStorage) or the first supplier (LockOrgFirst) fixed by the opener: the
    // field takes the ID and it and its trees are disabled with their ticks cleared; 0 clears
    // the field and unlocks them.
    void LockStorage(qint64 ID);
    void LockOrgFirst(qint64 ID);
    bool OrgFirstLocked() const;
    qint64 GetIDOrgFirst() const;
    MemDataSet *MainDS() const { return FResult; }
    QString ThSearchBuffer;
    bool NoSave = false;
    bool IsRunning() const { return !FThread.isNull(); }
    // The control values as the query's filter.
    TCardsFilter Filter();

    // ---- totals
    TSummary *thSummary = nullptr;
    void ShowSummary(bool Recalculate, bool Show);

    // ---- actions (Part of the window's menus; public for the tests)
    void ActionScanBadSeries();
    // "Разместить в отчете по выявленным забракованным сериям (ручной набор)": the current, the
    // selected or every row into the register of detected rejected series.
    void ActionBadSeriesReportExecute();
    void ActionCheckedExecute();
    void ActionBlockExecute();
    void SelectRow();
    void SelectAllRows(int Type); // 0 all, 1 none, 2 invert
    void ToggleFilterSelected();
    void ApplyRecordFilter();
    void ActionCennikExecute();
    void ActionDvigExecute();
    void ActionInInvoiceExecute();
    void ActionChooseExecute();
    // The scanner's code: locates by barcode_cards, then gtin_cards.
    void BarcodeScanned(const QString &Code);
    void ShowSeeKart(bool Show);
    void PrintList();

    // ---- widgets (object names are the member names)
    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionPrint = nullptr, *ActionPrintList = nullptr, *ActionCennik = nullptr,
            *ActionSeeKart = nullptr, *ActionDvig = nullptr, *ActionInInvoice = nullptr, *ActionSumm = nullptr,
            *ActionViborNakl = nullptr, *ActionChecked = nullptr, *ActionBlock = nullptr, *ActionSelect = nullptr,
            *ActionSelectAll = nullptr, *ActionUnselectAll = nullptr, *ActionInvertSelection = nullptr,
            *ActionFilterSelected = nullptr, *ActionBadSeriesGoods = nullptr, *ActionBadSeriesSeria = nullptr,
            *ActionScan = nullptr, *ActionFilterAllBad = nullptr, *ActionBadSeriesReport = nullptr, *ActionSeeKartMenu = nullptr;
    // The separator before the movement item, shown with "Выбрать" by the opener.
    QAction *NViborNaklDec = nullptr;
    QMenu *PopupGrid = nullptr, *MenuBadSeries = nullptr, *MenuPrint = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabCommon = nullptr, *TabCodes = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    QLabel *LabelSearch = nullptr, *LabelSummOut = nullptr, *LabelSummSup = nullptr, *LabelSummIn = nullptr,
           *LabelNacen = nullptr, *LabelCount = nullptr;
    // "Общие"
    QComboBox *EditOrder = nullptr, *EditFiltOstat = nullptr, *MinDataPrihType = nullptr, *EditInfoPreq = nullptr;
    DateEdit *EditMaxDate = nullptr, *EditMinDataPrih = nullptr, *EditMaxDataPrih = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditFinance = nullptr;
    QLineEdit *EditNomerNakl = nullptr, *EditIDInvoice = nullptr;
    QCheckBox *CheckNotPerebros = nullptr, *CheckCalcMarks = nullptr;
    // "Фильтры атрибутов карточек"
    QComboBox *EditFloatBarcode = nullptr, *EditIsLiveNeed = nullptr, *EditFilterDivNum = nullptr,
              *EditFilterREestr = nullptr, *EditNNBox_Type = nullptr, *EditNNBox = nullptr, *CheckIsRecepted = nullptr,
              *EditFiltSertif = nullptr, *EditFilterMaxProcent = nullptr, *EditFiltAnalize = nullptr,
              *EditFiltRegn = nullptr, *CheckIsMarking = nullptr, *CheckIndividualOrder = nullptr,
              *CheckIsRequired = nullptr, *CheckNeedRecept = nullptr;
    QLineEdit *EditCodeGoods = nullptr, *EditBarCode = nullptr, *EditCard = nullptr, *EditSeria = nullptr,
              *EditFiltNDS = nullptr, *EditFiltNDSOut = nullptr;
    QCheckBox *CheckCodeGoodsLike = nullptr, *CheckNNBoxLike = nullptr, *CheckBarcodeLike = nullptr,
              *CheckCardLike = nullptr, *CheckSeriaLike = nullptr, *CheckNullSrok = nullptr, *CheckNullSrokSertif = nullptr;
    DateEdit *EditSrokFrom = nullptr, *EditSrokTo = nullptr, *EditSrokSertifFrom = nullptr, *EditSrokSertifTo = nullptr;
    TzvComboEdit *EditProducer = nullptr, *EditProducerParent = nullptr, *EditGoods = nullptr;
    // trees and their fields
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListStoragesFirst = nullptr,
                  *ListGoodsGroups = nullptr, *ListOrgsFirst = nullptr, *ListOrgsLast = nullptr,
                  *ListDocReasonsSup = nullptr, *ListDocReasonsLast = nullptr, *ListAssortGroups = nullptr;
    TzvComboEdit *EditStorageFirst = nullptr, *EditOrgFirst = nullptr, *EditOrgLast = nullptr,
                 *EditDocReasonFirst = nullptr, *EditDocReasonLast = nullptr;
    // "Фильтр забракованных"
    QCheckBox *FilterBadSeries = nullptr;
    DateEdit *EditMinDatabadseria = nullptr, *EditMaxDataBadSEria = nullptr;
    QComboBox *EditDateType = nullptr, *CheckIsChecked = nullptr;
    QLineEdit *EditFilterBadSeriesParam = nullptr;

    // Tests: what "Выбрать" asks (the quantity dialog, with its title); returns false for Cancel.
    std::function<bool(TRational Max, TRational &Value, const QString &Title)> AskQuantity;
    // Tests and the program: today for the colours.
    std::function<DateTime()> Today;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The date, comment and rows of the last placement into the register (kept between calls).
    double FReportDate = 0;
    QString FReportComment;
    int FReportScope = 0;
    void buildToolbar();
    void buildPages();
    void buildGrid();
    void buildMenus();
    void bindReferences();
    void readSettings();
    void writeSettings();
    // The filter pages' check trees, whose column widths are kept.
    QList<TTreeViewHelper *> checkTrees() const;
    void fillLists();
    void defineColours();
    void cellParams(Field *field, CellFont &font, TColor &background, bool highlight);
    void openTerminate(TDBThread *Sender);
    void setDisplayFormats();
    void addGoodsGroupColumns();
    void releaseLock();
    bool resultReady(const QString &warning);
    qint64 currentID() const;
    bool recordFilter(const DataSet &ds, const DataRow &row) const;
    void updateCount();

    MemDataSet *FResult = nullptr;
    QPointer<TDBCardsThread> FThread;
    bool FLocked = false;
    bool FSyncing = false;
    bool FOrgFirstLocked = false;
    QString FTypeFilter;
    int FPrintChoice = 0;
    bool FPrintOnlyNotRecepted = false;
    QPointer<TSeeKartForm> FSeeKart;
    TzvRefElement *FStorage = nullptr, *FFinance = nullptr, *FProducer = nullptr, *FProducerParent = nullptr,
                  *FGoods = nullptr, *FStorageFirst = nullptr, *FOrgFirst = nullptr, *FOrgLast = nullptr,
                  *FDocReasonFirst = nullptr, *FDocReasonLast = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FStoragesFirst = nullptr, *FOrgsFirst = nullptr,
                    *FOrgsLast = nullptr, *FDocReasonsSup = nullptr, *FDocReasonsLast = nullptr, *FAssortGroups = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    QStringList FDisabledReasons;
};

// The known form, the rights keys and the main window's actions of this window and its
// neighbours (goods sets, price-tag buffer).
void RegisterCardsBrowser();
