#pragma once
// One threshold of the cumulative-discount ladder: the purchase sum and the two percents.
#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

class TEditGroundPercentsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditGroundPercentsForm(QWidget *parent = nullptr);
    QDoubleSpinBox *EditMaxGround = nullptr, *EditPercent = nullptr, *EditMGPercent = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
};
