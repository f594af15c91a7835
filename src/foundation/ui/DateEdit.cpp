#include "DateEdit.h"

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(QDate(1899, 12, 30));
    // The least date is the empty one (DateTime 0): it shows blank, not as 30.12.1899.
    setSpecialValueText(QStringLiteral(" "));
}

DateTime DateEdit::Date() const { return dt::FromQDate(date()); }

void DateEdit::SetDate(DateTime value) { setDate(dt::ToQDate(value)); }
