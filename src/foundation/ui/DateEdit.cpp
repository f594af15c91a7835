#include "DateEdit.h"

#include "TypedDate.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <algorithm>

namespace {
// DateTime 0.
const QDate kEmptyDate(1899, 12, 30);
const QLocale &russian()
{
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru;
}
} // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(kEmptyDate);
    // The least date is the empty one: it shows blank, not as 30.12.1899.
    setSpecialValueText(QStringLiteral(" "));
    setLocale(russian());
    // A click into the text comes to the line edit, not to the box.
    lineEdit()->installEventFilter(this);
}

void DateEdit::russianCalendar()
{
    if (!calendarPopup())
        return;
    if (QCalendarWidget *c = calendarWidget(); c && c->locale() != russian()) {
        c->setLocale(russian());
        c->setFirstDayOfWeek(Qt::Monday);
    }
}

void DateEdit::selectSectionAt(int position)
{
    const QString t = lineEdit()->text();
    int section = 0;
    for (int i = 0; i < std::min(position, int(t.size())); ++i)
        if (!t.at(i).isDigit() && i + 1 < t.size() && t.at(i + 1).isDigit())
            ++section;
    if (section >= sectionCount())
        section = sectionCount() - 1;
    setCurrentSectionIndex(section);
    setSelectedSection(currentSection());
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A plain click (no text dragged over) into a filled box selects the section it hit.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !isReadOnly() && !IsEmpty()
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        selectSectionAt(lineEdit()->cursorPosition());
    return QDateEdit::eventFilter(watched, event);
}

DateTime DateEdit::Date() const
{
    if (const QDate typed = shortYearDate(); typed.isValid())
        return dt::FromQDate(typed);
    return IsEmpty() ? 0 : dt::FromQDate(date());
}

QDate DateEdit::shortYearDate() const
{
    static const QRegularExpression shortYear(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{2}$"));
    const QString t = lineEdit()->text().trimmed();
    DateTime d = 0;
    if (!shortYear.match(t).hasMatch() || !TryTypedDate(t, d, DottedDateSettings()))
        return QDate();
    return dt::ToQDate(d);
}

void DateEdit::takeShortYear()
{
    if (const QDate typed = shortYearDate(); typed.isValid() && typed > kEmptyDate)
        setDate(typed);
}

void DateEdit::SetDate(DateTime value)
{
    const QDate d = value == 0 ? QDate() : dt::ToQDate(value);
    if (d.isValid() && d > kEmptyDate)
        setDate(d);
    else
        setEmpty();
}

bool DateEdit::IsEmpty() const { return date() <= kEmptyDate; }

void DateEdit::setEmpty()
{
    setDate(kEmptyDate);
    // The blank text stays blank however it was edited before.
    lineEdit()->setText(specialValueText());
}

bool DateEdit::hasDigits() const
{
    const QString t = lineEdit()->text();
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

void DateEdit::calendarToToday()
{
    if (!IsEmpty() || !calendarPopup())
        return;
    if (QCalendarWidget *c = calendarWidget()) {
        const QDate today = QDate::currentDate();
        c->setCurrentPage(today.year(), today.month());
    }
}

void DateEdit::stepBy(int steps)
{
    if (IsEmpty()) {
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(steps);
}

void DateEdit::keyPressEvent(QKeyEvent *e)
{
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    const bool digit = !e->text().isEmpty() && e->text().at(0).isDigit();
    if (!isReadOnly() && plain) {
        const QLineEdit *l = lineEdit();
        const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
        if (erase && (IsEmpty() || (l->hasSelectedText() && l->selectedText() == l->text()))) {
            setEmpty();
            e->accept();
            return;
        }
        if (IsEmpty() && digit) {
            // The digit goes into the first section of today's date, which it replaces.
            setDate(QDate::currentDate());
            setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        } else if (digit && l->hasSelectedText() && l->selectedText() == l->text()) {
            // The whole date selected: the digits type it again from the day on.
            setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        }
    }
    const bool separator = e->text() == QLatin1String(".") || e->text() == QLatin1String("/")
                           || e->text() == QLatin1String(",") || e->text() == QLatin1String("-");
    if (separator && FAdvancedByDigit) {
        // The dot after a filled day or month: the section it closes has already passed on.
        FAdvancedByDigit = false;
        e->accept();
        return;
    }
    FAdvancedByDigit = false;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        takeShortYear();
    if (e->key() == Qt::Key_F4 || ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)))
        russianCalendar();
    const int sectionBefore = currentSectionIndex();
    QDateEdit::keyPressEvent(e);
    FAdvancedByDigit = digit && !isReadOnly() && currentSectionIndex() > sectionBefore;
}

void DateEdit::mousePressEvent(QMouseEvent *e)
{
    FAdvancedByDigit = false;
    russianCalendar();
    QDateEdit::mousePressEvent(e);
    calendarToToday();
}

void DateEdit::focusOutEvent(QFocusEvent *e)
{
    FAdvancedByDigit = false;
    takeShortYear();
    // A text whose every digit was taken away is the empty date, not the date before it.
    if (!IsEmpty() && !hasDigits())
        setEmpty();
    QDateEdit::focusOutEvent(e);
}
