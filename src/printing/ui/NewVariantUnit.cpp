/*
 * Wraps the shared name dialog builder with the captions for a new variant and keeps its edit.
 */
#include "NewVariantUnit.h"

#include "DesignerDialogParts.h"

TNewVariantForm::TNewVariantForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewVariantForm"));
    EditName = BuildNameDialog(this, QStringLiteral("Введите имя нового варианта:"), QStringLiteral("Наименование:"),
                               QStringLiteral("Отмена"));
}
