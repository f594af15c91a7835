#pragma once
// What the marking client reads from the database, on the calling thread's own attachment:
// the data module's main connection on the main thread, a background query thread's own
// attachment on a worker. Nothing of the data layer crosses threads; IDs are bound.
#include "Variant.h"

#include <QString>
#include <vector>

namespace fb { class Database; class Transaction; class Statement; }

// One row by column name (case-insensitive); a missing column reads as NULL.
struct TMDLPRecord
{
    std::vector<QString> Names;
    std::vector<Variant> Values;
    Variant operator[](const char *name) const;
    // The value as a 64-bit ID, a text, an integer: NULL gives 0, "", 0.
    qint64 ID(const char *name) const;
    QString Text(const char *name) const;
    int Int(const char *name) const;
};
// The first row of the query in tr; false when there is none.
bool MDLPReadRecord(fb::Transaction *tr, const QString &SQL, const std::vector<Variant> &Params, TMDLPRecord &Record);
// The same on a statement whose text is set (prepared once, run again and again).
bool MDLPReadRecord(fb::Statement &Query, const std::vector<Variant> &Params, TMDLPRecord &Record);

// The attachment of the calling thread; raises EMDLP when it has none.
fb::Database *MDLPCallingThreadDatabase();

// The first row of the query (empty when there is none).
std::vector<Variant> MDLPQueryRow(const QString &SQL, const std::vector<Variant> &Params);
// The organisation's certificate thumbprint: the workstation's setting, else the database-wide one.
QString MDLPOrgThumbprint(qint64 ID_ORG);

// The organisation a call made for no organisation (ID_ORG 0) acts for: ID_ORG itself when it
// is set, else the one of our organisations (storages) whose marking ID (MDLP_SYS_ID) is set
// on its card. None or several raise EMDLP naming what to set or choose.
qint64 MDLPCallOrg(qint64 ID_ORG);
inline constexpr char kMDLPOrgCardField[] =
    "Справочники → Организации → карточка организации, вкладка \"МДЛП\", поле \"ID организации в МДЛП (SYS_ID)\"";
