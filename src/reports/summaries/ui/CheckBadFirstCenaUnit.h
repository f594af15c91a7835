#pragma once
// "Проверка максимальных цен продажи": the receipt rows whose sale price is above the allowed
// maximum (CheckBadFirstCenaQuery), with their mark-ups and limits; the receipt document of a
// row opens from the tool bar or the grid's menu.
//
// - The start date, the non-zero balance switch, the register-price switch and the order are
//   kept between sessions; the start date is moved to the earliest date the user may see
//   before every refresh.
// - A workstation pinned to its storage checks only that storage and cannot change it.
// - After a refresh the first row is current; selection works on the receipt row's ID.
#include "CheckBadFirstCenaQuery.h"
#include "ReportFormUnit.h"

class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class TzvComboEdit;
class TzvRefElement;

class TCheckBadFirstCenaForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCheckBadFirstCenaForm(QWidget *parent = nullptr);
    ~TCheckBadFirstCenaForm() override;

    TCheckBadFirstCenaParams Params() const;
    void ActionOpenInvoiceExecute();

    TzvComboEdit *EditSklad = nullptr;
    QLabel *LabSklad = nullptr;
    DateEdit *EditMinDate = nullptr;
    QCheckBox *EditNotNullOstat = nullptr, *CheckOnlyMoreThanMaxPriceReg = nullptr;
    QComboBox *CheckFilterGNVLS = nullptr, *EditSort = nullptr;
    QAction *SpButtonOpen = nullptr, *ActionOpenInvoice = nullptr, *SpButtonPrint = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("превышению максимальных цен"); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации отчета по превышению максимальных цен"); }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении отчета по превышениям цен"); }
    void BuildQuery(TDBThread *Thread) override;
    bool LocateShownRow(const Variant &) override { return false; }
    bool HasSelection() const override { return true; }
    void AfterShow(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    void build();
    TzvRefElement *FStorage = nullptr;
};
