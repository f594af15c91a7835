#pragma once
// One manual sales sum of a cumulative-discount client: date, number, storage, comment, sum.
#include <QDialog>

class DateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

class TAgentSumDetailEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAgentSumDetailEditForm(QWidget *parent = nullptr);
    DateEdit *EditDAte = nullptr;
    QLineEdit *EditNumber = nullptr, *EditComment = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    TzvRefElement *Storage = nullptr;
    QDoubleSpinBox *EditSumm = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
};
