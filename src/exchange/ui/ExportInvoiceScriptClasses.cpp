/*
 * Makes the invoice exports and the trade synchronisation callable from scripts. Registration
 * hands over one module function, which declares two classes sharing a table of methods and
 * properties, and then the free synchronisation functions. A call on a script object is resolved
 * to its C++ wrapper and from there usually goes straight to the export model, so scripts can set
 * options and export with no window. When a window is wanted, it works on that same model: values
 * are copied into its controls before it appears, and a modal run copies them back.
 */
#include "ExportInvoiceScriptClasses.h"

#include "DM.h"
#include "Exceptions.h"
#include "ExportNaklTo1C.h"
#include "ExportNaklTo1CUnit.h"
#include "ExportNaklToPel.h"
#include "ExportNaklToPelUnit.h"
#include "Peloria1SyncUnit.h"
#include "ScriptRegistry.h"
#include "SyncTrade.h"

#include <QCoreApplication>

namespace {

const QString kCategory = QStringLiteral("Peloria");

// Resolves the script's object to its C++ wrapper. When the cast yields null, the script gets an
// exception with a readable text instead of a null dereference.
TExportInvoiceToPeloria &wrapper(QObject *o)
{
    auto *w = CallContext::Cast<TExportInvoiceToPeloria>(o);
    if (!w)
        throw Exception(QStringLiteral("Объект экспорта накладной не создан"));
    return *w;
}

using Getter = std::function<Variant(TExportNaklToPel &)>;
using Setter = std::function<void(TExportNaklToPel &, const Variant &)>;

// Binds a script property to two functions on the model. The lambdas keep copies of get and set
// because they outlive this call, and they look the object up at each access, so one registration
// serves all instances of the class.
void property(ClassEntry *c, const char *name, const char *type, Getter get, Setter set)
{
    c->AddProperty(
        QString::fromLatin1(name), QString::fromLatin1(type),
        [get](QObject *o, ClassEntry *, const QString &) { return get(wrapper(o).Model()); },
        [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(wrapper(o).Model(), v); });
}

void method(ClassEntry *c, const char *declaration, std::function<Variant(TExportInvoiceToPeloria &, CallContext &)> f)
{
    c->AddMethod(QString::fromLatin1(declaration),
                 [f](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return f(wrapper(o), ctx); });
}

// Declares one class; oneC chooses the wrapper that the constructor creates and the properties
// that differ. The shared handlers cast to TExportInvoiceToPeloria, which fits both classes
// because TExportInvoiceTo1C derives from it.
void exportClass(ScriptScope &s, const QString &name, bool oneC)
{
    ClassEntry *c = s.AddClass(name, QStringLiteral("TObject"));
    c->AddConstructor(QStringLiteral("constructor Create"), [name, oneC](QObject *, ClassEntry *, const QString &, CallContext &) {
        QObject *o = oneC ? static_cast<QObject *>(new TExportInvoiceTo1C(DM())) : new TExportInvoiceToPeloria(DM());
        return ScriptResult::Object(o, name);
    });
    method(c, "Procedure DoExport", [](TExportInvoiceToPeloria &w, CallContext &) {
        w.Model().DoExport();
        return Variant();
    });
    // Accepted from scripts but without effect: the window updates its own controls in Pull and
    // when the channel or format changes.
    method(c, "procedure CheckEdits", [](TExportInvoiceToPeloria &, CallContext &) { return Variant(); });
    method(c, "procedure SetCurrentInvoice(pID :Int64; IsInputDoc :boolean)", [](TExportInvoiceToPeloria &w, CallContext &ctx) {
        // The script passes the ID first and the flag second, while the model takes them the other
        // way round, hence index 1 before index 0.
        w.Model().SetCurrentInvoice(ctx.ArgBoolean(1), ctx.ArgInt64(0));
        return Variant();
    });
    method(c, "function MakeFiles: string", [](TExportInvoiceToPeloria &w, CallContext &) { return Variant(w.Model().MakeFiles()); });
    method(c, "procedure SendMail(pattachfile: string)", [](TExportInvoiceToPeloria &w, CallContext &ctx) {
        w.Model().SendMail(ctx.ArgString(0));
        return Variant();
    });
    method(c, "procedure Show", [](TExportInvoiceToPeloria &w, CallContext &) {
        w.Show();
        return Variant();
    });
    method(c, "function ShowModal :TModalResult", [](TExportInvoiceToPeloria &w, CallContext &) { return Variant(w.ShowModal()); });

    // Pointers to members let one helper serve the plain fields: boolean("UseZip",
    // &TExportNaklToPel::UseZip) yields a getter and a setter for m.UseZip.
    auto boolean = [c](const char *n, bool TExportNaklToPel::*f) {
        property(c, n, "Boolean", [f](TExportNaklToPel &m) { return Variant(m.*f); },
                 [f](TExportNaklToPel &m, const Variant &v) { m.*f = v.toBool(); });
    };
    auto text = [c](const char *n, QString TExportNaklToPel::*f) {
        property(c, n, "String", [f](TExportNaklToPel &m) { return Variant(m.*f); },
                 [f](TExportNaklToPel &m, const Variant &v) { m.*f = v.toString(); });
    };
    boolean("NeedConnect", &TExportNaklToPel::NeedConnect);
    boolean("UseZip", &TExportNaklToPel::UseZip);
    boolean("AddHeader", &TExportNaklToPel::AddHeader);
    boolean("RestoreCurrClientIni", &TExportNaklToPel::RestoreCurrClientIni);
    // Follows the windows: the 1C one has a box for this setting and hides the format list, so
    // OutputFileType below is declared for the other class.
    if (oneC)
        boolean("UseNumberAsFilename", &TExportNaklToPel::UseNumberAsFilename);
    property(c, "OutputVariant", "Integer", [](TExportNaklToPel &m) { return Variant(m.OutputVariant); },
             [](TExportNaklToPel &m, const Variant &v) {
                 // A number outside eoDir..eoMailProcessor is stored as eoNone, so a script cannot
                 // put an unknown channel into the model.
                 const int i = v.toInt();
                 m.OutputVariant = i >= eoDir && i <= eoMailProcessor ? i : eoNone;
             });
    text("OutputToDirectory", &TExportNaklToPel::Dir);
    text("OutputMailAddress", &TExportNaklToPel::Address);
    text("OutputMailTheme", &TExportNaklToPel::Theme);
    text("OutputMailBody", &TExportNaklToPel::Body);
    if (!oneC)
        property(c, "OutputFileType", "Integer", [](TExportNaklToPel &m) { return Variant(m.FileType); },
                 [](TExportNaklToPel &m, const Variant &v) { m.FileType = v.toInt(); });
    property(c, "OutputFileLanguage", "Integer", [](TExportNaklToPel &m) { return Variant(m.LD); },
             [](TExportNaklToPel &m, const Variant &v) { m.LD = v.toInt(); });
    property(c, "OutputFileLanguageName", "String", [](TExportNaklToPel &m) { return Variant(m.LanguageName()); },
             [](TExportNaklToPel &m, const Variant &v) { m.SetLanguageByName(v.toString()); });
}

void exportModule(ScriptScope &s)
{
    exportClass(s, QStringLiteral("TExportInvoiceToPeloria"), false);
    exportClass(s, QStringLiteral("TExportInvoiceTo1C"), true);
    s.AddMethod(
        QStringLiteral("procedure SyncTrade(ShowDialog :Boolean; DoToTrade :Boolean = True; DoFromTrade :Boolean = true)"),
        [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
            // The indexes follow the declaration string above, which also supplies the defaults of
            // arguments 1 and 2; change both together.
            SyncTrade(DM(), ctx.ArgBoolean(0), ctx.ArgBoolean(1), ctx.ArgBoolean(2));
            return Variant();
        },
        kCategory, QStringLiteral("Функция синхронизации с торговой программой"));
    s.AddMethod(
        QStringLiteral("procedure ShowPeloriaSync(const pAliasName :string='')"),
        [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
            ShowPeloriaSync(ctx.ArgString(0));
            return Variant();
        },
        kCategory, QStringLiteral("Функция вызывает диалог синхронизации с программой Peloria"));
    s.AddMethod(
        QStringLiteral("function DoPeloriaSync(const pAliasName :string='';  DoToPeloria :Boolean = True; DoFromPeloria :Boolean = true) :string"),
        [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
            return Variant(DoPeloriaSync(ctx.ArgString(0), ctx.ArgBoolean(1), ctx.ArgBoolean(2)));
        },
        kCategory,
        QStringLiteral("Функция выполняет синхронизацию с программой Peloria с помощью диалога и завершает работу. "
                       "Возвращает текст ошибки, если была."));
}

} // namespace

TExportInvoiceToPeloria::TExportInvoiceToPeloria(TDM *DM) : FModel(std::make_unique<TExportNaklToPel>(DM)) {}

// Lets a derived class supply its own model, which its CreateForm can then rely on.
TExportInvoiceToPeloria::TExportInvoiceToPeloria(std::unique_ptr<TExportNaklToPel> Model) : FModel(std::move(Model)) {}

TExportInvoiceToPeloria::~TExportInvoiceToPeloria()
{
    // The window goes first because its destructor calls Push, which writes into FModel; members
    // are destroyed only after this body. The QPointer is null if the window was never created or
    // has already been deleted, and deleting null does nothing.
    delete FForm.data();
}

// The window borrows the model by reference, so FModel must outlive it. Being virtual, this is
// called from Show and ShowModal and not from the constructor, where an override would not be
// reached.
TExportNaklToPelForm *TExportInvoiceToPeloria::CreateForm() { return new TExportNaklToPelForm(*FModel); }

void TExportInvoiceToPeloria::Show()
{
    if (!FForm)
        FForm = CreateForm();
    // A kept window may hold old values, since scripts change the model directly; Pull brings the
    // controls up to date.
    FForm->Pull();
    FForm->show();
}

int TExportInvoiceToPeloria::ShowModal()
{
    // Lets events already queued be handled before the modal loop starts.
    QCoreApplication::processEvents();
    if (!FForm)
        FForm = CreateForm();
    FForm->Pull();
    const int r = FForm->exec();
    // Runs whatever the result, so values edited before a cancel reach the model too.
    FForm->Push();
    // exec() gives 1 for Accepted and 0 for Rejected; the script sees 1 and 2.
    return r == QDialog::Accepted ? 1 : 2; // mrOk, mrCancel
}

TExportInvoiceTo1C::TExportInvoiceTo1C(TDM *DM) : TExportInvoiceToPeloria(std::make_unique<TExportNaklTo1C>(DM)) {}

TExportNaklToPelForm *TExportInvoiceTo1C::CreateForm()
{
    // The cast holds because the constructor above always puts a TExportNaklTo1C into FModel.
    return new TExportNaklTo1CForm(static_cast<TExportNaklTo1C &>(*FModel));
}

void RegisterExportInvoiceScriptClasses()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TExportInvoiceCallMethod"), exportModule, true);
}
