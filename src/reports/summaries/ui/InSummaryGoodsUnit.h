#pragma once
// The receipts statement window "Ведомость поступлений": the filters and detail switches of the
// statement (InSummaryGoodsQuery), the result with its totals by VAT rate, print, export scripts,
// the drill-down into the goods movement and the copy of the rows into a new purchase plan.
//
// - Kept in section TInSummaryGoodsForm: "EditOrder", "editshipping", the fifteen detail switches
//   and "defaultPMExportIndex"; every other filter starts at its default. "Полная максимальная
//   детализация" disables the other switches.
// - Writing ID_Contracts (or choosing a contract by the field's button) shows the contract's
//   text; a contract whose row is gone shows nothing while the condition stays.
// - Without the rows split by VAT rate (full detail, rates or lots) the totals cannot be split by
//   rate: an information alert says so after each run.
// - The supplier-contract choice belongs to the incoming documents; the program hands it in
//   through SetInContractChooser (without it the field's button does nothing).
#include "InSummaryGoodsQuery.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <functional>

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class CheckTreeView;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

// The supplier-contract choice: supplier (0: none), current contract; the chosen contract.
using TInContractChooser = std::function<qint64(qint64 OrgID, qint64 ContractID)>;
void SetInContractChooser(TInContractChooser Chooser);

class TInSummaryGoodsForm : public TReportForm
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID_Contracts READ ID_Contracts WRITE SetID_Contracts)
public:
    Q_INVOKABLE explicit TInSummaryGoodsForm(QWidget *parent = nullptr);
    ~TInSummaryGoodsForm() override;

    qint64 ID_Contracts() const { return FID_Contracts; }
    void SetID_Contracts(qint64 Value);
    void EditEachNaklClick();
    void EditInContractButtonClick();
    void ActionGoodsInPlanExecute();
    // The filters as the controls stand.
    TInSummaryGoodsParams Params();
    QList<QPair<QString, Variant>> ScriptVars() const override;

    // "Общие"
    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    QComboBox *EditOrder = nullptr, *EditShipping = nullptr, *EditFilterNacenka = nullptr, *EditFilterLiveNeed = nullptr,
              *EditFilterIsNarcotic = nullptr, *EditInfoPreqIn = nullptr, *EditFilterIsMarking = nullptr;
    QCheckBox *CheckManager = nullptr;
    QLineEdit *EditCashRosnSN = nullptr, *EditCashSession = nullptr, *EditFiltNDS = nullptr, *EditFiltNDSOut = nullptr,
              *EditFiltNDSIn = nullptr;
    TzvComboEdit *EditManager = nullptr, *EditFinance = nullptr, *EditInContract = nullptr, *EditProducer = nullptr,
                 *EditProducerParent = nullptr;
    // "Детализация"
    QCheckBox *EditEachNakl = nullptr, *EditDetailCena = nullptr, *EditDetailCenaIn = nullptr, *EditDetailKart = nullptr,
              *EditDetailAgent = nullptr, *EditDetailSklad = nullptr, *EditDetailPost = nullptr, *EditDetailOsnov = nullptr,
              *EditDetailPostOsnov = nullptr, *EditDetailNDS = nullptr, *EditDetailProducer = nullptr,
              *EditDetailBarcodes = nullptr, *EditDetailUsers = nullptr, *EditDetailDogovor = nullptr,
              *EditDetailInfoPreq = nullptr;
    // Tree and picker pages
    TzvComboEdit *EditStorage = nullptr, *EditSupplier = nullptr, *EditSupplierConsignor = nullptr, *EditOrg = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListOrgs = nullptr,
                  *ListDocReasons = nullptr, *ListDocReasonsFirst = nullptr, *ListGoodsGroups = nullptr, *ListUsers = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    // "Оплата товара"
    QComboBox *CheckOplat = nullptr;
    DateEdit *MinOplatDate = nullptr, *MaxOplatDate = nullptr;
    // Totals
    QLabel *LabCNTCodes = nullptr, *LabQNT = nullptr, *LabSummary = nullptr, *LabSummaryIn = nullptr,
           *LabSummaryInLast = nullptr, *LabNacenka = nullptr, *LabPercent = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *NdvigNN = nullptr, *ActionGoodsInPlan = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("ведомости поступлений"); }
    QString BuildErrorHeader() const override { return QString(); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QStringLiteral("IDPRIMARY"); }
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_prihprod_scripts"); }
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QPair<QString, QCheckBox *>> details() const;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FOrgs = nullptr,
                    *FDocReasons = nullptr, *FDocReasonsFirst = nullptr, *FUsers = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TzvRefElement *FManager = nullptr, *FFinance = nullptr, *FProducer = nullptr, *FProducerParent = nullptr,
                  *FStorage = nullptr, *FSupplier = nullptr, *FConsignor = nullptr, *FOrg = nullptr;
    qint64 FID_Contracts = 0;
    summary_ui::TSyncGuard FSync;
    QPointer<TSummary> FPrintSummary;
};
