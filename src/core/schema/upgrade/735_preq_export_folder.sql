/* The folder a supplier's purchase requests are written into as files by the built-in export
   (ORGS.EXPORT_OUT_PREQ_DIR, edited in "Параметры экспорта заявки данному поставщику"). The
   base schema (020_references.sql) holds the same column. Rerunnable: added only while it is
   missing. */

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'ORGS' AND RDB$FIELD_NAME = 'EXPORT_OUT_PREQ_DIR')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ORGS ADD EXPORT_OUT_PREQ_DIR VARCHAR(500)';
END^
SET TERM ; ^
