#pragma once
// The goods report window "Товарный отчет": the period's stock movement in money from one
// generated statement, with the filters and detail trees on its pages. The period, the check
// boxes, the source of finance and every tree's checks are kept between runs (always written on
// close); the rate columns follow the VAT enumeration as it stands when the window opens.
#include "ReportFormUnit.h"

class CheckTreeView;
class DateEdit;
class QCheckBox;
class TTreeViewHelper;
class TTreeViewHelperDocReasons;
class TTreeViewHelperGoodsGroups;
class TTreeViewHelperStorages;
class TzvComboEdit;
class TzvRefElement;

class TOborotSumForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOborotSumForm(QWidget *parent = nullptr);
    ~TOborotSumForm() override;

    void SpButtonPrintClick();
    qint64 FinanceID() const;

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditFinance = nullptr;
    QCheckBox *CheckTZSummary = nullptr, *CheckDetailTZ = nullptr, *CheckSkladDivide = nullptr,
              *CheckTransferSummary = nullptr, *CheckReturnSummary = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListGoodsGroups = nullptr;
    TTreeViewHelperStorages *Storages = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    // EditPrOsnov, EditOsnov, EditOsnovDetailPR, EditOsnovDetailRS, EditOsnovDetailOrgPR,
    // EditOsnovDetailOrgRS, EditOsnovOnePR, EditOsnovOne, in page order.
    QList<TTreeViewHelperDocReasons *> Reasons;
    QAction *ActionPrint = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("товарному отчету"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void WriteSettings() override;

private:
    QList<QObject *> storedControls() const;
    QList<TTreeViewHelper *> trees() const;
    TzvRefElement *finance() const;
};
