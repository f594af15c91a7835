#pragma once
// The incoming journal "Реестр приходных накладных": the filters of the journal query
// (InInvoicesListQuery) on their pages, the result one row per invoice with its sums by VAT
// rate, the totals, row selection with "Фильтровать выделенные", colours, and opening the
// current invoice in the incoming invoice window.
//
// - Kept in section TInInvoicesListForm: "EditOrder", "checkfixEditMinDate", "EditMinDate",
//   "defaultInExportPopupIndex"; EditShippingParam and EditDBLClickFunc in "common_components".
// - A refresh while a query runs is refused (the result stays the running thread's). A bad
//   time edit is reported before anything is locked or cleared, so the previous result stays.
// - The thread totals into its own TSummary, copied into thSummary when it has ended, so the
//   totals window never reads what the thread is writing.
#include "InInvoicesListQuery.h"
#include "AddInfoTypesUnit.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TTreeViewHelper;
class TTreeViewHelperDocReasons;
class TzvComboEdit;
class TzvRefElement;

class TInInvoicesListForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInInvoicesListForm(QWidget *parent = nullptr);
    ~TInInvoicesListForm() override;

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

    // Opens the current row's invoice in "TInInvoiceForm".
    void NChangeClick();
    void NSelectClick();
    void NSelectAll(TSelectionType SelType);
    void ApplySelFilter();
    void GridDblClick();
    TTreeViewHelperDocReasons *DocReasonsHelper() const { return FDocReasons; }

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
    // trees and their edits
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListOrgs = nullptr, *ListConsignors = nullptr,
                  *ListDocReasons = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr, *EditConsignor = nullptr, *EditDocReason = nullptr;
    // "Действия"
    QComboBox *EditDBLClickFunc = nullptr;
    // totals
    QLabel *LabSummaryOut = nullptr, *LabSummaryIn = nullptr, *LabSummary = nullptr, *LabSummaryMargin = nullptr,
           *LabQNTDocs = nullptr, *LabAdvSummary = nullptr;
    // commands
    QAction *SpeedButtonRefresh = nullptr, *BtnInvoice = nullptr, *NChange = nullptr, *NSelect = nullptr, *NSelectAllAct = nullptr,
            *NSelectInvert = nullptr, *NSelectNone = nullptr, *NSelFilter = nullptr, *CheckNDS = nullptr, *SpButtonPrint = nullptr,
            *BitBtnRefresh = nullptr;
    QToolButton *BtnAutoPeresOstat = nullptr, *BtnScripts = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("реестру приходных накладных"); }
    QString WaitText() const override { return QStringLiteral("Сбор данных по реестру приходных документов"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("in_invoices_auto_scripts"); }
    void ReadSettings() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static qint64 elementID(TzvRefElement *e);
    static JournalTree tree(TTreeViewHelper *h, const QString &name);
    void createAdvLists(QWidget *page);
    void showTotals();
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FOrgs = nullptr, *FConsignors = nullptr;
    TTreeViewHelperDocReasons *FDocReasons = nullptr;
    TzvRefElement *FUser = nullptr, *FManager = nullptr, *FFinance = nullptr, *FGoods = nullptr, *FStorage = nullptr, *FOrg = nullptr,
                  *FConsignor = nullptr, *FDocReason = nullptr;
    std::vector<std::pair<qint64, QComboBox *>> FAdvAll, FAdvAny;
    std::vector<int> FNDSArr;
    QStringList FHeaderColumns;
    bool FSyncing = false;
};

