/*
 * Attaches the commands of an invoice journal to its window's grid menu, print button, toolbar and
 * scanner, and runs them on the listed rows. The constructor creates the items that suit the
 * journal's kind, Setup applies rights and available features, and ResultShown switches the
 * toolbar commands that depend on a query's result. Commands read the window's result table at the
 * click: currentID gives one row, TargetIDs the marked rows or else the current one. The work
 * itself is done by helpers, exchange functions or other windows reached through interfaces, and
 * the outcome is reported in hints.
 */
#include "InvoiceJournalActions.h"
#include "WindowRights.h"

#include "BarcodeLookups.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocInterfaces.h"
#include "EgaisHooks.h"
#include "ExchangeHooks.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetFinanceUnit.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "zvControls.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "InterfaceUserProgram.h"
#include "InvoiceJournalOps.h"
#include "InvoicesListForm.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "ScannerReceiver.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Without a user program interface each key counts as held; otherwise its CheckPolicy decides.
bool policy(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

QAction *menuAction(QMenu *menu, QObject *owner, const char *name, const QString &caption)
{
    // QMenu::addAction(QAction *) does not take ownership, so the action belongs to owner and
    // lives as long as the window, whatever happens to the menu.
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    menu->addAction(a);
    return a;
}

} // namespace

bool MayOpenInvoices(TInvoiceKind Kind)
{
    return policy(Kind == TInvoiceKind::Incoming ? QStringLiteral("OPER:IN_INVOICES") : QStringLiteral("OPER:OUT_INVOICES"));
}

// The kind is copied once into a const member, so Form->Kind has to be final before this object is
// made. PMGrid must exist too, as must ToolBar for an outgoing journal, since both are used
// without a check.
TInvoiceJournalActions::TInvoiceJournalActions(TInvoicesListForm *Form) : QObject(Form), F(Form), FKind(Form->Kind)
{
    setObjectName(QStringLiteral("InvoiceJournalActions"));
    const bool in = FKind == TInvoiceKind::Incoming;
    QMenu *m = F->PMGrid;
    m->addSeparator();
    NDel = menuAction(m, F, "NDel", QStringLiteral("Удалить документ"));
    connect(NDel, &QAction::triggered, this, [this] { NDelClick(); });
    NAddToWayBills = menuAction(m, F, "NAddToWayBills", QStringLiteral("Отправить в документ"));
    NAddToWayBills->setToolTip(QStringLiteral("Добавить накладную в открытый документ"));
    NAddToWayBills->setShortcut(QKeySequence(Qt::Key_F6));
    NAddToWayBills->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works while focus is in a widget that holds the action or in one of its
    // children. Adding it to the window itself makes F6 work from the grid and not just from the
    // popup menu.
    F->addAction(NAddToWayBills);
    connect(NAddToWayBills, &QAction::triggered, this, [this] { NAddToWayBillsClick(); });
    NShowEgaisData = menuAction(m, F, "NShowEgaisData", QStringLiteral("Показать данные в ЕГАИС"));
    connect(NShowEgaisData, &QAction::triggered, this, [this] {
        // currentID returns 0 when there is no row, and the command then does nothing. The second
        // argument is 0 for an incoming invoice and 1 for an outgoing one.
        if (const qint64 id = currentID())
            ShowEgaisDocParams(id, FKind == TInvoiceKind::Incoming ? 0 : 1);
    });
    NJoin = menuAction(m, F, "NJoin", QStringLiteral("Слияние накладных"));
    if (in) {
        NKart = menuAction(m, F, "NKart", QStringLiteral("Остатки товара по накладной"));
        connect(NKart, &QAction::triggered, this, [this] { NKartClick(); });
        NFinance = menuAction(m, F, "NFinance", QStringLiteral("Установить источник финансирования для выделенных накладных"));
        connect(NFinance, &QAction::triggered, this, [this] { NFinanceClick(); });
    } else {
        N14 = menuAction(m, F, "N14", QStringLiteral("Автоэкспорт накладных"));
        connect(N14, &QAction::triggered, this, [this] { NAutoExportClick(); });
    }
    // The print button's drop-down: the list, the packets, the price tags.
    auto *printMenu = new QMenu(F);
    printMenu->setObjectName(QStringLiteral("PopupMenuPrint"));
    NPrint = menuAction(printMenu, F, "NPrint", QStringLiteral("Печать списка накладных"));
    NPrint->setToolTip(QStringLiteral("Общая печать"));
    connect(NPrint, &QAction::triggered, F, [this] { F->SpButtonPrintClick(); });
    NPrintPacket = menuAction(printMenu, F, "NPrintPacket", QStringLiteral("Пакетная печать для выделенных документов"));
    connect(NPrintPacket, &QAction::triggered, this, [this] { NPrintPacketClick(); });
    Nprintcennik = menuAction(printMenu, F, "Nprintcennik", QStringLiteral("Ценники, стеллажные карточки, штрихкоды"));
    // The window may have no print button; the actions exist all the same, because F owns them.
    if (F->SpButtonPrint)
        F->SpButtonPrint->setMenu(printMenu);
    if (!in) {
        NPrintCash = F->ToolBar->addAction(QStringLiteral("Касс.чек"), this, [this] { NPrintCashClick(); });
        NPrintCash->setObjectName(QStringLiteral("NPrintCash"));
        NPrintCash->setToolTip(QStringLiteral("Печать кассовых чеков"));
        // Starts disabled, like BtnExport below, until ResultShown reports a result with rows.
        NPrintCash->setEnabled(false);
        PMExportInvoice = new QMenu(F);
        PMExportInvoice->setObjectName(QStringLiteral("PMExportInvoice"));
        NAutoExport = menuAction(PMExportInvoice, F, "NAutoExport", QStringLiteral("Автоэкспорт накладных"));
        connect(NAutoExport, &QAction::triggered, this, [this] { NAutoExportClick(); });
        PMExportInvoice->addSeparator();
        NExportSTD1 = menuAction(PMExportInvoice, F, "NExportSTD1", QStringLiteral("Экспорт в стандартном пакете Peloria"));
        connect(NExportSTD1, &QAction::triggered, this, [this] { ExportWithDialogClick(TInvoiceExportDialog::Packet); });
        N12 = menuAction(PMExportInvoice, F, "N12", QStringLiteral("Экспорт в совместимом с 1С режиме"));
        connect(N12, &QAction::triggered, this, [this] { ExportWithDialogClick(TInvoiceExportDialog::OneC); });
        BtnExport = new QToolButton(F->ToolBar);
        BtnExport->setObjectName(QStringLiteral("BtnExport"));
        BtnExport->setText(QStringLiteral("Экспорт накладных"));
        BtnExport->setMenu(PMExportInvoice);
        BtnExport->setPopupMode(QToolButton::InstantPopup);
        BtnExport->setEnabled(false);
        F->ToolBar->addWidget(BtnExport);
    }
    zvBarCodeScanerReceiver1 = new ScannerReceiver(F);
    zvBarCodeScanerReceiver1->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    // The signal passes the code by reference. Clearing it after Scanned has taken it means that
    // slots called later for the same signal get an empty string and do not act on the code a
    // second time.
    connect(zvBarCodeScanerReceiver1, &ScannerReceiver::scanned, this, [this](QString &code) {
        if (Scanned(code))
            code.clear();
    });
}

void TInvoiceJournalActions::Setup()
{
    const bool in = FKind == TInvoiceKind::Incoming;
    NDel->setEnabled(policy(in ? QStringLiteral("OPER:IN_INVOICES:EDIT") : QStringLiteral("OPER:OUT_INVOICES:EDIT")));
    // What works on the invoices themselves (send, packet print, export) is the invoices' door.
    const bool invoices = MayOpenInvoices(FKind);
    // The last four pointers are null in the incoming journal, as the constructor makes them for
    // outgoing invoices alone, so the null test is required.
    for (QAction *a : {NAddToWayBills, NPrintPacket, N14, NAutoExport, NExportSTD1, N12})
        if (a)
            a->setEnabled(invoices);
    // The EGAIS parameters window, once the exchange installed it.
    NShowEgaisData->setVisible(EgaisAvailable());
    NJoin->setEnabled(false);
    Nprintcennik->setEnabled(false);
    if (in) {
        // Two separate questions: whether the program has the window at all decides visibility,
        // and whether this user may open it decides the enabled state.
        NKart->setVisible(!FindKnownForm(QStringLiteral("TCardsForm")).isEmpty());
        NKart->setEnabled(WindowClassAllowed(QStringLiteral("TCardsForm")));
        NFinance->setEnabled(policy(QStringLiteral("OPER:IN_INVOICES:EDIT")));
    } else {
        // The button is wanted as soon as one of the three export ways exists, while each item
        // below follows its own way. With scripts alone, for example, the button counts as useful
        // but the dialog and automatic items are hidden.
        const bool exports =
            AutoExportOutInvoicesAvailable() || ExportOutInvoiceByScriptAvailable() || ExportInvoicesWithDialogAvailable();
        NExportSTD1->setVisible(ExportInvoicesWithDialogAvailable());
        N12->setVisible(ExportInvoicesWithDialogAvailable());
        BtnExport->setVisible(exports);
        N14->setVisible(AutoExportOutInvoicesAvailable());
        NAutoExport->setVisible(AutoExportOutInvoicesAvailable());
        if (ExportOutInvoiceByScriptAvailable() && DM())
            AddIniMenuItems(*DM()->Ini(), QStringLiteral("export_invoice_scripts"), PMExportInvoice,
                            [this](QAction *a) { ExportScriptClick(a); }, this);
    }
}

// Call after each query. BtnExport and NPrintCash are null in the incoming journal, so there it
// changes nothing.
void TInvoiceJournalActions::ResultShown(bool HasRows)
{
    if (BtnExport)
        BtnExport->setEnabled(HasRows && MayOpenInvoices(FKind));
    // The receipts only for an administrator.
    if (NPrintCash)
        NPrintCash->setEnabled(HasRows && UserProgram()->IsAdmin());
}

qint64 TInvoiceJournalActions::currentID() const
{
    MemDataSet *ds = F->ResultDataSet();
    // 0 stands for "no current row". IsShown is tested first, so the table is not touched before a
    // result is shown.
    return F->IsShown() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// Tells the two reasons apart so that each caller can word its own refusal. A true result means
// that the table is shown and has a current row to read, which the callers then rely on.
bool TInvoiceJournalActions::needRows(const QString &NotOpen, const QString &Empty) const
{
    if (!F->IsShown()) {
        CreateHintW(NotOpen);
        return false;
    }
    if (F->ResultDataSet()->IsEmpty()) {
        CreateHintW(Empty);
        return false;
    }
    return true;
}

// Collects IDs by walking the table, not the selection, which is what gives table order: with rows
// 11, 12, 13 and marks set on 13 and then 11, the result is 11, 13. Marked IDs that are not in the
// table add nothing, and there is no fall-back to the current row in that case.
QList<qint64> TInvoiceJournalActions::TargetIDs() const
{
    QList<qint64> ids;
    if (!F->IsShown() || F->ResultDataSet()->IsEmpty())
        return ids;
    MemDataSet *ds = F->ResultDataSet();
    if (F->Selection && F->Selection->SelectionCount() > 0) {
        const Variant current = ds->FieldByName(QStringLiteral("ID"))->AsVariant();
        // The walk moves the table's cursor, so the controls are off until the original row has
        // been found again; otherwise the grid would follow each step.
        ds->DisableControls();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            Field *id = ds->FieldByName(QStringLiteral("ID"));
            // Marks are compared by the ID's text, while the list receives its number.
            if (F->Selection->IsSelected(id->AsString()))
                ids << id->AsLargeInt();
        }
        ds->Locate(QStringLiteral("ID"), current);
        ds->EnableControls();
        return ids;
    }
    ids << currentID();
    return ids;
}

// Deletes the current row's invoice only; marks are ignored, and the question names that one
// document by date, number and storage.
void TInvoiceJournalActions::NDelClick()
{
    if (!needRows(QStringLiteral("Таблица не открыта!"), QStringLiteral("Таблица пуста!")))
        return;
    MemDataSet *ds = F->ResultDataSet();
    const qint64 id = currentID();
    const QString question = JournalDeleteQuestion(FKind, ds->FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(),
                                                   ds->FieldByName(QStringLiteral("NUMBER_DOC"))->AsString(),
                                                   ds->FieldByName(QStringLiteral("NAME_STORAGE"))->AsString());
    // Any answer other than 1 leaves the invoice alone.
    if (GetConfirm(question) != 1)
        return;
    try {
        // Declared inside the try block, so the wait object is destroyed before the handler shows
        // its error.
        TMyWait wait(QStringLiteral("Идет удаление накладной"));
        DeleteJournalInvoice(DM(), FKind, id);
    } catch (const Exception &e) {
        CreateHintE(e.message(), JournalDeleteErrorHeader(FKind));
        return;
    }
    CreateHint(JournalDeleteDoneText(), {}, -1, mtCustom);
}

// Sends the IDs to an already open document found through the interface for this kind; no document
// is opened here. The IDs go over one at a time, so an Exception at the third of five leaves two
// handed over and the last two not tried.
void TInvoiceJournalActions::NAddToWayBillsClick()
{
    if (!needRows(QStringLiteral("Таблица не открыта"), QStringLiteral("Таблица пуста")))
        return;
    try {
        const QList<qint64> ids = TargetIDs();
        if (FKind == TInvoiceKind::Incoming) {
            IInterfaceIDInInvoice *to = FindInterfaceIDInInvoice();
            if (!to) {
                CreateHintW(QStringLiteral("Не найдены открытые документы для вставки накладных"), QStringLiteral("Ошибка"));
                return;
            }
            for (qint64 id : ids)
                to->SetIDInInvoice(id);
        } else {
            IInterfaceIDOutInvoice *to = FindInterfaceIDOutInvoice();
            if (!to) {
                CreateHintW(QStringLiteral("Не найдены открытые документы для вставки накладных"), QStringLiteral("Ошибка"));
                return;
            }
            for (qint64 id : ids)
                to->SetIDOutInvoice(id);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
}

void TInvoiceJournalActions::NPrintPacketClick()
{
    if (!needRows(QStringLiteral("Таблица не открыта"), QStringLiteral("Таблица пуста")))
        return;
    // The window's class name serves as the settings section, and the same name goes to both the
    // parameter dialog and the printing.
    const QString section = QString::fromLatin1(F->metaObject()->className());
    TMultiPrintParams p;
    if (!AskMultiPrintParams(FKind, section, p))
        return;
    PrintInvoicePackets(FKind, TargetIDs(), p, section);
}

void TInvoiceJournalActions::NKartClick()
{
    if (!needRows(QStringLiteral("Таблица не открыта"), QStringLiteral("Таблица пуста")))
        return;
    QWidget *w = CreateKnownForm(QStringLiteral("TCardsForm"));
    if (!w)
        return;
    w->show();
    // The invoice is handed over before Open, so the window already knows it when it opens. A
    // window that is already open receives the new ID without a second Open.
    if (IInterfaceIDInInvoice *i = GetInterfaceIDInInvoice(w))
        i->SetIDInInvoice(currentID());
    IInterfaceOpen *o = GetIInterfaceOpen(w);
    if (o && !o->IsOpened())
        o->Open(0, 0);
}

void TInvoiceJournalActions::NFinanceClick()
{
    if (!F->IsShown() || F->ResultDataSet()->IsEmpty()) {
        CreateHint(QStringLiteral("Таблица пуста"), {}, -1, mtCustom);
        return;
    }
    MemDataSet *ds = F->ResultDataSet();
    Field *current = ds->FindField(QStringLiteral("ID_ORGS_SOURCE_OF_FINANCE"));
    // The dialog starts from the current row's source, or from 0 when the column is absent or
    // null. The chosen source is then written to all of TargetIDs, so marked rows with different
    // sources end up with the same one.
    const qint64 chosen = GetFinanceSource(current && !current->IsNull() ? current->AsLargeInt() : 0);
    // A cancelled dialog changes nothing.
    if (chosen == 0)
        return;
    try {
        SetFinanceSource(DM()->GetDB(), TargetIDs(), chosen);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при замене источника финансирования в выбранных накладных"));
    }
}

// Prints receipts through an outgoing invoice window that is created here and not shown by this
// method. That window takes the invoices in turn, and a failure with one of them does not stop the
// next.
void TInvoiceJournalActions::NPrintCashClick()
{
    if (!needRows(QStringLiteral("Таблица не открыта, процедура невозможна"), QStringLiteral("Таблица пуста, процедура невозможна")))
        return;
    const QList<qint64> ids = TargetIDs();
    QWidget *w = CreateKnownForm(QStringLiteral("TOutInvoiceForm"));
    IInterfaceInvoicePrinting *p = InvoicePrintingOf(w);
    if (!p) {
        delete w;
        if (w)
            CreateHintW(QStringLiteral("Функция недоступна в данном проекте."));
        return;
    }
    {
        TMyWait wait(QStringLiteral("Идет печать чеков для выделенных накладных"));
        wait.SetProgressBounds(0, int(ids.size()));
        for (qint64 id : ids) {
            try {
                // Each round closes the previous invoice before activating the next, and
                // CanPrintCash is asked after that because it concerns the active invoice.
                p->CloseInvoice(false);
                p->SetActiveID(id);
                if (p->CanPrintCash()) {
                    // The inner handler marks a failure of the printing itself with its own
                    // prefix; the outer one reports failures in closing, activating or checking.
                    try {
                        p->PrintCash(false);
                    } catch (const Exception &e) {
                        CreateHintE(QStringLiteral("Ошибка при печати чека: ") + e.message());
                    }
                } else {
                    CreateHintW(QStringLiteral("Печать чека для этой накладной недоступна"));
                }
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
            // Placed after the handlers so that failed invoices count as well: three IDs always
            // make three steps, matching the upper bound set above.
            wait.IncProgress();
        }
    }
    CreateHintI(QStringLiteral("Операция печати чеков завершена."));
    // The window was made for this run alone, so it is destroyed here.
    delete w;
}

// Serves both N14 in the grid menu and NAutoExport in the export button's menu. Without rows it
// ends silently, before any export call.
void TInvoiceJournalActions::NAutoExportClick()
{
    QList<qint64> ids = TargetIDs();
    if (ids.isEmpty())
        return;
    const QString errors = AutoExportOutInvoices(ids);
    if (!errors.isEmpty())
        CreateHintE(errors);
    CreateHintI(QStringLiteral("Операция завершена."));
}

void TInvoiceJournalActions::ExportWithDialogClick(TInvoiceExportDialog Kind)
{
    const QList<qint64> ids = TargetIDs();
    if (ids.isEmpty())
        return;
    // Tells the export window whether the IDs come from marks or are just the current row, which
    // the list alone cannot show: one marked row also gives one ID.
    const bool selected = F->Selection && F->Selection->SelectionCount() > 0;
    MemDataSet *ds = F->ResultDataSet();
    ds->DisableControls();
    try {
        ExportInvoicesWithDialog(Kind, FKind == TInvoiceKind::Incoming, ids, selected);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

void TInvoiceJournalActions::ExportScriptClick(QAction *Item)
{
    SetDefaultMenuItem(Item);
    {
        TMyWait wait(QStringLiteral("Идет экспорт накладных"));
        // The list is built once, before the first export. An error text is shown for its invoice
        // and the loop goes on with the next one.
        for (qint64 id : TargetIDs()) {
            const QString error = ExportOutInvoiceByScript(Item->toolTip(), Item->text(), nullptr, id);
            if (!error.isEmpty())
                CreateHintE(error);
        }
    }
    CreateHintI(QStringLiteral("Операция завершена."));
}

// Looks the code up among documents of this journal's kind and, when the row is listed, moves the
// table to it. False means that the code was not examined and is left for others; once looked up,
// it counts as taken even if nothing fits.
bool TInvoiceJournalActions::Scanned(const QString &Code)
{
    if (!F->IsShown() || F->ResultDataSet()->IsEmpty() || !DM())
        return false;
    const TidTypeRec r = DM()->RefLookups().Barcodes.GetIDByBarcode(Code, FKind == TInvoiceKind::Incoming ? idtInInvoices : idtOutInvoices);
    MemDataSet *ds = F->ResultDataSet();
    // An ID of 0 means an unknown code. A document that exists but is outside the current result
    // fails at Locate and gets the same warning.
    if (r.ID != 0 && ds->Locate(QStringLiteral("ID"), Variant(r.ID))) {
        CreateHint(QStringLiteral("Найден документ с данным штрихкодом: ") + Code, {}, -1, mtCustom);
        return true;
    }
    CreateHintW(QStringLiteral("Нет документов с подходящим штрихкодом: ") + Code);
    return true;
}
