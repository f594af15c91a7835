#pragma once
// A time of day on a reference card: a check box and a time edit ("HH:mm") in one row of a
// form layout. Typing a time other than 00:00 ticks the box, except while *Showing is true
// (the card being filled). The card carries the time as the fraction of a day.
#include "RefCardForm.h"
#include "Variant.h"

#include <QString>

class QCheckBox;
class QFormLayout;
class QTimeEdit;
class QWidget;

struct TCardTimeEdits
{
    QCheckBox *Check = nullptr;
    QTimeEdit *Edit = nullptr;
};

TCardTimeEdits AddCardTimeEdits(QWidget *Parent, QFormLayout *Form, const char *CheckName, const char *EditName, const QString &Caption,
                                const bool *Showing);
// The edit shows the card's value (Null or empty: 00:00).
void ShowCardTime(const TCardTimeEdits &Edits, const Variant &Value);
// The edit's time as the fraction of a day.
Variant CardTimeValue(const TCardTimeEdits &Edits);

// A card with a start and an end time (CheckStartTime / EditStartTime, CheckEndTime /
// EditEndTime): the card's values "EditStartTime" and "EditEndTime" are shown in the time
// edits and read back from them.
class TCardTimesForm : public TRefCardForm
{
    Q_OBJECT
public:
    using TRefCardForm::TRefCardForm;
    void ShowCard(const TRefCard &Card) override;
    TCardValues ReadCard(const TCardFields &Fields) override;

    TCardTimeEdits StartTime, EndTime;

protected:
    void AddTimes(QFormLayout *Form, const QString &StartCaption, const QString &EndCaption);
};
