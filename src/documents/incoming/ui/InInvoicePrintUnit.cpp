/*
 * Chooses and feeds the printed forms of the incoming invoice window. A table of boxes, picked by
 * invoice kind, sets the captions, rights, settings keys and print order of a dialog, and the
 * dialog turns its ticks into a list of forms to run. The printing object attaches itself to the
 * window, adds actions to the tool bar and menu it finds by object name, and fills the report data
 * from the window's document whenever it is asked. The certifier names go the other way: that pass
 * writes into the document's own rows.
 */
#include "InInvoicePrintUnit.h"
#include "CennikBufferFill.h"

#include "AdvInfoToolBar.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "InInvoicePrintData.h"
#include "InInvoicePrintTools.h"
#include "InInvoiceUnit.h"
#include "Field.h"
#include "MemDataSet.h"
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

// The certifier dialog further down keeps its ticks under a section of its own.
const QString DialogSection = QStringLiteral("TGetNaklRepoForm");

// The boxes of the other-forms dialog in print order: right (empty: always enabled, "-": never;
// rights joined by "&" all needed), key, group, suffix, how it runs.
struct BoxDef
{
    // A null group marks a box that yields no form; Forms tests it before it reads the suffix,
    // which is null in the same entries.
    const char *name, *caption, *right, *key, *group, *suffix;
    TGetNaklRepoForm::TFormRun run = TGetNaklRepoForm::frGroup;
};
// The entry order is both the order on screen and the order of printing. Both tables need the
// entries "CheckToPrinter" and "CheckPrintONlyIsLiveneed", because the dialog looks these up by
// name and uses the result without a null test.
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
// Names and keys match the incoming table, while rights, groups and order differ: here the payment
// invoice comes before the supplement, and the receipt order needs two rights at once.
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

// Two pointers into one of the static tables, with begin and end so that a range loop can walk
// either. It owns nothing and is cheap to return by value.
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
    // The two special values are settled before the split, since neither is a policy key to look
    // up.
    if (rights.isEmpty())
        return true;
    if (rights == QLatin1String("-"))
        return false;
    // "MONEYS:PAY&OPER:OUT_INVOICES:PRINT" gives the keys "MONEYS:PAY" and
    // "OPER:OUT_INVOICES:PRINT"; the first one refused ends the loop. The colons belong to the
    // keys and are not split.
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
    // One box for each table entry. The object name set here is what Box searches for later, so it
    // has to stay equal to the table's name.
    for (const BoxDef &b : boxesOf(FKind)) {
        auto *c = new QCheckBox(QString::fromUtf8(b.caption), this);
        c->setObjectName(QString::fromLatin1(b.name));
        const QString right = QString::fromLatin1(b.right);
        c->setEnabled(allowed(right));
        // The settings key is the table's key with "1" added, so "nakl" is read from "nakl1" and a
        // missing value counts as clear. A box marked "-" comes up clear whatever is stored, while
        // one disabled for lack of a right still shows its remembered tick.
        c->setChecked(right != QLatin1String("-")
                      && ini.ReadBool(DialogSection, QString::fromLatin1(b.key) + QLatin1Char('1'), false));
        l->addWidget(c);
    }
    // Under this policy Qt builds the context menu from the dialog's own actions, so the two added
    // below need no menu object.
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

// Searches the dialog's children by object name and gives null for a name that is not there. The
// callers here use the result directly, so they must pass names from the tables.
QCheckBox *TGetNaklRepoForm::Box(const char *Name) const { return findChild<QCheckBox *>(QString::fromLatin1(Name)); }

// Disabled boxes are changed too; Forms tests the enabled state separately, so ticking them adds
// nothing to the print list. The printer choice keeps what the user set.
void TGetNaklRepoForm::SetAll(bool Checked)
{
    for (const BoxDef &b : boxesOf(FKind))
        if (QByteArray(b.name) != "CheckToPrinter")
            Box(b.name)->setChecked(Checked);
}

// Walks the table, not the widgets, so the result follows the print order. A ticked "CheckNakl2"
// of an outgoing invoice becomes the group "Расходная накладная" with suffix "Var2", no protocol
// flag and the run frNaklad.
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

// No enabled test is needed here: the entry has an empty right in both tables, so its box is never
// disabled by the constructor.
bool TGetNaklRepoForm::OnlyIsLiveNeed() const { return Box("CheckPrintONlyIsLiveneed")->isChecked(); }

// Writes the state of each box of the table, forms and options alike, under the same keys the
// constructor reads.
void TGetNaklRepoForm::Store() const
{
    TAppIniFile &ini = *GetAppIniFile();
    for (const BoxDef &b : boxesOf(FKind))
        ini.WriteBool(DialogSection, QString::fromLatin1(b.key) + QLatin1Char('1'), Box(b.name)->isChecked());
}

// ---- the window's printing ----------------------------------------------------------

TInInvoicePrinting::TInInvoicePrinting(TInInvoiceForm *Form) : TInvoicePrintingOf(Form, TInvoiceKind::Incoming)
{
    // InstallInInvoicePrinting looks for this very name to tell whether the window already has its
    // printing.
    setObjectName(QStringLiteral("InInvoicePrinting"));
    // Parented to the window, so the action lives as long as the window does; the click is handled
    // by this object.
    SpButtonSetSertifName = new QAction(QStringLiteral("Серт.органы"), Form);
    SpButtonSetSertifName->setObjectName(QStringLiteral("SpButtonSetSertifName"));
    connect(SpButtonSetSertifName, &QAction::triggered, this, [this] { SetSertifNames(); });
    AddCennikAction();
    Form->addAction(SpButtonSetSertifName);
    // "Печать" on the window's tool bar drops down the print menu after "Новая", "Сохранить" and
    // "Сверка", where the window's width keeps it in sight; "Серт.органы" beside it.
    if (auto *bar = Form->findChild<QToolBar *>(QStringLiteral("ToolBarMain"))) {
        AddPrintButton(bar, 3, {ActionPrintCennik});
        bar->addAction(SpButtonSetSertifName);
    }
    AddTemplateMenu(Form->findChild<QMenu *>(QStringLiteral("PopupMenuNaklForm")));

    FollowChanges();
}

// Refills the print copy from the document and then passes the variables one by one to the report
// manager. Without a data module both helpers get a null database, and without a window nothing is
// touched.
void TInInvoicePrinting::NeedRepoData()
{
    if (!FForm)
        return;
    InInvoiceDocument &doc = FForm->Document();
    InInvoiceCopyPrintRows(doc, *CDSPrint, DM() ? DMDB() : nullptr);
    for (const auto &[name, value] : InInvoicePrintVariables(doc, DM() ? DMDB() : nullptr))
        RepoManager->SetVariable(name, value);
}

// The consignor counts only while its edit exists and is enabled. The window's SetCaption disables
// that edit when no document is open or the header is locked, and the answer is then 0.
qint64 TInInvoicePrinting::PacketSecondOrg()
{
    auto *consignor = FForm->findChild<QWidget *>(QStringLiteral("EditConsignor"));
    return consignor && consignor->isEnabled() ? FForm->Document().IDConsignor : 0;
}

// Values are read from the document at the time of the call, each with the type name the script
// declares it by. The names are part of what scripts see, so renaming one breaks scripts that use
// it.
QList<TInvoiceScriptVar> TInInvoicePrinting::DocumentScriptVars()
{
    InInvoiceDocument &doc = FForm->Document();
    return {
        {QStringLiteral("VARDATE_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.DateDoc)},
        {QStringLiteral("VARTIME_DOC"), QStringLiteral("tdatetime"), Variant::fromDateTime(doc.FActiveTimeDoc)},
        {QStringLiteral("VARNUMBER_DOC"), QStringLiteral("string"), Variant(doc.NumberDoc)},
        {QStringLiteral("VARID_STORAGE"), QStringLiteral("int64"), Variant(doc.IDStorage)},
        {QStringLiteral("VARID"), QStringLiteral("int64"), Variant(doc.ActiveID())},
    };
}

void TInInvoicePrinting::MarkChanged() { FForm->Document().SetDocIsChanged(true); }

void TInInvoicePrinting::SetSertifNames()
{
    if (!FForm || !FForm->Document().TaThis.Active())
        return;
    QDialog d(FForm);
    d.setWindowTitle(QStringLiteral("Укажите параметры:"));
    auto *l = new QVBoxLayout(&d);
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = QStringLiteral("TConfirmVarSertForm");
    // Makes one box, preset from its settings key or from the given default, and returns it so its
    // state can be read after the dialog closes.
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
    // The ticks are remembered before the result is looked at, so they are kept after a cancel
    // too.
    ini.WriteBool(section, QStringLiteral("Sertif"), sertif->isChecked());
    ini.WriteBool(section, QStringLiteral("Analize"), analize->isChecked());
    ini.WriteBool(section, QStringLiteral("ClearFields"), clear->isChecked());
    // Clearing alone starts nothing: at least one of the two kinds of names has to be ticked.
    if (!ok || (!sertif->isChecked() && !analize->isChecked()))
        return;
    MemDataSet &rows = FForm->Document().TaThis;
    // The pass over the rows may move the cursor, so the current row is remembered by its key; an
    // empty table gives an empty value and no search afterwards.
    const Variant current = rows.IsEmpty() ? Variant() : rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsVariant();
    {
        // The braces end the waiting message as soon as the names are set, before the cursor is
        // put back.
        TMyWait wait(QStringLiteral("Идет анализ данных"));
        SetCertifierNames(rows, sertif->isChecked(), analize->isChecked(), clear->isChecked(), DMDB());
    }
    // Failing to return to the old row is ignored, since the names have been set by then and only
    // the cursor position is lost.
    try {
        if (!current.isNullOrEmpty())
            rows.Locate(QStringLiteral("IDPRIMARY"), current);
    } catch (const Exception &) {
    }
}

TInInvoicePrinting *InstallInInvoicePrinting(TInInvoiceForm *Form)
{
    if (!Form)
        return nullptr;
    // Finds the earlier object among the window's direct children by the name given in the
    // constructor. Changing that name or the object's parent would let a second printing be
    // installed.
    if (auto *p = Form->findChild<TInInvoicePrinting *>(QStringLiteral("InInvoicePrinting"), Qt::FindDirectChildrenOnly))
        return p;
    return new TInInvoicePrinting(Form);
}
