#pragma once
// "Календарь": day, month (number and name) and year in step with a month calendar;
// "OK", "NULL" (the date 0), today's button and "Отмена".
#include "DateTime.h"

#include <QDialog>

class QCalendarWidget;
class QComboBox;
class QPushButton;
class QSpinBox;

class TCalendarForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCalendarForm(QWidget *parent = nullptr);

    DateTime Date() const { return FDate; }
    void SetDate(DateTime value);

    QSpinBox *SpinDay = nullptr;
    QSpinBox *SpinMonth = nullptr;
    QComboBox *ComboMonth = nullptr;
    QSpinBox *SpinYear = nullptr;
    QCalendarWidget *Calendar = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnNull = nullptr;
    QPushButton *BtnToday = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    // A spin or the month list changed: the new combination, or the error and the old value.
    void partsChanged(QSpinBox *changed, int oldValue);
    void syncParts();
    DateTime FDate = 0;
    bool FSyncing = false;
    int FDay = 1, FMonth = 1, FYear = 1;
};
