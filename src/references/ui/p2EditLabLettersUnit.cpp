/*
 * Builds the letter card: number, issuing body, two dates, a multi-line description and codes.
 */
#include "p2EditLabLettersUnit.h"

#include "p2RefElementLabLettersUnit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TEditLabLettersForm::TEditLabLettersForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Письмо"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Номер:"));
    QStringList organs;
    // Types are numbered from 1 while list rows start at 0, so row 0 holds type 1 and row 3 holds
    // type 4. A fifth type would need a higher limit here.
    for (int t = 1; t <= 4; ++t)
        organs << GetLabLetterOrganTypeName(t);
    AddList(f, "EditOrganType", QStringLiteral("Орган:"), organs);
    AddDate(f, "EditDateDOc", QStringLiteral("Дата:"));
    AddDate(f, "EditDateReg", QStringLiteral("Дата регистрации:"));
    auto *descr = new QPlainTextEdit(this);
    descr->setObjectName(QStringLiteral("EditDescr"));
    f->addRow(QStringLiteral("Описание:"), descr);
    AddEdit(f, "EditCODE", QStringLiteral("Код документа"));
    AddEdit(f, "EditID", QStringLiteral("ID"), true);
    AddButtons(main);
}
