/*
 * Builds the city card, whose country is picked from the countries book. The code is shown in a
 * disabled field, so the user can neither edit it nor move the focus there.
 */
#include "p2EditCitiesUnit.h"

#include "DateEdit.h"
#include "p2RefElementCountriesUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditCitiesForm::TEditCitiesForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Город"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("название"));
    AddRef(f, "EditCountry", QStringLiteral("-страна"), RefElementClass<Tp2RefElementCountries>());
    AddEdit(f, "EditNameEng", QStringLiteral("-англ. название"));
    AddEdit(f, "EditID", QStringLiteral("-код"), true)->setEnabled(false);
    AddButtons(main);
}
