/*
 * Collects the settings for printing a batch of invoices and then runs the batch.
 * AskMultiPrintParams fills the dialog from the local settings and returns the user's choice;
 * PrintInvoicePackets finds a print packet for each invoice and prints it through an invoice
 * window that offers the printing interface. The choice is written back to the settings only at
 * the end of a completed run. Errors of a single invoice are reported and the batch goes on, while
 * other errors end it with a message.
 */
#include "GetMultiPrintInvoicesParamsUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "KnownForms.h"
#include "PrintPackets.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first entry of the printer list. Its caption is also the PrinterName that Params returns
// when it is chosen.
const QString DefaultPrinter = QStringLiteral("По умолчанию");

QString windowClass(TInvoiceKind Kind)
{
    return Kind == TInvoiceKind::Incoming ? QStringLiteral("TInInvoiceForm") : QStringLiteral("TOutInvoiceForm");
}

} // namespace

// Finds the printing interface on the object itself or, failing that, on the first of its
// descendants at any depth that implements it. The interface is reached by dynamic_cast, so the
// caller gets null when nobody implements it, and also for a null object.
IInterfaceInvoicePrinting *InvoicePrintingOf(QObject *w)
{
    if (!w)
        return nullptr;
    if (auto *i = dynamic_cast<IInterfaceInvoicePrinting *>(w))
        return i;
    for (QObject *c : w->findChildren<QObject *>())
        if (auto *i = dynamic_cast<IInterfaceInvoicePrinting *>(c))
            return i;
    return nullptr;
}

TGetMultiPrintInvoicesParamsForm::TGetMultiPrintInvoicesParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetMultiPrintInvoicesParamsForm"));
    setWindowTitle(QStringLiteral("Параметры пакетной печати:"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Приоритет выбора наборов печати:"), this));
    CheckUseFixedOrgs = new QCheckBox(QStringLiteral("1) Использовать наборы печати, закрепленные за контрагентами в накладных"), this);
    CheckUseFixedOrgs->setObjectName(QStringLiteral("CheckUseFixedOrgs"));
    l->addWidget(CheckUseFixedOrgs);
    l->addWidget(new QLabel(QStringLiteral("2) Набор печати:"), this));
    EditVarNames = new QComboBox(this);
    EditVarNames->setObjectName(QStringLiteral("EditVarNames"));
    l->addWidget(EditVarNames);
    CheckOpenDoc = new QCheckBox(QStringLiteral("3) Оставить документ открытым"), this);
    CheckOpenDoc->setObjectName(QStringLiteral("CheckOpenDoc"));
    CheckOpenDoc->setToolTip(QStringLiteral("Если набор печати для документа так и остался не выбранным,\r\nто оставить документ открытым."));
    l->addWidget(CheckOpenDoc);
    l->addWidget(new QLabel(QStringLiteral("Принтер:"), this));
    EditPrinter = new QComboBox(this);
    EditPrinter->setObjectName(QStringLiteral("EditPrinter"));
    EditPrinter->addItem(DefaultPrinter);
    EditPrinter->addItems(QPrinterInfo::availablePrinterNames());
    EditPrinter->setCurrentIndex(0);
    l->addWidget(EditPrinter);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(QStringLiteral("Печать"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("BtnPrint"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

// Refills the packet list for one invoice type. It must run before SetParams, which can select
// only packets already in the list. Without a data module the list holds just the placeholder.
void TGetMultiPrintInvoicesParamsForm::SetInvoiceType(int Value)
{
    FInvoiceType = Value;
    EditVarNames->clear();
    EditVarNames->addItem(QStringLiteral("- не выбрано - "), QVariant(qint64(0)));
    if (TDM *dm = DM())
        for (const auto &[id, name] : TPrintPackets(dm->GetDB()).List(Value))
            EditVarNames->addItem(name, QVariant(id));
    EditVarNames->setCurrentIndex(0);
}

TMultiPrintParams TGetMultiPrintInvoicesParamsForm::Params() const
{
    TMultiPrintParams p;
    p.UseFixedOrgs = CheckUseFixedOrgs->isChecked();
    p.OpenDoc = CheckOpenDoc->isChecked();
    // Index 0 is the placeholder and -1 means no current item; both become packet 0, meaning none
    // chosen.
    p.PacketID = EditVarNames->currentIndex() > 0 ? EditVarNames->currentData().toLongLong() : 0;
    p.PrinterName = EditPrinter->currentText();
    return p;
}

void TGetMultiPrintInvoicesParamsForm::SetParams(const TMultiPrintParams &P)
{
    CheckUseFixedOrgs->setChecked(P.UseFixedOrgs);
    CheckOpenDoc->setChecked(P.OpenDoc);
    const int at = EditVarNames->findData(QVariant(P.PacketID));
    // findData gives -1 for a packet that is not in the list and 0 for the placeholder. If packet
    // 15 was saved but is no longer listed, the placeholder is selected.
    EditVarNames->setCurrentIndex(at > 0 ? at : 0);
    const int pr = EditPrinter->findText(P.PrinterName);
    // A saved printer that is not installed now gives -1 and leaves the current entry, which in a
    // new dialog is the default one.
    if (pr > 0)
        EditPrinter->setCurrentIndex(pr);
}

TMultiPrintParams ReadMultiPrintParams(const QString &Section)
{
    TAppIniFile &ini = *GetAppIniFile();
    TMultiPrintParams p;
    p.UseFixedOrgs = ini.ReadBool(Section, QStringLiteral("printpacket-usefixedorgs"), true);
    p.OpenDoc = ini.ReadBool(Section, QStringLiteral("printpacket-opendoc"), true);
    p.PrinterName = ini.ReadString(Section, QStringLiteral("printpacket-printername"), QString());
    // The ID is kept as text so that all 64 bits survive; text that is not a number reads as 0.
    p.PacketID = ini.ReadString(Section, QStringLiteral("printpacket-LastVariant"), QStringLiteral("0")).toLongLong();
    return p;
}

void WriteMultiPrintParams(const QString &Section, const TMultiPrintParams &P)
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteBool(Section, QStringLiteral("printpacket-usefixedorgs"), P.UseFixedOrgs);
    ini.WriteBool(Section, QStringLiteral("printpacket-opendoc"), P.OpenDoc);
    ini.WriteString(Section, QStringLiteral("printpacket-printername"), P.PrinterName);
    ini.WriteString(Section, QStringLiteral("printpacket-LastVariant"), QString::number(P.PacketID));
}

// On cancel P keeps its old content. Accepting does not save anything yet, as the settings are
// written by PrintInvoicePackets when it is given the section.
bool AskMultiPrintParams(TInvoiceKind Kind, const QString &Section, TMultiPrintParams &P)
{
    TGetMultiPrintInvoicesParamsForm dlg;
    dlg.SetInvoiceType(Kind == TInvoiceKind::Incoming ? 0 : 1);
    dlg.SetParams(ReadMultiPrintParams(Section));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    P = dlg.Params();
    return true;
}

void PrintInvoicePackets(TInvoiceKind Kind, const QList<qint64> &IDs, const TMultiPrintParams &P, const QString &Section)
{
    QList<QPair<TInvoiceKind, qint64>> docs;
    for (qint64 id : IDs)
        docs.append({Kind, id});
    PrintInvoicePackets(docs, P, Section);
}

// Exceptions of this library's type do not leave this function: they end up as a hint, so the
// caller cannot tell from the call whether everything was printed.
void PrintInvoicePackets(const QList<QPair<TInvoiceKind, qint64>> &Docs, const TMultiPrintParams &P, const QString &Section)
{
    try {
        TDM *dm = DM();
        if (!dm)
            throw Exception(QStringLiteral("Нет соединения с базой данных"));
        TPrintPackets packets(dm->GetDB());
        TMyWait wait(QStringLiteral("Идет пакетная печать"));
        wait.SetProgressBounds(0, int(Docs.size()));
        // One minimised window per kind, reused from invoice to invoice of that kind.
        QPointer<QWidget> reused[2];
        for (const auto &[Kind, id] : Docs) {
            // A reference to the slot, so that creating a window or letting it go below changes
            // the array itself.
            QPointer<QWidget> &window = reused[Kind == TInvoiceKind::Incoming ? 0 : 1];
            const qint64 packet = packets.PacketForInvoice(Kind, id, P.PacketID, P.UseFixedOrgs);
            if (packet == 0) {
                if (P.OpenDoc) {
                    // This window is created for the one invoice and stays open for the user; it
                    // never enters the reused slots. The warning below appears whether or not a
                    // window was opened.
                    if (QWidget *w = CreateKnownForm(windowClass(Kind))) {
                        w->showNormal();
                        if (IInterfaceInvoicePrinting *i = InvoicePrintingOf(w))
                            i->SetActiveID(id);
                    }
                }
                CreateHintW(QStringLiteral("Не найден параметр пакетной печати для контрагента: \r") + packets.InvoiceOrgName(Kind, id),
                            QStringLiteral("Пакетная печать"));
            } else {
                // The slot is empty for the first invoice of a kind, after a failure gave the
                // window to the user, or when the window was destroyed meanwhile, since QPointer
                // then turns null.
                if (!window)
                    window = CreateKnownForm(windowClass(Kind), nullptr, true, true);
                IInterfaceInvoicePrinting *i = InvoicePrintingOf(window);
                // This throw is outside the inner try, so it ends the whole batch instead of
                // skipping one invoice.
                if (!i)
                    throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
                try {
                    // The invoice has to be loaded before its packet can be printed, and it is
                    // closed afterwards so that the window is free for the next one.
                    i->SetActiveID(id);
                    i->PrintPacket(packet, P.PrinterName, false);
                    i->CloseInvoice(false);
                } catch (const Exception &e) {
                    CreateHintE(e.message());
                    window->showNormal();
                    window = nullptr; // left open for the user; the next invoice gets a new window
                }
            }
            wait.IncProgress();
        }
        // Only windows still held in the slots are deleted. A window left to the user after an
        // error was taken out of its slot and survives.
        for (QPointer<QWidget> &window : reused)
            if (window)
                delete window.data();
        // An empty section means the choice is not remembered.
        if (!Section.isEmpty())
            WriteMultiPrintParams(Section, P);
        CreateHintI(QStringLiteral("Печать пакетов завершена"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Печать пакетов документов"));
    }
}
