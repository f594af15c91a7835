#pragma once
// The goods balances window "Номенклатурные остатки": the filters and splits of the balances
// query (BalancesGoodsQuery), the result with its totals in sale, purchase and incoming prices,
// the balance colours, row selection with "Фильтровать выделенные", incremental search over
// the goods' text columns, print and the drill-down into the goods movement.
//
// - Kept in section TBalancesGoodsForm: "EditOrder" (1), "EditFiltOstat" (1), "mindataprihtype"
//   (0) and the four splits; a negative stored sort index reads as 0.
// - Other windows set the secondary receipt's invoice (IInterfaceIDInInvoice), find a goods
//   item in the result (IInterfaceIDGoods) and run it (IInterfaceOpen).
#include "BalancesGoodsQuery.h"
#include "BalancesGoodsView.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDInInvoiceUnit.h"
#include "InterfaceOpenUnit.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;
class TSummary;

class TBalancesGoodsForm : public TReportForm, public IInterfaceIDInInvoice, public IInterfaceIDGoods, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBalancesGoodsForm(QWidget *parent = nullptr);
    ~TBalancesGoodsForm() override;

    // IInterfaceIDInInvoice: fills "ID накладной" without a query.
    void SetIDInInvoice(qint64 Value) override;
    qint64 GetIDInInvoice() override;
    // IInterfaceIDGoods: moves to the first row of the goods item (an unknown one leaves the row).
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override;
    // IInterfaceOpen
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return IsShown(); }
    bool IsOpening() override { return IsRunning(); }
    using TReportForm::Open;

    void SetStorage(qint64 ID);
    void SetbarCode(const QString &Value);
    void SetIsLiveNeed(int Value);
    void SetFilterBalance(int Value);
    void SetDate(DateTime Value);
    void SetNomer(const QString &Value);
    void SetAgent(qint64) {}
    void SetFilter(bool OnlySelected);
    void ShowSummary();
    void ActionSummExecute();
    MemDataSet *MainDS() const { return ResultDataSet(); }
    BalancesGoodsParams Params();
    // One key of the incremental search typed into the grid.
    void SearchKey(QChar Key);

    // "Общие"
    DateEdit *EditDate = nullptr, *EditMinDataPrih = nullptr, *EditMaxDataPrih = nullptr, *EditNomerDate = nullptr;
    QComboBox *EditFiltOstat = nullptr, *EditOrder = nullptr, *EditFilterLiveNeed = nullptr, *EditFilterIsNarcotic = nullptr,
              *EditFilterIsRecepted = nullptr, *CheckIsMarking = nullptr, *EditInfoPreq = nullptr, *EditNNBox = nullptr,
              *EditNNBox_Type = nullptr;
    QLineEdit *EditIDInInvoice = nullptr, *EditNomer = nullptr, *EditFiltNDS = nullptr, *EditFiltNDSOut = nullptr,
              *EditBarcode = nullptr, *EditSeria = nullptr;
    QCheckBox *CheckBarcodeLike = nullptr, *CheckSeriaLike = nullptr, *CheckBoxLike = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditProducer = nullptr, *EditOrgFirst = nullptr, *EditOrgLast = nullptr,
                 *EditStorage = nullptr;
    // "Детализации"
    QCheckBox *EditDetailStorage = nullptr, *EditDetailNDS = nullptr, *EditDetailPriceOut = nullptr, *EditDetailPriceSup = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListDocReasonsFirst = nullptr,
                  *ListDocReasonsLast = nullptr, *ListGoodsGroups = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    // Results
    QLabel *LabCNTCodes = nullptr, *LabQNT = nullptr, *LabSummaryOut = nullptr, *LabSummarySup = nullptr, *LabSummaryIn = nullptr,
           *LabPercents = nullptr, *BufferText = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *ActionSumm = nullptr, *ActionFilterSelected = nullptr,
            *NdvigNN = nullptr;
    TBalancesGoodsTotals Totals;

protected:
    QString Subject() const override { return QStringLiteral("номенклатурных остатков"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QStringLiteral("IDPRIMARY"); }
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("ostatform_scripts"); }
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static qint64 elementID(TzvRefElement *e);
    TBalancesTreeFilter treeFilter(TTreeViewHelper *h, bool TestAll);
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FDocReasonsFirst = nullptr,
                    *FDocReasonsLast = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TzvRefElement *FFinance = nullptr, *FProducer = nullptr, *FOrgFirst = nullptr, *FOrgLast = nullptr, *FStorage = nullptr;
    QPointer<TSummary> FPrintSummary;
    QString FBuffer;
};
