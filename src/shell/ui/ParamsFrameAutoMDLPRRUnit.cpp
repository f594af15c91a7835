#include "ParamsFrameAutoMDLPRRUnit.h"

TParamsFrameAUTOMDLPRR::TParamsFrameAUTOMDLPRR(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOMDLPRR"));
    BindCheck(AddCheck(QStringLiteral("CheckMDLPRRActive"),
                       QStringLiteral("С данного рабочего места есть подключение к регистратору выбытия")),
              PARAMS_APP(MDLPRRActive));
    BindText(AddEdit(QStringLiteral("EditMDLPRRAddress"), QStringLiteral("-регистратор выбытия \r\n(адрес:порт)")),
             PARAMS_APP(MDLPRRAddress));
    // Login and password of the registrar: never shown in a log or a message.
    BindText(AddEdit(QStringLiteral("EditMDLPRRUser"), QStringLiteral("-регистратор выбытия \r\n(логин:пароль)")),
             PARAMS_APP(MDLPRRUser), true);
}
