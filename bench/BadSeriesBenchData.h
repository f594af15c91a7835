#pragma once
// The rejected-series register of the benches: kSeries series under kLetters letters (80 %
// registered to goods, 10 % with barcodes, 2 % every-series markers) over kGoods goods, the
// first 2 * kGroups of them in kGroups synonym groups. The goods are numbered "Препарат i"; the
// series of goods i are "R<n>", so a lot of goods i with series "R" || i may be rejected.
#include "UibHelpers.h"
#include "BenchSize.h"

namespace badseriesbench {

const int kGoods = BenchSize(20000, 1000), kLetters = BenchSize(2000, 100), kSeries = BenchSize(50000, 2000), kGroups = BenchSize(500, 50);

// Fills the register; the ID of the first goods.
inline qint64 FillRegister(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare g bigint; declare l bigint; declare s bigint; "
                        "declare first_goods bigint; declare first_letter bigint; begin "
                        "while (i < %1) do begin "
                        "insert into goods (name, id_group_bad_series) values ('Препарат ' || :i, "
                        "iif(:i < %4 * 2, mod(:i, %4) + 1, null)) returning id into :g; "
                        "if (first_goods is null) then first_goods = g; i = i + 1; end "
                        "i = 0; while (i < %2) do begin "
                        "insert into bad_s_letters (name, date_doc) values ('П-' || :i, dateadd(mod(:i, 700) day to date '2022-01-01')) "
                        "returning id into :l; if (first_letter is null) then first_letter = l; i = i + 1; end "
                        "i = 0; while (i < %3) do begin "
                        "insert into bad_series (id_bad_s_letters, name, seria, barcode) values (:first_letter + mod(:i, %2), "
                        "'Препарат ' || mod(:i, %1), iif(mod(:i, 50) = 7, 'все серии', 'R' || :i), "
                        "iif(mod(:i, 10) = 3, '46' || lpad(:i, 11, '0'), null)) returning id into :s; "
                        "if (mod(:i, 10) < 8) then insert into bad_series_reg (id_bad_series, id_goods) "
                        "values (:s, :first_goods + mod(:i, %1)); "
                        "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kLetters)
                        .arg(kSeries)
                        .arg(kGroups),
                    {}, db);
    return uib::UIBQueryValueDB(QStringLiteral("select min(id) from goods"), {}, db).toInt64();
}

} // namespace badseriesbench
