/*
 * Holds one replaceable callback per exchange operation and forwards the public calls to it.
 * Setters swap a new callback into its slot and hand back the old one, so a caller can restore it
 * later. The availability functions test the same slots that the calls read. A call without a
 * callback does nothing and gives an empty string or false where it has a result.
 */
#include "ExchangeHooks.h"

#include <utility>

namespace {

// The hook type selects the slot: each distinct type instantiates its own static. Two hooks with
// the same std::function signature are the same type even under different alias names and would
// overwrite each other, so a new hook repeating a signature needs a tag, as the edit hooks have.
template <class Hook> Hook &exchangeHookOf()
{
    static Hook hook;
    return hook;
}

// The edit hooks share a type: a tag keeps their two slots apart.
struct ExchangeExportTag {};
struct ExchangeImportTag {};
// The tag is used only as a template argument, giving the export and import instantiations
// separate statics of one type.
template <class Tag> TEditInvoicesParamsHook &exchangeEditHook()
{
    static TEditInvoicesParamsHook hook;
    return hook;
}

// The new hook arrives by value, so after the swap that parameter holds the previous one and can
// be returned. Passing an empty hook clears the slot.
template <class Hook> Hook swapExchangeHook(Hook &slot, Hook hook)
{
    std::swap(slot, hook);
    return hook;
}

} // namespace

TGetOrgImportInvoicesMethodHook SetGetOrgImportInvoicesMethodHook(TGetOrgImportInvoicesMethodHook hook)
{
    return swapExchangeHook(exchangeHookOf<TGetOrgImportInvoicesMethodHook>(), std::move(hook));
}
TEditInvoicesParamsHook SetEditExportInvoicesParamsHook(TEditInvoicesParamsHook hook)
{
    return swapExchangeHook(exchangeEditHook<ExchangeExportTag>(), std::move(hook));
}
TEditInvoicesParamsHook SetEditImportInvoicesParamsHook(TEditInvoicesParamsHook hook)
{
    return swapExchangeHook(exchangeEditHook<ExchangeImportTag>(), std::move(hook));
}
TAutoExportOutInvoicesHook SetAutoExportOutInvoicesHook(TAutoExportOutInvoicesHook hook)
{
    return swapExchangeHook(exchangeHookOf<TAutoExportOutInvoicesHook>(), std::move(hook));
}
TExportOutInvoiceByScriptHook SetExportOutInvoiceByScriptHook(TExportOutInvoiceByScriptHook hook)
{
    return swapExchangeHook(exchangeHookOf<TExportOutInvoiceByScriptHook>(), std::move(hook));
}
TImportIntoInInvoiceHook SetImportIntoInInvoiceHook(TImportIntoInInvoiceHook hook)
{
    return swapExchangeHook(exchangeHookOf<TImportIntoInInvoiceHook>(), std::move(hook));
}
TExportInvoiceWithDialogHook SetExportInvoiceWithDialogHook(TExportInvoiceWithDialogHook hook)
{
    return swapExchangeHook(exchangeHookOf<TExportInvoiceWithDialogHook>(), std::move(hook));
}
TExportInvoicesWithDialogHook SetExportInvoicesWithDialogHook(TExportInvoicesWithDialogHook hook)
{
    return swapExchangeHook(exchangeHookOf<TExportInvoicesWithDialogHook>(), std::move(hook));
}

// These tests tell a missing hook from a hook that ran and answered false or an empty string; the
// calls below give the same result for both.
bool GetOrgImportInvoicesMethodAvailable() { return bool(exchangeHookOf<TGetOrgImportInvoicesMethodHook>()); }
bool EditExportInvoicesParamsAvailable() { return bool(exchangeEditHook<ExchangeExportTag>()); }
bool EditImportInvoicesParamsAvailable() { return bool(exchangeEditHook<ExchangeImportTag>()); }
bool AutoExportOutInvoicesAvailable() { return bool(exchangeHookOf<TAutoExportOutInvoicesHook>()); }
bool ExportOutInvoiceByScriptAvailable() { return bool(exchangeHookOf<TExportOutInvoiceByScriptHook>()); }
bool ImportIntoInInvoiceAvailable() { return bool(exchangeHookOf<TImportIntoInInvoiceHook>()); }
bool ExportInvoiceWithDialogAvailable() { return bool(exchangeHookOf<TExportInvoiceWithDialogHook>()); }
bool ExportInvoicesWithDialogAvailable() { return bool(exchangeHookOf<TExportInvoicesWithDialogHook>()); }

QString GetOrgImportInvoicesMethod(qint64 IDOrg)
{
    // The hook is copied before it is called, here and in the calls below, so replacing the slot
    // while the hook is running does not destroy the function being executed.
    const TGetOrgImportInvoicesMethodHook hook = exchangeHookOf<TGetOrgImportInvoicesMethodHook>();
    return hook ? hook(IDOrg) : QString();
}

bool EditExportInvoicesParams(qint64 IDOrg)
{
    const TEditInvoicesParamsHook hook = exchangeEditHook<ExchangeExportTag>();
    // False means either no hook or a hook that answered false; the && keeps an empty hook from
    // being called.
    return hook && hook(IDOrg);
}

bool EditImportInvoicesParams(qint64 IDOrg)
{
    const TEditInvoicesParamsHook hook = exchangeEditHook<ExchangeImportTag>();
    return hook && hook(IDOrg);
}

QString AutoExportOutInvoices(const QList<qint64> &IDs)
{
    const TAutoExportOutInvoicesHook hook = exchangeHookOf<TAutoExportOutInvoicesHook>();
    // An empty result also stands for success, so a caller that must know the export really ran
    // has to ask AutoExportOutInvoicesAvailable first.
    return hook ? hook(IDs) : QString();
}

QString ExportOutInvoiceByScript(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID)
{
    const TExportOutInvoiceByScriptHook hook = exchangeHookOf<TExportOutInvoiceByScriptHook>();
    // As with the automatic export, no error text comes back when there is no hook.
    return hook ? hook(ScriptFile, VariantName, Rows, InvoiceID) : QString();
}

void ImportIntoInInvoice(const TInvoiceImportRequest &Request)
{
    const TImportIntoInInvoiceHook hook = exchangeHookOf<TImportIntoInInvoiceHook>();
    // There is no result to report here, so without a hook the request is dropped silently.
    if (hook)
        hook(Request);
}

bool ExportInvoiceWithDialog(TInvoiceExportDialog Kind, bool IsInputDoc, qint64 ID)
{
    const TExportInvoiceWithDialogHook hook = exchangeHookOf<TExportInvoiceWithDialogHook>();
    return hook && hook(Kind, IsInputDoc, ID);
}

void ExportInvoicesWithDialog(TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs, bool Selected)
{
    const TExportInvoicesWithDialogHook hook = exchangeHookOf<TExportInvoicesWithDialogHook>();
    if (hook)
        hook(Kind, IsInputDoc, IDs, Selected);
}
