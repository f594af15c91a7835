/*
 * Exposes the supplier-file import to scripts. RegisterImportInvoicesScripts hands
 * AddImportInvoicesModule to the module list as a callback, which declares two methods and two
 * constants in the scope it is given. Both methods share DispatchImportInvoices, which picks the
 * C++ function by the method's name.
 */
#include "ImportInvoicesScripts.h"

#include "AutoSaveInvoices.h"
#include "DMQueries.h"
#include "ImportDataset.h"
#include "ScriptRegistry.h"
#include "SupplierFileImport.h"

namespace {

Variant DispatchImportInvoices(QObject *, ClassEntry *, const QString &name, CallContext &c)
{
    // Upper-casing makes the comparison independent of the case in which the name arrives; a name
    // that matches neither branch ends in an empty Variant.
    const QString n = name.toUpper();
    if (n == QLatin1String("IMPORTINVOICE")) {
        ImportInvoice(DM(), c.ArgInt64(0), c.ArgString(1));
        return Variant();
    }
    if (n == QLatin1String("AUTOSAVEINVOICES"))
        return Variant(qint32(AutoSaveInvoices(c.ArgString(0), c.ArgBoolean(1), c.ArgString(2), c.ArgBoolean(3), c.ArgString(4))));
    return Variant();
}

void AddImportInvoicesModule(ScriptScope &scope)
{
    const QString cat = QStringLiteral("Peloria");
    scope.AddMethod(QStringLiteral("procedure ImportInvoice(ID_ORG :int64; FileName :string)"), DispatchImportInvoices, cat,
                    QStringLiteral("Импорт накладной в реестр импортируемых накладных"));
    // DispatchImportInvoices reads these arguments by position, 0 to 4, so a change of order or
    // type here must be repeated there.
    scope.AddMethod(QStringLiteral("function AutoSaveInvoices(IDList :string; DisablePriceWarnings :boolean; Comments :string = ''; "
                                   "NoHints :boolean = false; CheckBSGroups :string = '') :integer"),
                    DispatchImportInvoices, cat,
                    QStringLiteral("Автоматический генератор накладных из реестра импортируемых накладных"));
    scope.AddConst(QStringLiteral("MARKS_ARRAY_DELIMITER"), QStringLiteral("string"), Variant(QStringLiteral("\r\n")));
    scope.AddConst(QStringLiteral("MARKS_ARRAY_INTERNAL_DELIMITER"), QStringLiteral("string"), Variant(importds::Delim));
}

} // namespace

void RegisterImportInvoicesScripts()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("ImportInvoiceUnit.Tcallmethodclass"),
                                         AddImportInvoicesModule, true);
}
