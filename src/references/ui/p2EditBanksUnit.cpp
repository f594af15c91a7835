/*
 * Builds the bank card from the base class helpers, with the city picked from the cities book.
 * Form rows and check box go into different layouts, so the check box stands below all the rows,
 * even EditID, which is added after it.
 */
#include "p2EditBanksUnit.h"

#include "DateEdit.h"
#include "p2RefElementCitiesUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditBanksForm::TEditBanksForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Банк"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddEdit(f, "EditBIK", QStringLiteral("-БИК"), true);
    AddEdit(f, "EditINN", QStringLiteral("-ИНН"), true);
    AddEdit(f, "EditKSHET", QStringLiteral("-корр.счет"), true);
    AddRef(f, "EditCity", QStringLiteral("-город"), RefElementClass<Tp2RefElementCities>());
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddEdit(f, "EditID", QString(), true);
    AddButtons(main);
}
