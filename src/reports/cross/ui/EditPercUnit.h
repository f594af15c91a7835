#pragma once
// "Укажите %": one reward rate, a goods group (none: the general rate) and its percent.
#include <QDialog>

class QDoubleSpinBox;
class TzvComboEdit;

class TEditPercForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditPercForm(QWidget *parent = nullptr);
    qint64 GroupID() const;
    void SetGroupID(qint64 ID);

    TzvComboEdit *EditGoodsGroup = nullptr;
    QDoubleSpinBox *EditPercent = nullptr;
};
