/*
 * Sets which reminders are put into a manager's contacts when a contract is created or edited.
 * Most reminders are a pair, a check box that turns it on and an edit with its message, bound to
 * two separate settings through PARAMS_DB. The page only stores these choices and creates no
 * contacts itself.
 */
#include "ParamsFrameAutoContactsDogUnit.h"

#include <QLabel>

TParamsFrameAUTOContactDog::TParamsFrameAUTOContactDog(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOContactDog"));
    AddText(QStringLiteral("При создании/редактировании автоматически прописать в контактах для  менеджера события:"));
    // Applies to all the message edits below: the place of %s in a text is taken by the parameter.
    AddText(QStringLiteral("Стандартное сообщение (%s - вставка параметра):"));
    AddGroup(QStringLiteral("День рождения клиента:"));
    BindCheck(AddCheck(QStringLiteral("EditAddContactBirthday"), QStringLiteral("В день рождения")),
              PARAMS_DB(AddContactBirthday));
    // The message edits have no caption of their own and rely on standing right after their check
    // box, so each pair must stay together.
    BindText(AddEdit(QStringLiteral("EditAddContactBirthdayText"), QString()), PARAMS_DB(AddContactBirthdayText));
    BindCheck(AddCheck(QStringLiteral("EditAddContactBirthday3"), QStringLiteral("За 3 дня до дня рождения")),
              PARAMS_DB(AddContactBirthDay3));
    BindText(AddEdit(QStringLiteral("EditAddContactBirthDay3Text"), QString()), PARAMS_DB(AddContactBirthDay3Text));
    AddGroup(QStringLiteral("Уведомления о сроках договора:"));
    // Counted from the contract's start: one that begins on 10 March gets this reminder on 15
    // March and the next one on 25 March.
    BindCheck(AddCheck(QStringLiteral("EditAddContactDogDay5"),
                       QStringLiteral("Через 5 дней после даты начала действия договора")),
              PARAMS_DB(AddContactDogDay5));
    BindText(AddEdit(QStringLiteral("EditAddContactDogDay5Text"), QString()), PARAMS_DB(AddContactDogDay5Text));
    BindCheck(AddCheck(QStringLiteral("EditAddContactDogDay15"),
                       QStringLiteral("Через 15 дней после даты начала действия договора")),
              PARAMS_DB(AddContactDogDay15));
    BindText(AddEdit(QStringLiteral("EditAddContactDogDay15Text"), QString()), PARAMS_DB(AddContactDogDay15Text));
    BindCheck(AddCheck(QStringLiteral("EditAddContactDogEveryMonth"), QStringLiteral("Каждый месяц вплоть до окончания")),
              PARAMS_DB(AddContactDogEveryMonth));
    BindText(AddEdit(QStringLiteral("EditAddContactDogEveryMonthText"), QString()), PARAMS_DB(AddContactDogEveryMonthText));
    // The one reminder without a check box: the user enters the number of days before the contract
    // ends, and the message follows in the next edit.
    BindText(AddEdit(QStringLiteral("EditAddContactDogDayEnd"), QStringLiteral("дней до окончания договора")),
             PARAMS_DB(AddContactDogDayEnd));
    BindText(AddEdit(QStringLiteral("EditAddContactDogDayEndText"), QString()), PARAMS_DB(AddContactDogDayEndText));
    // One contact type serves all the reminders on the page, picked from a reference list instead
    // of typed.
    BindRef(AddRefEdit(QStringLiteral("EditAddContactType"), QStringLiteral("использовать тип контакта"),
                       QStringLiteral("tp2RefElementContactTypes")),
            PARAMS_DB(AddContactType));
}
