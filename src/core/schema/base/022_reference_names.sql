/* The name normalisers of the reference books and the triggers that keep the books' normalised
   names (the tables are in 020_references.sql). */

/* The text with every run of blanks made one blank, trimmed at both ends. */
SET TERM ^ ;
CREATE FUNCTION GET_DELETE_SPACES (S VARCHAR(8000))
RETURNS VARCHAR(8000)
AS
  DECLARE R VARCHAR(8000);
BEGIN
  IF (S IS NULL) THEN
    RETURN NULL;
  R = S;
  WHILE (POSITION('  ' IN R) > 0) DO
    R = REPLACE(R, '  ', ' ');
  RETURN TRIM(R);
END^

/* A name as the books keep it: tabs and line breaks become blanks, then the ends are trimmed.
   ORGS_NAME_NORM_BIU normalises NAME through it, so that
   GET_NORMALIZE_NAME_ORG(GET_CHECKED_NAME(x)) is the NAME_NORM stored for NAME = x. MODE 0 (the
   release form's call) cleans the same way as the default 1. */
CREATE FUNCTION GET_CHECKED_NAME (NAME VARCHAR(1000), MODE SMALLINT DEFAULT 1)
RETURNS VARCHAR(1000)
AS
BEGIN
  IF (NAME IS NULL) THEN
    RETURN NULL;
  RETURN TRIM(REPLACE(REPLACE(REPLACE(NAME, ASCII_CHAR(9), ' '), ASCII_CHAR(13), ' '), ASCII_CHAR(10), ' '));
END^
SET TERM ; ^

/* The normalised names of organisations and document reasons, for searching by name. */
CREATE INDEX IDX_ORGS_NAME_NORM ON ORGS (NAME_NORM);
-- The marking journals look organisations up by their service ids.
CREATE INDEX IDX_ORGS_MDLP_STORAGE_ID ON ORGS (MDLP_STORAGE_ID);
CREATE INDEX IDX_ORGS_MDLP_SYS_ID ON ORGS (MDLP_SYS_ID);
CREATE INDEX IDX_DOC_REASONS_NAME_NORM ON DOC_REASONS (NAME_NORM);

SET TERM ^ ;
CREATE TRIGGER ORGS_NAME_NORM_BIU FOR ORGS ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
BEGIN
  NEW.NAME_NORM = UPPER(GET_DELETE_SPACES(GET_CHECKED_NAME(NEW.NAME)));
END^

CREATE TRIGGER DOC_REASONS_NAME_NORM_BIU FOR DOC_REASONS ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
BEGIN
  NEW.NAME_NORM = UPPER(GET_DELETE_SPACES(NEW.NAME));
END^
SET TERM ; ^

/* The goods name as searches compare it: upper case, "Ё" as "Е", every character that is no
   letter or digit a blank, runs of blanks one blank, trimmed; an empty or Null result is "-".
   A letter is a character whose upper and lower case differ. The other normalisers
   (GET_NORMALIZE_NAME and those of producers and countries, 160_price_lists.sql) do the same. */
SET TERM ^ ;
CREATE PROCEDURE GET_NORMALIZE_NAME_GOODS (NAME VARCHAR(1000))
RETURNS (RESULT VARCHAR(1000))
AS
  DECLARE S VARCHAR(1000);
  DECLARE T VARCHAR(1000);
  DECLARE C VARCHAR(1);
  DECLARE I INTEGER;
  DECLARE N INTEGER;
  DECLARE BLANK SMALLINT;
BEGIN
  S = REPLACE(UPPER(COALESCE(NAME, '')), 'Ё', 'Е');
  -- Most names hold letters, digits and single blanks only.
  IF (S SIMILAR TO '[A-ZА-Я0-9]+( [A-ZА-Я0-9]+)*') THEN
  BEGIN
    RESULT = S;
    SUSPEND;
    EXIT;
  END
  -- Blanks for common punctuation, runs of blanks squeezed; when only letters, digits and
  -- blanks are left, that is the result.
  T = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(S, '.', ' '), ',', ' '), ';', ' '), ':', ' '), '-', ' '), '№', ' ');
  T = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(T, '(', ' '), ')', ' '), '/', ' '), '"', ' '), '''', ' '), '+', ' ');
  T = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(T, '*', ' '), '%', ' '), '!', ' '), '?', ' '), '[', ' '), ']', ' ');
  T = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(T, '{', ' '), '}', ' '), '<', ' '), '>', ' '), '\', ' '), '|', ' ');
  T = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(T, '_', ' '), '=', ' '), '#', ' '), '&', ' '), '@', ' '), '$', ' ');
  T = REPLACE(REPLACE(REPLACE(T, '^', ' '), '~', ' '), '`', ' ');
  WHILE (POSITION('  ' IN T) > 0) DO
    T = REPLACE(T, '  ', ' ');
  T = TRIM(T);
  IF (T SIMILAR TO '[A-ZА-Я0-9 ]*') THEN
  BEGIN
    RESULT = IIF(T = '', '-', T);
    SUSPEND;
    EXIT;
  END
  -- Any other character, one by one.
  RESULT = '';
  BLANK = 0;
  I = 1;
  N = CHAR_LENGTH(S);
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(S FROM I FOR 1);
    IF (C BETWEEN '0' AND '9' OR LOWER(C) <> C) THEN
    BEGIN
      IF (BLANK = 1 AND RESULT <> '') THEN
        RESULT = RESULT || ' ';
      RESULT = RESULT || C;
      BLANK = 0;
    END
    ELSE
      BLANK = 1;
    I = I + 1;
  END
  IF (RESULT = '') THEN
    RESULT = '-';
  SUSPEND;
END^

CREATE TRIGGER GOODS_BIU FOR GOODS ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
BEGIN
  EXECUTE PROCEDURE SERVICE_COLUMNS(NEW.ID, NEW.ID_DB_USERS, NEW.ID_GLOBAL)
    RETURNING_VALUES NEW.REGDT, NEW.ID_DB_USERS, NEW.SID, NEW.STID, NEW.ID_GLOBAL;
  NEW.NAME_NORM = LEFT((SELECT RESULT FROM GET_NORMALIZE_NAME_GOODS(NEW.NAME)), 250);
  NEW.NAME_NORM_HASH = HASH(NEW.NAME_NORM);
END^
SET TERM ; ^

COMMIT;
