/* The rows a database made for use starts with, so that the first receipt, sale and goods card
   need nothing set up by hand: the VAT rates, the common units, the reasons of a first receipt
   and sale, and the home country. Run once, right after the base scripts, by the creation of a
   database for use (vexctl db create, the first make run); never on an existing database. The
   test fixture's bare schema leaves them out: its tests make the reference rows they need.

   VAT rates: the enumeration "nds" (values separated by ";"), read by the goods card, the
   invoices and the VAT totals.
   Reasons: IS_IN / IS_OUT offer a reason to incoming / outgoing documents, IS_CASH_REASON to
   the cash desk's receipts; INVOICE_TYPE 2 marks a return, 0 an ordinary document. */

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
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Розничная продажа', 0, 1, 1, 0);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Возврат поставщику', 0, 1, 0, 2);
INSERT INTO DOC_REASONS (NAME, IS_IN, IS_OUT, IS_CASH_REASON, INVOICE_TYPE)
  VALUES ('Возврат от покупателя', 1, 0, 0, 2);

INSERT INTO COUNTRIES (NAME, NAME_ENGLISH, CODE, CODE_ISO_NUM, CODE_ISO_ALPHA2, CODE_ISO_ALPHA3)
  VALUES ('Россия', 'Russia', '643', '643', 'RU', 'RUS');

COMMIT;
