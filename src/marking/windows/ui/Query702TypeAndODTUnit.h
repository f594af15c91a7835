#pragma once
// "Укажите параметры 702 схемы:": the kind of acceptance of the posting notice (scheme 702)
// and, when it may be edited, the operation's date and time.
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

class TQuery702TypeAndODTForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQuery702TypeAndODTForm(QWidget *parent = nullptr);

    QLabel *LabDate = nullptr;
    DateEdit *EditDate = nullptr;
    QTimeEdit *EditTime = nullptr;
    QPushButton *BtnNow = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;
    QComboBox *EditReceiveType = nullptr;
};

// Shows the dialog; on OK the receive type (the item's number, 1 to 3) and, when DateEditable,
// the date and time are taken and true returned; on cancel nothing changes.
bool Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable);
