#pragma once
// What the marking client reads from the database, on the calling thread's own attachment:
// the data module's main connection on the main thread, a background query thread's own
// attachment on a worker. Nothing of the data layer crosses threads; IDs are bound.
#include "Variant.h"

#include <QString>
#include <vector>

namespace fb { class Database; }

// The attachment of the calling thread; raises EMDLP when it has none.
fb::Database *MDLPCallingThreadDatabase();

// The first row of the query (empty when there is none).
std::vector<Variant> MDLPQueryRow(const QString &SQL, const std::vector<Variant> &Params);
// The organisation's certificate thumbprint: the workstation's setting, else the database-wide one.
QString MDLPOrgThumbprint(qint64 ID_ORG);
