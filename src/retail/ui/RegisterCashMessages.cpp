// The notification book, the related-goods book and the receipt's notification prompt.
#include "RegisterRetail.h"

#include "CashMessages.h"
#include "CashMessagesBook.h"
#include "GetCashMessagesUnit.h"
#include "GoodsJoinCardsUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "RefCashMessagesUnit.h"
#include "RightsGate.h"

// The handlers name their windows by string, so renaming one of the two form classes means
// changing its string here too.
void RegisterCashMessages()
{
    RegisterCashMessagesPolicies();
    RegisterKnownForm<TRefCashMessagesForm>();
    RegisterKnownForm<TGoodsJoinCardsForm>();
    RegisterActionHandler(QStringLiteral("ActionREfCashMessages"),
                          [] { OpenKnownFormInMainWindow(QStringLiteral("TRefCashMessagesForm")); });
    RegisterActionHandler(QStringLiteral("ActionGoodsJoinCash"),
                          [] { OpenKnownFormInMainWindow(QStringLiteral("TGoodsJoinCardsForm")); });
    // Passes the function's address only; the prompt is not run here, and the receipt code needs
    // no include of the window.
    SetCashMessagesPrompt(&GetCashMessages);
}
