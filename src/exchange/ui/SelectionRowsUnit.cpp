/*
 * Asks the user which records an operation should cover and returns the answer as a number.
 * SelectRows() sets the question, runs the dialog modally and reads the choice from the still
 * existing form.
 */
#include "SelectionRowsUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSelectRowsForm::TSelectRowsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectRowsForm"));
    setWindowTitle(QStringLiteral("Выбор варианта:"));
    auto *l = new QVBoxLayout(this);
    Label = new QLabel(this);
    Label->setWordWrap(true);
    l->addWidget(Label);
    // The order fixes the result: the text at index 0 gives answer 1 and the object name
    // "Choice1". No button is checked beforehand.
    const char *const texts[3] = {"для текущей записи", "для выделенных записей", "для всех записей  в списке"};
    for (int i = 0; i < 3; ++i) {
        Choices[i] = new QRadioButton(QString::fromUtf8(texts[i]), this);
        Choices[i]->setObjectName(QStringLiteral("Choice%1").arg(i + 1));
        l->addWidget(Choices[i]);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

int TSelectRowsForm::Choice() const
{
    // Radio buttons with the same parent exclude one another, so the first checked one found is
    // the only one.
    for (int i = 0; i < 3; ++i)
        if (Choices[i]->isChecked())
            return i + 1;
    return 0;
}

int SelectRows(QWidget *parent)
{
    TSelectRowsForm f(parent);
    f.Label->setText(QStringLiteral("Укажите, для каких документов провести проверку (применено будет только для еще не принятых "
                                    "документов):"));
    // Escape and closing the window count as cancelling too.
    if (f.exec() != QDialog::Accepted)
        return -1;
    return f.Choice();
}
