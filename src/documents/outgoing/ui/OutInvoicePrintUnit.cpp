/*
 * Feeds the outgoing invoice's data to two report managers and to the cash register, and writes
 * the results back into the document. The inherited manager prints the invoice forms through
 * NeedRepoData, while RepoManager1 prints the receipt order and calls NeedRepoPrihData, which
 * shows a dialog and stores the order before setting the layout's variables. PrintCash records the
 * register's numbers in the document and then runs the configured script. A packet run drives the
 * same methods through the callbacks of CompletePacketTarget.
 */
#include "OutInvoicePrintUnit.h"

#include "AdvInfoToolBar.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "InInvoicePrintTools.h"
#include "InInvoicePrintUnit.h"
#include "InvoiceScriptRun.h"
#include "MemDataSet.h"
#include "NewPrihOrdUnit.h"
#include "OutInvoicePrintData.h"
#include "OutInvoiceUnit.h"
#include "PrintNakladPacketUnit.h"
#include "PrintPacketRun.h"
#include "RepoManager.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

const char OutCashScriptHeader[] = "Ошибка при выполнении скрипта после печати чека из накладной";

bool outPolicy(const char *key) { return UserProgram()->CheckPolicy(QString::fromLatin1(key)); }

} // namespace

TOutInvoicePrinting::TOutInvoicePrinting(TOutInvoiceForm *Form) : TInvoicePrintingOf(Form, TInvoiceKind::Outgoing)
{
    setObjectName(QStringLiteral("OutInvoicePrinting"));
    RepoManager1 = new TRepoManager(this);
    RepoManager1->setObjectName(QStringLiteral("RepoManager1"));
    RepoManager1->GroupName = QStringLiteral("Приходный ордер");
    // The manager works directly on the document's own rows, not on a copy, which is why the
    // destructor has to detach it.
    RepoManager1->SetDataSet(&Form->Document().TaThis);
    RepoManager1->OnNeedData = [this](QObject *) { NeedRepoPrihData(); };

    // Without this toolbar the buttons are not created and NPrintCash stays null, so UpdateEnabled
    // tests it.
    if (auto *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolBarButtons"))) {
        AddPrintButton(bar, 3, {AddCennikAction()});
        NPrintCash = new QToolButton(bar);
        NPrintCash->setObjectName(QStringLiteral("NPrintCash"));
        NPrintCash->setText(QStringLiteral("Чек"));
        NPrintCash->setToolTip(QStringLiteral("Печать кассового чека"));
        connect(NPrintCash, &QToolButton::clicked, this, [this] { PrintCash(true); });
        bar->addWidget(NPrintCash);
    }
    AddTemplateMenu(Form->PopupMenuNaklForm);

    FollowChanges();
}

// The manager is a child object and is deleted after this body runs, while the rows belong to the
// form's document; the link is cut first so that it cannot outlive them.
TOutInvoicePrinting::~TOutInvoicePrinting() { RepoManager1->SetDataSet(nullptr); }

bool TOutInvoicePrinting::CanPrintCash()
{
    // The document must be open and saved, a cash script must be configured and the user's policy
    // must allow it. The form is tested first because the later terms use it.
    return FForm && FForm->Document().IsOpened() && !FForm->Document().DocIsChanged()
           && !GetAppIniFile()->CashScriptName().trimmed().isEmpty() && outPolicy("OPER:OUT_INVOICES:PRINTCASH");
}

void TOutInvoicePrinting::UpdateEnabled()
{
    TInvoicePrintingBase::UpdateEnabled();
    if (NPrintCash)
        NPrintCash->setEnabled(CanPrintCash());
}

void TOutInvoicePrinting::BeforeFactura() { DrawFacturaIfBlank(FForm->Document()); }

void TOutInvoicePrinting::PrintPrihOrd(int RepoButton) { RepoManager1->Execute(RepoButton); }

void TOutInvoicePrinting::NeedRepoData()
{
    if (!FForm)
        return;
    OutInvoiceDocument &doc = FForm->Document();
    // The rows are copied into CDSPrint, so the forms print from a separate dataset, and the
    // header values follow as variables.
    OutInvoiceCopyPrintRows(doc, *CDSPrint, DM() ? DM()->GetDB() : nullptr);
    for (const auto &[name, value] : OutInvoicePrintVariables(doc, DM() ? DM()->GetDB() : nullptr))
        RepoManager->SetVariable(name, value);
}

void TOutInvoicePrinting::NeedRepoPrihData()
{
    if (!FForm || !DM())
        throw EAbort(QString());
    OutInvoiceDocument &doc = FForm->Document();
    // Declared outside the try block because the layout variables are set from them after the
    // order has been stored.
    qint64 order = 0;
    QString number;
    DateTime date = 0;
    TPrihOrdInvoice invoice;
    try {
        TNewPrihOrdForm dialog(FForm);
        DrawFacturaIfBlank(doc);
        TPrihOrdStore store(DM()->GetDB());
        // An ID of 0 means the invoice has no order yet. Otherwise the dialog shows the stored
        // date and number, and the same ID goes to Write so that this order is updated instead of
        // a second one being made.
        const TPrihOrdFound found = store.Find(doc.ActiveID());
        if (found.ID != 0) {
            dialog.SetDate(found.DateDoc);
            dialog.EditNomer->setText(found.NumberDoc);
        } else if (!DM()->Ini()->PrihOrdNotNum()) {
            // A new order is offered the invoice's date and the next number for its storage. When
            // the PrihOrdNotNum setting is on, both fields start empty and the user types them.
            dialog.SetDate(doc.DateDoc);
            dialog.EditNomer->setText(DM()->Numbering().GetNewDocNumber(nullptr, dtInPayment, doc.IDStorage, doc.DateDoc, doc.IDDocReason, QString(), true));
        }
        if (RunDialog(dialog) != QDialog::Accepted)
            throw EAbort(QString());
        // Totals are recalculated before the order's data is taken from the document, because its
        // sum and VAT are stored and printed from that data.
        RecalcTotals();
        invoice = OutInvoicePrihOrdData(doc);
        number = dialog.EditNomer->text().trimmed();
        date = dialog.Date();
        order = store.Write(invoice, found.ID, number);
    } catch (const EAbort &) {
        // A cancel passes through without a message. Another failure is shown once below and then
        // turned into EAbort, so that the printing stops without reporting it again.
        throw;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу обработать приходные ордера"));
        throw EAbort(QString());
    }
    RepoManager1->SetVariable(QStringLiteral("VarDateDoc"), Variant::fromDateTime(doc.DateDoc));
    RepoManager1->SetVariable(QStringLiteral("VarNumberDoc"), Variant(doc.NumberDoc));
    RepoManager1->SetVariable(QStringLiteral("ID"), Variant(order));
    // The order as its own window hands it to the same layouts: its number and date as typed,
    // our storage, the payer, the reason written into the order, the sum and its VAT.
    auto set = [this](const char *n, const Variant &v) { RepoManager1->SetVariable(QString::fromLatin1(n), v); };
    set("VARNOMER", Variant(number));
    set("VARDATE", Variant::fromDateTime(date));
    set("VARSTORAGE", Variant(doc.IDStorage));
    set("VARSTORAGENAME", Variant(PrintRefName(DM()->GetDB(), "orgs", doc.IDStorage)));
    set("VARADVSTORAGE", Variant(QString()));
    set("VARAGENT", Variant(doc.IDOrg));
    set("VARAGENTNAME", Variant(doc.IDOrg ? PrintRefName(DM()->GetDB(), "orgs", doc.IDOrg) : doc.NameOrg));
    set("VARADVAGENT", Variant(QString()));
    set("VARREASON", Variant(TPrihOrdStore::DocReasonExt(invoice).replace(QLatin1Char('\r'), QStringLiteral("; "))));
    set("VARADVREASON", Variant(QString()));
    set("VARSUMM", Variant(invoice.Summary));
    set("VARNDS", Variant(invoice.NDS));
}

// Supplies the base set of script variables as name, script type and value. CashAfterPrint adds
// the form and the sender to it.
QList<TInvoiceScriptVar> TOutInvoicePrinting::DocumentScriptVars()
{
    OutInvoiceDocument &doc = FForm->Document();
    return {
        {QStringLiteral("VARDATE_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.DateDoc)},
        {QStringLiteral("VARTIME_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.FActiveTimeDoc)},
        {QStringLiteral("VARNUMBER_DOC"), QStringLiteral("integer"), Variant(StrToInt(doc.NumberDoc))},
        {QStringLiteral("VARID_STORAGE"), QStringLiteral("int64"), Variant(doc.IDStorage)},
        {QStringLiteral("VARID"), QStringLiteral("int64"), Variant(doc.ActiveID())},
    };
}

void TOutInvoicePrinting::MarkChanged() { FForm->Document().SetInvoiceChanged(); }

// Runs the script named in the settings after a cash receipt; a blank name means there is nothing
// to run. Script errors are shown as a hint and go no further, as the receipt has already been
// printed by then.
void TOutInvoicePrinting::CashAfterPrint(QObject *Sender)
{
    if (!FForm || !DM())
        return;
    const QString name = DM()->Ini()->ScriptInvoiceAfterPrintCash();
    if (name.trimmed().isEmpty())
        return;
    OutInvoiceDocument &doc = FForm->Document();
    try {
        QList<TInvoiceScriptVar> vars = DocumentScriptVars();
        // These two variables are objects, so the value stays empty and the pointer goes in the
        // fourth member.
        vars << TInvoiceScriptVar{QStringLiteral("VARForm"), QStringLiteral("TForm"), Variant(), FForm.data()}
             << TInvoiceScriptVar{QStringLiteral("VARSender"), QStringLiteral("TObject"), Variant(), Sender};
        ArrAdvInfoTypes fields;
        GetAdvInfoTypes(AdvNamesTable(), true, fields, DM()->GetDB());
        const TInvoiceScriptResult r = RunInvoiceScript(name, vars, fields, doc.AdvInfoValues);
        // The script's additional values are taken over only if it ran and asked for it; otherwise
        // the document is not marked as changed here.
        if (r.Ran && r.NeedChangeParams) {
            for (const auto &[id, value] : r.AdvInfo)
                PutAdvInfo(id, value);
            MarkChanged();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString::fromUtf8(OutCashScriptHeader));
    }
}

void TOutInvoicePrinting::PrintCash(bool withDialog)
{
    if (!FForm)
        return;
    OutInvoiceDocument &doc = FForm->Document();
    // The summary is refreshed before the receipt's data is collected from the document.
    FForm->ShowSummary();
    const std::optional<TOutCashNumbers> numbers = PrintOutInvoiceCash(OutInvoiceCashData(doc), withDialog);
    // No numbers means no receipt to record, so the document stays unchanged and the script does
    // not run.
    if (!numbers)
        return;
    // The register's numbers are kept with the invoice. The receipt number comes as text: " 15 "
    // is stored as 15, and text that is not a number as 0.
    doc.FCashSerialNumber = numbers->SerialNumber;
    doc.FCashSession = numbers->Session;
    doc.FCashNumberDoc = numbers->NumberDoc.trimmed().toInt();
    doc.SetInvoiceChanged();
    CashAfterPrint(nullptr);
}

void TOutInvoicePrinting::CompletePacketTarget(TPacketPrintTarget &t)
{
    t.BeforeFactura = [this] { BeforeFactura(); };
    t.PrintPrihOrd = [this](int button, const QString &name, TReportTypes type, int copies, const QString &printer) {
        RepoManager1->CurrentReportName = name;
        RepoManager1->CurrentReportType = type;
        RepoManager1->Copies = copies;
        RepoManager1->Printername = printer;
        const TRepoExecuteResult r = RepoManager1->Execute(button);
        // The printer chosen for the packet is cleared after the run, so that a later order
        // printed from the window does not go to it.
        RepoManager1->Printername.clear();
        // Execute reports these outcomes as a status; raising an exception lets the packet run
        // learn of them together with the text.
        if (r.status == TRepoExecuteResult::Failed || r.status == TRepoExecuteResult::Refused)
            throw Exception(r.Text);
    };
}

// The consignee counts as the second organisation only while its field exists and is enabled;
// otherwise the result is 0, even if the document holds an id.
qint64 TOutInvoicePrinting::PacketSecondOrg()
{
    auto *consignee = FForm->findChild<QWidget *>(QStringLiteral("EditConsignee"));
    return consignee && consignee->isEnabled() ? FForm->Document().IDConsignee : 0;
}

TOutInvoicePrinting *InstallOutInvoicePrinting(TOutInvoiceForm *Form)
{
    if (!Form)
        return nullptr;
    // Found by the object name that the constructor sets, among the form's direct children, so a
    // repeated call does not add a second set of buttons.
    if (auto *p = Form->findChild<TOutInvoicePrinting *>(QStringLiteral("OutInvoicePrinting"), Qt::FindDirectChildrenOnly))
        return p;
    return new TOutInvoicePrinting(Form);
}
