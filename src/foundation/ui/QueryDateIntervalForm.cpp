/*
 * Builds the dialog that asks for a start and an end date, each in its own captioned row, with
 * accept and cancel below.
 */
#include "QueryDateIntervalForm.h"

#include "DialogParts.h"
#include "QueryDialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TQueryDateIntervalForm::TQueryDateIntervalForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryDateIntervalForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(querytext::IntervalCaption());
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(querytext::IntervalLabel(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditMinData = dialogparts::NewDateEdit(this, QStringLiteral("EditMinData"));
    EditMaxData = dialogparts::NewDateEdit(this, QStringLiteral("EditMaxData"));
    // Made without a parent, because addLayout() below gives it to the outer layout.
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Начальная:"), EditMinData);
    form->addRow(QStringLiteral("Конечная:"), EditMaxData);
    lay->addWidget(Label1);
    lay->addLayout(form);
    lay->addLayout(dialogparts::AddAcceptCancelRow(this));
    // Typing starts with the first date of the interval.
    EditMinData->setFocus();
}
