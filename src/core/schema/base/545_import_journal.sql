/* The import register journal and the marks of an imported row.
   - IMP_INV_M: the marks of one row of IMPORT_INVOICES_ROWS as the marks dialog lists them
     (ID, ID_IMPORT_INVOICES_ROWS, BARCODE, SGTIN, BOXNUMBER, ISREFUSED of IMPORT_INVOICES_MARKS);
     the dialog writes the table itself, so the view stays read-only.
   - The journal filters entries by consignee; the supplier's index is IDX_IMPORT_INVOICES_ORGS. */

CREATE VIEW IMP_INV_M (ID, ID_IMPORT_INVOICES_ROWS, BARCODE, SGTIN, BOXNUMBER, ISREFUSED) AS
SELECT ID, ID_IMPORT_INVOICES_ROWS, BARCODE, SGTIN, BOXNUMBER, ISREFUSED
FROM IMPORT_INVOICES_MARKS;

CREATE INDEX IDX_IMPORT_INVOICES_CONSIGNEE ON IMPORT_INVOICES (ID_CONSIGNEE);
