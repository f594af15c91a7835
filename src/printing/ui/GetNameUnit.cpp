/*
 * Wraps the shared name dialog builder with the captions for renaming and keeps its edit for the
 * caller.
 */
#include "GetNameUnit.h"

#include "DesignerDialogParts.h"

TGetNameForm::TGetNameForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetNameForm"));
    EditName = BuildNameDialog(this, QStringLiteral("Выбор имени:"),
                               QStringLiteral("Укажите новое имя для выбираемого варианта:"), QStringLiteral("Отменить"));
}
