/*
 * Lets the user pick a date through spin boxes, a month list or a month calendar, all showing the
 * one date held in FDate. A change in the calendar goes to FDate and then to the parts through
 * syncParts; a change in a part is checked by partsChanged and goes on through SetDate. FSyncing
 * is raised while code sets the controls, so that their change signals are not taken for user
 * input. The caller reads Date after the dialog is accepted.
 */
#include "CalendarForm.h"

#include "FormatSettings.h"
#include "Formatting.h"
#include "zvMessageUnit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
const char *const MonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                    "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

QSpinBox *newSpin(QWidget *parent, const char *name, int lo, int hi)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}
} // namespace

TCalendarForm::TCalendarForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Календарь"));

    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    SpinDay = newSpin(this, "SpinDay", 1, 31);
    SpinMonth = newSpin(this, "SpinMonth", 1, 12);
    ComboMonth = new QComboBox(this);
    ComboMonth->setObjectName(QStringLiteral("ComboMonth"));
    for (const char *m : MonthNames)
        ComboMonth->addItem(QString::fromUtf8(m));
    SpinYear = newSpin(this, "SpinYear", 1, 9999);
    top->addWidget(new QLabel(QStringLiteral("День:"), this));
    top->addWidget(SpinDay);
    top->addWidget(new QLabel(QStringLiteral("Месяц:"), this));
    top->addWidget(SpinMonth);
    top->addWidget(ComboMonth);
    top->addWidget(new QLabel(QStringLiteral("Год:"), this));
    top->addWidget(SpinYear);
    lay->addLayout(top);

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setMinimumDate(QDate(1, 1, 1));
    Calendar->setMaximumDate(QDate(9999, 12, 31));
    lay->addWidget(Calendar);

    auto *bottom = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnNull = new QPushButton(QStringLiteral("NULL"), this);
    BtnNull->setObjectName(QStringLiteral("BtnNull"));
    // Taken once, so the caption of the button and the date it sets agree even if the dialog stays
    // open past midnight.
    const DateTime today = dt::Date();
    BtnToday = new QPushButton(FormatDateTime(GetFormatSettings().ShortDateFormat, today), this);
    BtnToday->setObjectName(QStringLiteral("BtnToday"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (auto *b : {BtnOk, BtnNull, BtnToday, BtnCancel})
        bottom->addWidget(b);
    lay->addLayout(bottom);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Sets FDate directly and closes; the calendar and the spins keep their former date, as 0 is a
    // result here and not a day to show.
    connect(BtnNull, &QPushButton::clicked, this, [this] {
        FDate = 0;
        accept();
    });
    connect(BtnToday, &QPushButton::clicked, this, [this, today] {
        SetDate(today);
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::activated, this, [this] { accept(); });
    connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (FSyncing)
            return;
        FDate = dt::FromQDate(Calendar->selectedDate());
        syncParts();
    });
    // FDay, FMonth and FYear still hold the last valid date when these handlers run, because
    // syncParts alone changes them. They therefore serve as the value to go back to.
    connect(SpinDay, &QSpinBox::valueChanged, this, [this] { partsChanged(SpinDay, FDay); });
    connect(SpinMonth, &QSpinBox::valueChanged, this, [this] { partsChanged(SpinMonth, FMonth); });
    connect(SpinYear, &QSpinBox::valueChanged, this, [this] { partsChanged(SpinYear, FYear); });
    // The list is passed on through SpinMonth, so a month chosen by name gets the same check as a
    // typed one. Index 0 is January, hence the 1 added. The activated signal comes from user
    // choices and not from setCurrentIndex in syncParts.
    connect(ComboMonth, &QComboBox::activated, this, [this](int index) { SpinMonth->setValue(index + 1); });

    SetDate(dt::Now());
}

void TCalendarForm::SetDate(DateTime value)
{
    // Drops the time of day: 45000.75 becomes 45000.
    FDate = std::trunc(value);
    FSyncing = true;
    Calendar->setSelectedDate(dt::ToQDate(FDate));
    FSyncing = false;
    syncParts();
}

void TCalendarForm::syncParts()
{
    dt::DecodeDate(FDate, FYear, FMonth, FDay);
    // The parts change one at a time and pass through mixed dates. Going from 15.02 to 31.03, the
    // day is already 31 while the month is still 2; without the flag partsChanged would reject
    // that as 31.02.
    FSyncing = true;
    SpinDay->setValue(FDay);
    SpinMonth->setValue(FMonth);
    ComboMonth->setCurrentIndex(FMonth - 1);
    SpinYear->setValue(FYear);
    FSyncing = false;
}

void TCalendarForm::partsChanged(QSpinBox *changed, int oldValue)
{
    if (FSyncing)
        return;
    DateTime d = 0;
    // With 31.01 shown, setting SpinMonth to 2 gives 31.02, which cannot be encoded: the message
    // appears and the spin returns to 1, leaving FDate untouched.
    if (!dt::TryEncodeDate(SpinYear->value(), SpinMonth->value(), SpinDay->value(), d)) {
        zvMessageError(QStringLiteral("Нет такой даты!"));
        FSyncing = true;
        changed->setValue(oldValue);
        FSyncing = false;
        return;
    }
    SetDate(d);
}
