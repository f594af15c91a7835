#pragma once
// The stock of a pharmacy for screenshots and benchmarks, made in the database by one
// statement: four producers of four countries, `goods` goods items with pharmacy names,
// `invoices` incoming invoices of `rows` lots each into the storage (dated over 60 days from
// 2024-01-01), every tenth lot partly sold and every twentieth sold out by an outgoing invoice
// five days later. The lot register is brought up to date afterwards (PharmacyStockRegister).
#include "UibHelpers.h"

#include <QString>

inline void MakePharmacyStock(fb::Database *db, qint64 storage, int invoices, int rows, int goods)
{
    static const char *const kSql = R"SQL(
execute block (storage bigint = ?, invoices integer = ?, rows_per integer = ?, goods_count integer = ?)
as
  declare i integer = 0;
  declare j integer;
  declare k integer = 0;
  declare g bigint;
  declare p bigint;
  declare c bigint;
  declare r bigint;
  declare inv bigint;
  declare outinv bigint;
  declare q integer;
  declare d date;
begin
  insert into countries (name) values ('Россия') returning id into :c;
  insert into producers (name, code, id_countries) values ('Фармстандарт-Лексредства', 'SP0', :c);
  insert into countries (name) values ('Германия') returning id into :c;
  insert into producers (name, code, id_countries) values ('Берлин-Хеми', 'SP1', :c);
  insert into countries (name) values ('Индия') returning id into :c;
  insert into producers (name, code, id_countries) values ('Д-р Реддис Лабораторис', 'SP2', :c);
  insert into countries (name) values ('Словения') returning id into :c;
  insert into producers (name, code, id_countries) values ('КРКА', 'SP3', :c);
  while (i < goods_count) do
  begin
    insert into goods (code, name, units, box_type, nds) values ('SG' || :i,
      case mod(:i, 20)
        when 0 then 'Анальгин таб. 500мг №10' when 1 then 'Парацетамол таб. 500мг №20'
        when 2 then 'Нурофен таб. п/о 200мг №10' when 3 then 'Но-шпа таб. 40мг №24'
        when 4 then 'Цитрамон П таб. №10' when 5 then 'Аспирин Кардио таб. 100мг №28'
        when 6 then 'Лоратадин таб. 10мг №10' when 7 then 'Амоксициллин капс. 500мг №16'
        when 8 then 'Арбидол капс. 100мг №20' when 9 then 'Називин спрей наз. 0,05% 10мл'
        when 10 then 'Мезим форте таб. п/о №20' when 11 then 'Эналаприл таб. 10мг №20'
        when 12 then 'Омепразол капс. 20мг №30' when 13 then 'Ибупрофен таб. 400мг №20'
        when 14 then 'Валидол таб. 60мг №10' when 15 then 'Корвалол капли 25мл'
        when 16 then 'Уголь активированный таб. 250мг №10' when 17 then 'Левомеколь мазь 40г'
        when 18 then 'Бисопролол таб. 5мг №30' else 'Терафлю пор. д/р-ра №10' end
      || iif(:i >= 20, ' (' || (:i / 20 + 1) || ')', ''),
      'уп', 1 + mod(:i, 2), 10);
    i = i + 1;
  end
  i = 0;
  while (i < invoices) do
  begin
    d = dateadd(mod(:i, 60) day to date '2024-01-01');
    insert into in_invoices (number_doc, date_doc, id_storage) values (:i + 1, :d, :storage) returning id into :inv;
    insert into out_invoices (number_doc, date_doc, id_storage) values (:i + 1, dateadd(5 day to :d), :storage)
      returning id into :outinv;
    j = 0;
    while (j < rows_per) do
    begin
      select id from goods where code = 'SG' || mod(:k, :goods_count) into :g;
      select id from producers where code = 'SP' || mod(:k, 4) into :p;
      q = 1 + mod(:k * 7, 20);
      insert into cards (id_goods, seria, barcode, shelf_life, id_producers)
        values (:g, 'S' || (100000 + :k), '46' || lpad(mod(:k, 100000), 11, '0'), dateadd(730 + mod(:k, 365) day to :d), :p)
        returning id into :c;
      insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out,
          place_cap)
        values (:inv, :g, :c, :q, 1, 50 + mod(:k, 300), 65 + mod(:k, 300) * 1.3, 10, 10, 10)
        returning id into :r;
      update cards set id_in_invoices_rows = :r where id = :c;
      if (mod(k, 20) = 7) then
        insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr)
          values (:outinv, :r, :g, :q, 1);
      else if (mod(k, 10) = 3) then
        insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr)
          values (:outinv, :r, :g, 1, 2);
      j = j + 1;
      k = k + 1;
    end
    i = i + 1;
  end
end)SQL";
    uib::UIBExecSQLDB(QString::fromUtf8(kSql), {Variant(storage), Variant(invoices), Variant(rows), Variant(goods)}, db, true);
    uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null)"), {}, db, true);
}
