/*
 * Builds the dialog that asks for one date, stacking the prompt, the date field and the accept and
 * cancel row.
 */
#include "QueryDateForm.h"

#include "DialogParts.h"
#include "QueryDialogs.h"

#include <QDateEdit>
#include <QLabel>
#include <QVBoxLayout>

TQueryDateForm::TQueryDateForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryDateForm"));
    setWindowTitle(querytext::DateCaption());
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(querytext::DateLabel(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditData = dialogparts::NewDateEdit(this, QStringLiteral("EditData"));
    lay->addWidget(Label1);
    lay->addWidget(EditData);
    lay->addLayout(dialogparts::AddAcceptCancelRow(this));
    // Focus starts in the date field, so the user can type at once.
    EditData->setFocus();
}
