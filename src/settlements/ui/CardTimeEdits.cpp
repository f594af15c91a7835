/*
 * Puts times of day on a reference card and converts them between a time edit and a day fraction.
 * The card form creates both rows with AddTimes, which must run before ShowCard or ReadCard, since
 * these use the edits it stores. The flag Showing links form and rows: it lets the edits' handler
 * tell a fill by the program from typing.
 */
#include "CardTimeEdits.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimeEdit>

#include <cmath>

namespace {

constexpr double kCardMsPerDay = 86400000.0;

} // namespace

TCardTimeEdits AddCardTimeEdits(QWidget *Parent, QFormLayout *Form, const char *CheckName, const char *EditName, const QString &Caption,
                                const bool *Showing)
{
    TCardTimeEdits r;
    auto *row = new QWidget(Parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    r.Check = new QCheckBox(row);
    r.Check->setObjectName(QString::fromLatin1(CheckName));
    r.Edit = new QTimeEdit(row);
    r.Edit->setObjectName(QString::fromLatin1(EditName));
    r.Edit->setDisplayFormat(QStringLiteral("HH:mm"));
    h->addWidget(r.Check);
    h->addWidget(r.Edit, 1);
    Form->addRow(Caption, row);
    QCheckBox *box = r.Check;
    QObject::connect(r.Edit, &QTimeEdit::timeChanged, box, [box, Showing](const QTime &t) {
        // Setting the edit back to 00:00 leaves the box as it is; only another time ticks it.
        if (!(Showing && *Showing) && t != QTime(0, 0))
            box->setChecked(true);
    });
    return r;
}

void ShowCardTime(const TCardTimeEdits &Edits, const Variant &Value)
{
    const double d = Value.isNullOrEmpty() ? 0.0 : Value.toDateTime();
    // Floor drops the date part: 45000.75 gives 0.75, then 64800000 ms, shown as 18:00. A fraction
    // just below 1 can round up to 86400000, which is outside the day, so the remainder turns it
    // into 00:00.
    Edits.Edit->setTime(
        QTime::fromMSecsSinceStartOfDay(int(qRound64((d - std::floor(d)) * kCardMsPerDay)) % int(kCardMsPerDay)));
}

Variant CardTimeValue(const TCardTimeEdits &Edits)
{
    return Variant::fromDateTime(Edits.Edit->time().msecsSinceStartOfDay() / kCardMsPerDay);
}

void TCardTimesForm::AddTimes(QFormLayout *Form, const QString &StartCaption, const QString &EndCaption)
{
    StartTime = AddCardTimeEdits(this, Form, "CheckStartTime", "EditStartTime", StartCaption, &Showing);
    EndTime = AddCardTimeEdits(this, Form, "CheckEndTime", "EditEndTime", EndCaption, &Showing);
}

void TCardTimesForm::ShowCard(const TRefCard &Card)
{
    TRefCardForm::ShowCard(Card);
    Showing = true;
    ShowCardTime(StartTime, Card.Values.value(QStringLiteral("EditStartTime")));
    ShowCardTime(EndTime, Card.Values.value(QStringLiteral("EditEndTime")));
    Showing = false;
}

TCardValues TCardTimesForm::ReadCard(const TCardFields &Fields)
{
    TCardValues v = TRefCardForm::ReadCard(Fields);
    v.insert(QStringLiteral("EditStartTime"), CardTimeValue(StartTime));
    v.insert(QStringLiteral("EditEndTime"), CardTimeValue(EndTime));
    return v;
}
