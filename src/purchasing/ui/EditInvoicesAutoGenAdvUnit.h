#pragma once
// "Перенос автогенерации": one transfer of rules to an activation date.
#include "InvoicesAutoGen.h"

#include <QDialog>

class DateEdit;
class QCheckBox;

class TEditInvoicesAutoGenAdvForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditInvoicesAutoGenAdvForm(QWidget *parent = nullptr);
    void SetTransfer(const TInvAutoGenTransfer &Transfer);
    TInvAutoGenTransfer Transfer() const;

    DateEdit *EditDateTo = nullptr, *EditDAteFrom = nullptr;
    QCheckBox *EditIsReplace = nullptr;

private:
    qint64 FId = 0;
};
