#pragma once
// The binding commands of the MDLP organisation windows ("Организации в МДЛП" and "Доверенные
// организации в МДЛП"): a found organisation or one of its places bound to our organisations
// book (ORGS.MDLP_SYS_ID, ORGS.MDLP_STORAGE_ID) through the counterparty pick, and the binding
// removed, each with its questions and announcements. Both windows keep the same two lists: the
// organisations (ID_ORGS, NAME_ORGS, ORG_NAME, INN and the registration number) and the places
// (ID, address, id_orgs, name_orgs, system_subj_id).
#include <QString>

class MemDataSet;
class QAction;
class QWidget;
class TzvDBGrid;

struct TMDLPBindingLists
{
    MemDataSet *Orgs = nullptr;
    MemDataSet *Places = nullptr;
    QString OrgSysField;                                 // the registration number's field
    QString PlaceUnbound = QStringLiteral(" отвязан от "); // the place's unbinding announcement
};

// The list of a command when open and not empty, else null after the window's warning.
MemDataSet *MDLPBindingList(const TMDLPBindingLists &L, bool Places);
void MDLPJoin(const TMDLPBindingLists &L, bool Places);
void MDLPCancelJoin(const TMDLPBindingLists &L, bool Places);

// "Связать"/"Развязать" in the popup menus of both grids (NJoin, NCancelJoin, NJoinStorages,
// NCancelJoinStorages: each works on its grid's list) and the tool actions on the list whose
// grid has the focus (neither: nothing happens). The menus' "Связать" follows ActionJoin's state.
void MDLPAttachBindingCommands(QWidget *Owner, TzvDBGrid *Grid, TzvDBGrid *GridStorages, QAction *ActionJoin,
                               QAction *ActionCancelJoin, const TMDLPBindingLists &L);
