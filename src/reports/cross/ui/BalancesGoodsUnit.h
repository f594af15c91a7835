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
#include "SelectionRowsHelper.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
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
    void SetIsLiveNeed(bool Value);
    void SetFilterBalance(int Value);
    void SetDate(DateTime Value);
    void Setmindateother(DateTime Value);
    void SetDateOther(DateTime Value);
    void SetNomer(qint64 Value);
    void SetAgent(qint64) {}
    void SetFilter(bool OnlySelected);
    // "Выделить все", "Снять пометки с выделенных", "Инвертировать выделенные" over all rows of
    // the result, the selected-rows filter switched off meanwhile and back on afterwards.
    void SelectAll(TSelectionType SelType);
    // DoCalc: the totals of the shown rows are counted again into thSummary; DoShowResult: the
    // labels show thSummary's totals. After a run the thread's totals are shown as they are.
    void ShowSummary(bool DoCalc = true, bool DoShowResult = true);
    void ActionSummExecute();
    void EditEachNaklClick();
    MemDataSet *MainDS() const { return ResultDataSet(); }
    BalancesGoodsParams Params();
    // One key of the incremental search typed into the grid.
    void SearchKey(QChar Key);

    // "Общие"
    TzvComboEdit *EditStorage = nullptr, *EditFinance = nullptr;
    QLabel *LabStorage = nullptr;
    QComboBox *EditFiltOstat = nullptr, *EditOrder = nullptr, *MinDataPrihType = nullptr, *EditInfoPreq = nullptr;
    DateEdit *EditMaxDate = nullptr, *EditMinDataPrih = nullptr, *EditMaxDataPrih = nullptr;
    QLineEdit *EditNomerNakl = nullptr, *EditIDInvoice = nullptr;
    QCheckBox *CheckNotPerebros = nullptr;
    // "Детализация"
    QCheckBox *EditEachNakl = nullptr, *EditDetailStorage = nullptr, *EditDetailNDS = nullptr, *EditDetailPriceOut = nullptr,
              *EditDetailPriceIn = nullptr;
    // trees and the edits above them
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListStoragesFirst = nullptr, *ListGoodsGroups = nullptr,
                  *ListOrgsFirst = nullptr, *ListOrgsLast = nullptr, *ListDocReasonsFirst = nullptr, *ListDocReasonsLast = nullptr,
                  *ListAssortGroups = nullptr;
    TzvComboEdit *EditStorageFirst = nullptr, *EditOrgFirst = nullptr, *EditOrgLast = nullptr, *EditDocReasonFirst = nullptr,
                 *EditDocReasonLast = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    // "Фильтры атрибутов карточек"
    QLineEdit *EditCodeGoods = nullptr, *EditBarCode = nullptr, *EditFiltNDS = nullptr, *EditFiltNDSOut = nullptr;
    QCheckBox *CheckCodeGoodsLike = nullptr, *CheckBarcodeLike = nullptr, *CheckNNBoxLike = nullptr;
    QComboBox *EditNNBox = nullptr, *EditNNBox_Type = nullptr, *EditFiltSertif = nullptr, *CheckIsRecepted = nullptr,
              *EditFiltAnalize = nullptr, *EditFiltRegn = nullptr, *EditFloatBarcode = nullptr, *EditIsLiveNeed = nullptr,
              *EditFilterDivNum = nullptr, *EditFilterMaxProcent = nullptr, *CheckIsMarking = nullptr,
              *CheckIndividualOrder = nullptr, *CheckIsRequired = nullptr;
    TzvComboEdit *EditProducer = nullptr, *EditProducerParent = nullptr;
    // Results
    QLabel *LabCNTCodes = nullptr, *LabSummaryOut = nullptr, *LabSummaryIn = nullptr, *LabPercents = nullptr,
           *LabSummaryInLast = nullptr, *BufferText = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *ActionSumm = nullptr, *ActionFilterSelected = nullptr,
            *NdvigNN = nullptr;
    QToolButton *ToolButtonScripts = nullptr;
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
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FStoragesFirst = nullptr, *FOrgsFirst = nullptr,
                    *FOrgsLast = nullptr, *FDocReasonsFirst = nullptr, *FDocReasonsLast = nullptr, *FAssortGroups = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TzvRefElement *FStorage = nullptr, *FFinance = nullptr, *FStorageFirst = nullptr, *FOrgFirst = nullptr, *FOrgLast = nullptr,
                  *FDocReasonFirst = nullptr, *FDocReasonLast = nullptr, *FProducer = nullptr, *FProducerParent = nullptr;
    bool FSyncing = false;
    bool FSelecting = false;   // the select-all items switch the selected-rows filter themselves
    QPointer<TSummary> FPrintSummary;
    QString FBuffer;
};
