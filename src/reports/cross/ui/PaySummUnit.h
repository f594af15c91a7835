#pragma once
// "Выплаты": the payments of one direction over a period (PaySummThread). The narrow grid at the
// right shows the payment days (count and sum, a Sunday's name red, a Monday's bold), the main
// grid the payments of the current day ("Выбранный день") or of all days ("Все дни"), switched
// by a filter without a new query; "Всего:" shows the total of every fetched payment.
//
// The direction switch sets the caption ("Выплаты покупателей" / "Выплаты поставщикам") and the
// counterparty tree (clients / suppliers). From a payment: the counterparty card (right
// "MONEYS:CARD"), the sales statement by payment for the counterparty and day (right
// "REPORTS:OUTSUMMARYGOODS"), and the one list of the documents it pays, refreshed on every
// move; from a day: the sales statement of that day. Without the right the user's warning shows
// and nothing opens. Kept in "TPaySummForm": "FilterOneDay", "IsPostInfo1", "Splitter".
#include "Currency.h"
#include "ReportFormUnit.h"

#include <memory>

class CheckTreeView;
class DateEdit;
class QComboBox;
class QSplitter;
class QToolButton;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;

class TPaySummForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPaySummForm(QWidget *parent = nullptr);
    ~TPaySummForm() override;

    bool Outgoing() const;
    void EditPOChange();
    void CheckDSDetail();
    void SpButtonKartClick();
    void SpButtonPrihProdClick();
    void NPrihProdClick();
    void SpButtonNaklClick();
    void DoSeeNaklad();
    void SpButtonPrintClick();
    // The day grid's colours: CNT navy, a Sunday's name red, a Monday's bold.
    void Grid1GetCellParams(Field *F, CellFont &Font, TColor &Background);
    // The days of the last run (nullptr before one).
    MemDataSet *Days() const { return FDays.get(); }
    Currency Total() const { return FTotal; }

    // Today for the start date (the program's clock unless replaced).
    std::function<DateTime()> Today;

    QAction *SpButtonRefresh = nullptr, *SpButtonKart = nullptr, *SpButtonPrihProd = nullptr, *SpButtonNakl = nullptr,
            *SpButtonPrint = nullptr, *NKart = nullptr, *NNaklad = nullptr, *NPrihProd = nullptr;
    QTabWidget *Pager = nullptr;
    TzvDBGrid *Grid1 = nullptr, *Grid2 = nullptr;
    DataSource *DS1 = nullptr, *DS2 = nullptr;
    QSplitter *Splitter = nullptr;
    QToolButton *SpButtonThis = nullptr, *SpButtonAll = nullptr;
    QLabel *StatusLabel2 = nullptr, *Labsumma = nullptr;
    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    QComboBox *EditPO = nullptr, *EditType_Doc = nullptr;
    TzvComboEdit *EditPayStorage = nullptr, *EditOrg = nullptr;
    CheckTreeView *ListOrgs = nullptr, *ListOrgGroups = nullptr;
    QMenu *zvPopupMenu = nullptr, *PopupMenu = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("выплатам"); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса по выплатам контрагентов"); }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса по выплатам"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    void DropResults(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    bool hasPayment() const;
    bool policy(const QString &Key) const;
    std::unique_ptr<MemDataSet> FDays;
    std::unique_ptr<DataSetObserver> FDayObserver, FPaymentObserver;
    Currency FTotal;
    TzvRefElement *FPayStorage = nullptr, *FOrg = nullptr;
    TTreeViewHelper *FOrgs = nullptr, *FOrgGroups = nullptr;
};
