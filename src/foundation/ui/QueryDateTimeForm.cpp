/*
 * Edits one DateTime through two boxes, one for the day and one for the time of day. SetValue
 * splits the number and fills both boxes, Value joins them again, and the button sends the current
 * moment through the same SetValue.
 */
#include "QueryDateTimeForm.h"

#include "DialogParts.h"
#include "QueryDialogs.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

TQueryDateTimeForm::TQueryDateTimeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryDateTimeForm"));
    setWindowTitle(querytext::DateCaption());
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(querytext::DateTimeLabel(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditDate = dialogparts::NewDateEdit(this, QStringLiteral("EditDate"));
    EditTime = new QTimeEdit(this);
    EditTime->setObjectName(QStringLiteral("EditTime"));
    EditTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    BtnNow = new QPushButton(QStringLiteral("Текущие"), this);
    BtnNow->setObjectName(QStringLiteral("BtnNow"));
    connect(BtnNow, &QPushButton::clicked, this, [this] { SetValue(dt::Now()); });
    auto *row = new QHBoxLayout;
    row->addWidget(EditDate);
    row->addWidget(EditTime);
    row->addWidget(BtnNow);
    lay->addWidget(Label1);
    lay->addLayout(row);
    lay->addLayout(dialogparts::AddAcceptCancelRow(this));
    EditDate->setFocus();
}

void TQueryDateTimeForm::SetValue(DateTime value)
{
    // trunc cuts towards zero, so 2.75 gives day 2 and -1.25 gives day -1; this matches the sign
    // rule in Value.
    dialogparts::SetEditDate(EditDate, std::trunc(value));
    int h, m, s, ms;
    dt::DecodeTime(value, h, m, s, ms);
    EditTime->setTime(QTime(h, m, s, ms));
}

// For day -1 at 06:00 the parts are -1 and 0.25, and the result is -1.25. Adding them would give
// -0.75, which is 18:00 on day 0.
DateTime TQueryDateTimeForm::Value() const
{
    const QTime t = EditTime->time();
    const DateTime date = dialogparts::EditDate(EditDate);
    const DateTime time = dt::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    // A date before 1899-12-30 is negative: its time of day counts away from zero.
    return date < 0 ? date - time : date + time;
}
