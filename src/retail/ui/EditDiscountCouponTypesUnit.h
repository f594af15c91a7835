#pragma once
// "Редактирование типовых купонов на скидки": the conditions of issue, the coupon's parameters
// (first day, days and the computed last day kept in step by CheckLastDays), the comment and
// "Отключено". "Принять" stays while not exactly one of a percent and a sum is given.
#include "DiscountCouponTypesBook.h"

#include <QDialog>

class DateEdit;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TzvComboEdit;

class TEditDiscountCouponTypesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditDiscountCouponTypesForm(QWidget *parent = nullptr);

    TzvComboEdit *EditStorage = nullptr;
    QLineEdit *EditReasons = nullptr, *EditReasonsExclude = nullptr;
    DateEdit *EditDateStart = nullptr, *EditDateEnd = nullptr;
    QDoubleSpinBox *EditMinSummary = nullptr, *EditMinSummaryUse = nullptr, *EditPercent = nullptr, *EditSummary = nullptr;
    DateEdit *EditFirstDay = nullptr, *EditLastDay = nullptr;
    QSpinBox *EditDays = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QCheckBox *CheckDisabled = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    void SetType(const TDiscountCouponType &Type);
    TDiscountCouponType Type() const;
    // Keeps first day, days and last day in step after Changed.
    void CheckLastDays(TCouponDaysChange Changed);

private:
    bool FChecking = false;
};
