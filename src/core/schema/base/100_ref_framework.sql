/* Merging two codes of a reference book: CHANGE_ID_<table> (ID2, ID1NEW) moves everything that
   refers to record ID2 onto record ID1NEW and deletes ID2. A book supports merging exactly
   when its procedure exists. The procedures run in the caller's transaction and never commit.

   CHANGE_ID_COUNTRIES finds the referring columns in the metadata when it runs: every column
   with a foreign key to COUNTRIES and every column named ID_COUNTRIES of a table (views and
   computed columns left out), so tables of later files are covered without editing it. Names
   are quoted as identifiers; the IDs are bound as parameters. */
SET TERM ^ ;
CREATE PROCEDURE CHANGE_ID_COUNTRIES (ID2 BIGINT, ID1NEW BIGINT)
AS
  DECLARE TBL VARCHAR(63);
  DECLARE COL VARCHAR(63);
  DECLARE SQL_TEXT VARCHAR(1000);
BEGIN
  IF (ID2 IS NULL OR ID1NEW IS NULL OR ID2 = ID1NEW) THEN
    EXIT;
  FOR
    SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME)
    FROM RDB$RELATION_CONSTRAINTS RC
    JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME
    JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ
    JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME = RC.RDB$INDEX_NAME
    WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'
      AND PK.RDB$RELATION_NAME = 'COUNTRIES'
    UNION
    SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME)
    FROM RDB$RELATION_FIELDS RF
    JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
    JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
    WHERE RF.RDB$FIELD_NAME = 'ID_COUNTRIES'
      AND R.RDB$VIEW_BLR IS NULL
      AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
      AND F.RDB$COMPUTED_BLR IS NULL
    INTO :TBL, :COL
  DO
  BEGIN
    SQL_TEXT = 'update "' || REPLACE(TBL, '"', '""') || '" set "' || REPLACE(COL, '"', '""') || '" = ? where "'
      || REPLACE(COL, '"', '""') || '" = ?';
    EXECUTE STATEMENT (SQL_TEXT) (ID1NEW, ID2);
  END
  DELETE FROM COUNTRIES WHERE ID = :ID2;
END^
SET TERM ; ^
