#pragma once
// "Проверка количества марок в приходных накладных": the rows of incoming invoices whose
// number of marks does not match their quantity.
#include "CheckCountMarksForm.h"

class TCheckCountMarksInForm : public TCheckCountMarksForm
{
    Q_OBJECT
public:
    explicit TCheckCountMarksInForm(QWidget *parent = nullptr);

protected:
    QString WaitText() const override { return QStringLiteral("Идет сбор данных по маркам в приходных накладных"); }
    QString OpenErrorHeader() const override { return QStringLiteral("Ошибка при открытии отчета по маркам в приходных накладных"); }
    QString EndErrorHeader() const override { return QStringLiteral("Ошибка вывода марок во входящих документах"); }
};
