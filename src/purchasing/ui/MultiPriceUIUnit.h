#pragma once
// The summary price list window "Сводный прайс-лист": one per process (it registers itself as
// the program's multiprice window and unregisters when destroyed), a thin shell over
// TMultiPrice. Page "Данные" shows the merged rows with their order columns and the order's
// total; the tool bar starts a new order, goes on with the saved one, shows the totals and
// makes the purchase requests (with both "REPORTS:PREQLIST" and
// "PRICESIN:MULTIPRICE:Генерация заявок").
//
// The pages "Прайс-листы", "Товарные группы", "Настройки", "Сравнение с эталоном" and "Мин.цены
// по группам" choose what the merged query returns. A change there sets FCheckedChanged; leaving
// "Прайс-листы", "Товарные группы" or "Мин.цены по группам" with the flag set and the list open
// collects the list again once (a change on the other two pages waits for that, or for the next
// collection of any kind); showing "Товарные группы" clears the flag. The sort and
// CheckGetREGDTInColumns collect at once. Every collection takes the inputs from the controls.
// The controls are read from section "TMultiPriceUIForm" of the local settings at creation and
// written there at destruction (an empty bound removes its key; sum bounds are kept with two
// decimals and a point).
#include "AutoPreq.h"
#include "MultiPriceBadSeriesScan.h"
#include "MultiPriceColours.h"
#include "ShortageImport.h"
#include "MultiPrice.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DataSource;
class TRepoManager;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class CheckTreeView;
class TTreeViewHelper;
class QComboBox;
class QCheckBox;
class DataSet;
class QSpinBox;
class TzvDBGrid;
class TzvComboEdit;
class TzvRefElement;
class ValidateEdit;
class TTreeViewHelperGoodsGroups;
class TShortageList;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class ColorBox;
class QResizeEvent;
class TGridTypeAhead;
class TAutoPreq;

class TMultiPriceUIForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMultiPriceUIForm(QWidget *parent = nullptr);
    ~TMultiPriceUIForm() override;

    TMultiPrice *Model() { return FModel.get(); }
    // Starts a collection of the list in the background (the controls off and the grid detached
    // until it completes; the order columns, the total and the page "Данные" then come back).
    void OpenMultiPrice(bool CheckPrevious, bool Confirm);
    // Lets events run until the running collection has completed.
    bool WaitCollected();
    // The order of the grid's current row for a branch (Enter on the order column).
    void SetCurrentOrder(int qty, qint64 idBranch = 0);
    void SetSumLblCaption();
    // "Суммы": the totals dialog for looking only; its ticks, ready marks and comments are
    // kept for the next run. Returns the kept totals.
    std::vector<TPreqTotal> ShowSummary();
    // "Оформить": the totals dialog, then on "Принять" one request per ticked total; returns
    // how many requests were written.
    int MakePreqs();
    // "Филиалы": the branch list through "Список филиалов:"; on "Принять" the list is collected
    // again with the saved order.
    bool EditBranches();
    // The name filter with EditSubText's text in the chosen mode.
    void ApplyNameFilter();
    // The quantity box over the order cell of the current row: Key is the starting text,
    // ReplaceTxt selects it. On OK the quantity replaces the row's order for the branch of
    // OldPREQField; leaving the box with Up or Down moves the grid one row.
    void EditPreq(const QString &Key, bool ReplaceTxt);
    // The grid's keys: Enter opens the quantity box (with the current quantity of an order
    // column), a digit on an order column opens it with the digit when StyleChoicePreq is 1,
    // Delete clears the row's order for the selected column's branch. Used keys become 0.
    void GridKey(int &Key);
    // The last order field entered through the grid; "stylechoicepreq".
    QString OldPREQField;
    int StyleChoicePreq = 1;
    // A setting that changes the collection was altered on "Настройки"; leaving the tab
    // collects the list again.
    bool FCheckedChanged = false;
    // Collects the list again with the saved order, when it is open.
    void ReOpenMultiPrice();
    // The query inputs of the model from the controls.
    void SettingsFromControls();
    // Page "Прайс-листы": the ready lists to collect; all checked collects every ready list.
    QWidget *TabOrgs = nullptr;
    CheckTreeView *TreeOrg = nullptr;
    TTreeViewHelper *TreeOrgHelper = nullptr;
    QAction *ActionRefreshOrgs = nullptr;
    // The checked lists of TreeOrg for the query (empty when all are checked).
    std::vector<qint64> CheckedHeaders() const;
    // Checks or unchecks one list on the page, as a click on its mark does.
    void SetHeaderChecked(qint64 id, bool on);
    // The same for a goods group of a category on "Товарные группы"; false when it is not there.
    bool SetCodeGroupChecked(qint64 idCat, qint64 id, bool on);
    QComboBox *EditDefaultSort = nullptr;
    QSpinBox *EditMaxPercent = nullptr;
    QComboBox *CheckStyleChoicePREQ = nullptr;
    // Page "Настройки": the style of names (at the next collection), the last request's price
    // (sets FCheckedChanged), the registration times in the columns (collects at once) and the
    // two display options (act at painting).
    QComboBox *CheckStyle = nullptr;
    QCheckBox *EditDoLastPreqPrice = nullptr;
    QCheckBox *CheckGetREGDTInColumns = nullptr;
    QCheckBox *CheckHideNames = nullptr;
    QCheckBox *CheckHideDiscountPriceIfEqual = nullptr;
    // Page "Товарные группы": the checked goods groups.
    QWidget *TabCodeGroups = nullptr;
    CheckTreeView *TreeCodeGroup = nullptr;
    TTreeViewHelperGoodsGroups *TreeCodeGroupHelper = nullptr;
    // Page "Сравнение с эталоном": the comparison supplier and its options.
    QWidget *TabOneSubscr = nullptr;
    TzvComboEdit *EditOneSubscr = nullptr;
    TzvRefElement *OneSubscrElement = nullptr;
    QSpinBox *EditOneSubscrMaxPercent = nullptr;
    QCheckBox *CheckSubstrOneSubscrBadPercent = nullptr;
    QCheckBox *CheckSubstrOneSubscrSelf = nullptr;
    QComboBox *EditPercentBase = nullptr;
    // Page "Мин.цены по группам": the supplier group, its base and its filter.
    QWidget *TabOrgGroups = nullptr;
    TzvComboEdit *EditOrgGroup = nullptr;
    TzvRefElement *OrgGroupElement = nullptr;
    QComboBox *EditGroupPercentBase = nullptr;
    QCheckBox *CheckFilterGroupMinPrices = nullptr;
    QCheckBox *CheckFilterGroupNoPrices = nullptr;
    QCheckBox *CheckFilterGroupNoID_Goods = nullptr;
    QCheckBox *EditFilterGroupByABS = nullptr;
    // Empty = no bound; percents whole, sums in the process number format.
    QLineEdit *EditFilterGroupMinPercent = nullptr;
    QLineEdit *EditFilterGroupMaxPercent = nullptr;
    ValidateEdit *EditFilterGroupMinSummary = nullptr;
    ValidateEdit *EditFilterGroupMaxSummary = nullptr;

    QAction *ActionCreateNew = nullptr;
    QAction *ActionOpen = nullptr;
    QAction *ActionShowSummary = nullptr;
    QAction *ActionMakePreqs = nullptr;
    // "Печать": the preliminary list per branch (print group "ПредварительныйСводник" over
    // CDSPrint, which the data request fills from the order buffer).
    QAction *ActionPrint = nullptr;
    TRepoManager *RepoManager = nullptr;
    MemDataSet CDSPrint;
    QAction *ActionFilterPreq = nullptr;
    QAction *ActionDiscount = nullptr;
    QAction *ActionShowPreqs = nullptr;
    QAction *ActionBranches = nullptr;
    QAction *ActionFilterMNN = nullptr;
    // The name filter's mode: on the server (btnFilter1) or in the list (btnFilter2).
    QAction *btnFilter1 = nullptr;
    QAction *btnFilter2 = nullptr;
    QTimer *SearchTimer = nullptr;
    QAction *ActionDispatchMail = nullptr;
    QLineEdit *EditSubText = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr;
    QWidget *TabSettings = nullptr;
    TzvDBGrid *GridMain3 = nullptr;
    QLabel *LabSumma = nullptr;
    // The current row's MNN values (what the MNN filter reads).
    QLabel *LabMNN = nullptr;

    // The shortage list under the merged list ("Дефектура").
    TShortageList *Shortage() const { return FShortage.get(); }
    QSplitter *SplitterGrid = nullptr;
    QWidget *PanelExtDefectura = nullptr;
    TzvDBGrid *GridExtDefect = nullptr;
    QLabel *LabSummaNeed = nullptr;
    QLabel *LabSummaWithoutPreq = nullptr;
    QLabel *LabCNTWithoutPreq = nullptr;
    QLabel *LabSummaPreq = nullptr;
    QLabel *LabCNT = nullptr;
    QAction *ActionExtDefectura = nullptr;
    QAction *ActionRefreshExtDefectura = nullptr;
    QAction *ActionClearDefect = nullptr;
    QAction *ActionClearPreqField = nullptr;
    QAction *ActionSendToDefect = nullptr;
    QAction *ActionNoAutoPreqFilter = nullptr;
    QAction *ActionPrintExtDefectura = nullptr;
    QAction *ActionAutoPreq = nullptr;
    QAction *NCheckNoAutoPreq = nullptr;
    QAction *N32 = nullptr;
    QAction *N33 = nullptr;
    QToolButton *ToolButton7 = nullptr;
    // "Регистрация": the registration helpers of the shortage list.
    QMenu *pmPMReg = nullptr;
    // The registration helper running (null when none); closing is refused once while it runs.
    class TShortageRegistration *FRegistration = nullptr;
    // The rules of the automatic ordering ("dayscount", "preqfordemand…").
    TAutoPreqSettings AutoPreqSettings;
    // "Открыть": the list opened again, its sums shown.
    void RefreshExtDefectura();
    void SetDefectSums();
    // "АвтоЗаявка"; true when a run took place.
    bool AutoPreq();
    // "Настройки": the rules through "Настройки просмотра дефектуры и автозаявки:".
    bool ShowExtDefectParams();
    // The pick dialog for the current shortage line (similar: first word, unregistered only,
    // modes not saved).
    int PickForCurrentLine(bool similar);
    // The pick dialog of the automatic ordering (one window per run).
    int ShowShortagePickDialog(const TShortagePickRequest &request);

    // Display (MultiPriceUIDisplay.cpp): the cell colours' settings, the order fields, the
    // labels of the current row, F3, F4, F7, N34 and "Брак".
    TMultiPriceColourSettings ColourSettings() const;
    QStringList OrderFieldNames() const;
    QWidget *PanelAdv = nullptr;
    QLabel *LabREgistryPrice = nullptr, *LabBadSeries = nullptr;
    QAction *ActionAdvPanel = nullptr, *ActionAdvSearch = nullptr, *ActionF4 = nullptr, *ActionGRLSFindForm = nullptr,
            *N34 = nullptr, *NBadSEriesScanPreq = nullptr, *NBadSEriesScanAll = nullptr, *NFilterBadSeries = nullptr;
    QMenu *MenuBadSEries = nullptr;
    QToolButton *ToolButtonBadSeries = nullptr;
    void ShowSearch();
    // F7: the state register searched by the MNN label's first item ("Не указан МНН для поиска").
    bool ActionGRLSFindFormExecute();
    // N34: the current row in the open price-list window.
    bool GoToPricesForm();
    // The rejected-series scan of the shown rows (only ordered rows when asked); findings.
    int ScanBadSeries(bool orderedOnly);
    TMultiPriceBadSeriesScan *BadSeriesScan() const { return FBadSeriesScan.get(); }
    // Page "Цвета" (MultiPriceUIColours.cpp): the colour boxes of the grid, kept in the
    // window's section; a change acts at the next painting. The rules "ISMARKING" (at creation)
    // and "ORG_GROUP_NO_PRICES", "ORG_GROUP_NO_PRICES_OTHER" (each time "Данные" is shown) are
    // defined on the grid from them.
    QWidget *TabColors = nullptr;
    ColorBox *EditLineColor = nullptr, *EditLineFormColor = nullptr, *EditLineProducerColor = nullptr,
             *EditPreqColor = nullptr, *EditPreqMoreThanAmountColor = nullptr, *EditPreqMoreThanAmountColorBG = nullptr,
             *EditPreqLessThanMinColor = nullptr, *EditPreqLessThanMinColorBG = nullptr,
             *EditPreqBadPlaceCapColor = nullptr, *EditPreqBadPlaceCapColorBG = nullptr,
             *EditDiscountPriceColor = nullptr, *EditDiscountPriceColorBG = nullptr, *EditFoundPriceIDColor = nullptr,
             *EditFoundPriceIDColorBG = nullptr, *EditGroupOrgNoPricesColor = nullptr,
             *EditGroupOrgNoPricesColorBG = nullptr, *EditGroupOrgNoPricesOtherColor = nullptr,
             *EditGroupOrgNoPricesOtherColorBG = nullptr, *EditIsMarkingColor = nullptr,
             *EditIsMarkingColorBG = nullptr, *EditNoAutoPreqDefecturaColor = nullptr;
    QCheckBox *CheckLineFormColor = nullptr, *CheckLineProducerColor = nullptr, *CheckShowShortLifeDays = nullptr;
    QLineEdit *EditGroupOrgNoPricesFields = nullptr, *EditGroupOrgNoPricesOtherFields = nullptr,
              *EditIsMarkingColorFields = nullptr;
    // The grid's rules from the colour boxes.
    void DefineIsMarkingRule();
    void DefineOrgGroupRules();
    // The separator line drawn along the top of the cell (none: nullopt), for the current row.
    std::optional<TColor> SeparatorLine(const QString &Field) const;

    // Pictures of the current row's goods (MultiPriceUIPictures.cpp) in the column PanelRight:
    // the first in PanelImage/DBImage, each further one in a panel of its own, square, stacked
    // with 2-pixel gaps; "Нет фото" for none or a null image, "Фото не загружено! Ошибка: …"
    // for one that cannot be read. Loaded on each row change while PanelRight is wider than 0.
    QSplitter *SplitterRight = nullptr;
    QWidget *PanelRight = nullptr;
    QLabel *PanelImage = nullptr;
    // Goods ID 0: the current row's ID_GOODS.
    void LoadImages(qint64 IdGoods = 0);
    void RealignImages();
    void RealignPanels();
    // The picture panels in their order (PanelImage first).
    QList<QLabel *> ImagePanels() const;
    // The total at the right end of the tool bar's row (the tool bar gives way to it); the
    // type-ahead text shown briefly over the bar, left of the total.
    QWidget *PanelSum = nullptr;
    QLabel *lbl_BufferText = nullptr;
    // The type-ahead text of the grids (shared by the shortage grid): shown in lbl_BufferText
    // and cleared by TimerHideLblBuffer 5000 ms after its last change.
    QString GridInPlaceSearchText() const;
    void SetGridInPlaceSearchText(const QString &Value);
    QTimer *TimerHideLblBuffer = nullptr;
    TGridTypeAhead *TypeAheadMain() const { return FTypeAheadMain; }
    TGridTypeAhead *TypeAheadDefect() const { return FTypeAheadDefect; }

    // Imports of the shortage list (MultiPriceUIImport.cpp).
    QAction *NImportPeloria = nullptr, *Peloria1 = nullptr, *NImportFile = nullptr, *NImportScript = nullptr,
            *ActionFilterExtDefectGoodsGroups = nullptr;
    QTimer *ChangeNotifyListPeloriaDefect = nullptr;
    class TShortageImport *Import() const { return FImport.get(); }
    bool ImportPeloriaFileDialog();
    // The watched folder changed: its newest file offered while the shortage list is shown.
    void PeloriaFolderChanged();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The price-list header window opened by "Скидки" is gone; a header changed there collects
    // the list again.
    void PricesHeadersFreed(bool changed);

private:
    std::unique_ptr<TMultiPrice> FModel;
    std::unique_ptr<TMultiPriceBadSeriesScan> FBadSeriesScan;
    mutable std::unique_ptr<TMultiPriceColourSettings> FColourSettings;
    void BuildDisplayParts(QToolBar *bar, QVBoxLayout *dataLayout);
    void BuildImportParts(QToolBar *tools);
    void BuildColoursPage();
    void ReadColourSettings();
    void WriteColourSettings();
    void BuildPicturesPanel(QSplitter *split);
    void BuildTypeAhead(QHBoxLayout *barRow);
    TGridTypeAhead *FTypeAheadMain = nullptr, *FTypeAheadDefect = nullptr;
    QString FTypeAheadText;
    QList<QLabel *> FImagePanels;
    // The automatic ordering running (its found row is coloured).
    TAutoPreq *FAutoPreqRun = nullptr;
    std::unique_ptr<class TShortageImport> FImport;
    QString FFilterGroupsList, FPeloriaPicture;
    bool FInFolderImport = false;
    void MainDSAfterScroll(DataSet &ds);
    std::unique_ptr<TShortageList> FShortage;
    DataSource *FDS = nullptr;
    DataSource *FDefectDS = nullptr;
    class TPreqGetGoodsForm *FRunPickForm = nullptr;
    void BuildDefectPanel(QToolBar *bar, QVBoxLayout *dataLayout);
    void WriteDefectSettings();
    void RunRegistration(int item);
    int FPreqWidth = 50;
    int FLastPage = 0;
    void Rebind();
    // Takes the order columns off the grid, keeping the first one's width in FPreqWidth.
    void RemoveOrderColumns();
    void RunCollection(const std::function<void()> &start);
    void CollectionDone(bool ok);
    void BuildSettingsControls(QWidget *page);
    void BuildOneSubscrPage();
    void BuildOrgGroupsPage();
    // Settings (MultiPriceUISettings.cpp): the window's settings into its controls and back.
    void ReadSettings();
    void WriteSettings();
    void PageChanged(int index);
    void ShowPricesHeaders();
    // The text of PRICE_DISCOUNT: empty when it equals PRICE and the option says so.
    void SetDiscountPriceText();
    // Runs "Итого заказов:" over the order; true on "Принять".
    bool RunTotalsDialog();
};

// The program's multiprice window, null when none is open.
TMultiPriceUIForm *MultiPriceUIForm();
// The main window's "Сводный прайс-лист поставщиков": the open window shown, else a new one
// opened with the saved order (asking whether to go on with it).
TMultiPriceUIForm *ShowMultiPrice();
