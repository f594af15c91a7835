/* The monitoring report's link to an incoming row (STAT_CURR.ID_IN_INVOICES_ROWS) is emptied
   when that row is deleted, instead of refusing the delete: a row in the last report could not
   be deleted (an invoice's save or delete failed) until the report was gathered again. The
   report row keeps its copied values. The base schema (670_monitoring.sql) holds the same
   constraint. Rerunnable: the constraint is dropped only while it lacks the rule, and added
   only while it is missing. */

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$REF_CONSTRAINTS
              WHERE RDB$CONSTRAINT_NAME = 'FK_STAT_CURR_IN_INVOICES_ROWS'
                AND TRIM(RDB$DELETE_RULE) IS DISTINCT FROM 'SET NULL')) THEN
    EXECUTE STATEMENT 'ALTER TABLE STAT_CURR DROP CONSTRAINT FK_STAT_CURR_IN_INVOICES_ROWS';
END^
SET TERM ; ^

COMMIT;

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_STAT_CURR_IN_INVOICES_ROWS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE STAT_CURR ADD CONSTRAINT FK_STAT_CURR_IN_INVOICES_ROWS FOREIGN KEY (ID_IN_INVOICES_ROWS) '
                   || 'REFERENCES IN_INVOICES_ROWS (ID) ON DELETE SET NULL';
END^
SET TERM ; ^
