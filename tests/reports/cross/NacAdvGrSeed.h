#pragma once
// A database with two goods-group categories K1 and K2 and a storage "Склад Н": "Альфа" (K1, own
// percent 10) with attributes for the storage, "Бета" (K2, no own percent) with attributes for
// the storage, "Вега" (K2, own percent 20) with attributes for all storages. Made once.
#include "FbOneCall.h"
#include "TestDatabase.h"

struct NagSeed
{
    QString Path;
    qint64 Cat1 = 0, Cat2 = 0, Storage = 0;
};

inline const NagSeed &nagSeed()
{
    static NagSeed s;
    if (!s.Path.isEmpty())
        return s;
    s.Path = testdb::FreshCopy(QStringLiteral("nac_adv_gr.fdb"));
    auto db = testdb::Attach(s.Path);
    fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
        auto id = [tr](const char *sql, const fb::VarArr &v) { return fb::QueryValue(tr, QString::fromUtf8(sql), v).toInt64(); };
        s.Cat1 = id("insert into goods_groups_cat (name) values ('K1') returning id", {});
        s.Cat2 = id("insert into goods_groups_cat (name) values ('K2') returning id", {});
        s.Storage = id("insert into orgs (code, name, is_storage) values ('NS', 'Склад Н', 1) returning id", {});
        const qint64 a = id("insert into goods_groups (name, code, id_goods_groups_cat, price_percent) values ('Альфа', 'A', ?, 10) "
                            "returning id",
                            {Variant(s.Cat1)});
        const qint64 b = id("insert into goods_groups (name, code, id_goods_groups_cat) values ('Бета', 'B', ?) returning id",
                            {Variant(s.Cat2)});
        const qint64 c = id("insert into goods_groups (name, code, id_goods_groups_cat, price_percent) values ('Вега', 'C', ?, 20) "
                            "returning id",
                            {Variant(s.Cat2)});
        const char *attrib = "insert into goods_groups_attribs (id_goods_groups, id_storage, max_price, price_percent) values (?, ?, ?, ?) "
                             "returning id";
        id(attrib, {Variant(a), Variant(s.Storage), Variant(100.0), Variant(15.0)});
        id(attrib, {Variant(b), Variant(s.Storage), Variant(0.0), Variant(25.0)});
        id(attrib, {Variant(c), Variant::null(), Variant(0.0), Variant(30.0)});
    });
    db->Detach();
    return s;
}

