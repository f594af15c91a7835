#include "DocInterfaces.h"

#include "CompHelpersUi.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QThread>

namespace {

// The window itself, or the form inside an MDI frame handed over in its place.
template <class I>
I *interfaceOf(QWidget *Form)
{
    if (!Form)
        return nullptr;
    if (I *i = dynamic_cast<I *>(Form))
        return i;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(Form))
        return dynamic_cast<I *>(sub->widget());
    return nullptr;
}

} // namespace

IInterfaceID *GetInterfaceID(QWidget *Form) { return interfaceOf<IInterfaceID>(Form); }
IInterfaceIDGoods *GetIInterfaceIDGoods(QWidget *Form) { return interfaceOf<IInterfaceIDGoods>(Form); }
IInterfaceIDStorage *GetIInterfaceIDStorage(QWidget *Form) { return interfaceOf<IInterfaceIDStorage>(Form); }
IInterfaceOpen *GetIInterfaceOpen(QWidget *Form) { return interfaceOf<IInterfaceOpen>(Form); }
IInterfaceIDCards *GetInterfaceIDCards(QWidget *Form) { return interfaceOf<IInterfaceIDCards>(Form); }
IInterfaceSeria *GetInterfaceSeria(QWidget *Form) { return interfaceOf<IInterfaceSeria>(Form); }
IInterfaceIDInInvoice *GetInterfaceIDInInvoice(QWidget *Form) { return interfaceOf<IInterfaceIDInInvoice>(Form); }
IInterfaceNumberDoc *GetInterfaceNumberDoc(QWidget *Form) { return interfaceOf<IInterfaceNumberDoc>(Form); }
IInterfaceDateDoc *GetInterfaceDateDoc(QWidget *Form) { return interfaceOf<IInterfaceDateDoc>(Form); }
IInterfaceIDOrg *GetInterfaceIDOrg(QWidget *Form) { return interfaceOf<IInterfaceIDOrg>(Form); }
IInterfaceIDInInvoicesRows *GetInterfaceIDInInvoicesRows(QWidget *Form)
{
    return interfaceOf<IInterfaceIDInInvoicesRows>(Form);
}
IInterfaceDateInterval *GetInterfaceDateInterval(QWidget *) { return nullptr; }

IInterfaceIDInInvoice *FindInterfaceIDInInvoice() { return FindFormByInterface<IInterfaceIDInInvoice>(); }
IInterfaceIDOutInvoice *FindInterfaceIDOutInvoice() { return FindFormByInterface<IInterfaceIDOutInvoice>(); }

bool WaitOpen(QWidget *Form)
{
    IInterfaceOpen *open = GetIInterfaceOpen(Form);
    if (!open)
        throw Exception(QStringLiteral("Интерфейс InterfaceOpen не найден в функции WaitOpen"));
    while (!QCoreApplication::closingDown() && open->IsOpening()) {
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    return open->IsOpened();
}
