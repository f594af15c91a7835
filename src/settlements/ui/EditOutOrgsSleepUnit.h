#pragma once
// "Заморозка договора:": the first frozen day, the number of days and the last frozen day, kept
// consistent with each other. The days field refuses input above the maximum the journal sets
// (the limit left for the contract).
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class QPushButton;
class QSpinBox;

class TEditOutOrgsSleepForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditOutOrgsSleepForm(QWidget *parent = nullptr);

    DateTime Date() const;
    int Days() const;
    void SetDays(int Days);
    // -1: no limit.
    void SetMaxDays(int MaxDays);

    // The coupling: days move the end date; the end date moves the days (0 when before the
    // start) and is then set back from them.
    void EditDaysChange();
    void EditMaxDateChange();

    DateEdit *EditDAte = nullptr, *EditMaxDate = nullptr;
    QSpinBox *EditDays = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

private:
    bool FSyncing = false;
};
