#pragma once
// Getting a window's capability interface: from a given window (null when it lacks it; never
// raises) or from the first visible window that offers it (FindFormByInterface). WaitOpen
// waits, with the interface alive, for a window that loads in the background.
#include "InterfaceDateDocUnit.h"
#include "InterfaceDateIntervalUnit.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDInInvoiceUnit.h"
#include "InterfaceIDInInvoicesRowsUnit.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceIDOutInvoiceUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceNumberDocUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfaceSeriaUnit.h"

class QWidget;

IInterfaceID *GetInterfaceID(QWidget *Form);
IInterfaceIDGoods *GetIInterfaceIDGoods(QWidget *Form);
IInterfaceIDStorage *GetIInterfaceIDStorage(QWidget *Form);
IInterfaceOpen *GetIInterfaceOpen(QWidget *Form);
IInterfaceIDCards *GetInterfaceIDCards(QWidget *Form);
IInterfaceSeria *GetInterfaceSeria(QWidget *Form);
IInterfaceIDInInvoice *GetInterfaceIDInInvoice(QWidget *Form);
IInterfaceIDInInvoicesRows *GetInterfaceIDInInvoicesRows(QWidget *Form);
IInterfaceNumberDoc *GetInterfaceNumberDoc(QWidget *Form);
IInterfaceDateDoc *GetInterfaceDateDoc(QWidget *Form);
IInterfaceIDOrg *GetInterfaceIDOrg(QWidget *Form);
// No window of this build takes a period start: always null.
IInterfaceDateInterval *GetInterfaceDateInterval(QWidget *Form);

// The first window in FindFormByInterface's order that offers the interface, or null.
IInterfaceIDInInvoice *FindInterfaceIDInInvoice();
IInterfaceIDOutInvoice *FindInterfaceIDOutInvoice();

// While the application is not closing down and the window's IsOpening holds: sleeps 50 ms,
// then processes pending events. Returns IsOpened. Raises Exception "Интерфейс InterfaceOpen не
// найден в функции WaitOpen" when the window has no IInterfaceOpen.
bool WaitOpen(QWidget *Form);
