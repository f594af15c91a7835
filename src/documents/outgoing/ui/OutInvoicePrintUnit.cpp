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

const char OutScriptHeader[] = "Ошибка при выполнении скрипта после печати накладных";
const char OutCashScriptHeader[] = "Ошибка при выполнении скрипта после печати чека из накладной";

bool outPolicy(const char *key) { return UserProgram()->CheckPolicy(QString::fromLatin1(key)); }

} // namespace

TOutInvoicePrinting::TOutInvoicePrinting(TOutInvoiceForm *Form) : QObject(Form), CDSPrint(std::make_unique<MemDataSet>()), FForm(Form)
{
    setObjectName(QStringLiteral("OutInvoicePrinting"));
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->SetDataSet(CDSPrint.get());
    RepoManager->OnNeedData = [this](QObject *) { NeedRepoData(); };
    RepoManager->AfterPrint = [this](QObject *) { RepoManagerAfterPrint(); };
    RepoManager1 = new TRepoManager(this);
    RepoManager1->setObjectName(QStringLiteral("RepoManager1"));
    RepoManager1->GroupName = QStringLiteral("Приходный ордер");
    RepoManager1->SetDataSet(&Form->Document().TaThis);
    RepoManager1->OnNeedData = [this](QObject *) { NeedRepoPrihData(); };

    auto action = [&](QAction *&a, const char *name, const QString &text, QKeySequence key = {}) {
        a = new QAction(text, Form);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        Form->addAction(a);
    };
    action(ActionPrintNaklad, "ActionPrintNaklad", QStringLiteral("Накладная"), QKeySequence(Qt::Key_F5));
    connect(ActionPrintNaklad, &QAction::triggered, this, [this] {
        AfterPrintNeedSave = false;
        PrintNaklad(QString(), 0, QString(), rtNone, 0);
        saveIfNeeded();
    });
    action(NFactura, "NFactura", QStringLiteral("Счет-фактура"));
    connect(NFactura, &QAction::triggered, this, [this] { PrintFactura(); });
    action(ActionPrintOther, "ActionPrintOther", QStringLiteral("Другие формы..."), QKeySequence(Qt::CTRL | Qt::Key_F5));
    connect(ActionPrintOther, &QAction::triggered, this, [this] { PrintOther(); });
    action(ActionPrintPacket, "ActionPrintPacket", QStringLiteral("Печать пакета документов"));
    connect(ActionPrintPacket, &QAction::triggered, this, [this] { PrintPacketClick(); });

    if (auto *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolBarButtons"))) {
        auto *menu = new QMenu(Form);
        menu->setObjectName(QStringLiteral("PopupMenuPrint"));
        for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther, ActionPrintPacket})
            menu->addAction(a);
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("SpButtonPrint"));
        button->setText(QStringLiteral("Печать"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        bar->insertWidget(bar->actions().value(3), button);
        NPrintCash = new QToolButton(bar);
        NPrintCash->setObjectName(QStringLiteral("NPrintCash"));
        NPrintCash->setText(QStringLiteral("Чек"));
        NPrintCash->setToolTip(QStringLiteral("Печать кассового чека"));
        connect(NPrintCash, &QToolButton::clicked, this, [this] { PrintCash(true); });
        bar->addWidget(NPrintCash);
    }

    NDoTemplate = new QMenu(QStringLiteral("Применить шаблон автоматизации"), Form);
    NDoTemplate->setObjectName(QStringLiteral("NDoTemplate"));
    auto rebuild = [this] {
        RebuildTemplateMenu(NDoTemplate, QString::fromLatin1(OutInvoiceTemplatesSection), this, [this](const QString &n) { DoTemplate(n); });
    };
    if (Form->PopupMenuNaklForm) {
        Form->PopupMenuNaklForm->addMenu(NDoTemplate);
        connect(Form->PopupMenuNaklForm, &QMenu::aboutToShow, this, rebuild);
    }
    rebuild();

    OutInvoiceDocument &doc = Form->Document();
    auto previous = doc.OnChanged;
    doc.OnChanged = [this, previous] {
        if (previous)
            previous();
        UpdateEnabled();
    };
    UpdateEnabled();
}

TOutInvoicePrinting::~TOutInvoicePrinting()
{
    RepoManager->SetDataSet(nullptr);
    RepoManager1->SetDataSet(nullptr);
}

int TOutInvoicePrinting::exec(QDialog &d) { return ExecDialog ? ExecDialog(d) : d.exec(); }

bool TOutInvoicePrinting::CanPrintCash()
{
    return FForm && FForm->Document().IsOpened() && !FForm->Document().DocIsChanged()
           && !GetAppIniFile()->CashScriptName().trimmed().isEmpty() && outPolicy("OPER:OUT_INVOICES:PRINTCASH");
}

void TOutInvoicePrinting::UpdateEnabled()
{
    if (!FForm)
        return;
    const bool clean = !FForm->Document().DocIsChanged();
    for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther})
        a->setEnabled(clean);
    if (NPrintCash)
        NPrintCash->setEnabled(CanPrintCash());
}

void TOutInvoicePrinting::recalc()
{
    if (!FForm->Document().AutoShowSumma())
        FForm->ShowSummary();
}

void TOutInvoicePrinting::saveIfNeeded()
{
    if (!AfterPrintNeedSave || !FForm)
        return;
    if (auto *save = FForm->findChild<QAction *>(QStringLiteral("ActionSave")); save && save->isEnabled())
        save->trigger();
}

void TOutInvoicePrinting::PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName,
                                      TReportTypes CurrentReportType, int Copies)
{
    if (!FForm)
        return;
    recalc();
    RepoManager->CurrentReportName = CurrentReportName;
    RepoManager->CurrentReportType = CurrentReportType;
    RepoManager->GroupName = QStringLiteral("Расходная накладная");
    RepoManager->AdvancedName = VarName;
    RepoManager->Copies = Copies;
    RepoManager->Execute(RepoButton);
}

void TOutInvoicePrinting::PrintFactura()
{
    if (!FForm)
        return;
    recalc();
    AfterPrintNeedSave = false;
    DrawFacturaIfBlank(FForm->Document());
    RepoManager->CurrentReportName.clear();
    RepoManager->AdvancedName.clear();
    RepoManager->GroupName = QStringLiteral("Счет-фактура");
    RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(false));
    RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(true));
    RepoManager->Execute(0);
    saveIfNeeded();
}

int TOutInvoicePrinting::PrintOther()
{
    if (!FForm || !FForm->Document().TaThis.Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return 2;
    }
    TGetNaklRepoForm dialog(FForm, TInvoiceKind::Outgoing);
    if (exec(dialog) != QDialog::Accepted)
        return 2;
    PrintOtherAccepted(dialog);
    return 1;
}

void TOutInvoicePrinting::PrintOtherAccepted(const TGetNaklRepoForm &Dialog)
{
    Dialog.Store();
    recalc();
    const int button = Dialog.ToPrinter() ? 1 : 0;
    AfterPrintNeedSave = false;
    for (const TGetNaklRepoForm::Form &f : Dialog.Forms()) {
        switch (f.Run) {
        case TGetNaklRepoForm::frNaklad: PrintNaklad(f.Suffix, button, QString(), rtNone, 0); continue;
        case TGetNaklRepoForm::frPrihOrd: PrintPrihOrd(button); continue;
        default: break;
        }
        if (f.Group == QLatin1String("Счет-фактура"))
            DrawFacturaIfBlank(FForm->Document());
        RepoManager->CurrentReportName.clear();
        RepoManager->AdvancedName.clear();
        RepoManager->GroupName = f.Group;
        if (f.Run == TGetNaklRepoForm::frGroup) {
            RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(false));
            RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(true));
        }
        if (f.Protocol)
            RepoManager->SetVariable(QStringLiteral("VARPRINTONLYISLIVENEED"),
                                     Variant(Dialog.OnlyIsLiveNeed() ? QStringLiteral("1") : QStringLiteral("0")));
        RepoManager->Execute(button);
    }
    saveIfNeeded();
}

void TOutInvoicePrinting::PrintPrihOrd(int RepoButton) { RepoManager1->Execute(RepoButton); }

void TOutInvoicePrinting::NeedRepoData()
{
    if (!FForm)
        return;
    OutInvoiceDocument &doc = FForm->Document();
    OutInvoiceCopyPrintRows(doc, *CDSPrint);
    for (const auto &[name, value] : OutInvoicePrintVariables(doc, DM() ? DM()->GetDB() : nullptr))
        RepoManager->SetVariable(name, value);
}

void TOutInvoicePrinting::NeedRepoPrihData()
{
    if (!FForm || !DM())
        throw EAbort(QString());
    OutInvoiceDocument &doc = FForm->Document();
    qint64 order = 0;
    try {
        TNewPrihOrdForm dialog(FForm);
        DrawFacturaIfBlank(doc);
        TPrihOrdStore store(DM()->GetDB());
        const TPrihOrdFound found = store.Find(doc.ActiveID());
        if (found.ID != 0) {
            dialog.SetDate(found.DateDoc);
            dialog.EditNomer->setText(found.NumberDoc);
        } else if (!DM()->Ini()->PrihOrdNotNum()) {
            dialog.SetDate(doc.DateDoc);
            dialog.EditNomer->setText(DM()->GetNewDocNumber(nullptr, dtInPayment, doc.IDStorage, doc.DateDoc, doc.IDDocReason, QString(), true));
        }
        if (exec(dialog) != QDialog::Accepted)
            throw EAbort(QString());
        recalc();
        order = store.Write(OutInvoicePrihOrdData(doc), found.ID, dialog.EditNomer->text().trimmed());
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу обработать приходные ордера"));
        throw EAbort(QString());
    }
    RepoManager1->SetVariable(QStringLiteral("VarDateDoc"), Variant::fromDateTime(doc.DateDoc));
    RepoManager1->SetVariable(QStringLiteral("VarNumberDoc"), Variant(doc.NumberDoc));
    RepoManager1->SetVariable(QStringLiteral("ID"), Variant(order));
}

void TOutInvoicePrinting::putAdvInfo(qint64 ID, const Variant &Value)
{
    FForm->Document().AdvInfoValues[ID] = Value;
    if (QWidget *bar = FForm->AdvBar())
        SetAdvInfoValue(bar, ID, Value);
}

void TOutInvoicePrinting::RepoManagerAfterPrint()
{
    if (!FForm || !DM())
        return;
    const QString name = DM()->Ini()->ScriptInvoiceAfterPrint();
    if (name.trimmed().isEmpty())
        return;
    OutInvoiceDocument &doc = FForm->Document();
    try {
        const QList<TInvoiceScriptVar> vars = {
            {QStringLiteral("VARInvoiceType"), QStringLiteral("integer"), Variant(1)},
            {QStringLiteral("VARIsInInvoice"), QStringLiteral("boolean"), Variant(false)},
            {QStringLiteral("VARIsOutInvoice"), QStringLiteral("boolean"), Variant(true)},
            {QStringLiteral("VARPacketPrinting"), QStringLiteral("integer"), Variant(PacketPrinting)},
            {QStringLiteral("VARDATE_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.DateDoc)},
            {QStringLiteral("VARTIME_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.FActiveTimeDoc)},
            {QStringLiteral("VARNUMBER_DOC"), QStringLiteral("integer"), Variant(StrToInt(doc.NumberDoc))},
            {QStringLiteral("VARID_STORAGE"), QStringLiteral("int64"), Variant(doc.IDStorage)},
            {QStringLiteral("VARID"), QStringLiteral("int64"), Variant(doc.ActiveID())},
            {QStringLiteral("VARNeedSave"), QStringLiteral("boolean"), Variant(AfterPrintNeedSave)},
        };
        ArrAdvInfoTypes fields;
        GetAdvInfoTypes(QString::fromLatin1(OutInvoiceAdvNamesTable), true, fields, DM()->GetDB());
        const TInvoiceScriptResult r = RunInvoiceScript(name, vars, fields, doc.AdvInfoValues, {QStringLiteral("VARNeedSave")});
        if (!r.Ran)
            return;
        AfterPrintNeedSave = r.Values.at(QStringLiteral("VARNeedSave")).toBool();
        if (r.NeedChangeParams) {
            for (const auto &[id, value] : r.AdvInfo)
                putAdvInfo(id, value);
            doc.SetInvoiceChanged();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString::fromUtf8(OutScriptHeader));
    }
}

void TOutInvoicePrinting::CashAfterPrint(QObject *Sender)
{
    if (!FForm || !DM())
        return;
    const QString name = DM()->Ini()->ScriptInvoiceAfterPrintCash();
    if (name.trimmed().isEmpty())
        return;
    OutInvoiceDocument &doc = FForm->Document();
    try {
        const QList<TInvoiceScriptVar> vars = {
            {QStringLiteral("VARDATE_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.DateDoc)},
            {QStringLiteral("VARTIME_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.FActiveTimeDoc)},
            {QStringLiteral("VARNUMBER_DOC"), QStringLiteral("integer"), Variant(StrToInt(doc.NumberDoc))},
            {QStringLiteral("VARID_STORAGE"), QStringLiteral("int64"), Variant(doc.IDStorage)},
            {QStringLiteral("VARID"), QStringLiteral("int64"), Variant(doc.ActiveID())},
            {QStringLiteral("VARForm"), QStringLiteral("TForm"), Variant(), FForm.data()},
            {QStringLiteral("VARSender"), QStringLiteral("TObject"), Variant(), Sender},
        };
        ArrAdvInfoTypes fields;
        GetAdvInfoTypes(QString::fromLatin1(OutInvoiceAdvNamesTable), true, fields, DM()->GetDB());
        const TInvoiceScriptResult r = RunInvoiceScript(name, vars, fields, doc.AdvInfoValues);
        if (r.Ran && r.NeedChangeParams) {
            for (const auto &[id, value] : r.AdvInfo)
                putAdvInfo(id, value);
            doc.SetInvoiceChanged();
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
    FForm->ShowSummary();
    const std::optional<TOutCashNumbers> numbers = PrintOutInvoiceCash(OutInvoiceCashData(doc), withDialog);
    if (!numbers)
        return;
    doc.FCashSerialNumber = numbers->SerialNumber;
    doc.FCashSession = numbers->Session;
    doc.FCashNumberDoc = numbers->NumberDoc.trimmed().toInt();
    doc.SetInvoiceChanged();
    CashAfterPrint(nullptr);
}

void TOutInvoicePrinting::DoTemplate(const QString &NameTemplate)
{
    if (!FForm || !DM())
        return;
    ArrAdvInfoTypes fields;
    GetAdvInfoTypes(QString::fromLatin1(OutInvoiceAdvNamesTable), true, fields, DM()->GetDB());
    DoInvoiceTemplate(NameTemplate, *DM()->Ini(), fields, [this](qint64 id, const QString &value) {
        putAdvInfo(id, Variant(value));
        FForm->Document().SetInvoiceChanged();
    });
}

void TOutInvoicePrinting::PrintPacketClick()
{
    if (!FForm)
        return;
    OutInvoiceDocument &doc = FForm->Document();
    TPacketCommand c;
    c.Kind = TInvoiceKind::Outgoing;
    c.Window = FForm;
    c.WindowClass = QString::fromLatin1(FForm->metaObject()->className());
    auto *consignee = FForm->findChild<QWidget *>(QStringLiteral("EditConsignee"));
    c.SecondOrg = consignee && consignee->isEnabled() ? doc.IDConsignee : 0;
    c.Org = doc.IDOrg;
    c.Print = [this](qint64 id, const QList<TPacketRow> &rows, const QString &printer, bool preview) {
        PrintPacket(id, &rows, printer, preview);
    };
    PrintPacketCommand(c, [this](TPrintNakladPacketForm &d) { return exec(d); });
}

void TOutInvoicePrinting::PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview)
{
    if (!FForm)
        return;
    ++PacketPrinting;
    struct Lower
    {
        int &n;
        ~Lower() { --n; }
    } lower{PacketPrinting};
    AfterPrintNeedSave = false;
    const QList<TPacketRow> rows = Rows ? *Rows : TPrintPackets(DM()->GetDB()).Rows(PacketID);
    recalc();
    TPacketPrintTarget t;
    t.Kind = TInvoiceKind::Outgoing;
    t.Manager = RepoManager;
    t.PrintNaklad = [this](const QString &var, int button, const QString &name, TReportTypes type, int copies) {
        PrintNaklad(var, button, name, type, copies);
    };
    t.BeforeFactura = [this] { DrawFacturaIfBlank(FForm->Document()); };
    t.PrintPrihOrd = [this](int button, const QString &name, TReportTypes type, int copies, const QString &printer) {
        RepoManager1->CurrentReportName = name;
        RepoManager1->CurrentReportType = type;
        RepoManager1->Copies = copies;
        RepoManager1->Printername = printer;
        const TRepoExecuteResult r = RepoManager1->Execute(button);
        RepoManager1->Printername.clear();
        if (r.status == TRepoExecuteResult::Failed || r.status == TRepoExecuteResult::Refused)
            throw Exception(r.Text);
    };
    PrintPacketRows(rows, PrinterName, Preview, t);
    saveIfNeeded();
}

void TOutInvoicePrinting::SetActiveID(qint64 ID)
{
    if (FForm)
        FForm->SetID(ID);
}

void TOutInvoicePrinting::CloseInvoice(bool WithoutSave)
{
    if (FForm && FForm->Document().CloseInvoice(WithoutSave))
        FForm->SetCaption();
}

TOutInvoicePrinting *InstallOutInvoicePrinting(TOutInvoiceForm *Form)
{
    if (!Form)
        return nullptr;
    if (auto *p = Form->findChild<TOutInvoicePrinting *>(QStringLiteral("OutInvoicePrinting"), Qt::FindDirectChildrenOnly))
        return p;
    return new TOutInvoicePrinting(Form);
}
