#pragma once
// "Создание или редактирование элемента списка": one rule of the invoice auto-generator.
#include "InvoicesAutoGen.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class TzvComboEdit;

class TEditInvoicesAutoGenForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditInvoicesAutoGenForm(QWidget *parent = nullptr);
    void SetRule(const TInvAutoGenRule &Rule);
    TInvAutoGenRule Rule() const;

    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    std::array<QCheckBox *, 7> CheckDay{};
    QComboBox *EditNameTemplate = nullptr;

private:
    qint64 FId = 0;
};
