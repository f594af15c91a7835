#pragma once
// The creation dialog of an inventory sheet ("Создать инвентарную ведомость:"): storage,
// sheet date (today at first), number or title, description, source of finance, "Создать
// пустую ведомость" and the date of balances (empty: the current balances). "Принять" refuses
// without a storage ("Необходимо указать склад/торговую точку") and stays open; "Отмена" ends.
#include "InventorySheet.h"

#include <QDialog>

class DateEdit;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

class TEditInventoryParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditInventoryParamsForm(DateTime today, QWidget *parent = nullptr);

    TzvComboEdit *EditStorage = nullptr, *EditSourceOfFinance = nullptr;
    DateEdit *EditDateDoc = nullptr, *EditDateBalances = nullptr;
    QLineEdit *EditName = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QCheckBox *CheckCreateEmpty = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    // The values as entered.
    InventoryParams Params() const;
    void SetStorage(qint64 id);
    void SetSourceOfFinance(qint64 id);
    // "Принять": accepts unless the values are refused.
    void Accept();

private:
    TzvRefElement *FStorage = nullptr, *FSource = nullptr;
};
