// Route sheets on a database of 500 outgoing invoices of 20 rows (goods of three configured
// groups among others), in processor time, against the bare statements in the same run:
// adding the 500 invoices to a sheet against the bare rows query R (total and three groups)
// and the field query F per invoice, target 1.3 x; saving the 500-row sheet against the bare
// header insert and row writes in one transaction, target 2 x; the register over 20,000
// sheets against a bare fetch of its statement, target 1.3 x.
#include "BestOfThree.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "SpWayBillsQuery.h"
#include "UibHelpers.h"
#include "WayBill.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kInvoices = BenchSize(500, 20), kRows = 20, kSheets = BenchSize(20000, 300);

// Returns the number of rows read, 0 for an empty result. The params are set by position from 0,
// and nothing is committed because the statement only reads.
int fetchAll(fb::Database *db, const QString &sql, const std::vector<Variant> &params)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    for (int i = 0; i < int(params.size()); ++i)
        q.SetParam(i, params[size_t(i)]);
    q.Execute();
    int n = 0;
    while (!q.Eof()) {
        std::vector<Variant> row = q.Row();
        ++n;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    // Declared before dm, so it is destroyed after it: the folder with the database file goes only
    // once the data module is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    CreateBenchDatabase(path);
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(path);
    TDM dm;
    dm.Connect(false);
    fb::Database *db = dm.GetDB();
    // j starts as null, hence the null test and the coalesce in the first loop. The 300 goods get
    // codes by their number modulo 4: 4 gives '1234', 5 gives 'AB5', 6 and 7 give 'Z6' and 'Z7'.
    // Row j of invoice i skips mod(i * 7 + j, 300) goods in id order, so row 1 of invoice 1 skips
    // 8 and takes the ninth. Twenty neighbouring goods hold five '123' codes, five 'AB' codes and
    // ten 'Z' codes, so every invoice has rows inside and outside the first two groups.
    uib::UIBExecSQL(QStringLiteral(
        "execute block (invoices integer = ?, nrows integer = ?) as\n"
        "  declare s bigint; declare c bigint; declare i integer = 0; declare j integer; declare d bigint;\n"
        "begin\n"
        "  insert into orgs (name, is_storage) values ('Склад', 1) returning id into :s;\n"
        "  insert into orgs (name) values ('Покупатель') returning id into :c;\n"
        "  while (j is null or j < 300) do begin\n"
        "    j = coalesce(j, 0) + 1;\n"
        "    insert into goods (code, name) values (iif(mod(:j, 4) = 0, '123' || :j, iif(mod(:j, 4) = 1, 'AB' || :j, 'Z' || :j)), 'Товар ' || :j);\n"
        "  end\n"
        "  while (i < invoices) do begin\n"
        "    i = i + 1;\n"
        "    insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, summary_price) values (:i, '2024-03-09', :s, :c, 1000)\n"
        "      returning id into :d;\n"
        "    j = 0;\n"
        "    while (j < nrows) do begin\n"
        "      j = j + 1;\n"
        "      insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr, price, place_cap)\n"
        "        values (:d, (select first 1 skip (mod(:i * 7 + :j, 300)) id from goods order by id), :j, 1, 10, 4);\n"
        "    end\n"
        "  end\n"
        "end"), {Variant(kInvoices), Variant(kRows)}, db);
    dm.Ini()->SetWayBillsGr(1, QStringLiteral("123"));
    dm.Ini()->SetWayBillsGr(2, QStringLiteral("AB%"));
    dm.Ini()->SetWayBillsGr(3, QStringLiteral("77"));
    const fb::VarArr ids = uib::UIBQueryValuesRowsDB(QStringLiteral("select id from out_invoices order by id"), {}, db);

    // nullif turns a place_cap of 0 into null, so such a row drops out of the second sum instead
    // of stopping the query with a division by zero.
    const QString rTotal = QStringLiteral(
        "select sum(price * get_rational_dbl(quantity,quantity_dnmr,-6)),sum(round(get_rational_dbl(quantity,quantity_dnmr,-6) / nullif(place_cap,0))) "
        "from out_invoices_rows where id_out_invoices = :id");
    const QString rGroup = rTotal + QStringLiteral(" and (id_goods in (select id from goods where code like :WB_CODE) or id_goods = :WB_ID)");
    const QString f = QStringLiteral("select a.fvalue from out_invoices_adv_values a join out_invoices_adv_names b on a.id_out_invoices_adv_names = b.id "
                                     "where a.id_out_invoices = :ID and b.name = :NAME");
    TWayBill sheet(&dm);
    sheet.CurrentUser = [] { return qint64(0); };
    SameSides("add 500 invoices of 20 rows", BestOfThree("add 500 invoices of 20 rows", 1.3, [&] {
        // OpenDoc(0) stands inside the measured callback, so each run adds the invoices to a newly
        // opened sheet and its record count can be set against the bare side's n.
        sheet.OpenDoc(0);
        for (const Variant &id : ids)
            sheet.AddRow(TWayBill::kindOut, true, id.toInt64());
        sheet.ShowSummary();
        return sheet.Table.RecordCount();
    }, [&] {
        fb::WorkScope scope(db, false);
        // The three statements get their text once and are then executed again with new
        // parameters: one total, three groups and one field per invoice, so 2,500 executions for
        // 500 invoices.
        fb::Statement total(nullptr, scope.transaction()), group(nullptr, scope.transaction()), field(nullptr, scope.transaction());
        total.SetSQL(rTotal);
        group.SetSQL(rGroup);
        field.SetSQL(f);
        int n = 0;
        for (const Variant &id : ids) {
            total.SetParam(0, id);
            total.Execute();
            total.closeCursor();
            // These are the texts configured above with a % added: 'AB%' becomes 'AB%%', which
            // matches the same codes. They have to change together. No goods code begins with 77,
            // so the third group runs without finding a row.
            for (const char *g : {"123%", "AB%%", "77%"}) {
                group.SetParam(0, id);
                group.SetParam(1, Variant(QString::fromLatin1(g)));
                // A comparison with null is never true, so only the code pattern picks the goods
                // here.
                group.SetParam(2, Variant::null());
                group.Execute();
                group.closeCursor();
            }
            field.SetParam(0, id);
            field.SetParam(1, Variant(QStringLiteral("Мест")));
            field.Execute();
            field.closeCursor();
            ++n;
        }
        return n;
    }));

    // Saving: the model writes a new sheet each run; the bare path the same rows.
    // Saving: the model writes a new sheet of the 500 rows each run; the bare path the same rows.
    SameSides("save the 500-row sheet", BestOfThree("save the 500-row sheet", 2.0, [&] {
        sheet.SaveDoc();
        return sheet.Table.RecordCount();
    }, [&] {
        fb::WorkScope scope(db, true);
        const qint64 head = uib::UIBQueryValue(QStringLiteral("insert into waybills (date_doc, number_doc) values ('2024-03-10', 1) returning id"), {},
                                               scope.transaction()).toInt64();
        fb::Statement st(nullptr, scope.transaction());
        // The id passed is null, which no stored key equals, so each execution inserts. The names
        // h, o and r are indexes 0 to 2; the second :r shares index 2, so the first row gets 1
        // both as row_order and as number_doc.
        st.SetSQL(QStringLiteral("update or insert into waybill_rows (id, id_waybills, id_out_invoices, row_order, date_doc, number_doc, id_storage, "
                                 "id_orgs, summ, summ1, summ2, cnt_full_boxes, cnt_full_boxes1, cnt_full_boxes2) values (null, :h, :o, :r, '2024-03-09', "
                                 ":r, null, null, 1000, 100, 200, 50, 5, 10) matching(id) returning(id)"));
        int r = 0;
        for (const Variant &id : ids) {
            st.SetParam(0, Variant(head));
            st.SetParam(1, id);
            st.SetParam(2, Variant(++r));
            st.Execute();
            st.closeCursor();
        }
        scope.Commit();
        return r;
    }, [&] {
        // Adding the invoices has a callback of its own, so it is not part of the saving callback.
        // Reopening with 0 is what lets the next SaveDoc write a new sheet.
        sheet.OpenDoc(0);
        for (const Variant &id : ids)
            sheet.AddRow(TWayBill::kindOut, true, id.toInt64());
    }));

    // Sheet i is dated mod(i, 300) days after 2023-06-01, so sheet 299 falls on 2024-03-26 and
    // sheet 300 on the first day again. Each has two rows, together 150 in summ and 4 full boxes.
    // The sheets committed by the bare saving runs lie in the same table.
    uib::UIBExecSQL(QStringLiteral(
        "execute block (n integer = ?) as declare i integer = 0; declare w bigint; begin\n"
        "  while (i < n) do begin i = i + 1;\n"
        "    insert into waybills (date_doc, number_doc, comments) values (dateadd(mod(:i, 300) day to date '2023-06-01'), :i, 'рейс') returning id into :w;\n"
        "    insert into waybill_rows (id_waybills, row_order, summ, cnt_full_boxes) values (:w, 1, 100, 3);\n"
        "    insert into waybill_rows (id_waybills, row_order, summ, cnt_full_boxes) values (:w, 2, 50, 1);\n"
        "  end end"), {Variant(kSheets)}, db);
    SpWayBillsFilter all;
    SameSides("register of 20,000 sheets", BestOfThree("register of 20,000 sheets", 1.3, [&] {
        // The list and the totals are made anew in each run, so no rows carry over from the one
        // before.
        MemDataSet list;
        SpWayBillsTotals totals;
        ReadSpWayBills(list, all, db, totals);
        return list.RecordCount();
    }, [&] { return fetchAll(db, SpWayBillsSQL(all), {}); }));
    dm.Disconnect();
    return SidesExit();
}
