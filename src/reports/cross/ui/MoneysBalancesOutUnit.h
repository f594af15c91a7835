#pragma once
// "Товары на реализации у покупателей" (MoneysBalancesOutQuery): per goods, optionally split,
// what buyers hold unpaid with its overdue part, in sale and purchase prices; six totals under
// the grid (assortment, overdue, sale, purchase, margin and its percent), the VAT totals, bar
// and pie charts of the remainder's sale sums (30 rows and "Другие") and the goods movement of
// the current row with its lot, series and single checked storage.
//
// - A user without "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS" sees only the own documents: EditUser is
//   the user and disabled. With it, EditUser starts as the user unless "…:ALLUSERSDEFAULT".
// - Rows are painted by "BALANCE_NULL" / "BALANCE_NEGATIVE" (sale sum against purchase sum) and
//   "PAY_DEADLINE" (an overdue part), colours from the workstation's settings.
// - Charts need the sum order ("Необходима сортировка по суммам"); without a result the
//   warning "Таблица не открыта!".
// - Kept: StatusCheck, EditOrder and the checked reasons.
#include "MoneysBalancesOutQuery.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;


class TMoneysBalancesOutForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMoneysBalancesOutForm(QWidget *parent = nullptr);
    ~TMoneysBalancesOutForm() override;

    TMoneysBalancesOutQuery Query() const;
    void SpeedButtonGrClick();
    void SpeedButtonPieClick();
    void NdvignnClick();

    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *CheckNDSButton = nullptr, *SpeedButtonGr = nullptr,
            *SpeedButtonPie = nullptr, *Ndvignn = nullptr;
    QTabWidget *Pager = nullptr;
    DateEdit *EditMaxPayDate = nullptr, *EditMinDateDoc = nullptr, *EditMaxDateDoc = nullptr, *EditMinPayDeadline = nullptr,
             *EditMaxPayDeadline = nullptr, *EditMinDataPrih = nullptr, *EditMaxDataPrih = nullptr;
    QComboBox *StatusCheck = nullptr, *EditNDS = nullptr, *EditFilterNacenka = nullptr, *EditOrder = nullptr,
              *EditFiltOstat = nullptr;
    TzvComboEdit *EditUser = nullptr, *EditOrg = nullptr, *EditSupplier = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListOrgs = nullptr, *ListSuppliers = nullptr, *ListDocReasons = nullptr;
    QCheckBox *EditDetailCena = nullptr, *EditDetailKart = nullptr, *EditDetailAgent = nullptr, *EditDetailSklad = nullptr,
              *EditDetailPost = nullptr, *EditDetailOsnov = nullptr;
    QLabel *LabCNTCodes = nullptr, *LabExpired = nullptr, *LabSummary = nullptr, *LabSummarySup = nullptr,
           *LabNacenka = nullptr, *LabPercent = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("остаткам товаров на реализации"); }
    QString BuildErrorHeader() const override
    {
        return QStringLiteral("Ошибка при генерации запроса остаткам на на реализации у покупателей");
    }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса по остаткам товаров на реализации"); }
    QString WaitText() const override { return QStringLiteral("Просмотр остатков на реализации у покупателей"); }
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;
    qint64 CurrentGoodsID() const override;

private:
    void chart(bool Pie);
    TzvRefElement *FUser = nullptr, *FOrg = nullptr, *FSupplier = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FOrgs = nullptr, *FSuppliers = nullptr, *FDocReasons = nullptr;
};
