// The cash window's links to the windows of returns, takings and receipts from incoming
// invoices ("Возврат", "Выручка", "Из прихода").
#include "CashReturnUnit.h"
#include "CashUnit.h"
#include "DM.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "LoadCashDocFromInInvoiceUnit.h"
#include "ShowRosnSummaryUnit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"

#include <cmath>

#include <QAction>

void ConnectCashWindowLinks(TCashForm *Form)
{
    if (QAction *voz = Form->Action(QStringLiteral("Actionvoz"))) {
        voz->setEnabled(!UserProgram() || UserProgram()->CheckPolicy(QStringLiteral("OPER:CASH_INVOICES:CASH_RETURN")));
        QObject::connect(voz, &QAction::triggered, Form, [Form] { OpenCashReturn(Form->Desk().Receipt().CurrStorage()); });
    }
    if (QAction *summary = Form->Action(QStringLiteral("ActionCashSummary")))
        QObject::connect(summary, &QAction::triggered, Form, [] {
            auto *w = qobject_cast<TShowRosnSummaryForm *>(
                CreateFormWithWaitCursor([](QWidget *owner) { return new TShowRosnSummaryForm(owner); }, nullptr, false));
            if (!w)
                return;
            AdjustFormStyleToInterface(w);
            w->show();
            const DateTime today = std::floor(dt::Now());
            w->EditMinDate->SetDate(today);
            w->EditMaxDate->SetDate(today);
            w->Open(false);
        });
    if (QAction *load = Form->Action(QStringLiteral("ActionLoadFromInInvoice")))
        QObject::connect(load, &QAction::triggered, Form, [Form] {
            TCashDesk &d = Form->Desk();
            if (d.Receipt().ReceiptOpen() && !d.Receipt().Table().IsEmpty()) {
                const int answer = GetConfirm(QStringLiteral(" Вы хотите добавить данные к текущему содержимому чека?"),
                                              QStringLiteral("Продолжить"), QStringLiteral("Очистить и продолжить"),
                                              QStringLiteral("Отмена"), QStringLiteral("Чек не пуст!"));
                if (answer != 1 && answer != 5)
                    return;
                if (answer == 1) {
                    while (!d.Receipt().Table().IsEmpty()) {
                        d.Receipt().Table().First();
                        d.Receipt().Table().Delete();
                    }
                    d.Receipt().ShowSumma();
                    Form->RefreshView();
                }
            }
            auto *w = qobject_cast<TLoadCashDocFromInInvoiceForm *>(CreateFormWithWaitCursor(
                [](QWidget *owner) { return new TLoadCashDocFromInInvoiceForm(owner); }, nullptr, false));
            if (!w)
                return;
            w->SetID_STORAGE(d.Receipt().CurrStorage());
            AdjustFormStyleToInterface(w);
            w->show();
        });
}
