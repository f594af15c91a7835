/*
 * Runs the print commands of an invoice window by setting up one shared report manager and
 * executing it form by form. The window's actions lead to PrintNaklad, PrintFactura, PrintOther or
 * PrintPacketClick, and the manager calls back NeedRepoData for its rows and RepoManagerAfterPrint
 * for the configured script. The script's wish to save travels in AfterPrintNeedSave: a command
 * clears the flag before its first form and calls SaveIfNeeded after its last. Templates change
 * additional fields the way the script does, through PutAdvInfo followed by MarkChanged.
 */
#include "InvoicePrintingBase.h"

#include "AddInfoTypesUnit.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "InInvoicePrintTools.h"
#include "InInvoicePrintUnit.h"
#include "MemDataSet.h"
#include "PrintNakladPacketUnit.h"
#include "PrintPacketRun.h"
#include "RepoManager.h"
#include "StringList.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// UTF-8 bytes in a plain char array, so they have to be converted with fromUtf8; fromLatin1 would
// garble the Cyrillic.
const char AfterPrintHeader[] = "Ошибка при выполнении скрипта после печати накладных";

QString nakladGroup(TInvoiceKind k)
{
    return k == TInvoiceKind::Incoming ? QStringLiteral("Приходная накладная") : QStringLiteral("Расходная накладная");
}

} // namespace

// This object and its actions are children of Form, and the report manager is a child of this
// object. The manager's callbacks reach virtual methods of the derived class, so no report may run
// before the derived constructor has finished.
TInvoicePrintingBase::TInvoicePrintingBase(QWidget *Form, TInvoiceKind Kind)
    : QObject(Form), CDSPrint(std::make_unique<MemDataSet>()), FWindow(Form), FKind(Kind)
{
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->SetDataSet(CDSPrint.get());
    RepoManager->OnNeedData = [this](QObject *) { NeedRepoData(); };
    RepoManager->AfterPrint = [this](QObject *) { RepoManagerAfterPrint(); };

    // The action must be added to the window itself for its shortcut to work outside a menu.
    // WidgetWithChildrenShortcut limits the key to focus inside this window, so two open invoices
    // don't compete for F5.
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
        // PrintNaklad doesn't clear the flag itself, because the other-forms and packet runs call
        // it several times and save once at the end.
        AfterPrintNeedSave = false;
        PrintNaklad(QString(), 0, QString(), rtNone, 0);
        SaveIfNeeded();
    });
    action(NFactura, "NFactura", QStringLiteral("Счет-фактура"));
    connect(NFactura, &QAction::triggered, this, [this] { PrintFactura(); });
    action(ActionPrintOther, "ActionPrintOther", QStringLiteral("Другие формы..."), QKeySequence(Qt::CTRL | Qt::Key_F5));
    connect(ActionPrintOther, &QAction::triggered, this, [this] { PrintOther(); });
    action(ActionPrintPacket, "ActionPrintPacket", QStringLiteral("Печать пакета документов"));
    connect(ActionPrintPacket, &QAction::triggered, this, [this] { PrintPacketClick(); });
}

// CDSPrint is a member and dies before the QObject base deletes its child RepoManager, so the
// manager has to let go of the data set first.
TInvoicePrintingBase::~TInvoicePrintingBase() { RepoManager->SetDataSet(nullptr); }

// UpdateEnabled doesn't touch this action: it stays enabled on a changed document, and PrintCennik
// itself must refuse the run.
QAction *TInvoicePrintingBase::AddCennikAction()
{
    ActionPrintCennik = new QAction(QStringLiteral("Ценники, стеллажки, штрих-коды"), FWindow);
    ActionPrintCennik->setObjectName(QStringLiteral("ActionPrintCennik"));
    ActionPrintCennik->setToolTip(QStringLiteral("Печать ценников"));
    ActionPrintCennik->setShortcut(QKeySequence(Qt::Key_F10));
    ActionPrintCennik->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionPrintCennik, &QAction::triggered, this, [this] { PrintCennik(); });
    FWindow->addAction(ActionPrintCennik);
    return ActionPrintCennik;
}

void TInvoicePrintingBase::CreateCennikRefusal(const QString &Text, const QString &Header) { CreateHintW(Text, Header); }

QToolButton *TInvoicePrintingBase::AddPrintButton(QToolBar *Bar, int Position, const QList<QAction *> &More)
{
    auto *menu = new QMenu(FWindow);
    menu->setObjectName(QStringLiteral("PopupMenuPrint"));
    for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther, ActionPrintPacket})
        menu->addAction(a);
    for (QAction *a : More)
        menu->addAction(a);
    auto *button = new QToolButton(Bar);
    button->setObjectName(QStringLiteral("SpButtonPrint"));
    button->setText(QStringLiteral("Печать"));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // value() gives null for a Position outside the bar's actions, and insertWidget then appends
    // the button at the end.
    Bar->insertWidget(Bar->actions().value(Position), button);
    return button;
}

void TInvoicePrintingBase::AddTemplateMenu(QMenu *RowsMenu)
{
    NDoTemplate = new QMenu(QStringLiteral("Применить шаблон автоматизации"), FWindow);
    NDoTemplate->setObjectName(QStringLiteral("NDoTemplate"));
    const QString section = FKind == TInvoiceKind::Incoming ? QStringLiteral("in_invoices_templates") : QStringLiteral("out_invoices_templates");
    // Passing this as the context drops the items' connections when this object is destroyed, so a
    // leftover menu item can't call into it.
    auto rebuild = [this, section] { RebuildTemplateMenu(NDoTemplate, section, this, [this](const QString &n) { DoTemplate(n); }); };
    if (RowsMenu) {
        RowsMenu->addMenu(NDoTemplate);
        connect(RowsMenu, &QMenu::aboutToShow, this, rebuild);
    }
    // Filled once right away, so the menu has its items and enabled state before the first
    // opening, and also when there is no RowsMenu to trigger a rebuild.
    rebuild();
}

QString TInvoicePrintingBase::AdvNamesTable() const
{
    return FKind == TInvoiceKind::Incoming ? QStringLiteral("in_invoices_adv_names") : QStringLiteral("out_invoices_adv_names");
}

int TInvoicePrintingBase::RunDialog(QDialog &d) { return ExecDialog ? ExecDialog(d) : d.exec(); }

// FWindow turns null when the window is destroyed, and the actions, being its children, go with
// it, so they may not be touched after that. The packet action is left out and stays enabled on a
// changed document.
void TInvoicePrintingBase::UpdateEnabled()
{
    if (!FWindow)
        return;
    const bool clean = !DocIsChanged();
    for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther})
        a->setEnabled(clean);
}

// Saves by triggering the window's own action, found by its object name "ActionSave"; renaming
// that action would silently stop the saving. A disabled action means no save.
void TInvoicePrintingBase::SaveIfNeeded()
{
    if (!AfterPrintNeedSave || !FWindow)
        return;
    if (auto *save = FWindow->findChild<QAction *>(QStringLiteral("ActionSave")); save && save->isEnabled())
        save->trigger();
}

// Totals are recomputed before Execute so that the form prints current sums. VarName goes to the
// manager as AdvancedName, and RepoButton is passed to Execute unchanged.
void TInvoicePrintingBase::PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName,
                                       TReportTypes CurrentReportType, int Copies)
{
    if (!FWindow)
        return;
    RecalcTotals();
    RepoManager->CurrentReportName = CurrentReportName;
    RepoManager->CurrentReportType = CurrentReportType;
    RepoManager->GroupName = nakladGroup(FKind);
    RepoManager->AdvancedName = VarName;
    RepoManager->Copies = Copies;
    RepoManager->Execute(RepoButton);
}

void TInvoicePrintingBase::PrintFactura()
{
    if (!FWindow)
        return;
    RecalcTotals();
    AfterPrintNeedSave = false;
    // Runs after the flag is cleared and before Execute, so that what the hook prepares is ready
    // for the form and a save it requests isn't wiped.
    BeforeFactura();
    RepoManager->CurrentReportName.clear();
    RepoManager->AdvancedName.clear();
    RepoManager->GroupName = QStringLiteral("Счет-фактура");
    RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(FKind == TInvoiceKind::Incoming));
    RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(FKind == TInvoiceKind::Outgoing));
    RepoManager->Execute(0);
    SaveIfNeeded();
}

int TInvoicePrintingBase::PrintOther()
{
    if (!FWindow || !RowsActive()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return 2;
    }
    TGetNaklRepoForm dialog(FWindow, FKind);
    if (RunDialog(dialog) != QDialog::Accepted)
        return 2;
    PrintOtherAccepted(dialog);
    return 1;
}

// Prints the chosen forms in the dialog's order with one clearing of the save flag and one save
// for them all. Store comes first, so a form that raises an error doesn't prevent it.
void TInvoicePrintingBase::PrintOtherAccepted(const TGetNaklRepoForm &Dialog)
{
    Dialog.Store();
    RecalcTotals();
    const int button = Dialog.ToPrinter() ? 1 : 0;
    AfterPrintNeedSave = false;
    for (const TGetNaklRepoForm::Form &f : Dialog.Forms()) {
        switch (f.Run) {
        // These two cases print through their own methods; continue goes on to the next form of
        // the loop and skips the shared setup below.
        case TGetNaklRepoForm::frNaklad: PrintNaklad(f.Suffix, button, QString(), rtNone, 0); continue;
        case TGetNaklRepoForm::frPrihOrd: PrintPrihOrd(button); continue;
        default: break;
        }
        // The choice goes by group name and not by Run, so the hook runs for any form of this
        // group that reaches this point.
        if (f.Group == QLatin1String("Счет-фактура"))
            BeforeFactura();
        RepoManager->CurrentReportName.clear();
        RepoManager->AdvancedName.clear();
        RepoManager->GroupName = f.Group;
        if (f.Run == TGetNaklRepoForm::frGroup) {
            RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(FKind == TInvoiceKind::Incoming));
            RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(FKind == TInvoiceKind::Outgoing));
        }
        if (f.Protocol)
            RepoManager->SetVariable(QStringLiteral("VARPRINTONLYISLIVENEED"),
                                     Variant(Dialog.OnlyIsLiveNeed() ? QStringLiteral("1") : QStringLiteral("0")));
        RepoManager->Execute(button);
    }
    SaveIfNeeded();
}

// Runs the configured script after a report; a blank script name means there is nothing to do.
// During a packet or a multi-form run it can be called repeatedly, and each script receives the
// save flag as the previous one left it.
void TInvoicePrintingBase::RepoManagerAfterPrint()
{
    if (!FWindow || !DM())
        return;
    const QString name = DMIni()->ScriptInvoiceAfterPrint();
    if (name.trimmed().isEmpty())
        return;
    try {
        const bool in = FKind == TInvoiceKind::Incoming;
        QList<TInvoiceScriptVar> vars = {
            {QStringLiteral("VARInvoiceType"), QStringLiteral("integer"), Variant(in ? 0 : 1)},
            {QStringLiteral("VARIsInInvoice"), QStringLiteral("boolean"), Variant(in)},
            {QStringLiteral("VARIsOutInvoice"), QStringLiteral("boolean"), Variant(!in)},
            {QStringLiteral("VARPacketPrinting"), QStringLiteral("integer"), Variant(PacketPrinting)},
        };
        vars << DocumentScriptVars();
        vars << TInvoiceScriptVar{QStringLiteral("VARNeedSave"), QStringLiteral("boolean"), Variant(AfterPrintNeedSave)};
        ArrAdvInfoTypes fields;
        GetAdvInfoTypes(AdvNamesTable(), true, fields, DMDB());
        // The last argument names the variables to read back, so VARNeedSave is the one value
        // returned besides the additional fields.
        const TInvoiceScriptResult r = RunInvoiceScript(name, vars, fields, AdvValues(), {QStringLiteral("VARNeedSave")});
        if (!r.Ran)
            return;
        AfterPrintNeedSave = r.Values.at(QStringLiteral("VARNeedSave")).toBool();
        // All fields are written first and the document is marked changed once, after the loop.
        if (r.NeedChangeParams) {
            for (const auto &[id, value] : r.AdvInfo)
                PutAdvInfo(id, value);
            MarkChanged();
        }
    } catch (const Exception &e) {
        // The error is shown and goes no further, so a failing script doesn't stop the remaining
        // forms of a run.
        CreateHintE(e.message(), QString::fromUtf8(AfterPrintHeader));
    }
}

// Errors leave this method uncaught; when it is started from the menu, the handler in
// RebuildTemplateMenu shows them.
void TInvoicePrintingBase::DoTemplate(const QString &NameTemplate)
{
    if (!FWindow || !DM())
        return;
    ArrAdvInfoTypes fields;
    GetAdvInfoTypes(AdvNamesTable(), true, fields, DMDB());
    DoInvoiceTemplate(NameTemplate, *DMIni(), fields, [this](qint64 id, const QString &value) {
        PutAdvInfo(id, Variant(value));
        MarkChanged();
    });
}

void TInvoicePrintingBase::PrintPacketClick()
{
    if (!FWindow)
        return;
    TPacketCommand c;
    c.Kind = FKind;
    c.Window = FWindow;
    c.WindowClass = QString::fromLatin1(FWindow->metaObject()->className());
    c.SecondOrg = PacketSecondOrg();
    c.Org = PacketOrg();
    // Hands over the rows the dialog command already holds, so PrintPacket doesn't read them again
    // by ID.
    c.Print = [this](qint64 id, const QList<TPacketRow> &rows, const QString &printer, bool preview) {
        PrintPacket(id, &rows, printer, preview);
    };
    PrintPacketCommand(c, [this](TPrintNakladPacketForm &d) { return RunDialog(d); });
}

void TInvoicePrintingBase::PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview)
{
    if (!FWindow)
        return;
    // A counter and not a flag, so nested runs work: 0, 1, 2, then back to 1 and 0. The script
    // sees it as VARPacketPrinting.
    ++PacketPrinting;
    // Lowers the counter on every way out, exceptions included; otherwise later single prints
    // would look like packet prints to the script.
    struct Lower
    {
        int &n;
        ~Lower() { --n; }
    } lower{PacketPrinting};
    AfterPrintNeedSave = false;
    const QList<TPacketRow> rows = Rows ? *Rows : TPrintPackets(DMDB()).Rows(PacketID);
    RecalcTotals();
    TPacketPrintTarget t;
    t.Kind = FKind;
    t.Manager = RepoManager;
    t.PrintNaklad = [this](const QString &var, int button, const QString &name, TReportTypes type, int copies) {
        PrintNaklad(var, button, name, type, copies);
    };
    // The derived window adds its own handlers here, after the common ones are set and before any
    // row prints.
    CompletePacketTarget(t);
    PrintPacketRows(rows, PrinterName, Preview, t);
    SaveIfNeeded();
}

void RebuildTemplateMenu(QMenu *Menu, const QString &Section, QObject *Context, const std::function<void(const QString &)> &Apply)
{
    Menu->clear();
    StringList keys;
    if (DM())
        DMIni()->ReadSection(Section, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        const QString name = keys[i];
        // Name and Apply are captured by value because the item outlives this call. Errors are
        // caught here, since an exception must not escape into Qt's event handling.
        Menu->addAction(name, Context, [Apply, name] {
            try {
                Apply(name);
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Ошибка при исполнении шаблона"));
            }
        });
    }
    // Without a data module the list stays empty, so the menu ends up disabled.
    Menu->setEnabled(keys.Count() > 0);
}
