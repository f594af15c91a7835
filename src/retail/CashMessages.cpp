/*
 * Finds the cashier notifications whose conditions fit the goods of a receipt and passes them to
 * an installed prompt. The receipt is first copied into plain rows. A collector then runs its
 * look-ups for one row after another inside one transaction, and each hit passes the storage and
 * period tests before it joins the result. Sorting happens only after collection, just before
 * display. The prompt is shared by the whole process and must be installed before anything can be
 * shown.
 */
#include "CashMessages.h"

#include "DM.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "Field.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Conditions of one type whose value is exactly the given one.
const char *const LinksByCode =
    "select id, id_cash_messages from cash_messages_links where type_link = :type_link and code_link = :CODE_LINK";
// The groups of the goods, each with its subgroups.
const char *const GoodsGroups = "select b.result from goods_groups_ref a "
                                "left join GET_GOODS_GROUPS_WITH_CHILD(a.id_goods_groups) b on 1=1 "
                                "where a.id_goods = :ID_GOODS";
// Type 2: the upper-cased goods code starts with the upper-cased value.
const char *const LinksByPrefix = "select id, id_cash_messages from cash_messages_links "
                                  "where type_link = 2 and code_link is not null and code_link > '' "
                                  "and :CODE starting upper(code_link)";
// Type 3: the goods name contains the value (CONTAINING ignores case).
const char *const LinksByName = "execute block (CODE varchar(1000) = :CODE) returns (ID tid, ID_CASH_MESSAGES TID) as "
                                "begin "
                                "  for select id, id_cash_messages from cash_messages_links "
                                "      where type_link = 3 and code_link is not null and code_link > '' "
                                "        and :CODE containing code_link "
                                "      into :ID, :ID_CASH_MESSAGES "
                                "  do suspend; "
                                "end";
// A count of zero means the notification is not tied to a storage and so holds for whichever one
// is asked about.
const char *const StorageLinks = "select count(*) from cash_messages_links where id_cash_messages = :id and type_link = 5";
const char *const StorageLinkOf =
    "select count(*) from cash_messages_links where id_cash_messages = :ID and type_link = 5 and CODE_LINK = :CODE";
// Both ends of the period are inclusive and a null end is open. TODAY stands here twice but is
// bound once, as parameter 1, so the text relies on repeated names sharing one parameter.
const char *const MessageInPeriod = "select id, msg_text, show_order from cash_messages where id = :id "
                                    "and (date_start is null or date_start <= :TODAY) "
                                    "and (date_end is null or date_end >= :TODAY)";

const char *const NothingFound = "Нет уведомлений по данному набору товаров";

// The function-local static is built on the first call, so a prompt can be installed even during
// static initialisation. Until then it is an empty function, which ShowCashMessages tests for.
TCashMessagesPrompt &prompt()
{
    static TCashMessagesPrompt p;
    return p;
}

// The statements of one collection, prepared on first use and bound per look-up.
class Collector
{
public:
    // The floor drops the time of day: 45000.75 becomes 45000, so a notification whose date_end is
    // day 45000 still holds that afternoon. The storage is kept as text because it is compared
    // with code_link.
    Collector(fb::Transaction *tr, qint64 storage, DateTime today)
        : FByCode(nullptr, tr), FGroups(nullptr, tr), FByPrefix(nullptr, tr), FByName(nullptr, tr),
          FStorages(nullptr, tr), FStorageOf(nullptr, tr), FPeriod(nullptr, tr), FStorage(QString::number(storage)),
          FToday(Variant::fromDateTime(std::floor(today)))
    {
        FByCode.SetSQL(QString::fromLatin1(LinksByCode));
        FGroups.SetSQL(QString::fromLatin1(GoodsGroups));
        FByPrefix.SetSQL(QString::fromLatin1(LinksByPrefix));
        FByName.SetSQL(QString::fromUtf8(LinksByName));
        FStorages.SetSQL(QString::fromLatin1(StorageLinks));
        FStorageOf.SetSQL(QString::fromLatin1(StorageLinkOf));
        FPeriod.SetSQL(QString::fromLatin1(MessageInPeriod));
    }

    // The order of the look-ups fixes the order of Result, which later decides between entries of
    // equal show_order. A goods ID of 0 means none and skips both the ID and the group look-up.
    void Row(const TCashMessagesRow &r)
    {
        if (r.IDGoods != 0)
            AddCashMessagesByLink(cmlGoodsID, QString::number(r.IDGoods));
        if (!r.Code.isEmpty())
            AddCashMessagesByLink(cmlGoodsCode, r.Code);
        if (r.IDGoods != 0) {
            QList<qint64> groups;
            FGroups.SetParam(0, Variant(r.IDGoods));
            // The left join gives a null result for a group the procedure returns nothing for;
            // such rows are skipped. The group numbers are gathered first so that this cursor is
            // closed before the look-ups by group start.
            for (FGroups.Execute(); !FGroups.Eof(); FGroups.Next())
                if (const Variant v = FGroups.Value(0); !v.isNullOrEmpty())
                    groups << v.toInt64();
            FGroups.closeCursor();
            for (qint64 g : groups)
                AddCashMessagesByLink(cmlGoodsGroup, QString::number(g));
        }
        if (!r.Code.isEmpty()) {
            // The query upper-cases only the condition's value, so the code must be upper-cased
            // here: "ab12" is bound as "AB12" and matches a condition "Ab".
            FByPrefix.SetParam(0, Variant(r.Code.toUpper()));
            take(FByPrefix);
        }
        if (!r.Name.isEmpty()) {
            FByName.SetParam(0, Variant(r.Name));
            take(FByName);
        }
    }

    QList<TCashMessage> Result;

private:
    fb::Statement FByCode, FGroups, FByPrefix, FByName, FStorages, FStorageOf, FPeriod;
    const QString FStorage;
    const Variant FToday;

    void AddCashMessagesByLink(int type, const QString &code)
    {
        FByCode.SetParam(0, Variant(type));
        FByCode.SetParam(1, Variant(code));
        take(FByCode);
    }

    // Every notification the statement's rows name (column 1), offered in order.
    void take(fb::Statement &q)
    {
        // The IDs are read out before the tests run, so the look-up's cursor is already closed
        // when AddCashMessage executes its own statements.
        QList<qint64> messages;
        for (q.Execute(); !q.Eof(); q.Next())
            messages << q.Value(1).toInt64();
        q.closeCursor();
        for (qint64 m : messages)
            AddCashMessage(m);
    }

    qint64 count(fb::Statement &q)
    {
        q.Execute();
        const qint64 n = q.Eof() ? 0 : q.Value(0).toInt64();
        q.closeCursor();
        return n;
    }

    // The storage and period tests, then the entry.
    void AddCashMessage(qint64 message)
    {
        // With type-5 conditions for storages 3 and 7 the first count is 2; storage 7 then counts
        // 1 and goes on, while storage 4 counts 0 and the notification is dropped.
        FStorages.SetParam(0, Variant(message));
        if (count(FStorages) > 0) {
            FStorageOf.SetParam(0, Variant(message));
            FStorageOf.SetParam(1, Variant(FStorage));
            if (count(FStorageOf) == 0)
                return;
        }
        FPeriod.SetParam(0, Variant(message));
        FPeriod.SetParam(1, FToday);
        FPeriod.Execute();
        // No row means the period does not hold today, and nothing is added. A null show_order is
        // flagged separately because its stored 0 would otherwise look like a real order of 0.
        if (!FPeriod.Eof()) {
            TCashMessage e;
            e.id = FPeriod.Value(0).toInt64();
            e.msg_text = FPeriod.Value(1).toString();
            const Variant order = FPeriod.Value(2);
            e.show_order_null = order.isNullOrEmpty();
            e.show_order = e.show_order_null ? 0 : int(order.toInt64());
            Result << e;
        }
        FPeriod.closeCursor();
    }
};

} // namespace

QList<TCashMessage> CollectCashMessages(const QList<TCashMessagesRow> &Rows, qint64 Storage, DateTime Today)
{
    // Declaration order matters: the collector and its statements are destroyed first, then the
    // scope, and the transaction they use last.
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(false, false));
    fb::WorkScope scope(tr.get());
    Collector c(tr.get(), Storage, Today);
    for (const TCashMessagesRow &r : Rows)
        c.Row(r);
    return c.Result;
}

QList<TCashMessagesRow> CashMessagesRows(MemDataSet &Receipt)
{
    QList<TCashMessagesRow> rows;
    if (!Receipt.Active())
        return rows;
    MemDataSet c;
    c.CloneCursor(Receipt);
    // The fields are fetched once and follow the clone's cursor through the loop. A null goods ID
    // becomes 0, the value the collector treats as no ID.
    Field *goods = c.FieldByName(QStringLiteral("ID_GOODS"));
    Field *code = c.FieldByName(QStringLiteral("CODE"));
    Field *name = c.FieldByName(QStringLiteral("NAME"));
    for (c.First(); !c.Eof(); c.Next())
        rows.append({goods->IsNull() ? 0 : goods->AsLargeInt(), code->AsString(), name->AsString()});
    return rows;
}

QList<TCashMessage> CashMessagesInShowOrder(QList<TCashMessage> Entries)
{
    // Orders 5, null, 0 come out as null, 0, 5. Two null entries both hold 0 and compare equal, so
    // the stable sort leaves them as collected.
    std::stable_sort(Entries.begin(), Entries.end(), [](const TCashMessage &a, const TCashMessage &b) {
        if (a.show_order_null != b.show_order_null)
            return a.show_order_null;
        return a.show_order < b.show_order;
    });
    return Entries;
}

// Replaces the previous prompt; passing an empty function uninstalls it.
void SetCashMessagesPrompt(TCashMessagesPrompt Prompt) { prompt() = std::move(Prompt); }

int ShowCashMessages(MemDataSet &Receipt, bool NeedModalResult, qint64 Storage)
{
    const DateTime today = dt::Date();
    const QList<TCashMessage> found = CollectCashMessages(CashMessagesRows(Receipt), Storage, today);
    if (found.isEmpty()) {
        if (!NeedModalResult)
            CreateHint(QString::fromUtf8(NothingFound));
        return 0;
    }
    // Without a prompt the result is 0, just as when nothing matched, but no hint appears even
    // though notifications were found.
    if (!prompt())
        return 0;
    return prompt()(CashMessagesInShowOrder(found), NeedModalResult);
}
