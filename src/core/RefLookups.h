#pragma once
// The reference lookups the data module offers, each over one attachment and one settings
// object: organisations and purchasing, document reasons and date limits, goods-category
// filters, internal barcodes, goods group lists and ABC classes.
#include "BarcodeLookups.h"
#include "DocReasons.h"
#include "GoodsFilters.h"
#include "GoodsGroupLookups.h"
#include "OrgLookups.h"

struct TRefLookups
{
    TRefLookups(fb::Database *db, TMyDBIniFile *ini)
        : Orgs(db, ini), Reasons(db, ini), Filters(db, ini), Barcodes(db, ini), Groups(db, ini)
    {
    }
    TOrgLookups Orgs;
    TDocReasons Reasons;
    TGoodsFilters Filters;
    TBarcodeLookups Barcodes;
    TGoodsGroupLookups Groups;
};
