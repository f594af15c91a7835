/*
 * Lays out the ABC analysis settings: three weights first, then the limits of the groups. Each
 * editor is made by AddFloat and tied to its setting by BindFloat in the same statement. The
 * constructor does all the work, once.
 */
#include "ParamsFrameAutoABCUnit.h"

#include <QDoubleSpinBox>

TParamsFrameAUTOABC::TParamsFrameAUTOABC(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOABC"));
    // The page does not check that the shares add up to 1.0.
    AddGroup(QStringLiteral("Коэффициенты для расчета долей\r\n(вклад каждого показателя в расчет, в сумме должно "
                            "получиться 1.0:"));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABCAmount"), QStringLiteral("Коэффициент по количеству"), 1),
              PARAMS_DB(CoeffABCAmount));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABCSumm"), QStringLiteral("Коэффициент по выручке"), 1), PARAMS_DB(CoeffABCSumm));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABCMargin"), QStringLiteral("Коэффициент по валовой прибыли"), 1),
              PARAMS_DB(CoeffABCMargin));
    AddGroup(QStringLiteral("Повышающий коэффициент для расчета групп:\r\n(если необходим расчет только группы А "
                            "целиком, то А2 и А3 оставить пустыми)"));
    // When A2 and A3 are left empty, A1 stands for the whole of group A, which is why its caption
    // names both.
    BindFloat(AddFloat(QStringLiteral("EditCoeffABC_A1"), QStringLiteral("А (А1) (<=)"), 1), PARAMS_DB(CoeffABC_A1));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABC_A2"), QStringLiteral("А2"), 1), PARAMS_DB(CoeffABC_A2));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABC_A3"), QStringLiteral("А3"), 1), PARAMS_DB(CoeffABC_A3));
    BindFloat(AddFloat(QStringLiteral("EditCoeffABC_B"), QStringLiteral("B"), 1), PARAMS_DB(CoeffABC_B));
    // C has no setting: its limit is the fixed text 100, so nothing is bound for it.
    AddText(QStringLiteral("C"));
    AddText(QStringLiteral("100"));
}
