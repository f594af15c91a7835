#pragma once
// The bare side of a scanned code: the statements the stock-card query runs for it, through
// plain statements of the data layer on the caller's transaction, each prepared once. The
// candidate lots found through the code columns' indexes go to the statement as its list
// parameter and it walks them; where the look-up cannot promise every lot, the contains-search
// runs as the program's does. Every row is fetched.
#include "CardsQuery.h"
#include "FbStatement.h"

#include <map>
#include <memory>
#include <vector>

class BareScan
{
public:
    BareScan(fb::Transaction *Tr, qint64 Storage, const TCardsQuerySettings &Settings) : FTr(Tr), FStorage(Storage)
    {
        TCardsQueryArgs a;
        a.FilterType = ctBarcode;
        a.CurrStorage = Storage;
        FFastSQL = BuildCardsQuerySQL(a, Settings, 0, true);
        FContainsSQL = BuildCardsQuerySQL(a, Settings, 0, false);
        FFastGoodsSQL = BuildCardsQuerySQL(a, Settings, 1, true);
        FContainsGoodsSQL = BuildCardsQuerySQL(a, Settings, 1, false);
    }

    // The rows the program's statement gives for the code, every column.
    std::vector<std::vector<Variant>> Rows(const QString &Code)
    {
        std::vector<qint64> lots;
        // The producers' register's goods, as the query asks it for a code that names no goods.
        const TPreparedStatements lend = [this](const QString &sql) { return prepared(sql); };
        const qint64 registerGoods = ProducersRegisterGoods(Code, lend);
        const bool fast = FindScanCandidateLots(FTr, Code, registerGoods, lots, lend) && !lots.empty();
        fb::Statement *q = prepared(fast ? (registerGoods ? FFastGoodsSQL : FFastSQL) : (registerGoods ? FContainsGoodsSQL : FContainsSQL));
        if (registerGoods)
            q->SetParam(QStringLiteral("P_BARCODE_GOODS"), Variant(registerGoods));
        q->SetParam(QStringLiteral("P_ID_STORAGE"), FStorage != 0 ? Variant(FStorage) : Variant::null());
        q->SetParam(QStringLiteral("P_BARCODE"), Variant(QLatin1Char('%') + Code + QLatin1Char('%')));
        if (fast)
            q->SetParam(QStringLiteral("P_CANDIDATES"), Variant(ScanCandidatesText(lots)));
        q->Execute();
        std::vector<std::vector<Variant>> rows;
        while (q->HasRow() && !q->Eof()) {
            rows.push_back(q->Row());
            if (!q->Next())
                break;
        }
        q->Close(fb::EndAction::StayIn);
        if (IdColumn < 0)
            for (int i = 0; i < q->FieldCount(); ++i)
                if (q->Field(i).Alias.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    IdColumn = i;
        return rows;
    }

    // The lot IDs of the rows, in their order.
    std::vector<qint64> Lots(const QString &Code)
    {
        std::vector<qint64> ids;
        for (const std::vector<Variant> &r : Rows(Code))
            ids.push_back(IdColumn < 0 || r[size_t(IdColumn)].isNullOrEmpty() ? 0 : r[size_t(IdColumn)].toInt64());
        return ids;
    }

    int IdColumn = -1;

private:
    fb::Statement *prepared(const QString &sql)
    {
        std::unique_ptr<fb::Statement> &s = FStatements[sql];
        if (!s) {
            s = std::make_unique<fb::Statement>(nullptr, FTr);
            s->SetSQL(sql);
            s->Prepare();
        }
        return s.get();
    }

    fb::Transaction *FTr;
    qint64 FStorage;
    QString FFastSQL, FContainsSQL, FFastGoodsSQL, FContainsGoodsSQL;
    std::map<QString, std::unique_ptr<fb::Statement>> FStatements;
};
