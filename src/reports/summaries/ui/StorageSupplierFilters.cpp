/*
 * Binds the storage and supplier pickers to their check trees and hands the created elements and
 * helpers back to the window. A change in a picker is copied to its tree and a change in a tree to
 * its picker, both through one guard, so the echo of a copy is dropped. The guard is held by
 * address and has to live as long as the controls can call back.
 */
#include "StorageSupplierFilters.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <memory>

TStorageSupplierFilters BindStorageSupplierFilters(QObject *Context, TzvComboEdit *EditStorage, CheckTreeView *ListStorages,
                                                   CheckTreeView *ListParentOrgs, TzvComboEdit *EditSupplier,
                                                   CheckTreeView *ListSuppliers, summary_ui::TSyncGuard &Sync)
{
    TStorageSupplierFilters r;
    summary_ui::TSyncGuard *sync = &Sync;
    const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
    // The pickers' callbacks need the elements they are bound to, which exist only after binding.
    auto storage = std::make_shared<TzvRefElement *>(nullptr), supplier = std::make_shared<TzvRefElement *>(nullptr);
    // The lambda copies the shared holder, not the element, so it sees the pointer stored here
    // after binding returns.
    r.Storage = *storage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"), [=](QObject *) {
        sync->Run([=] { (*storage)->SynchronizeTo(ListStorages); });
    });
    r.Storages = new TTreeViewHelperStorages(ListStorages);
    r.Storages->GenerateList();
    r.ParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
    r.ParentOrgs->UseNull = true;
    r.ParentOrgs->GenerateList();
    if (GetAppIniFile()->UseOnlyCurrentStorage()) {
        // The pin is set before checkChanged is connected below, so it does not write into the
        // disabled picker through that handler.
        r.Storages->SetSingleCheck(GetAppIniFile()->CurrentStorage());
        EditStorage->setEnabled(false);
        ListStorages->setEnabled(false);
    }
    r.Supplier = *supplier = BindComboEditToElement(EditSupplier, orgsClass, QStringLiteral("FilterIsInOrgsOrStorage"), [=](QObject *) {
        sync->Run([=] { (*supplier)->SynchronizeTo(ListSuppliers); });
    });
    r.Suppliers = new TTreeViewHelperSuppliers(ListSuppliers);
    r.Suppliers->UseNull = true;
    r.Suppliers->GenerateList();
    TTreeViewHelper *sts = r.Storages, *sus = r.Suppliers;
    QObject::connect(sts->Model(), &TCheckTreeModel::checkChanged, Context,
                     [=](TTreeNode *) { sync->Run([=] { sts->SynchronizeTo(EditStorage); }); });
    QObject::connect(sus->Model(), &TCheckTreeModel::checkChanged, Context,
                     [=](TTreeNode *) { sync->Run([=] { sus->SynchronizeTo(EditSupplier); }); });
    return r;
}
