/*
 * Offers four possible answers to an EGAIS invoice together with a comment, and returns the picked
 * answer as a number from 0 to 3. That number is simply the radio button's position, so the order
 * of the captions is part of the contract with callers.
 */
#include "EgaisAnswerDialogUnit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TEgaisAnswerDialogForm::TEgaisAnswerDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EgaisAnswerDialogForm"));
    setWindowTitle(QStringLiteral("Формирование ответа по накладной в ЕГАИС"));
    auto *l = new QVBoxLayout(this);
    const char *const texts[4] = {"Подтвердить всю накладную",
                                  "Подтвердить с актом расхождений (отказанные позиции указаны в детализации накладной)",
                                  "Полный отказ по накладной", "Распроведение подтвержденной ранее накладной"};
    // The index is both the position on screen and the value Choice returns: the third caption, a
    // full refusal, is 2. Reordering the texts would change what callers receive.
    for (int i = 0; i < 4; ++i) {
        Choices[i] = new QRadioButton(QString::fromUtf8(texts[i]), this);
        Choices[i]->setObjectName(QStringLiteral("Choice%1").arg(i));
        l->addWidget(Choices[i]);
    }
    Choices[0]->setChecked(true);
    auto *c = new QHBoxLayout;
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    c->addWidget(EditComment, 1);
    c->addWidget(new QLabel(QStringLiteral(": комментарий"), this));
    l->addLayout(c);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

int TEgaisAnswerDialogForm::Choice() const
{
    for (int i = 0; i < 4; ++i)
        if (Choices[i]->isChecked())
            return i;
    // The constructor checks the first button, so this is only a fallback, and it gives the same
    // answer as that default.
    return 0;
}

// The comment is prefilled from the caller, but choice is only written: the dialog opens on answer
// 0 whatever was passed in. On cancel, both arguments keep their values.
bool AskEgaisAnswerDialog(QWidget *parent, int &choice, QString &comment)
{
    TEgaisAnswerDialogForm f(parent);
    f.EditComment->setText(comment);
    if (f.exec() != QDialog::Accepted)
        return false;
    choice = f.Choice();
    comment = f.EditComment->text();
    return true;
}
