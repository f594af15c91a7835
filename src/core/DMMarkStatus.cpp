// The data module's mark state (MarkStatus.h): the local answer on the module's read
// transaction, or, for a server thread, on an attachment of its own; the request to another
// instance when the HTTP client is switched on.
#include "DM.h"

#include "AppIniFile.h"
#include "DocReasons.h"
#include "LoginParams.h"
#include "MarkStatus.h"
#include "zvShowHintUnit.h"

namespace {

const QString kServerHeader = QStringLiteral("Запрос серверу");
const QString kNoHttpClient = QStringLiteral("Функция недоступна в данном проекте.");
constexpr int kServerAlertSeconds = 10;

std::vector<fb::VarArr> rowsOf(const Variant &all2D)
{
    std::vector<fb::VarArr> rows;
    if (!all2D.isArray())
        return rows;
    const int cols = all2D.count(1), count = all2D.count(2);
    for (int r = 0; r < count; ++r) {
        fb::VarArr row;
        for (int c = 0; c < cols; ++c)
            row.push_back(all2D.at(c, r));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The answer on an attachment of its own with the current login (a server connection thread).
TMarkStatus markStatusOwnAttachment(qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType)
{
    fb::Database db;
    SetLoginParams(&db);
    db.Attach();
    SetContextParams(&db);
    TDocReasons reasons(&db);
    TMarkStatusSource source;
    source.Rows = [&db](const QString &SQL, const fb::VarArr &Params) {
        Variant all;
        fb::RunOnDatabase(&db, false, [&](fb::Transaction *tr) { all = fb::QueryValues2D(tr, SQL, Params); });
        return rowsOf(all);
    };
    source.DocReasonIsDisabled = [&reasons](const QString &code) { return reasons.DocReasonIsDisabled(code); };
    source.BlockIsEnabled = [&db](qint64 id) {
        const Variant v = fb::QueryValueDB(&db, QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"),
                                           {Variant(id)});
        return !v.isNullOrEmpty() && v.toInt() != 0;
    };
    return MarkStatusLocal(source, ID_ROW, MARK_BARCODE, MarkType);
}

} // namespace

TMarkStatus TDM::MarkStatus(qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType, bool ThreadSafe)
{
    TMarkStatus result;
    result.ID_ROW = ID_ROW;
    if (ID_ROW == 0 || MARK_BARCODE.isEmpty())
        return result;
    if (GetAppIniFile()->HTTPClientActive()) {
        // No HTTP client in this program yet: the request fails as a refused one would.
        CreateHintE(kNoHttpClient, kServerHeader, kServerAlertSeconds);
        if (!GetAppIniFile()->HTTPClientCanUseDirectAccess())
            return result;
    }
    if (ThreadSafe)
        return markStatusOwnAttachment(ID_ROW, MARK_BARCODE, MarkType);
    TMarkStatusSource source;
    source.Rows = [this](const QString &SQL, const fb::VarArr &Params) { return rowsOf(QueryValues2D(SQL, Params)); };
    source.DocReasonIsDisabled = [this](const QString &code) { return DocReasonIsDisabled(code); };
    source.BlockIsEnabled = [this](qint64 id) { return BlockIsEnabled(id); };
    return MarkStatusLocal(source, ID_ROW, MARK_BARCODE, MarkType);
}
