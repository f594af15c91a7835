#include "ExchangeHooks.h"

#include <utility>

namespace {

template <class Hook> Hook &hookOf()
{
    static Hook hook;
    return hook;
}

// The edit hooks share a type: a tag keeps their two slots apart.
struct ExportTag {};
struct ImportTag {};
template <class Tag> TEditInvoicesParamsHook &editHook()
{
    static TEditInvoicesParamsHook hook;
    return hook;
}

template <class Hook> Hook swapHook(Hook &slot, Hook hook)
{
    std::swap(slot, hook);
    return hook;
}

} // namespace

TGetOrgImportInvoicesMethodHook SetGetOrgImportInvoicesMethodHook(TGetOrgImportInvoicesMethodHook hook)
{
    return swapHook(hookOf<TGetOrgImportInvoicesMethodHook>(), std::move(hook));
}
TEditInvoicesParamsHook SetEditExportInvoicesParamsHook(TEditInvoicesParamsHook hook)
{
    return swapHook(editHook<ExportTag>(), std::move(hook));
}
TEditInvoicesParamsHook SetEditImportInvoicesParamsHook(TEditInvoicesParamsHook hook)
{
    return swapHook(editHook<ImportTag>(), std::move(hook));
}
TAutoExportOutInvoicesHook SetAutoExportOutInvoicesHook(TAutoExportOutInvoicesHook hook)
{
    return swapHook(hookOf<TAutoExportOutInvoicesHook>(), std::move(hook));
}
TExportOutInvoiceByScriptHook SetExportOutInvoiceByScriptHook(TExportOutInvoiceByScriptHook hook)
{
    return swapHook(hookOf<TExportOutInvoiceByScriptHook>(), std::move(hook));
}

bool GetOrgImportInvoicesMethodAvailable() { return bool(hookOf<TGetOrgImportInvoicesMethodHook>()); }
bool EditExportInvoicesParamsAvailable() { return bool(editHook<ExportTag>()); }
bool EditImportInvoicesParamsAvailable() { return bool(editHook<ImportTag>()); }
bool AutoExportOutInvoicesAvailable() { return bool(hookOf<TAutoExportOutInvoicesHook>()); }
bool ExportOutInvoiceByScriptAvailable() { return bool(hookOf<TExportOutInvoiceByScriptHook>()); }

QString GetOrgImportInvoicesMethod(qint64 IDOrg)
{
    const TGetOrgImportInvoicesMethodHook hook = hookOf<TGetOrgImportInvoicesMethodHook>();
    return hook ? hook(IDOrg) : QString();
}

bool EditExportInvoicesParams(qint64 IDOrg)
{
    const TEditInvoicesParamsHook hook = editHook<ExportTag>();
    return hook && hook(IDOrg);
}

bool EditImportInvoicesParams(qint64 IDOrg)
{
    const TEditInvoicesParamsHook hook = editHook<ImportTag>();
    return hook && hook(IDOrg);
}

QString AutoExportOutInvoices(const QList<qint64> &IDs)
{
    const TAutoExportOutInvoicesHook hook = hookOf<TAutoExportOutInvoicesHook>();
    return hook ? hook(IDs) : QString();
}

QString ExportOutInvoiceByScript(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID)
{
    const TExportOutInvoiceByScriptHook hook = hookOf<TExportOutInvoiceByScriptHook>();
    return hook ? hook(ScriptFile, VariantName, Rows, InvoiceID) : QString();
}
