#include "InInvoicePrintUnit.h"
#include "CennikBufferFill.h"

#include "AdvInfoToolBar.h"
#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "InInvoicePrintData.h"
#include "InInvoicePrintTools.h"
#include "InInvoiceUnit.h"
#include "Field.h"
#include "MemDataSet.h"
#include "PrintNakladPacketUnit.h"
#include "PrintPacketRun.h"
#include "InvoiceScriptRun.h"
#include "RepoManager.h"
#include "StringList.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DialogSection = QStringLiteral("TGetNaklRepoForm");
const char ScriptHeader[] = "Ошибка при выполнении скрипта после печати накладных";

// The boxes of the other-forms dialog in print order: right (empty: always enabled, "-": never;
// rights joined by "&" all needed), key, group, suffix, how it runs.
struct BoxDef
{
    const char *name, *caption, *right, *key, *group, *suffix;
    TGetNaklRepoForm::TFormRun run = TGetNaklRepoForm::frGroup;
};
const BoxDef InBoxes[] = {
    {"CheckNakl", "Общая форма (накладные)", "OPER:IN_INVOICES:PRINT:INVOICE", "nakl", "Приходная накладная", "", TGetNaklRepoForm::frNaklad},
    {"CheckNakl2", "Вторая форма накладной", "OPER:IN_INVOICES:PRINT:INVOICE", "nakl2", "Приходная накладная", "Var2", TGetNaklRepoForm::frNaklad},
    {"CheckFactura", "Счет-фактура", "OPER:IN_INVOICES:PRINT:FACTURA", "factura", "Счет-фактура", ""},
    {"CheckProtocol", "Протокол согласования цен", "OPER:IN_INVOICES:PRINT:PROTOCOL", "protocol", "Протокол согласования цен", ""},
    {"CheckPrintONlyIsLiveneed", "Печатать только жизненно важные", "", "onlyisliveneed", nullptr, nullptr},
    {"CheckReestr", "Реестр", "OPER:IN_INVOICES:PRINT:REGISTRY", "reestr", "Реестр цен", ""},
    {"CheckRegister", "Лист регистрации товаров", "OPER:IN_INVOICES:PRINT:REGISTRY1", "register", "Лист регистрации", ""},
    {"CheckPril", "Приложение к накладной", "OPER:IN_INVOICES:PRINT:PRIL", "pril", "Приложение", ""},
    {"CheckPrihOrd", "Приходный ордер", "-", "prihord", nullptr, nullptr},
    {"CheckShet", "Cчет на оплату", "-", "shet", nullptr, nullptr},
    {"CheckNaklCheck", "Товарный чек", "-", "naklcheck", nullptr, nullptr},
    {"CheckNaklFinance", "Общая форма, разбитая по источникам финансирования", "", "naklFinance", nullptr, nullptr},
    {"CheckToPrinter", "Выводить сразу на принтер", "", "InPrinter", nullptr, nullptr},
};
const BoxDef OutBoxes[] = {
    {"CheckNakl", "Общая форма (накладные)", "OPER:OUT_INVOICES:PRINT:INVOICE", "nakl", "Расходная накладная", "", TGetNaklRepoForm::frNaklad},
    {"CheckNakl2", "Вторая форма накладной", "OPER:OUT_INVOICES:PRINT:INVOICE", "nakl2", "Расходная накладная", "Var2", TGetNaklRepoForm::frNaklad},
    {"CheckFactura", "Счет-фактура", "OPER:OUT_INVOICES:PRINT:FACTURA", "factura", "Счет-фактура", ""},
    {"CheckProtocol", "Протокол согласования цен", "OPER:OUT_INVOICES:PRINT:PROTOCOL", "protocol", "Протокол согласования цен", ""},
    {"CheckPrintONlyIsLiveneed", "Печатать только жизненно важные", "", "onlyisliveneed", nullptr, nullptr},
    {"CheckReestr", "Реестр", "OPER:OUT_INVOICES:PRINT:REGISTRY", "reestr", "Реестр цен", ""},
    {"CheckRegister", "Лист регистрации товаров", "OPER:OUT_INVOICES:PRINT:REGISTRY1", "register", "Лист регистрации", ""},
    {"CheckShet", "Cчет на оплату", "OPER:OUT_INVOICES:PRINT:SHET", "shet", "Счет", "", TGetNaklRepoForm::frPlain},
    {"CheckPril", "Приложение к накладной", "OPER:OUT_INVOICES:PRINT:PRIL", "pril", "Приложение", ""},
    {"CheckPrihOrd", "Приходный ордер", "MONEYS:PAY&OPER:OUT_INVOICES:PRINT", "prihord", "Приходный ордер", "", TGetNaklRepoForm::frPrihOrd},
    {"CheckNaklCheck", "Товарный чек", "OPER:OUT_INVOICES:PRINT:PAY_CHECK", "naklcheck", "Товарный чек", "", TGetNaklRepoForm::frPlain},
    {"CheckNaklFinance", "Общая форма, разбитая по источникам финансирования", "OPER:OUT_INVOICES:PRINT:INVOICE", "naklFinance",
     "Расходная накладная", "", TGetNaklRepoForm::frPlain},
    {"CheckToPrinter", "Выводить сразу на принтер", "", "InPrinter", nullptr, nullptr},
};

struct BoxList
{
    const BoxDef *b, *e;
    const BoxDef *begin() const { return b; }
    const BoxDef *end() const { return e; }
};
BoxList boxesOf(TInvoiceKind k)
{
    if (k == TInvoiceKind::Incoming)
        return {std::begin(InBoxes), std::end(InBoxes)};
    return {std::begin(OutBoxes), std::end(OutBoxes)};
}

bool policy(const QString &key) { return UserProgram()->CheckPolicy(key); }

// Every right of an "&" list.
bool allowed(const QString &rights)
{
    if (rights.isEmpty())
        return true;
    if (rights == QLatin1String("-"))
        return false;
    for (const QString &r : rights.split(QLatin1Char('&')))
        if (!policy(r))
            return false;
    return true;
}

} // namespace

// ---- the other-forms dialog ---------------------------------------------------------

TGetNaklRepoForm::TGetNaklRepoForm(QWidget *parent, TInvoiceKind Kind) : QDialog(parent), FKind(Kind)
{
    setObjectName(QStringLiteral("GetNaklRepoForm"));
    setWindowTitle(QStringLiteral("Печать"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("  Укажите тип документа:"), this));
    TAppIniFile &ini = *GetAppIniFile();
    for (const BoxDef &b : boxesOf(FKind)) {
        auto *c = new QCheckBox(QString::fromUtf8(b.caption), this);
        c->setObjectName(QString::fromLatin1(b.name));
        const QString right = QString::fromLatin1(b.right);
        c->setEnabled(allowed(right));
        c->setChecked(right != QLatin1String("-")
                      && ini.ReadBool(DialogSection, QString::fromLatin1(b.key) + QLatin1Char('1'), false));
        l->addWidget(c);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("Выделить все"), this);
    connect(all, &QAction::triggered, this, [this] { SetAll(true); });
    auto *none = new QAction(QStringLiteral("Снять все галочки"), this);
    connect(none, &QAction::triggered, this, [this] { SetAll(false); });
    addAction(all);
    addAction(none);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

QCheckBox *TGetNaklRepoForm::Box(const char *Name) const { return findChild<QCheckBox *>(QString::fromLatin1(Name)); }

void TGetNaklRepoForm::SetAll(bool Checked)
{
    for (const BoxDef &b : boxesOf(FKind))
        if (QByteArray(b.name) != "CheckToPrinter")
            Box(b.name)->setChecked(Checked);
}

QList<TGetNaklRepoForm::Form> TGetNaklRepoForm::Forms() const
{
    QList<Form> out;
    for (const BoxDef &b : boxesOf(FKind)) {
        const QCheckBox *c = Box(b.name);
        if (b.group && c->isEnabled() && c->isChecked())
            out << Form{QString::fromUtf8(b.group), QString::fromLatin1(b.suffix), QByteArray(b.name) == "CheckProtocol", b.run};
    }
    return out;
}

bool TGetNaklRepoForm::ToPrinter() const
{
    const QCheckBox *c = Box("CheckToPrinter");
    return c->isEnabled() && c->isChecked();
}

bool TGetNaklRepoForm::OnlyIsLiveNeed() const { return Box("CheckPrintONlyIsLiveneed")->isChecked(); }

void TGetNaklRepoForm::Store() const
{
    TAppIniFile &ini = *GetAppIniFile();
    for (const BoxDef &b : boxesOf(FKind))
        ini.WriteBool(DialogSection, QString::fromLatin1(b.key) + QLatin1Char('1'), Box(b.name)->isChecked());
}

// ---- the window's printing ----------------------------------------------------------

TInInvoicePrinting::TInInvoicePrinting(TInInvoiceForm *Form) : QObject(Form), CDSPrint(std::make_unique<MemDataSet>()), FForm(Form)
{
    setObjectName(QStringLiteral("InInvoicePrinting"));
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->SetDataSet(CDSPrint.get());
    RepoManager->OnNeedData = [this](QObject *) { NeedRepoData(); };
    RepoManager->AfterPrint = [this](QObject *) { RepoManagerAfterPrint(); };

    ActionPrintNaklad = new QAction(QStringLiteral("Накладная"), Form);
    ActionPrintNaklad->setObjectName(QStringLiteral("ActionPrintNaklad"));
    ActionPrintNaklad->setShortcut(QKeySequence(Qt::Key_F5));
    ActionPrintNaklad->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionPrintNaklad, &QAction::triggered, this, [this] {
        AfterPrintNeedSave = false;
        PrintNaklad(QString(), 0, QString(), rtNone, 0);
        saveIfNeeded();
    });
    NFactura = new QAction(QStringLiteral("Счет-фактура"), Form);
    NFactura->setObjectName(QStringLiteral("NFactura"));
    connect(NFactura, &QAction::triggered, this, [this] { PrintFactura(); });
    ActionPrintOther = new QAction(QStringLiteral("Другие формы..."), Form);
    ActionPrintOther->setObjectName(QStringLiteral("ActionPrintOther"));
    ActionPrintOther->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    ActionPrintOther->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionPrintOther, &QAction::triggered, this, [this] { PrintOther(); });
    SpButtonSetSertifName = new QAction(QStringLiteral("Серт.органы"), Form);
    SpButtonSetSertifName->setObjectName(QStringLiteral("SpButtonSetSertifName"));
    connect(SpButtonSetSertifName, &QAction::triggered, this, [this] { SetSertifNames(); });
    ActionPrintCennik = new QAction(QStringLiteral("Ценники, стеллажки, штрих-коды"), Form);
    ActionPrintCennik->setObjectName(QStringLiteral("ActionPrintCennik"));
    ActionPrintCennik->setToolTip(QStringLiteral("Печать ценников"));
    ActionPrintCennik->setShortcut(QKeySequence(Qt::Key_F10));
    ActionPrintCennik->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionPrintCennik, &QAction::triggered, this, [this] { PrintCennik(); });
    ActionPrintPacket = new QAction(QStringLiteral("Печать пакета документов"), Form);
    ActionPrintPacket->setObjectName(QStringLiteral("ActionPrintPacket"));
    connect(ActionPrintPacket, &QAction::triggered, this, [this] { PrintPacketClick(); });
    for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther, SpButtonSetSertifName, ActionPrintCennik, ActionPrintPacket})
        Form->addAction(a);
    // "Печать" on the window's tool bar drops down the print menu; "Серт.органы" beside it.
    if (auto *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolBarMain"))) {
        auto *menu = new QMenu(Form);
        menu->setObjectName(QStringLiteral("PopupMenuPrint"));
        menu->addAction(ActionPrintNaklad);
        menu->addAction(NFactura);
        menu->addAction(ActionPrintOther);
        menu->addAction(ActionPrintPacket);
        menu->addAction(ActionPrintCennik);
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("SpButtonPrint"));
        button->setText(QStringLiteral("Печать"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        // After "Новая", "Сохранить" and "Сверка", where the window's width keeps it in sight.
        QAction *before = bar->actions().value(3);
        bar->insertWidget(before, button);
        bar->addAction(SpButtonSetSertifName);
    }

    NDoTemplate = new QMenu(QStringLiteral("Применить шаблон автоматизации"), Form);
    NDoTemplate->setObjectName(QStringLiteral("NDoTemplate"));
    if (auto *rows = Form->findChild<QMenu *>(QStringLiteral("PopupMenuNaklForm"))) {
        rows->addMenu(NDoTemplate);
        connect(rows, &QMenu::aboutToShow, this, [this] { rebuildTemplates(); });
    }
    rebuildTemplates();

    // The print items follow the changed flag of the document.
    InInvoiceDocument &doc = Form->Document();
    auto previous = doc.OnChanged;
    doc.OnChanged = [this, previous] {
        if (previous)
            previous();
        UpdateEnabled();
    };
    UpdateEnabled();
}

void TInInvoicePrinting::PrintCennik()
{
    if (!FForm)
        return;
    InInvoiceDocument &doc = FForm->Document();
    const QString header = QStringLiteral("Внимание!");
    if (!doc.TaThis.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"), header);
        return;
    }
    if (doc.TaThis.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"), header);
        return;
    }
    if (doc.DocIsChanged()) {
        CreateHintW(QStringLiteral("Необходимо сохранить накладную"), header);
        return;
    }
    TCennikFillRows rows;
    rows.Rows = &doc.TaThis;
    rows.AnySelected = !doc.SelectedRows.isEmpty();
    rows.IsSelected = [&doc](const DataSet &r) {
        return doc.SelectedRows.contains(r.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt());
    };
    FillCennikBufferFromInvoice(rows, CennikState, true);
}

TInInvoicePrinting::~TInInvoicePrinting()
{
    RepoManager->SetDataSet(nullptr);
}

void TInInvoicePrinting::UpdateEnabled()
{
    if (!FForm)
        return;
    const bool clean = !FForm->Document().DocIsChanged();
    for (QAction *a : {ActionPrintNaklad, NFactura, ActionPrintOther})
        a->setEnabled(clean);
}

void TInInvoicePrinting::saveIfNeeded()
{
    if (!AfterPrintNeedSave || !FForm)
        return;
    if (auto *save = FForm->findChild<QAction *>(QStringLiteral("ActionSave")); save && save->isEnabled())
        save->trigger();
}

void TInInvoicePrinting::PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName,
                                     TReportTypes CurrentReportType, int Copies)
{
    if (!FForm)
        return;
    if (!FForm->Document().AutoShowSumma())
        FForm->ShowSummary();
    RepoManager->CurrentReportName = CurrentReportName;
    RepoManager->CurrentReportType = CurrentReportType;
    RepoManager->GroupName = QStringLiteral("Приходная накладная");
    RepoManager->AdvancedName = VarName;
    RepoManager->Copies = Copies;
    RepoManager->Execute(RepoButton);
}

void TInInvoicePrinting::PrintFactura()
{
    if (!FForm)
        return;
    if (!FForm->Document().AutoShowSumma())
        FForm->ShowSummary();
    AfterPrintNeedSave = false;
    RepoManager->CurrentReportName.clear();
    RepoManager->AdvancedName.clear();
    RepoManager->GroupName = QStringLiteral("Счет-фактура");
    RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(true));
    RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(false));
    RepoManager->Execute(0);
    saveIfNeeded();
}

int TInInvoicePrinting::PrintOther()
{
    if (!FForm || !FForm->Document().TaThis.Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return 2;
    }
    TGetNaklRepoForm dialog(FForm);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    PrintOtherAccepted(dialog);
    return 1;
}

void TInInvoicePrinting::PrintOtherAccepted(const TGetNaklRepoForm &Dialog)
{
    Dialog.Store();
    if (!FForm->Document().AutoShowSumma())
        FForm->ShowSummary();
    const int button = Dialog.ToPrinter() ? 1 : 0;
    AfterPrintNeedSave = false;
    for (const TGetNaklRepoForm::Form &f : Dialog.Forms()) {
        if (f.Run == TGetNaklRepoForm::frNaklad) {
            PrintNaklad(f.Suffix, button, QString(), rtNone, 0);
            continue;
        }
        RepoManager->CurrentReportName.clear();
        RepoManager->AdvancedName.clear();
        RepoManager->GroupName = f.Group;
        RepoManager->SetVariable(QStringLiteral("IsInInvoice"), Variant(true));
        RepoManager->SetVariable(QStringLiteral("IsOutInvoice"), Variant(false));
        if (f.Protocol)
            RepoManager->SetVariable(QStringLiteral("VARPRINTONLYISLIVENEED"),
                                     Variant(Dialog.OnlyIsLiveNeed() ? QStringLiteral("1") : QStringLiteral("0")));
        RepoManager->Execute(button);
    }
    saveIfNeeded();
}

void TInInvoicePrinting::NeedRepoData()
{
    if (!FForm)
        return;
    InInvoiceDocument &doc = FForm->Document();
    InInvoiceCopyPrintRows(doc, *CDSPrint);
    for (const auto &[name, value] : InInvoicePrintVariables(doc, DM() ? DM()->GetDB() : nullptr))
        RepoManager->SetVariable(name, value);
}

void TInInvoicePrinting::RepoManagerAfterPrint()
{
    if (!FForm || !DM())
        return;
    const QString name = DM()->Ini()->ScriptInvoiceAfterPrint();
    if (name.trimmed().isEmpty())
        return;
    InInvoiceDocument &doc = FForm->Document();
    try {
        const QList<TInvoiceScriptVar> vars = {
            {QStringLiteral("VARInvoiceType"), QStringLiteral("integer"), Variant(0)},
            {QStringLiteral("VARIsInInvoice"), QStringLiteral("boolean"), Variant(true)},
            {QStringLiteral("VARIsOutInvoice"), QStringLiteral("boolean"), Variant(false)},
            {QStringLiteral("VARPacketPrinting"), QStringLiteral("integer"), Variant(PacketPrinting)},
            {QStringLiteral("VARDATE_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.DateDoc)},
            {QStringLiteral("VARTIME_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.FActiveTimeDoc)},
            {QStringLiteral("VARNUMBER_DOC"), QStringLiteral("string"), Variant(doc.NumberDoc)},
            {QStringLiteral("VARID_STORAGE"), QStringLiteral("int64"), Variant(doc.IDStorage)},
            {QStringLiteral("VARID"), QStringLiteral("int64"), Variant(doc.ActiveID())},
            {QStringLiteral("VARNeedSave"), QStringLiteral("boolean"), Variant(AfterPrintNeedSave)},
        };
        ArrAdvInfoTypes fields;
        GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, fields, DM()->GetDB());
        const TInvoiceScriptResult r = RunInvoiceScript(name, vars, fields, doc.AdvInfoValues, {QStringLiteral("VARNeedSave")});
        if (!r.Ran)
            return;
        AfterPrintNeedSave = r.Values.at(QStringLiteral("VARNeedSave")).toBool();
        if (r.NeedChangeParams) {
            for (const auto &[id, value] : r.AdvInfo) {
                doc.AdvInfoValues[id] = value;
                if (QWidget *bar = FForm->AdvBar())
                    SetAdvInfoValue(bar, id, value);
            }
            doc.SetDocIsChanged(true);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString::fromUtf8(ScriptHeader));
    }
}

void RebuildTemplateMenu(QMenu *Menu, const QString &Section, QObject *Context, const std::function<void(const QString &)> &Apply)
{
    Menu->clear();
    StringList keys;
    if (DM())
        DM()->Ini()->ReadSection(Section, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        const QString name = keys[i];
        Menu->addAction(name, Context, [Apply, name] {
            try {
                Apply(name);
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Ошибка при исполнении шаблона"));
            }
        });
    }
    Menu->setEnabled(keys.Count() > 0);
}

void TInInvoicePrinting::rebuildTemplates()
{
    RebuildTemplateMenu(NDoTemplate, QString::fromLatin1(InInvoiceTemplatesSection), this, [this](const QString &name) { DoTemplate(name); });
}

void TInInvoicePrinting::DoTemplate(const QString &NameTemplate)
{
    if (!FForm || !DM())
        return;
    ArrAdvInfoTypes fields;
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, fields, DM()->GetDB());
    InInvoiceDocument &doc = FForm->Document();
    DoInvoiceTemplate(NameTemplate, *DM()->Ini(), fields, [&](qint64 id, const QString &value) {
        doc.AdvInfoValues[id] = Variant(value);
        if (QWidget *bar = FForm->AdvBar())
            SetAdvInfoValue(bar, id, Variant(value));
        doc.SetDocIsChanged(true);
    });
}

void TInInvoicePrinting::SetSertifNames()
{
    if (!FForm || !FForm->Document().TaThis.Active())
        return;
    QDialog d(FForm);
    d.setWindowTitle(QStringLiteral("Укажите параметры:"));
    auto *l = new QVBoxLayout(&d);
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = QStringLiteral("TConfirmVarSertForm");
    auto box = [&](const char *name, const char *caption, const char *key, bool def) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), &d);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(ini.ReadBool(section, QString::fromLatin1(key), def));
        l->addWidget(c);
        return c;
    };
    QCheckBox *sertif = box("CheckSertif", "Расставить наименования органов сертификации", "Sertif", true);
    QCheckBox *analize = box("CheckAnalize", "Расставить наименования органов, выдающих анализы", "Analize", false);
    QCheckBox *clear = box("CheckClearFields", "Очищать уже заполненные поля", "ClearFields", false);
    auto *buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(buttons);
    const bool ok = d.exec() == QDialog::Accepted;
    ini.WriteBool(section, QStringLiteral("Sertif"), sertif->isChecked());
    ini.WriteBool(section, QStringLiteral("Analize"), analize->isChecked());
    ini.WriteBool(section, QStringLiteral("ClearFields"), clear->isChecked());
    if (!ok || (!sertif->isChecked() && !analize->isChecked()))
        return;
    MemDataSet &rows = FForm->Document().TaThis;
    const Variant current = rows.IsEmpty() ? Variant() : rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsVariant();
    {
        TMyWait wait(QStringLiteral("Идет анализ данных"));
        SetCertifierNames(rows, sertif->isChecked(), analize->isChecked(), clear->isChecked(), DM()->GetDB());
    }
    try {
        if (!current.isNullOrEmpty())
            rows.Locate(QStringLiteral("IDPRIMARY"), current);
    } catch (const Exception &) {
    }
}

void TInInvoicePrinting::PrintPacketClick()
{
    if (!FForm)
        return;
    InInvoiceDocument &doc = FForm->Document();
    TPacketCommand c;
    c.Kind = TInvoiceKind::Incoming;
    c.Window = FForm;
    c.WindowClass = QString::fromLatin1(FForm->metaObject()->className());
    auto *consignor = FForm->findChild<QWidget *>(QStringLiteral("EditConsignor"));
    c.SecondOrg = consignor && consignor->isEnabled() ? doc.IDConsignor : 0;
    c.Org = doc.IDOrg;
    c.Print = [this](qint64 id, const QList<TPacketRow> &rows, const QString &printer, bool preview) {
        PrintPacket(id, &rows, printer, preview);
    };
    PrintPacketCommand(c);
}

void TInInvoicePrinting::PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview)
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
    if (!FForm->Document().AutoShowSumma())
        FForm->ShowSummary();
    TPacketPrintTarget t;
    t.Kind = TInvoiceKind::Incoming;
    t.Manager = RepoManager;
    t.PrintNaklad = [this](const QString &var, int button, const QString &name, TReportTypes type, int copies) {
        PrintNaklad(var, button, name, type, copies);
    };
    PrintPacketRows(rows, PrinterName, Preview, t);
    saveIfNeeded();
}

void TInInvoicePrinting::SetActiveID(qint64 ID)
{
    if (FForm)
        FForm->SetID(ID);
}

void TInInvoicePrinting::CloseInvoice(bool WithoutSave)
{
    if (FForm && FForm->Document().CloseInvoice(WithoutSave))
        FForm->SetCaption();
}

TInInvoicePrinting *InstallInInvoicePrinting(TInInvoiceForm *Form)
{
    if (!Form)
        return nullptr;
    if (auto *p = Form->findChild<TInInvoicePrinting *>(QStringLiteral("InInvoicePrinting"), Qt::FindDirectChildrenOnly))
        return p;
    return new TInInvoicePrinting(Form);
}
