/*
 * Builds a settings page of two colour pickers and a check box, each tied to a setting as soon as
 * it is created.
 */
#include "ParamsFrameDocsInvoicesCashAnalogueColorsUnit.h"

#include "ColorBox.h"

TParamsFrameDocsInvoicesCashAnalogueColors::TParamsFrameDocsInvoicesCashAnalogueColors(QWidget *Owner)
    : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashAnalogueColors"));
    AddGroup(QStringLiteral("- выделение аналогов в предложениях"));
    // The binding needs an existing control, so the Add call is nested in it; unlike the check
    // box, each colour also passes a value of its own.
    BindColor(AddColor(QStringLiteral("EditCashAnalogueColor"), QStringLiteral("Шрифт")), PARAMS_APP(ColorCashAnalogue),
              0x1FFFFFFFu);
    BindColor(AddColor(QStringLiteral("EditCashAnalogueColorBG"), QStringLiteral("Фон")), PARAMS_APP(ColorCashAnalogueBG),
              0x00F0FBFFu);
    BindCheck(AddCheck(QStringLiteral("EditCashAnalogueColorBold"), QStringLiteral("Выделить жирным")),
              PARAMS_APP(ColorCashAnalogueBold));
    AddStretch();
}
