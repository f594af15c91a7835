/*
 * Fills a test database with a fixed set of reference rows and returns the IDs it was given, so
 * that expected query results can be worked out in advance. The inserts go through one small
 * helper inside a single transaction, and the IDs are collected as the rows appear. The order of
 * steps matters: cities and organisation groups come first because organisations bind their IDs,
 * suppliers precede price lists and service jobs, and goods groups precede the links from goods.
 * Some rows, such as the disabled ones, are inserted without keeping their IDs.
 */
#include "DemoReferences.h"

#include "FbOneCall.h"

namespace {
// Runs statements on a transaction it only borrows: it neither starts nor commits it, so the
// transaction must be started before the first call and outlive this object.
class Inserter
{
public:
    explicit Inserter(fb::Transaction *tr) : FTr(tr) {}
    // Runs an "insert … returning id" and gives the new ID.
    qint64 Id(const QString &sql, const fb::VarArr &values)
    {
        // The one value the statement returns is taken as the ID, so the SQL has to end in
        // "returning ID" with no other column.
        return fb::QueryValue(FTr, sql, values).toInt64();
    }
    // For inserts without a returning clause, such as the goods links; the result of the call is
    // dropped.
    void Exec(const QString &sql, const fb::VarArr &values) { fb::QueryValue(FTr, sql, values); }

private:
    fb::Transaction *FTr;
};

// Lets the loops below use 0 for "no reference": IdOrNull(0) binds SQL NULL, so the column stays
// empty instead of holding an ID of 0.
Variant IdOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }

// The zero padding makes text order equal number order: "007" sorts before "010", while a plain
// "7" would sort after "10". A number wider than the width is not cut, so Num(1234, 3) gives
// "1234".
QString Num(int n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }
} // namespace

DemoReferences FillDemoReferences(fb::Database *db)
{
    DemoReferences r;
    // The lambda fills r through a reference, and r is returned after this call comes back.
    fb::RunOnDatabase(db, true, [&](fb::Transaction *tr) {
        tr->StartTransaction();
        Inserter ins(tr);
        const QString city = QStringLiteral("insert into CITIES (NAME) values (?) returning ID");
        // The order fixes the list indexes that the organisations below rely on. The narrow
        // literals hold UTF-8, hence fromUtf8.
        for (const char *name : {"Владимир", "Москва", "Тверь"})
            r.Cities << ins.Id(city, {Variant(QString::fromUtf8(name))});
        const QString group = QStringLiteral("insert into ORGS_GROUPS (NAME) values (?) returning ID");
        for (const char *name : {"Аптеки", "Оптовые склады", "Офисы"})
            r.OrgGroups << ins.Id(group, {Variant(QString::fromUtf8(name))});

        // 120 storages, 40 per city, then 5 without a city; every tenth without a group, every
        // seventh with an alternative group; storage 1 is the head organisation of 2 .. 10.
        const QString org = QStringLiteral(
            "insert into ORGS (CODE, NAME, ID_CITIES, ID_ORGS_GROUPS, ID_ORGS_GROUPS1, ID_PARENT_ORG, IS_STORAGE, "
            "IS_IN_ORGS, IS_OUT_ORGS, TELEPHONE) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning ID");
        // One empty list per city has to exist before the loop, because it appends through an
        // index and operator[] does not grow the list.
        r.StoragesByCity = {{}, {}, {}};
        for (int i = 1; i <= 125; ++i) {
            // Integer division cuts the range into blocks: storage 40 gives 39 / 40 = 0, storage
            // 41 gives 1, storage 120 gives 2. From 121 on the index would be 3, past the last
            // city, so the condition must come first.
            const qint64 cityId = i <= 120 ? r.Cities.at((i - 1) / 40) : 0;
            // Storage 3 gets group 0, storage 4 group 1, storage 5 group 2, and storage 10 none.
            const qint64 groupId = i % 10 == 0 ? 0 : r.OrgGroups.at(i % 3);
            // The two group columns vary independently: storage 14 has group 2 in both, and
            // storage 70 has only the alternative one.
            const qint64 group1 = i % 7 == 0 ? r.OrgGroups.at(2) : 0;
            // Storage 1 was appended in the first pass, so its ID is there from the second pass
            // on.
            const qint64 parent = i >= 2 && i <= 10 ? r.AllStorages.value(0) : 0;
            const qint64 id = ins.Id(org, {Variant(QStringLiteral("S") + Num(i, 3)),
                                           Variant(QStringLiteral("Склад ") + Num(i, 3)), IdOrNull(cityId),
                                           IdOrNull(groupId), IdOrNull(group1), IdOrNull(parent), Variant(1),
                                           Variant(0), Variant(0), Variant(QStringLiteral("+7 000 ") + Num(i, 3))});
            r.AllStorages << id;
            // Uses the same block index as the city choice above, which keeps StoragesByCity[n] in
            // step with Cities[n].
            if (cityId)
                r.StoragesByCity[(i - 1) / 40] << id;
            else
                r.StoragesWithoutCity << id;
        }
        r.HeadOrgs << r.AllStorages.at(0);
        // Suppliers have no groups and no parent. Number 5 is flagged both incoming and outgoing,
        // so a filter on IS_OUT_ORGS finds it next to the clients. Cities go by i % 3: supplier 3
        // gets city 0, suppliers 1 and 4 get city 1.
        for (int i = 1; i <= 5; ++i)
            r.Suppliers << ins.Id(org, {Variant(QStringLiteral("P") + Num(i, 2)),
                                        Variant(QStringLiteral("Поставщик ") + Num(i, 2)),
                                        IdOrNull(r.Cities.at(i % 3)), Variant::null(), Variant::null(),
                                        Variant::null(), Variant(0), Variant(1), Variant(i == 5 ? 1 : 0),
                                        Variant(QStringLiteral("+7 100 ") + Num(i, 3))});
        // Client 1 has no city, and no client has a telephone, which covers NULL in both columns.
        for (int i = 1; i <= 5; ++i)
            r.Clients << ins.Id(org, {Variant(QStringLiteral("C") + Num(i, 2)),
                                      Variant(QStringLiteral("Покупатель ") + Num(i, 2)),
                                      IdOrNull(i == 1 ? 0 : r.Cities.at(i % 3)), Variant::null(), Variant::null(),
                                      Variant::null(), Variant(0), Variant(0), Variant(1), Variant::null()});

        // Goods groups: two categories and three code groups.
        const QString cat = QStringLiteral("insert into GOODS_GROUPS_CAT (NAME) values (?) returning ID");
        r.CatSmall = ins.Id(cat, {Variant(QStringLiteral("Фармгруппы"))});
        r.CatLarge = ins.Id(cat, {Variant(QStringLiteral("Производители"))});
        const QString gg =
            QStringLiteral("insert into GOODS_GROUPS (CODE, NAME, ID_GOODS_GROUPS_CAT) values (?, ?, ?) returning ID");
        // Groups inside a category have no code; the code groups further down are the reverse,
        // with a code and no category.
        for (int i = 1; i <= 10; ++i)
            r.GroupsSmall << ins.Id(gg, {Variant::null(), Variant(QStringLiteral("Фармгруппа ") + Num(i, 2)),
                                         Variant(r.CatSmall)});
        for (int i = 1; i <= 110; ++i)
            r.GroupsLarge << ins.Id(gg, {Variant::null(), Variant(QStringLiteral("Производитель ") + Num(i, 3)),
                                         Variant(r.CatLarge)});
        // The third code contains an apostrophe. It is bound as a parameter here, but code that
        // puts it into SQL text has to double it.
        r.CodeGroupCodes = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("O'B")};
        const char *codeNames[] = {"Витамины", "Антибиотики", "Особая группа"};
        for (int i = 0; i < 3; ++i)
            r.CodeGroups << ins.Id(gg, {Variant(r.CodeGroupCodes.at(i)), Variant(QString::fromUtf8(codeNames[i])),
                                        Variant::null()});

        // 40 goods: codes 01…, 02…, O'B…, 99…; goods i lies in small group i % 10 unless
        // i % 4 == 3, and in large group i (so the large groups 0 .. 39 have one goods each).
        const QString goods = QStringLiteral("insert into GOODS (CODE, NAME) values (?, ?) returning ID");
        const QString link = QStringLiteral("insert into GOODS_GROUPS_REF (ID_GOODS, ID_GOODS_GROUPS) values (?, ?)");
        // Here i starts at 0, unlike the organisations, so it serves directly as an index into the
        // group lists.
        for (int i = 0; i < 40; ++i) {
            // Gives 10, 10, 5 and 15 goods per prefix, for example "01000", "02010", "O'B020" and
            // "99025". No code group has the code "99", so the last 15 goods match none.
            const QString prefix = i < 10 ? QStringLiteral("01") : i < 20 ? QStringLiteral("02")
                                 : i < 25 ? QStringLiteral("O'B") : QStringLiteral("99");
            const QString code = prefix + Num(i, 3);
            const qint64 id = ins.Id(goods, {Variant(code), Variant(QStringLiteral("Товар ") + Num(i, 3))});
            r.Goods << id;
            r.GoodsCodes << code;
            // Leaves out goods 3, 7, 11 and so on, 10 of 40, so 30 goods are linked here. Small
            // groups with an even index end up with 4 goods and those with an odd index with 2:
            // group 1 keeps 1 and 21 but loses 11 and 31.
            if (i % 4 != 3) {
                ins.Exec(link, {Variant(id), Variant(r.GroupsSmall.at(i % 10))});
                r.Links << qMakePair(id, r.GroupsSmall.at(i % 10));
            }
            ins.Exec(link, {Variant(id), Variant(r.GroupsLarge.at(i))});
            // Each link row inserted is mirrored in Links, 70 in all, so both must change
            // together. Large groups 40 .. 109 stay empty.
            r.Links << qMakePair(id, r.GroupsLarge.at(i));
        }

        // Document reasons of every kind.
        const QString reason = QStringLiteral(
            "insert into DOC_REASONS (CODE, NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE) values (?, ?, ?, ?, ?, ?) "
            "returning ID");
        // A type of 0 is stored as NULL, so only the transfer (1) and the return (2) carry an
        // INVOICE_TYPE.
        auto addReason = [&](const char *code, const char *name, int in, int out, int cash, int type) {
            return ins.Id(reason, {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(name)), Variant(in),
                                   Variant(out), Variant(cash), type ? Variant(type) : Variant::null()});
        };
        r.ReasonIn = addReason("IN", "Приход от поставщика", 1, 0, 0, 0);
        r.ReasonOut = addReason("OUT", "Продажа", 0, 1, 0, 0);
        r.ReasonInOut = addReason("INOUT", "Пересортица", 1, 1, 0, 0);
        r.ReasonCash = addReason("CASH", "Чек ТЗ", 0, 1, 1, 0);
        r.ReasonTransfer = addReason("TRANS", "Переброс", 1, 1, 0, 1);
        r.ReasonReturn = addReason("RET", "Возврат поставщику", 0, 1, 0, 2);
        // Neither incoming nor outgoing; its ID is not kept, so a test can reach this row only
        // through the database.
        addReason("NONE", "Служебное", 0, 0, 0, 0);

        // Price lists of the suppliers (the last one not in use) with a few rows each.
        const QString ph = QStringLiteral("insert into PRICES_HEADERS (ID_ORGS, CODE, CAN_USE) values (?, ?, ?) returning ID");
        // Suppliers 0 .. 3 get one list each, "PL01" to "PL04"; the fifth supplier has none.
        for (int i = 0; i < 4; ++i) {
            const qint64 id = ins.Id(ph, {Variant(r.Suppliers.at(i)), Variant(QStringLiteral("PL") + Num(i + 1, 2)),
                                          Variant(i < 3 ? 1 : 0)});
            r.PriceHeaders << id;
            // List i gets i + 1 rows, that is 1, 2, 3 and 4, so row counts tell the lists apart.
            for (int k = 0; k <= i; ++k)
                ins.Exec(QStringLiteral("insert into PRICES_ROWS (ID_PRICES_HEADERS) values (?)"), {Variant(id)});
            // Only the first list has an update record, under the same ID as its header; a query
            // that inner-joins the two tables would lose the other three.
            if (i == 0)
                ins.Exec(QStringLiteral("insert into PRICES_HEADERS_UPD (ID, UPDATE_ORG, UPDATE_INTERNAL) values (?, "
                                        "'2026-01-02 10:00:00', '2026-01-03 11:00:00')"),
                         {Variant(id)});
        }

        // Service jobs, contract types, assortment groups and users.
        const qint64 jt1 = ins.Id(QStringLiteral("insert into SERVICE_JOB_TYPES (NAME) values ('Ремонт') returning ID"), {});
        const QString job = QStringLiteral(
            "insert into SERVICE_JOBS (NAME, IS_PERSONAL, ID_PERFORMER, ID_SERVICE_JOB_TYPES, ISDISABLED) values (?, ?, ?, ?, ?) "
            "returning ID");
        // The first job has both a performer and a type, the second has neither, so joins over
        // these columns meet both cases.
        r.ServiceJobs << ins.Id(job, {Variant(QStringLiteral("Замена фильтра")), Variant(0), Variant(r.Suppliers.at(0)),
                                      Variant(jt1), Variant(0)});
        r.ServiceJobs << ins.Id(job, {Variant(QStringLiteral("Консультация")), Variant(1), Variant::null(),
                                      Variant::null(), Variant(0)});
        // Disabled, and its ID is not kept: a query that ignores ISDISABLED returns three jobs
        // where ServiceJobs holds two. The disabled contract type and user below work the same
        // way.
        ins.Id(job, {Variant(QStringLiteral("Списанная услуга")), Variant(0), Variant::null(), Variant::null(), Variant(1)});
        const qint64 ctg = ins.Id(QStringLiteral("insert into OUT_ORGS_CONTRACT_TYPES_GR (NAME) values ('Розница') returning ID"), {});
        const QString ct = QStringLiteral(
            "insert into OUT_ORGS_CONTRACT_TYPES (NAME, ID_OUT_ORGS_CONTRACT_TYPES_GR, ISDISABLED) values (?, ?, ?) returning ID");
        r.ContractTypes << ins.Id(ct, {Variant(QStringLiteral("Договор поставки")), Variant(ctg), Variant(0)});
        r.ContractTypes << ins.Id(ct, {Variant(QStringLiteral("Договор комиссии")), Variant::null(), Variant(0)});
        ins.Id(ct, {Variant(QStringLiteral("Старый договор")), Variant::null(), Variant(1)});
        for (const char *name : {"Витамины и БАД", "Гигиена"})
            ins.Id(QStringLiteral("insert into ASSORT_GROUPS (NAME) values (?) returning ID"), {Variant(QString::fromUtf8(name))});
        const qint64 ug = ins.Id(QStringLiteral("insert into DB_USERS_GROUPS (NAME) values ('Кассиры') returning ID"), {});
        const QString user =
            QStringLiteral("insert into DB_USERS (NAME, INN, ID_DB_USERS_GROUPS, ISDISABLED) values (?, ?, ?, ?) returning ID");
        // This user has an INN and a group; the next has neither.
        r.Users << ins.Id(user, {Variant(QStringLiteral("Иванова")), Variant(QStringLiteral("770000000001")), Variant(ug), Variant(0)});
        r.Users << ins.Id(user, {Variant(QStringLiteral("Администратор")), Variant::null(), Variant::null(), Variant(0)});
        ins.Id(user, {Variant(QStringLiteral("Уволенный")), Variant::null(), Variant(ug), Variant(1)});
        // The only commit, so the rows become permanent together; an exception from an earlier
        // insert skips it.
        tr->Commit();
    });
    return r;
}
