// Reloads of a stored price list: the loader leaves out of the staging the source rows that
// would only confirm a stored row, and what is stored, counted and logged must be what the
// merge gives with every row staged.
#include "PriceFixture.h"

#include "FbClient.h"
#include "MoneyText.h"
#include "WorkScope.h"
#include "zvStringUtils.h"

namespace {

const QString kHead = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount");

// The first load of every case: two lines share their whole content (B1), one has no quantity
// and one a quantity of 0. The loaders of these cases leave the code out.
const QStringList kBase = {QStringLiteral("A1;Аспирин 500;Байер;110,50;90;10;5"),
                           QStringLiteral("A2;Но-шпа;Хиноин;200;150;10;12,5"),
                           QStringLiteral("A3;Цитрамон;;50;40;10;"),
                           QStringLiteral("A4;Анальгин;Фармстандарт;30;25;10;0"),
                           QStringLiteral("B1;Бинт;;7;6;10;3"),
                           QStringLiteral("B1;Бинт;;8;6;10;3")};

QStringList withLine(QStringList lines, int at, const QString &line)
{
    lines[at] = line;
    return lines;
}

// A list's rows in a form two lists can be compared by: content, prices, balance, and the
// row's place among the list's rows of the first load (or "new").
QString rowsQuery()
{
    return QStringLiteral(
        "select r.id, r.code, r.name_original, coalesce(r.name_producer_original, '-'), cast(r.price as varchar(20)), "
        "coalesce(cast(g.balance as varchar(20)), '-'), coalesce(cast(g.balance_dnmr as varchar(20)), '-') "
        "from prices_rows r left join prices_rows_registries g on g.id = r.id where r.id_prices_headers = :h "
        "order by r.name_original, r.price, r.id");
}

} // namespace

class PriceReload : public PriceTest
{
protected:
    // Stages every line for header h as the loader does for the usual test file and merges
    // them without leaving anything out: the result the loader must reach.
    QStringList StagedReload(qint64 h, const QStringList &lines)
    {
        QStringList counts;
        fb::WorkScope scope(db(), true);
        fb::Transaction *tr = scope.transaction();
        uib::UIBExecSQLTr(QStringLiteral("insert into temp_ids (id) values (:h)"), {h}, tr);
        fb::Statement ins(nullptr, tr);
        ins.SetSQL(QStringLiteral(
            "insert into temp_prices (id_prices_headers, code, name_goods, name_producer, price, price_first, nds, ex_rate, "
            "price_rtl, price_registry, quantity, isliveneed, ismarking, gtin, comments) "
            "values (:h, :code, :name, :producer, :price, :first, :nds, 1, 0, 0, :quantity, 0, 0, '', '')"));
        for (const QString &line : lines) {
            const QStringList c = line.split(QLatin1Char(';'));
            auto orNull = [](const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); };
            const fb::VarArr params = {QString::number(h), Variant::null(), orNull(FirstUpperCase(c[1])), orNull(c[2]),
                                       StrToFloatProtected(c[3]), StrToFloatProtected(c[4]), c[5].toInt(),
                                       c[6].isEmpty() ? Variant::null() : Variant(StrToFloatProtected(c[6]))};
            for (size_t i = 0; i < params.size(); ++i)
                ins.SetParam(int(i), params[i]);
            ins.Execute();
        }
        fb::Statement merge(nullptr, tr);
        merge.SetSQL(QStringLiteral("select * from load_price_from_prices(50)"));
        for (merge.Execute(); !merge.Eof(); merge.Next())
            counts = QStringList{merge.Value(QStringLiteral("result_cnt")).toString(),
                                 merge.Value(QStringLiteral("result_cnt_add")).toString(),
                                 merge.Value(QStringLiteral("result_cnt_del")).toString(),
                                 merge.Value(QStringLiteral("result_cnt_prices")).toString(),
                                 merge.Value(QStringLiteral("result_cnt_balances")).toString()};
        merge.Close(fb::EndAction::StayIn);
        scope.Commit();
        return counts;
    }

    // The rows of h with each ID replaced by its place in firstIds.
    QStringList Placed(qint64 h, const QStringList &firstIds)
    {
        QStringList out;
        for (QString row : Rows(rowsQuery(), {h})) {
            const QString id = row.section(QLatin1Char('|'), 0, 0);
            const int at = firstIds.indexOf(id);
            out << (at < 0 ? QStringLiteral("new") : QString::number(at)) + row.mid(id.size());
        }
        return out;
    }
    // The usual loader without the code: the file's codes are left out, so that equal lines
    // can be loaded.
    std::unique_ptr<TPriceLoader> NoCodeLoader(qint64 h)
    {
        auto l = Loader(h);
        l->Field_Code.clear();
        return l;
    }
    QStringList Ids(qint64 h)
    {
        return Rows(QStringLiteral("select id from prices_rows where id_prices_headers = :h order by id"), {h});
    }
    // What the reload logged and archived for h: price logs, balance logs, archived rows, as
    // places among firstIds, in the order written.
    QStringList Logs(qint64 h, const QStringList &firstIds)
    {
        auto placed = [&](const QString &sql) {
            QStringList out;
            for (const QString &row : Rows(sql, {h})) {
                const QString id = row.section(QLatin1Char('|'), 0, 0);
                out << QString::number(firstIds.indexOf(id)) + row.mid(id.size());
            }
            return out.join(QLatin1Char(','));
        };
        return {placed(QStringLiteral("select l.id_prices_rows, cast(l.price as varchar(20)) from prices_rows_logs1 l "
                                      "where l.id_prices_rows in (select id from prices_rows where id_prices_headers = :h) "
                                      "order by l.id")),
                placed(QStringLiteral("select coalesce(l.old_id, l.new_id), coalesce(cast(l.balance as varchar(20)), '-') "
                                      "from prices_rows_registries_logs l where exists (select 1 from prices_rows_del d "
                                      "where d.id = coalesce(l.old_id, l.new_id) and d.id_prices_headers = :h) or exists "
                                      "(select 1 from prices_rows r where r.id = coalesce(l.old_id, l.new_id) and "
                                      "r.id_prices_headers = :h) order by l.id")),
                placed(QStringLiteral("select id from prices_rows_del where id_prices_headers = :h order by id"))};
    }
};

TEST_F(PriceReload, ReloadStoresWhatStagingEveryRowStores)
{
    struct Case
    {
        const char *what;
        QStringList lines;
        QString before; // run on both lists before the reload (:h the list)
        int staged; // staging rows the loader writes
    };
    const Case cases[] = {
        {"unchanged (the quantity 0, the fraction and the two equal lines are staged)", kBase, {}, 4},
        {"one price changed", withLine(kBase, 0, QStringLiteral("A1;Аспирин 500;Байер;111;90;10;5")), {}, 5},
        {"quantities: another whole, a fraction, emptied",
         withLine(withLine(withLine(kBase, 0, QStringLiteral("A1;Аспирин 500;Байер;110,50;90;10;6")), 2,
                           QStringLiteral("A3;Цитрамон;;50;40;10;1,5")),
                  1, QStringLiteral("A2;Но-шпа;Хиноин;200;150;10;")),
         {}, 6},
        {"a line dropped and one added", withLine(kBase, 2, QStringLiteral("A5;Валидол;;20;15;10;1")), {}, 5},
        {"the two equal lines in the other order", withLine(withLine(kBase, 4, kBase[5]), 5, kBase[4]), {}, 4},
        {"a third equal line", kBase + QStringList{kBase[5]}, {}, 5},
        {"one of the two equal lines dropped", kBase.mid(0, 4) + kBase.mid(5), {}, 3},
        {"a line doubled", kBase + QStringList{kBase[0]}, {}, 6},
        {"blanks around the texts", withLine(kBase, 0, QStringLiteral(" A1 ; Аспирин 500 ;Байер ;110,50;90;10;5")), {}, 4},
        {"another case of the name", withLine(kBase, 0, QStringLiteral("A1;АСПИРИН 500;Байер;110,50;90;10;5")), {}, 5},
        {"producer changed", withLine(kBase, 0, QStringLiteral("A1;Аспирин 500;Bayer;110,50;90;10;5")), {}, 5},
        {"a stored hash that is not the content's",
         kBase, QStringLiteral("update prices_rows set hashcode = hashcode + 1 where id_prices_headers = :h and name_original = 'Аспирин 500'"), 5},
        {"a stored row without a hash",
         kBase, QStringLiteral("update prices_rows set hashcode = null where id_prices_headers = :h and name_original = 'Цитрамон'"), 5},
        {"a stored balance the merge would write anew",
         kBase, QStringLiteral("update prices_rows_registries set balance_dnmr = 1 where id = (select id from prices_rows "
                               "where id_prices_headers = :h and name_original = 'Аспирин 500')"), 5},
    };
    std::vector<QString> staged;
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) {
        if (sql.startsWith(QStringLiteral("insert into temp_prices")))
            staged.push_back(sql);
    });
    struct Unhook
    {
        ~Unhook() { fb::SetTraceHook(nullptr); }
    } unhook;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 org = Supplier();
        const qint64 ours = Header(org), theirs = Header(org);
        NoCodeLoader(ours)->LoadFromTXT(File(QStringLiteral("base.csv"), QStringList{kHead} + kBase), QStringLiteral(";"));
        NoCodeLoader(theirs)->LoadFromTXT(File(QStringLiteral("base.csv"), QStringList{kHead} + kBase), QStringLiteral(";"));
        const QStringList oursFirst = Ids(ours), theirsFirst = Ids(theirs);
        ASSERT_EQ(Placed(ours, oursFirst), Placed(theirs, theirsFirst));
        if (!c.before.isEmpty())
            for (const qint64 h : {ours, theirs})
                Exec(c.before, {h});

        const QStringList expected = StagedReload(theirs, c.lines);
        staged.clear();
        auto l = NoCodeLoader(ours);
        l->LoadFromTXT(File(QStringLiteral("reload.csv"), QStringList{kHead} + c.lines), QStringLiteral(";"));
        EXPECT_EQ((QStringList{QString::number(l->ResultCnt()), QString::number(l->ResultCntAdd()),
                               QString::number(l->ResultCntDel()), QString::number(l->ResultCntPrices()),
                               QString::number(l->ResultCntBalances())}),
                  expected);
        EXPECT_EQ(l->ResultString(), QStringLiteral("Работа завершена"));
        EXPECT_EQ(Placed(ours, oursFirst), Placed(theirs, theirsFirst));
        EXPECT_EQ(Logs(ours, oursFirst), Logs(theirs, theirsFirst));
        EXPECT_EQ(int(staged.size()), c.staged);
    }
}

// The merge's own terms for rows left out of the staging: stored rows up to KEPT_TO stay unless
// listed as open; open rows and rows above KEPT_TO that nothing matched are deleted; the kept
// rows count as passed.
TEST_F(PriceReload, MergeKeepsTheRowsItIsToldOfAndDeletesTheRest)
{
    const qint64 h = Header(Supplier());
    Loader(h)->LoadFromTXT(File(QStringLiteral("base.csv"), QStringList{kHead} + kBase.mid(0, 4)), QStringLiteral(";"));
    const QStringList ids = Ids(h);
    ASSERT_EQ(ids.size(), 4);
    QStringList results;
    {
        fb::WorkScope scope(db(), true);
        fb::Transaction *tr = scope.transaction();
        uib::UIBExecSQLTr(QStringLiteral("insert into temp_ids (id) values (:h)"), {h}, tr);
        // The second row is open and matched again by its staged line; the third is open and
        // not staged; the fourth lies above what the caller read.
        for (const QString &id : {ids[1], ids[2]})
            uib::UIBExecSQLTr(QStringLiteral("insert into temp_ids (id, tagvalue) values (:id, 'PRICES_ROWS_OPEN')"), {id.toLongLong()},
                              tr);
        uib::UIBExecSQLTr(QStringLiteral("insert into temp_prices (id_prices_headers, code, name_goods, name_producer, price, "
                                         "price_first, nds, ex_rate, price_rtl, price_registry, quantity, isliveneed, ismarking, "
                                         "gtin, comments) values (:h, 'A2', 'Но-шпа', 'Хиноин', 200, 150, 10, 1, 0, 0, 12.5, 0, 0, "
                                         "'', '')"),
                          {QString::number(h)}, tr);
        fb::Statement merge(nullptr, tr);
        merge.SetSQL(QStringLiteral("select * from load_price_from_prices(1, 1, :to)"));
        merge.SetParam(0, ids[2].toLongLong());
        for (merge.Execute(); !merge.Eof(); merge.Next())
            results << merge.Value(QStringLiteral("result")).toString() + QLatin1Char('/')
                           + merge.Value(QStringLiteral("result_cnt")).toString() + QLatin1Char('/')
                           + merge.Value(QStringLiteral("result_cnt_del")).toString();
        merge.Close(fb::EndAction::StayIn);
        scope.Commit();
    }
    EXPECT_EQ(Ids(h), ids.mid(0, 2));
    EXPECT_EQ(Rows(QStringLiteral("select id from prices_rows_del where id_prices_headers = :h order by id"), {h}), ids.mid(2));
    EXPECT_EQ(results.last(), QStringLiteral("Работа завершена/2/2"));
    EXPECT_TRUE(results.contains(QStringLiteral("Изменения: Прошли: 2 Добавлено: 0 Остатки: 0 Цены: 0/2/0"))) << results.join(QLatin1Char('\n')).toStdString();
}

// Every kind of value the merge hashes, stored by a first load, is recognised on an unchanged
// reload: nothing is staged again and nothing is written.
TEST_F(PriceReload, UnchangedRowsOfEveryKindOfValueAreNotStagedAgain)
{
    const qint64 h = Header(Supplier());
    auto l = Loader(h);
    l->Field_Code_Goods = QStringLiteral("code_goods");
    l->Field_Code_Producer = QStringLiteral("code_producer");
    l->Field_Name_country = QStringLiteral("country");
    l->Field_Code_country = QStringLiteral("code_country");
    l->Field_SHELF_LIFE = QStringLiteral("shelf_life");
    l->Field_Ex_Rate = QStringLiteral("ex_rate");
    l->Field_Units = QStringLiteral("units");
    l->Field_MIN_AMOUNT = QStringLiteral("min_amount");
    l->Field_PLACE_CAP = QStringLiteral("place_cap");
    l->Field_IsLiveneed = QStringLiteral("liveneed");
    l->Field_IsMarking = QStringLiteral("marking");
    l->Field_GTIN = QStringLiteral("gtin");
    l->Field_COMMENTS = QStringLiteral("comments");
    l->Field_Price_Registry = QStringLiteral("registry");
    l->Field_Barcode = QStringLiteral("barcode");
    l->Field_Seria = QStringLiteral("seria");
    l->Field_MNN = QStringLiteral("mnn");
    l->SetField_Price_RTL(QStringLiteral("rtl"));
    const QStringList lines = {
        kHead + QStringLiteral(";code_goods;code_producer;country;code_country;shelf_life;ex_rate;units;min_amount;place_cap;"
                               "liveneed;marking;gtin;comments;registry;barcode;seria;mnn;rtl"),
        QStringLiteral("A1;Аспирин 500;Байер;110,50;90;10;5;G1;P1;Германия;DE;01.02.2027;1;шт;2;20;1;1;04601234567890;"
                       "Хранить при 25°;99,9999;4601234567890;S-1;Ацетилсалициловая кислота;130,25"),
        QStringLiteral("A2;Но-шпа;;0,01;0,0001;0;1;;;;;31.12.1999;1,23456;уп.;;;0;0;;;0;;;;0"),
        QStringLiteral("A3;Цитрамон;;50;-0,5;20;-3;;;;;01.01.1900;0,5;;1;1;нет;да;;;-12,5;;;;1000000"),
        QStringLiteral("A4;Бинт ;Фарм;7;6;10%;2;000;;Россия;;;;;;;;;;;;;;;")};
    std::vector<QString> staged;
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) {
        if (sql.startsWith(QStringLiteral("insert into temp_prices")))
            staged.push_back(sql);
    });
    struct Unhook
    {
        ~Unhook() { fb::SetTraceHook(nullptr); }
    } unhook;
    l->LoadFromTXT(File(QStringLiteral("all.csv"), lines), QStringLiteral(";"));
    ASSERT_EQ(l->ResultCntAdd(), 4);
    ASSERT_EQ(staged.size(), 4u);
    const QStringList ids = Ids(h);
    staged.clear();
    l->LoadFromTXT(File(QStringLiteral("all.csv"), lines), QStringLiteral(";"));
    EXPECT_EQ(staged.size(), 0u);
    EXPECT_EQ((QStringList{QString::number(l->ResultCnt()), QString::number(l->ResultCntAdd()), QString::number(l->ResultCntDel()),
                           QString::number(l->ResultCntPrices()), QString::number(l->ResultCntBalances())}),
              (QStringList{QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(Ids(h), ids);
}
