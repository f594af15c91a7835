#pragma once
// The goods journals' shared window ("Журнал регистрации приходов", "Журнал отпуска товаров"):
// the tool bar, the result grid with its totals, the filter fields both journals have, the
// trees, the background query (GoodsJournalQuery, GoodsJournalThreads) and the row tools:
// rejected-series menu and scan, the copy into the report of detected rejected series, row
// selection and its filter, type-ahead search on NAME_GOODS, "Фильтр периода" and the export
// scripts. The two journals add their own fields, columns and actions.
//
// - Open corrects the minimum date (TDocReasons::CorrectMinDateSeeDoc), builds the statement on the
//   main thread and starts the thread; an error while building (an invalid time) is shown as an
//   error alert and the window takes input again. While the thread runs the window takes no
//   input; a second Open is refused.
// - Kept in the window's section: "EditOrder" (default 1) and "defaultPMExportIndex"; the grid's
//   layout (its saver, under the journal's class) and the trees' column layouts are restored at
//   creation and stored when the window goes.
// - The cash desk presets the journals through IInterfaceCashJournalPreset.
#include "DataSet.h"
#include "GoodsJournalQuery.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "ShowColumnProperties.h"

#include <QPointer>
#include <QWidget>
#include <tuple>

class CheckTreeView;
class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class QToolButton;
class TDBThread;
class TGoodsJournalThread;
class TGoodsPlanScriptsMenu;
class TRepoManager;
class TSelectionRowsHelper;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

// What differs between the two journals.
struct TGoodsJournalKind
{
    bool Sales = false;
    QString Caption, WaitText, GenErrorHeader;
    QString DocClass, DocRight, DocIDField, ShippingField;
    QString ScriptsSection;
    QString SupplierField;           // of the rejected-series report copy
    QString ReportNotOpened;         // its alert without a result
    QStringList OrderItems;
    const char *const (*Columns)[2] = nullptr;
    int ColumnCount = 0;
};

class TGoodsJournalForm : public QWidget, public IInterfaceCashJournalPreset
{
    Q_OBJECT
public:
    ~TGoodsJournalForm() override;

    // ---- the query
    void Open();
    bool IsOpened() const;
    bool IsRunning() const { return !FThread.isNull(); }
    MemDataSet *MainDS() const { return FResult; }
    qint64 ID_Contracts() const { return FIDContracts; }
    void SetID_Contracts(qint64 Value);
    TSummary *thSummary = nullptr;

    // ---- IInterfaceCashJournalPreset
    void SetDatePeriod(DateTime MinDate, DateTime MaxDate) override;
    void SelectCashReasons() override;
    void SelectReturnReasons() override;
    void SetStorageFilter(qint64 StorageID) override;
    void SetCurrentUserFilter() override;
    void OpenJournal() override { Open(); }

    // ---- actions (public for the callers and the tests)
    void SpButtonChangeClick();
    void SpButtonPrintClick();
    void N5Click();
    void NGetBadSeriesClick();
    void NCheckBadSEriesClick();
    void NFilterAllClick();
    void N9Click();
    void NSelectOneClick();
    void NSelAllPosClick(int Type);   // 0 all, 1 none, 2 invert
    void NFilterSelectedClick();
    void N3Click();
    void ApplyRowFilters();
    QString RowFilterText() const { return FFilterText; }
    void PMExportNClick(QAction *Item);
    // The type-ahead search of a typed character; false when the key is not taken.
    bool SearchKey(const QString &Text);
    QString ThSearchBuffer() const;

    // ---- widgets (object names are the member names)
    QToolBar *ToolBar = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonChange = nullptr, *SpButtonPrint = nullptr, *ToolButton1 = nullptr,
            *N3 = nullptr, *NSelectOne = nullptr, *NSelAllPos = nullptr, *NSelNonePos = nullptr, *NSelInvertPos = nullptr,
            *NFilterSelected = nullptr, *N5 = nullptr, *NGetBadSeries = nullptr, *NCheckBadSEries = nullptr,
            *NFilterAll = nullptr, *N9 = nullptr, *NOpenDoc = nullptr;
    QMenu *PopupMenuMain = nullptr, *MenuBadSEries = nullptr, *PMExport = nullptr;
    QToolButton *BtnScripts = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabCommon = nullptr, *TabCodes = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    QLabel *BufferText = nullptr, *LabSumma = nullptr, *LabInpSumma = nullptr, *LabInpLastSumma = nullptr, *LabelCount = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *EditMinTimeCheck = nullptr, *EditMaxTimeCheck = nullptr, *EditMinTimeIntervalCheck = nullptr,
              *EditMaxTimeIntervalCheck = nullptr;
    QTimeEdit *EditMinTime = nullptr, *EditMaxTime = nullptr, *EditMinTimeInterval = nullptr, *EditMaxTimeInterval = nullptr;
    QComboBox *EditOrder = nullptr, *EditDivNum = nullptr, *EditInfoPreq = nullptr, *StatusCheck = nullptr,
              *CheckIsLiveneed = nullptr, *CheckIsNarcotic = nullptr, *EditFloatBarcode = nullptr, *EditIsRecepted = nullptr,
              *EditIsNeedRecept = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditUser = nullptr, *EditProducer = nullptr,
                 *EditProducerParent = nullptr, *EditDocReason = nullptr;
    QLineEdit *EditKart = nullptr, *EditContract = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListDocReasons = nullptr, *ListGoodsGroups = nullptr;

protected:
    TGoodsJournalForm(const TGoodsJournalKind &Kind, QWidget *parent);
    // The journal's own part of the creation, between the shared steps (called once by the
    // journal's constructor after its widgets exist).
    void createSteps();
    // The journal's statement from its controls (the shared part filled by fillCommon).
    virtual TGoodsJournalStatement buildStatement() = 0;
    virtual void addScriptVariables(QList<std::tuple<QString, QString, Variant>> &Vars) = 0;
    virtual void addPrintVariables(TRepoManager &Repo) = 0;
    virtual void contractButtonClick() = 0;
    virtual void showContractText() = 0;
    // Extra cell rules after the shared ones.
    virtual void extraCellParams(Field *field, CellFont &font, TColor &background) {}

    void fillCommon(TGoodsJournalFilter &F);
    // The shared fields after the journal's organisation fields, and the tree pages.
    void buildCommonTail();
    void buildTreePages(bool ParentOrgsFirst);
    // Form layout helpers for the journals' own fields.
    void addCommonLine(const QString &Caption, const QList<QWidget *> &Widgets);
    QComboBox *addChoice(const char *Name, const QString &Caption, const QStringList &Items);
    QWidget *addTreePage(const QString &Caption, CheckTreeView *&Tree, const char *TreeName, TzvComboEdit **Edit = nullptr,
                         const char *EditName = nullptr);
    void applyRule(const char *Rule, Field *field, CellFont &font, TColor &background);
    bool resultReady(const QString &Warning) const;
    void bindTree(TTreeViewHelper *Tree, TzvComboEdit *Edit, TzvRefElement *Element);
    // Stores the window's settings and layouts under the journal's class (called by the
    // journal's destructor, while the window is still of that class).
    void saveState();
    // Restores a built tree's saved column layout; saveState stores it again.
    void keepTreeLayout(TTreeViewHelper *Tree);
    static TCardsRefFilter refOf(TzvRefElement *Element, TzvComboEdit *Edit);
    static TCardsTreeFilter treeOf(TTreeViewHelper *Tree);

    TGoodsJournalKind FKind;
    MemDataSet *FResult = nullptr;
    TzvRefElement *FOrg = nullptr, *FStorage = nullptr, *FUser = nullptr, *FProducer = nullptr, *FProducerParent = nullptr,
                  *FDocReason = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TGoodsPlanScriptsMenu *FScripts = nullptr;
    qint64 FIDContracts = 0;
    bool FSyncing = false;
    QList<QPointer<TTreeViewHelper>> FLayoutTrees;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolbar();
    void buildData();
    void buildCommon();
    void buildMenus();
    void defineColours();
    void cellParams(Field *field, CellFont &font, TColor &background, bool highlight);
    void queryDone(TDBThread *Sender);
    void releaseLock();
    void setDisplayFormats();
    void addGoodsGroupColumns();
    void updateCount();
    void showTotals();
    QList<int> checkedTypes() const;
    bool recordFilter(const DataSet &ds, const DataRow &row) const;

    QGridLayout *FCommonGrid = nullptr;
    int FCommonRow = 0;
    QPointer<TGoodsJournalThread> FThread;
    bool FLocked = false;
    QString FFilterText;
    QList<int> FFilterTypes;
    QString FSearch;
    double FReportDate = 0;
    QString FReportComment;
    int FReportScope = 0;
};

