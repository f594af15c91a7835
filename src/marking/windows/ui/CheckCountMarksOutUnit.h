#pragma once
// "Проверка количества марок в расходных накладных": the rows of outgoing invoices whose
// number of marks does not match their quantity, limited by the four kinds of reason.
#include "CheckCountMarksForm.h"

class TCheckCountMarksOutForm : public TCheckCountMarksForm
{
    Q_OBJECT
public:
    explicit TCheckCountMarksOutForm(QWidget *parent = nullptr);

    QCheckBox *CheckAddTransfers = nullptr, *CheckAddReturns = nullptr, *CheckAddCashReceipts = nullptr,
              *CheckAddOtherReasons = nullptr;

protected:
    void FillFilter(CheckCountMarksFilter &F) const override;
    QString WaitText() const override { return QStringLiteral("Идет сбор данных по маркам в расходных накладных"); }
    QString OpenErrorHeader() const override { return QStringLiteral("Ошибка при открытии отчета по маркам в расходных накладных"); }
    QString EndErrorHeader() const override { return QStringLiteral("Ошибка вывода марок во входящих документах"); }
};
