#pragma once
// A date field with a drop-down calendar; Date is the program's DateTime (date part).
//
// The empty date (DateTime 0, 30.12.1899) is the box's least date and shows as blank text. The
// first digit typed into an empty box starts today's date with its first section selected, so
// that the digits typed fill the sections in turn ("01012025" gives 01.01.2025); the calendar
// opens on today's month; the arrows and the wheel start at today. Delete or Backspace over
// the whole text, or taking away its last digit, empties the box again.
//
// A filled box takes typing as a person expects: a click selects the section (day, month,
// year) under the cursor and the digits typed replace it; with the whole text selected (select
// all, or the box entered by Tab) the first digit starts over at the day, so "16122026" gives
// 16.12.2026. A date may be typed with its dots ("05.10.2025", "5.1.2025"): a dot typed right
// after a section filled itself and passed on to the next one is taken as that passing, not as a
// second step. A year of two digits ("05.10.25", "051025") is taken in the century window, as
// the date cells take it. The calendar speaks Russian (month and day names, weeks from Monday).
#include "DateTime.h"

#include <QDateEdit>

class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date; 0 for an empty box.
    DateTime Date() const;
    // 0 (or a value that is no date) empties the box.
    void SetDate(DateTime value);
    bool IsEmpty() const;

    void stepBy(int steps) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void setEmpty();
    // The calendar of an empty box shows today's month rather than the empty date's.
    void calendarToToday();
    bool hasDigits() const;
    // Selects the section at a position of the text (sections are the runs of digits).
    void selectSectionAt(int position);
    void russianCalendar();
    // The date of a text whose year was typed with two digits (invalid for any other text):
    // the box's own four-digit year would keep the former year.
    QDate shortYearDate() const;
    void takeShortYear();

    // The last digit typed filled its section and moved on to the next.
    bool FAdvancedByDigit = false;
};
