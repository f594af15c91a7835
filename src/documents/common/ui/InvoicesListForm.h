#pragma once
// The invoice journals "Реестр приходных накладных" and "Реестр расходных накладных": the
// filters of the journal query on their pages, the result one row per invoice with its sums by
// VAT rate, the totals, row selection with "Фильтровать выделенные", colours, and the journal's
// actions (InvoiceJournalActions). The two journals are twins: this class holds what they
// share, TInInvoicesListForm and TOutInvoicesListForm what differs.
//
// - Kept in the section of the window's class: "EditOrder", "checkfixEditMinDate", "EditMinDate";
//   EditShippingParam in "common_components" under "<class>.EditShippingParam".
// - A refresh while a query runs is refused (the result stays the running thread's). A bad
//   time edit is reported before anything is locked or cleared, so the previous result stays.
// - The thread totals into its own TSummary, copied into thSummary when it has ended, so the
//   totals window never reads what the thread is writing.
#include "InInvoicesListQuery.h"
#include "AddInfoTypesUnit.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class TInvoiceJournalActions;
class TTreeViewHelper;
class TTreeViewHelperDocReasons;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TInvoicesListForm : public TReportForm, public IInterfaceCashJournalPreset
{
    Q_OBJECT
public:
    ~TInvoicesListForm() override;

    const TInvoiceKind Kind;

    // Clamps the start date to the earliest date the user may see (the edit shows it), checks
    // the time edits, then runs the query (WaitFor: returns when it has ended).
    void Open(bool WaitFor);
    // DoCalc: the totals of the result's rows (the selected ones when any are selected);
    // DoShowResult: the labels.
    void ShowSummary(bool DoCalc, bool DoShowResult);
    // The filter value of the current controls.
    JournalFilter Filter();
    int QNTDocs = 0;
    ArrAdvInfoTypes ArrAIT;

    void NChangeClick();
    void NSelectClick();
    void NSelectAll(TSelectionType SelType);
    void ApplySelFilter();
    void GridDblClick();
    TTreeViewHelperDocReasons *DocReasonsHelper() const { return FDocReasons; }
    TTreeViewHelper *StoragesHelper() const { return FStorages; }
    TTreeViewHelper *OrgsHelper() const { return FOrgs; }
    TTreeViewHelper *ConsignorsHelper() const { return FConsignors; }
    TTreeViewHelper *ParentOrgsHelper() const { return FParentOrgs; }
    TzvRefElement *UserElement() const { return FUser; }
    TzvRefElement *StorageElement() const { return FStorage; }
    TzvRefElement *OrgElement() const { return FOrg; }
    TzvRefElement *ConsignorElement() const { return FConsignor; }
    TzvRefElement *FinanceElement() const { return FFinance; }
    TInvoiceJournalActions *Actions() const { return FActions; }

    // IInterfaceCashJournalPreset
    void SetDatePeriod(DateTime MinDate, DateTime MaxDate) override;
    void SelectCashReasons() override;
    void SelectReturnReasons() override;
    void SetStorageFilter(qint64 StorageID) override;
    void SetCurrentUserFilter() override;
    void OpenJournal() override { Open(false); }

    // "Общие настройки"
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckMinTime = nullptr, *CheckMaxTime = nullptr, *CheckMinTimeInterval = nullptr, *CheckMaxTimeInterval = nullptr;
    QLineEdit *EditMinTime = nullptr, *EditMaxTime = nullptr, *EditMinTimeInterval = nullptr, *EditMaxTimeInterval = nullptr;
    QComboBox *EditShippingParam = nullptr, *EditShippingStatus = nullptr, *EditWayBillFilter = nullptr, *EditOrder = nullptr;
    TzvComboEdit *EditUser = nullptr, *EditManager = nullptr;
    QCheckBox *CheckFixEditMinDate = nullptr;
    // "Доп.Фильтры"
    QLineEdit *EditCashRosnSN = nullptr, *EditCashRosnSession = nullptr;
    QComboBox *EditFactura = nullptr, *EditInfoPreq = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditGoodsFilter = nullptr;
    // trees and their edits (the outgoing journal names the second party's pair
    // EditConsignee/ListConsignees)
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListOrgs = nullptr, *ListConsignors = nullptr,
                  *ListDocReasons = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr, *EditConsignor = nullptr, *EditDocReason = nullptr;
    // totals
    QLabel *LabSummaryOut = nullptr, *LabSummaryIn = nullptr, *LabSummary = nullptr, *LabSummaryMargin = nullptr,
           *LabQNTDocs = nullptr, *LabAdvSummary = nullptr;
    // commands
    QAction *SpeedButtonRefresh = nullptr, *BtnInvoice = nullptr, *NChange = nullptr, *NSelect = nullptr, *NSelectAllAct = nullptr,
            *NSelectInvert = nullptr, *NSelectNone = nullptr, *NSelFilter = nullptr, *CheckNDS = nullptr, *SpButtonPrint = nullptr,
            *BitBtnRefresh = nullptr;
    QToolButton *BtnAutoPeresOstat = nullptr, *BtnScripts = nullptr;

protected:
    explicit TInvoicesListForm(TInvoiceKind Kind, QWidget *parent = nullptr);

    bool incoming() const { return Kind == TInvoiceKind::Incoming; }
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }
    QString Subject() const override
    {
        return incoming() ? QStringLiteral("реестру приходных накладных") : QStringLiteral("реестру расходных накладных");
    }
    QString WaitText() const override
    {
        return incoming() ? QStringLiteral("Сбор данных по реестру приходных документов")
                          : QStringLiteral("Сбор данных по реестру расходных документов");
    }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override
    {
        return incoming() ? QStringLiteral("in_invoices_auto_scripts") : QStringLiteral("out_invoices_auto_scripts");
    }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void ReadSettings() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    // What the twins add: the filters of their own (into the value), the double-click choice,
    // the totals labels.
    virtual void AddOwnFilters(JournalFilter &) {}
    virtual int DblClickFunc() const = 0;
    virtual void ShowTotals() = 0;

    // The report variables the twins add to the list print.
    virtual void AddRepoVariables() {}
    void RepoNeedData() override;

    // Helpers for the twins' constructors: the columns of the grid's own layout (before the
    // per-rate columns), then CompleteCreation last (binds the filters, builds the trees,
    // applies rights and stored settings, the per-rate columns, colours and additional fields).
    struct GridColumnDef
    {
        const char *field, *title;
        int width;
    };
    void AddColumns(const std::vector<GridColumnDef> &Columns);
    void CompleteCreation();
    static QString Money(Currency v);
    QWidget *NewPage(const QString &caption, const char *name);
    QLabel *TotalLabel(const char *name, const QString &caption, int row, int col);
    void AddFilterLine(QGridLayout *grid, QWidget *page, const QList<QWidget *> &ws, const QString &caption);
    QWidget *MorePage = nullptr;
    QGridLayout *MoreGrid = nullptr;
    QGridLayout *TotalsGrid = nullptr;

private:
    static qint64 elementID(TzvRefElement *e);
    static JournalTree tree(TTreeViewHelper *h, const QString &name);
    void createAdvLists(QWidget *page);
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FOrgs = nullptr, *FConsignors = nullptr;
    TTreeViewHelperDocReasons *FDocReasons = nullptr;
    TzvRefElement *FUser = nullptr, *FManager = nullptr, *FFinance = nullptr, *FGoods = nullptr, *FStorage = nullptr, *FOrg = nullptr,
                  *FConsignor = nullptr, *FDocReason = nullptr;
    std::vector<std::pair<qint64, QComboBox *>> FAdvAll, FAdvAny;
    std::vector<int> FNDSArr;
    QStringList FHeaderColumns;
    bool FSyncing = false;
    TInvoiceJournalActions *FActions = nullptr;
};
