/* The rows a database made for use starts with, so that the first receipt, sale and goods card
   need nothing set up by hand: the VAT rates, the common units, the reasons of a first receipt,
   sale and return with the cash desk's reason settings, and the home country. Run once, right after the base scripts, by the creation of a
   database for use (vexctl db create, the first make run); never on an existing database. The
   test fixture's bare schema leaves them out: its tests make the reference rows they need.

   VAT rates: the enumeration "nds" (values separated by ";"), read by the goods card, the
   invoices and the VAT totals.
   Reasons: IS_IN / IS_OUT offer a reason to incoming / outgoing documents, IS_CASH_REASON to
   the cash desk's receipts; INVOICE_TYPE 2 marks a return, 0 an ordinary document. The cash
   desk's return is an incoming document of the return kind, so the turnover sheet counts it
   among the returns, never as a primary receipt.
   The cash desk's reason settings (the database settings, section "common": the sale reason
   of a payment kind under kind + "osnov", the return's under kind + "osnovreturn", kinds
   Default, BN, BN1 and Sert) point at the retail sale and the retail return, so the first
   receipt and the first return carry their reasons. The settings table keeps section and key
   upper-cased.
   The daily stock documents have reasons of their own: "Внутреннее перемещение" (a transfer,
   INVOICE_TYPE 1, for both sides), "Списание", and the inventory's "Излишки по инвентаризации"
   and "Недостача по инвентаризации", which the inventory settings (section "Inventar",
   inventarprosnov and inventarrsosnov) name, so "Оформить накладные" of a counted sheet needs
   no setting by hand. None of them, nor a receipt paid at the cash desk, is money a
   counterparty owes or is owed (IS_MONEY_CLIENT and IS_MONEY_SUPPLIER 0).
   A new pharmacy never issues a unit a lot does not hold: "Запретить отрицательные остатки"
   (common, CannotMinusOstat) is on. A database made before keeps its own choice (off unless
   set).
   A new pharmacy's inventory sheet takes a counted balance above the book one where it is typed
   (Inventar, CanTypeSurplus: "Разрешить ввод излишков (остаток по факту больше расчетного)");
   a database made before keeps refusing it unless the setting is turned on. */

INSERT INTO ENUMS (NAME, FVALUES) VALUES ('nds', '0;10;20');

INSERT INTO UNITS (NAME, SMALLNAME_RU, CODE) VALUES ('Штука', 'шт', '796');
INSERT INTO UNITS (NAME, SMALLNAME_RU, CODE) VALUES ('Упаковка', 'уп', '778');
INSERT INTO UNITS (NAME, SMALLNAME_RU) VALUES ('Флакон', 'фл');
INSERT INTO UNITS (NAME, SMALLNAME_RU) VALUES ('Ампула', 'амп');
INSERT INTO UNITS (NAME, SMALLNAME_RU) VALUES ('Таблетка', 'таб');
INSERT INTO UNITS (NAME, SMALLNAME_RU, CODE) VALUES ('Килограмм', 'кг', '166');
INSERT INTO UNITS (NAME, SMALLNAME_RU, CODE) VALUES ('Литр', 'л', '112');

INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Поступление от поставщика', 1, 0, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Реализация', 0, 1, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Розничная продажа', 0, 1, 1, 0, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Возврат поставщику', 0, 1, 0, 2);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Возврат от покупателя', 1, 0, 0, 2);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Розничный возврат', 1, 0, 1, 2, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Внутреннее перемещение', 1, 1, 0, 1, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Списание', 0, 1, 0, 0, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Излишки по инвентаризации', 1, 0, 0, 0, 0, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE, IS_MONEY_CLIENT, IS_MONEY_SUPPLIER)
  VALUES ('Недостача по инвентаризации', 0, 1, 0, 0, 0, 0);

INSERT INTO INI (FSECTION, IDENT, FVALUE)
  SELECT 'COMMON', TRIM(K.KIND) || IIF(R.INVOICE_TYPE = 2, 'OSNOVRETURN', 'OSNOV'), CAST(R.ID AS VARCHAR(20))
  FROM DOC_REASONS R
  CROSS JOIN (SELECT 'DEFAULT' AS KIND FROM RDB$DATABASE UNION ALL SELECT 'BN' FROM RDB$DATABASE
              UNION ALL SELECT 'BN1' FROM RDB$DATABASE UNION ALL SELECT 'SERT' FROM RDB$DATABASE) K
  WHERE R.IS_CASH_REASON = 1;

INSERT INTO INI (FSECTION, IDENT, FVALUE)
  SELECT 'INVENTAR', IIF(R.IS_IN = 1, 'INVENTARPROSNOV', 'INVENTARRSOSNOV'), CAST(R.ID AS VARCHAR(20))
  FROM DOC_REASONS R
  WHERE R.NAME IN ('Излишки по инвентаризации', 'Недостача по инвентаризации');

INSERT INTO INI (FSECTION, IDENT, FVALUE) VALUES ('COMMON', 'CANNOTMINUSOSTAT', '1');
INSERT INTO INI (FSECTION, IDENT, FVALUE) VALUES ('INVENTAR', 'CANTYPESURPLUS', '1');

/* A surplus found by an inventory comes in at its lot's purchase price. */
INSERT INTO INI (FSECTION, IDENT, FVALUE) VALUES ('INVENTAR', 'ZAKUPINPR', '1');

INSERT INTO COUNTRIES (NAME, NAME_ENGLISH, CODE, CODE_ISO_NUM, CODE_ISO_ALPHA2, CODE_ISO_ALPHA3)
  VALUES ('Россия', 'Russia', '643', '643', 'RU', 'RUS');

COMMIT;
