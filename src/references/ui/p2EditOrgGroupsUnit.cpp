/*
 * Builds a card with a name and an uncaptioned EditID row, followed by the buttons in the outer
 * layout.
 */
#include "p2EditOrgGroupsUnit.h"

#include "DateEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditOrgGroupsForm::TEditOrgGroupsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Группа контрагентов"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddEdit(f, "EditID", QString(), true);
    AddButtons(main);
}
