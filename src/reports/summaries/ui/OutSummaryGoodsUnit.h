#pragma once
// The sales statement window "Ведомость реализации товаров": the filters and detail switches of
// the statement (OutSummaryGoodsQuery), the result with its totals by VAT rate, print and the
// drill-down into the goods movement.
//
// - Kept in section TOutSummaryGoodsForm: "editshipping", the 18 detail switches, "EditOrder"
//   and "defaultPMExportIndex"; the payment switch and every other filter start at their
//   defaults. Restoring "Полная максимальная детализация" disables the other switches.
// - The VAT edits take an optional whole number only; the exact percent edit an integer (0 is
//   shown empty). The time within the first and last day counts only while its box is checked.
// - Writing ID_Contracts shows the contract's text; a contract whose row is gone shows nothing
//   while the condition stays.
// - Without the rows split by VAT rate (full detail, rates or lots) the totals cannot be split
//   by rate: an information alert says so after each run.
#include "OutSummaryGoodsQuery.h"
#include "ReportFormUnit.h"
#include "TaxSummary.h"

#include <functional>

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimeEdit;
class CheckTreeView;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TOutSummaryGoodsForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGoodsForm(QWidget *parent = nullptr);
    ~TOutSummaryGoodsForm() override;

    qint64 ID_Contracts() const { return FID_Contracts; }
    // The copy of the totals the last print handed over (its variable VARSummary).
    TSummary *PrintSummary() const { return FPrintSummary.data(); }
    void SetID_Contracts(qint64 Value);
    void EditEachNaklClick();
    // The filters as the controls stand.
    TOutSummaryGoodsParams Params();

    // "Общие"
    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr, *EditMinDataPrih = nullptr, *EditMaxDataPrih = nullptr;
    QTimeEdit *EditMinTime = nullptr, *EditMaxTime = nullptr;
    QCheckBox *CheckMinTime = nullptr, *CheckMaxTime = nullptr, *CheckManager = nullptr;
    QComboBox *EditOrder = nullptr, *EditFilterLiveNeed = nullptr, *EditFilterIsNarcotic = nullptr, *EditInfoPreqIn = nullptr,
              *EditInfoPreq = nullptr, *EditShipping = nullptr, *EditFilterNacenka = nullptr, *EditFilterDiscountPercent = nullptr,
              *CheckIndividualOrder = nullptr, *CheckIsMarking = nullptr;
    QLineEdit *EditCashRosnSN = nullptr, *EditCashSession = nullptr, *EditFilterNacenPerc = nullptr, *EditFiltNDS = nullptr,
              *EditFiltNDSOut = nullptr, *EditFiltNDSIn = nullptr;
    TzvComboEdit *EditManager = nullptr, *EditFinance = nullptr, *EditOutContract = nullptr, *EditProducer = nullptr,
                 *EditProducerParent = nullptr;
    // "Детализация"
    QCheckBox *EditDetailCena = nullptr, *EditDetailKart = nullptr, *EditDetailAgent = nullptr, *EditDetailSklad = nullptr,
              *EditDetailPost = nullptr, *EditDetailOsnov = nullptr, *EditDetailPlusMinus = nullptr,
              *EditDetailPostOsnov = nullptr, *EditDetailNDS = nullptr, *EditDetailProducer = nullptr,
              *EditDetailBarcodes = nullptr, *EditEachNakl = nullptr, *EditDetailAgent2 = nullptr, *EditDetailUsers = nullptr,
              *EditDetailPriceReg = nullptr, *EditDetailCenaIn = nullptr, *EditDetailDogovor = nullptr,
              *EditDetailInfoPreq = nullptr;
    // Tree and picker pages
    TzvComboEdit *EditStorage = nullptr, *EditSupplier = nullptr, *EditOrg = nullptr, *EditConsignee = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListDocReasons = nullptr,
                  *ListGoodsGroups = nullptr, *ListOrgs = nullptr, *ListOrgGroups = nullptr, *ListDocReasonsFirst = nullptr,
                  *ListDocReasonsLast = nullptr, *ListUsers = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    // "Оплата товара"
    QComboBox *CheckOplat = nullptr;
    DateEdit *MinOplatDate = nullptr, *MaxOplatDate = nullptr;
    // Totals
    QLabel *LabCNTCodes = nullptr, *LabQNT = nullptr, *LabSummary = nullptr, *LabSummaryInLast = nullptr,
           *LabSummaryIn = nullptr, *LabNacenka = nullptr, *LabPercent = nullptr, *LabDiscountSumma = nullptr,
           *LabDiscountPercent = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *NdvigNN = nullptr, *BtnDoABC = nullptr,
            *ActionGoodsOutPlan = nullptr;

    // The ABC analysis of the shown rows (SalesABCAnalysis) behind the wait window "Идет анализ
    // данных"; the former row is current again afterwards.
    void BtnDoABCClick();
    // The shown rows (or the selected ones) into a new per-goods sales plan (GoodsPlanTransfer).
    void ActionGoodsOutPlanExecute();

    // Synchronisation of the pickers with their trees.
    void EditOrgChange();
    void EditSupplierChange();
    void EditStorageChange();
    void ListOrgsChecked();
    void ListSuppliersChecked();
    void ListStoragesChecked();

protected:
    QString Subject() const override { return QStringLiteral("ведомости реализации товаров"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QStringLiteral("IDPRIMARY"); }
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_prihprod_scripts"); }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QPair<QString, QCheckBox *>> details() const;
    static qint64 elementID(TzvRefElement *e);
    // The data module's attachment (nullptr without one).
    static fb::Database *database();
    void synced(const std::function<void()> &step);
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FDocReasons = nullptr,
                    *FOrgs = nullptr, *FOrgGroups = nullptr, *FDocReasonsFirst = nullptr, *FDocReasonsLast = nullptr,
                    *FUsers = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TzvRefElement *FManager = nullptr, *FFinance = nullptr, *FProducer = nullptr, *FProducerParent = nullptr,
                  *FStorage = nullptr, *FSupplier = nullptr, *FOrg = nullptr, *FConsignee = nullptr;
    qint64 FID_Contracts = 0;
    int FCntIDGoods = 0;
    bool FSyncing = false;
    QPointer<TSummary> FPrintSummary;
};
