#pragma once
// The storage and supplier filters the balance windows share: the storage picker over the
// storages tree, the parent organisations tree (empty value accepted), the supplier picker over
// the suppliers tree (empty value accepted), each picker and its tree kept in step. With the
// local setting UseOnlyCurrentStorage only the workstation's storage is checked and the storage
// picker and tree are disabled (the tree's condition still applies).
#include "SummaryStatementWidgets.h"

class QObject;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;

struct TStorageSupplierFilters
{
    TzvRefElement *Storage = nullptr, *Supplier = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr;
};

// Binds the controls; Context owns the connections. Raises what building a tree raises.
TStorageSupplierFilters BindStorageSupplierFilters(QObject *Context, TzvComboEdit *EditStorage, CheckTreeView *ListStorages,
                                                   CheckTreeView *ListParentOrgs, TzvComboEdit *EditSupplier,
                                                   CheckTreeView *ListSuppliers, summary_ui::TSyncGuard &Sync);
