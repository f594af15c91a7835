/*
 * Builds the window by giving the shared frame its caption, the incoming direction and its column
 * table.
 */
#include "CheckCountMarksInUnit.h"

TCheckCountMarksInForm::TCheckCountMarksInForm(QWidget *parent)
    : TCheckCountMarksForm(parent, QStringLiteral("Проверка количества марок в приходных накладных"), false)
{
    FinishCountCreate(CheckCountInColumns, int(std::size(CheckCountInColumns)));
}
