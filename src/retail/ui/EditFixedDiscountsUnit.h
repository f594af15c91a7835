#pragma once
// "Фиксированные надбавки/скидки - редактирование": on the left goods, group and storage with
// the pages of the storage and goods-group check trees; on the right the activation conditions
// and the action. A scanned barcode goes into "- штрихкод". "Принять" opens the selection of an
// empty focused reference field instead, and stays while no storage, group or goods is given.
#include "FixedDiscountsBook.h"

#include <QDialog>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class ScannerReceiver;
class TStorageTreeLink;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;

class TEditFixedDiscountsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditFixedDiscountsForm(QWidget *parent = nullptr);
    ~TEditFixedDiscountsForm() override;

    TzvComboEdit *EditGoods = nullptr, *EditGroup = nullptr, *EditStorage = nullptr;
    QTabWidget *PageTrees = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListGroups = nullptr;
    QToolButton *BtnRestoreStorages = nullptr;
    QLineEdit *EditBarcode = nullptr;
    DateEdit *EditFirstShelfLife = nullptr, *EditLastShelfLife = nullptr, *EditFirstDateIn = nullptr, *EditLastDateIn = nullptr;
    DateEdit *EditFirstDate = nullptr, *EditLastDate = nullptr;
    TzvComboEdit *EditReasonIn = nullptr, *EditReasonOut = nullptr, *EditReason = nullptr;
    QCheckBox *CheckTimeStart = nullptr, *CheckTimeEnd = nullptr;
    QTimeEdit *EditTimeStart = nullptr, *EditTimeEnd = nullptr;
    QCheckBox *CheckDrDscOff = nullptr, *CheckDisabledInCash = nullptr, *CheckDisabledWithMarks = nullptr;
    QSpinBox *EditSection = nullptr;
    QDoubleSpinBox *EditDiscount = nullptr, *EditDiscountSummary = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    TStorageTreeLink *Storages = nullptr;
    TTreeViewHelperGoodsGroups *Groups = nullptr;

    // An existing rule disables both trees.
    void SetRule(const TFixedDiscountRule &Rule, bool Existing);
    TFixedDiscountRule Rule() const;
    QList<qint64> CheckedGroups() const;

private:
    ScannerReceiver *FScanner = nullptr;
    bool FGroupSync = false;
    void BtnOkClick();
};
