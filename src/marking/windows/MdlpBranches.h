#pragma once
// Our addresses in MDLP, free of widgets: our storages beside the places of activity MDLP has
// registered for the chosen organisation, the addresses MDLP offers for registration, and the
// registration of a new place from one of them.
//
// The chosen organisation's ID is written into the storages statement from its 64-bit integer;
// every other value is bound. Each request ends at its first error with the rows read kept;
// the texts of the errors are the service's answers appended to the messages below.
#include "MemDataSet.h"

#include <QString>

extern const char *const MdlpStoragesFilterItems[2]; // "Все наши склады", "Только склады организации"

// The storages statement (item 1: the organisation's storages and the organisation itself).
QString MdlpOurStoragesSQL(int FilterIndex, qint64 OrgID);

class MdlpBranches
{
public:
    qint64 OrgID = 0;
    MemDataSet Storages; // the storages statement's rows
    MemDataSet Places;   // ID, federal_subject_code, federal_subject_name, org_name, address_houseguid, address_description, status, id_org
    MemDataSet Available; // ID, HOUSEGUID, RESOLVED_ADDRESS, LICENSE_TYPE, INN, ourstatus
    int Received = 0, Total = 0;

    MdlpBranches();
    void LoadStorages(int FilterIndex);
    // The places, 1000 a page ("\"status\":1" when OnlyActive), sorted by org_name; a page
    // without entries below "total" ends the loop with what was read. id_org from our storages'
    // MDLP_STORAGE_ID.
    void LoadPlaces(bool OnlyActive);
    // "reestr/branches/available_branches_addresses", sorted by INN, then the address; ourstatus
    // from the places read.
    void LoadAvailable();
    // Registers a place on the address's houseguid; the new place's ID.
    QString Register(const QString &HouseGuid);
};

// {"branch_address":{"aoguid":"00000000-0000-0000-0000-000000000000","houseguid":"<houseguid>"}}
QString MdlpRegisterBranchBody(const QString &HouseGuid);
