#pragma once
// "Отчет по выручкам и пользователям" (OutSummariesAndUsersBlock): revenue, cost, mark-up and
// reward per storage group, storage, user and reward class, with the subtotal levels chosen by
// four boxes and painted by the rules "SumTotal", "SumStorageGroups", "SumStorage", "SumUser"
// from the tab "Визуальные". The rates list is edited through "Укажите %" and kept between
// sessions; printing needs "REPORTS:OUTSUMMARIESANDUSERS:PRINT".
//
// - A user without "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS" is fixed to the own rows; with
//   UseOnlyCurrentStorage the storage is the workstation's.
// - The dates are kept only when their fix boxes are on.
#include "OutSummariesAndUsersBlock.h"
#include "ReportFormUnit.h"

#include <functional>
#include <memory>

class CheckTreeView;
class ColorBox;
class DateEdit;
class QCheckBox;
class QComboBox;
class TEditPercForm;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;

class TOutSummariesAndUsersForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummariesAndUsersForm(QWidget *parent = nullptr);
    ~TOutSummariesAndUsersForm() override;

    TOutSummariesAndUsersQuery Query() const;
    TRevenueRates *Rates() const { return FRates.get(); }
    void BtnIncPercentClick(bool Edit);
    void BtnDelPercentClick();
    void SpButtonPrintClick();
    // Defines the four colouring rules from "Визуальные".
    void DefineLevelColours();
    // The rule of a row by its tags (empty for a detail row).
    static QString LevelRule(int Tag1, int Tag2, int Tag3, int Tag4);
    // Runs the rate dialog (tests replace it); true on "Принять".
    static std::function<bool(TEditPercForm &)> ExecDialog;

    QAction *SpButtonOpen = nullptr, *SpButtonPrint = nullptr;
    QTabWidget *Pager = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixEditMinDate = nullptr, *CheckFixEditMaxDAte = nullptr, *CheckShowTotalSummary = nullptr,
              *CheckShowOrgGroupsSummary = nullptr, *CheckShowOrgsSummary = nullptr, *CheckShowUsersSummary = nullptr,
              *CheckCallSummContracts = nullptr;
    QComboBox *EditInfoPreq = nullptr, *EditInfoPreqIn = nullptr, *CheckGroups = nullptr, *EditGroupStorageType = nullptr;
    TzvDBGrid *GridPercents = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditDocReason = nullptr, *EditUser = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListDocReasons = nullptr, *ListGoodsGroups = nullptr,
                  *ListUsers = nullptr;
    ColorBox *EditSumColorTotal = nullptr, *EditSumColorTotalBG = nullptr, *EditSumColorStorageGroups = nullptr,
             *EditSumColorStorageGroupsBG = nullptr, *EditSumColorStorage = nullptr, *EditSumColorStorageBG = nullptr,
             *EditSumColorUser = nullptr, *EditSumColorUserBG = nullptr;
    QCheckBox *CheckSumTotalBold = nullptr, *CheckSumStorageGroupsBold = nullptr, *CheckSumStorageBold = nullptr,
              *CheckSumUserBold = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("журналу продаж"); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса по журналу продаж"); }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса по картотеке"); }
    QString WaitText() const override { return QStringLiteral("Идет сбор информации"); }
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;

private:
    struct LevelControls
    {
        const char *rule, *key;
        ColorBox *font, *background;
        QCheckBox *bold;
    };
    std::vector<LevelControls> levels() const;
    std::unique_ptr<TRevenueRates> FRates;
    DataSource *FPercentsSource = nullptr;
    TzvRefElement *FStorage = nullptr, *FDocReason = nullptr, *FUser = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FDocReasons = nullptr, *FGoodsGroups = nullptr, *FUsers = nullptr;
};
