/*
 * Builds the country card. The check box goes into the outer layout and so stands under all the
 * form rows, including the disabled EditID row that is added after it.
 */
#include "p2EditCountriesUnit.h"

#include "DateEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditCountriesForm::TEditCountriesForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Страна"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddEdit(f, "EditNameEng", QStringLiteral("english"));
    AddEdit(f, "EditCode", QStringLiteral("код страны"));
    AddCheck(main, "EditIsEnabled", QStringLiteral("Активен"));
    AddEdit(f, "EditID", QString(), true)->setEnabled(false);
    AddButtons(main);
}
