#include "DateEdit.h"

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(QDate(1899, 12, 30));
}

DateTime DateEdit::Date() const { return dt::FromQDate(date()); }

void DateEdit::SetDate(DateTime value) { setDate(dt::ToQDate(value)); }
