// The fast look-up of a scanned code: the candidate lots found through the code columns' indexes.
#include "CardsQuery.h"
#include "AppDataFolderUnit.h"
#include "DMQueries.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbDataSet.h"
#include "FbStatement.h"
#include "HttpJsonService.h"
#include "LogFileUnit.h"
#include "LoginParams.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "TickStamp.h"
#include "UibHelpers.h"
#include "zvDB.h"
#include "zvWaitUnit1.h"
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <mutex>

#include <algorithm>

// ---- the fast look-up of a scanned code ---------------------------------------------------

namespace {

// More codes two or more characters longer than the scanned one: a typed fragment, left to the
// contains-search.
constexpr int kLongerCodesLimit = 1000;
// More candidate lots: the code is too common for the look-up to pay; the contains-search runs.
constexpr int kCandidateLimit = 1400;
// Each ID is at most 19 digits and its comma in the statement's candidate list.
static_assert(kCandidateLimit * 20 <= kScanCandidatesTextLength);

// The three columns a barcode search compares, each with the lots it leads to.
struct ScanColumn
{
    const char *Column; // as written in the contains condition
    // The table and the join to the lot rows; "+ 0" keeps the optimizer from walking every
    // lot row first: the code's index leads, the lots follow by their own index.
    const char *From;
};
const ScanColumn ScanColumns[] = {
    {"c.barcode", "cards c join in_invoices_rows iir on iir.id_cards = c.id + 0"},
    {"c.gtin", "cards c join in_invoices_rows iir on iir.id_cards = c.id + 0"},
    {"g.barcode", "goods g join in_invoices_rows iir on iir.id_goods = g.id + 0"},
};

QString Reversed(const QString &s)
{
    QString r(s);
    std::reverse(r.begin(), r.end());
    return r;
}

} // namespace

bool FindScanCandidateLots(fb::Transaction *Tr, const QString &Code, qint64 BarcodeGoods, std::vector<qint64> &Lots,
                           const TPreparedStatements &Prepared)
{
    Lots.clear();
    if (Code.isEmpty() || Code.contains(QLatin1Char('%')) || Code.contains(QLatin1Char('_')))
        return false;
    const Variant code(Code), reversed(Reversed(Code)), longer(qint64(Code.length() + 2));
    const Variant pattern(QLatin1Char('%') + Code + QLatin1Char('%'));
    const QString limit = QString::number(kCandidateLimit + 1);
    // Equal, starting with the code, ending with it (the reversed index): every value of the
    // code's length or one more that holds it, and some longer ones besides.
    QStringList near, count, far;
    fb::VarArr nearParams, farParams, countParams;
    for (const ScanColumn &c : ScanColumns) {
        const QString col = QString::fromLatin1(c.Column), from = QString::fromLatin1(c.From);
        near << QStringLiteral("select iir.id from ") + from + QStringLiteral(" where ") + col + QStringLiteral(" = :c or ")
                    + col + QStringLiteral(" starting with :c or reverse(") + col + QStringLiteral(") starting with :r");
        const QString table = from.section(QLatin1Char(' '), 0, 1);
        count << QStringLiteral("select first ") + QString::number(kLongerCodesLimit + 1) + QStringLiteral(" 1 x from ")
                     + table + QStringLiteral(" where char_length(") + col + QStringLiteral(") >= :l");
        far << QStringLiteral("select iir.id from ") + from + QStringLiteral(" where char_length(") + col
                   + QStringLiteral(") >= :l and ") + col + QStringLiteral(" like :p");
    }
    // One value per parameter name, in the order the names first appear.
    nearParams = {code, reversed};
    countParams = {longer};
    farParams = {longer, pattern};
    QString nearSql = QStringLiteral("select first ") + limit + QStringLiteral(" id from (") + near.join(QStringLiteral(" union "));
    if (BarcodeGoods != 0) {
        nearSql += QStringLiteral(" union select id from in_invoices_rows where id_goods = :g");
        nearParams.push_back(Variant(BarcodeGoods));
    }
    nearSql += QLatin1Char(')');
    // Longer codes: counted through the length indexes first; past the limit the code is a
    // fragment and only the contains-search is sure to find all it holds.
    std::vector<qint64> found;
    // The first column of every row, added to found.
    auto read = [&](const QString &sql, const fb::VarArr &params) {
        if (!Prepared) {
            for (const Variant &v : uib::UIBQueryValuesRows(sql, params, Tr))
                found.push_back(v.toInt64());
            return;
        }
        fb::Statement *q = Prepared(sql);
        for (size_t i = 0; i < params.size(); ++i)
            q->SetParam(int(i), params[i]);
        q->Execute();
        for (; !q->Eof(); q->Next())
            found.push_back(q->Value(0).toInt64());
        q->Close(fb::EndAction::StayIn);
    };
    read(QStringLiteral("select count(*) from (") + count.join(QStringLiteral(" union all ")) + QLatin1Char(')'), countParams);
    const qint64 longerCodes = found.empty() ? 0 : found.front();
    found.clear();
    if (longerCodes > kLongerCodesLimit)
        return false;
    read(nearSql, nearParams);
    if (longerCodes > 0)
        read(QStringLiteral("select first ") + limit + QStringLiteral(" id from (") + far.join(QStringLiteral(" union "))
                 + QLatin1Char(')'),
             farParams);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (int(found.size()) > kCandidateLimit)
        return false;
    Lots = std::move(found);
    return true;
}
