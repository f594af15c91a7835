/*
 * Builds the enumeration card. The data type is chosen from the items that EnumTypeItems()
 * returns, and the code is read-only, so it can be selected and copied but not typed over.
 */
#include "p2EditEnumsUnit.h"

#include "p2RefElementEnumsUnit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditEnumsForm::TEditEnumsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Множество"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Множество:"));
    AddEdit(f, "EditEnums", QStringLiteral("Значения:"));
    AddList(f, "EditFTypes", QStringLiteral("тип данных"), EnumTypeItems());
    AddEdit(f, "EditID", QStringLiteral("Код"), true)->setReadOnly(true);
    AddButtons(main);
}
