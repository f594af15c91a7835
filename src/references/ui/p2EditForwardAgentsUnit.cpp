/*
 * Builds the forward agent card from the base class helpers.
 */
#include "p2EditForwardAgentsUnit.h"

#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TEditForwardAgentsForm::TEditForwardAgentsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Экспедитор"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    // The multi-line comment is created directly, so its object name is set here by hand, as the
    // helpers are given one for the other fields.
    auto *comments = new QPlainTextEdit(this);
    comments->setObjectName(QStringLiteral("EditComments"));
    f->addRow(QStringLiteral("Комментарий:"), comments);
    AddEdit(f, "EditID", QStringLiteral("Код"), true);
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddButtons(main);
}
