#pragma once
// The reference lookups the data module offers, each over one attachment and one settings
// object: organisations and purchasing, document reasons and date limits.
#include "DocReasons.h"
#include "OrgLookups.h"

struct TRefLookups
{
    TRefLookups(fb::Database *db, TMyDBIniFile *ini) : Orgs(db, ini), Reasons(db, ini) {}
    TOrgLookups Orgs;
    TDocReasons Reasons;
};
