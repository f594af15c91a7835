#pragma once
// The weekly template card "Редактор шаблона расписания". Nothing is validated: a template
// without a day or a start time can be saved. A time other than 00:00 typed into a time edit
// ticks its check box; a time whose box is unticked is written as Null.
#include "CardTimeEdits.h"

class QCheckBox;
class QTimeEdit;

class TEditServiceJobTmplForm : public TCardTimesForm
{
    Q_OBJECT
public:
    explicit TEditServiceJobTmplForm(QWidget *parent = nullptr);

    QCheckBox *CheckStartTime = nullptr, *CheckEndTime = nullptr;
    QTimeEdit *EditStartTime = nullptr, *EditEndTime = nullptr;
};
