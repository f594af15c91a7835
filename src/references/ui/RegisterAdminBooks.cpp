/*
 * Fills the program's registries with one group of books, so that forms and elements can later be
 * created by name. Edit forms, list forms and element classes go to the reference registries, and
 * two windows go to the known forms instead. The rights keys and one named action handler follow.
 * The forms are registered as classes or factories, so no form is built here.
 */
#include "RegisterAdminBooks.h"

#include "EnumsForm.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "PreqAddInfoTypesForm.h"
#include "RefFormRegistry.h"
#include "RightsGate.h"
#include "p2EditDivisionsUnit.h"
#include "p2EditEnumsUnit.h"
#include "p2EditForwardAgentsUnit.h"
#include "p2EditGoodsGroupsCatUnit.h"
#include "p2EditOrgCodesUnit.h"
#include "p2EditUnitsUnit.h"
#include "p2EditUsersUnit.h"
#include "p2EditValuteRateUnit.h"
#include "p2EditValuteUnit.h"
#include "p2RefDivisionsUnit.h"
#include "p2RefForwardAgentsUnit.h"
#include "p2RefGoodsGroupsCatUnit.h"
#include "p2RefNotifiesUnit.h"
#include "p2RefOrgCodesUnit.h"
#include "p2RefUnitsUnit.h"
#include "p2RefUsersUnit.h"
#include "p2RefValutesUnit.h"

namespace {

// Registers a window under its meta-object class name with a factory that passes the owner on as
// parent. TForm needs its own Q_OBJECT: without it staticMetaObject would be the base class's, and
// the window would be registered under the base's name.
template <class TForm>
void windowForm()
{
    const QString name = QString::fromLatin1(TForm::staticMetaObject.className());
    RegisterKnownForm(name, [](QWidget *owner) -> QWidget * { return new TForm(owner); });
}

void registerPolicies()
{
    // Used both as the caption and inside the descriptions, so the first description reads: Доступ
    // к справочнику "Экспедиторы".
    const QString forward = QStringLiteral("Экспедиторы");
    RegisterPolicy(QStringLiteral("REF:FORWARDAGENTS"), forward,
                   QStringLiteral("Доступ к справочнику \"") + forward + QLatin1Char('"'), true, true, 0);
    // An editing right has a key of its own, formed from the book's key plus ":EDIT", so viewing
    // and editing are registered as separate rights.
    RegisterPolicy(QStringLiteral("REF:FORWARDAGENTS:EDIT"), QStringLiteral("Редактирование"),
                   QStringLiteral("Доступ к редактированию справочника \"") + forward + QLatin1Char('"'), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:DIVISIONS"), QStringLiteral("Залы"), QStringLiteral("Справочник по залам"), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:DIVISIONS:EDIT"), QStringLiteral("Редактирование"), QStringLiteral("Редактирование в справочнике по залам"),
                   true, true, 0);
    RegisterPolicy(QStringLiteral("REF:ORGCODES"), QStringLiteral("Справочник внешних кодов организаций"),
                   QStringLiteral("Доступ к справочнику внешних кодов организаций"), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:ORGCODES:EDIT"), QStringLiteral("Редактирование справочника внешних кодов организаций"),
                   QStringLiteral("Доступ к редактированию справочника внешних кодов организаций"), true, true, 0);
}

} // namespace

void RegisterAdminBooks()
{
    // The class name taken from the meta-object is the registry key, so renaming a form class also
    // changes the name it must be requested by.
    RegisterRefEditFormClass<TEditForwardAgentsForm>();
    RegisterRefEditFormClass<TP2EditUnitsForm>();
    RegisterRefEditFormClass<TEditDivisionsForm>();
    RegisterRefEditFormClass<TEditGoodsGroupsCatForm>();
    RegisterRefEditFormClass<TEditEnumsForm>();
    RegisterRefEditFormClass<TEditValuteForm>();
    RegisterRefEditFormClass<TEditValuteRateForm>();
    RegisterRefEditFormClass<TEditUsersForm>();
    RegisterRefEditFormClass<TEditOrgCodesForm>();

    RegisterRefListFormClass<tP2RefForwardAgentsForm>();
    RegisterRefListFormClass<tp2RefUnitsForm>();
    RegisterRefListFormClass<tp2RefDivisionsForm>();
    RegisterRefListFormClass<tP2RefGoodsGroupsCatForm>();
    RegisterRefListFormClass<TEnumsForm>();
    RegisterRefListFormClass<tP2RefValutesForm>();
    RegisterRefListFormClass<Tp2RefUsersForm>();
    RegisterRefListFormClass<Tp2RefOrgCodesForm>();
    // These two are registered as known forms, with a widget as owner, and not as pickers that get
    // a reference element.
    windowForm<Tp2RefNotifiesForm>();
    windowForm<TPreqAddInfoTypesForm>();

    RegisterRefElementClass<Tp2RefElementForwardAgents>();
    RegisterRefElementClass<Tp2RefElementUnits>();
    RegisterRefElementClass<tp2RefElementDivisions>();
    RegisterRefElementClass<Tp2RefElementGoodsGroupCat>();
    RegisterRefElementClass<tp2RefElementEnums>();
    RegisterRefElementClass<tp2RefElementValutes>();
    RegisterRefElementClass<tp2RefElementusers>();
    RegisterRefElementClass<tp2RefElementOrgCodes>();

    registerPolicies();
    // The handler looks the form up when the action runs, not now. The form name is a plain string
    // that the compiler does not check, so a rename of the class must be repeated here.
    RegisterActionHandler(QStringLiteral("ActionValute"), [] { OpenKnownFormInMainWindow(QStringLiteral("tP2RefValutesForm")); });
}
