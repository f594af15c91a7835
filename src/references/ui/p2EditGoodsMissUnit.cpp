/*
 * Builds a card with a name and a read-only ID, which can be copied but not changed by typing.
 */
#include "p2EditGoodsMissUnit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditGoodsMissForm::TEditGoodsMissForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Исключение"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddEdit(f, "EditID", QStringLiteral("ID"), true)->setReadOnly(true);
    AddButtons(main);
}
