/* Rules every writer obeys, not only the program's savers: a row of an outgoing document that
   issues goods from a lot received after the document's day is refused by the database with
   the savers' text (exception E_ISSUE_BEFORE_RECEIPT, trigger OUT_INVOICES_ROWS_LOT_DATE_BIU);
   SET_GOODS_BALANCES does all its work before it returns its first row, so a caller that
   fetches one row (a script's select) still brings every queued lot up to date, and a lot
   held by another transaction stays queued while the others go on (results wait in the
   temporary table GOODS_BALANCES_DONE). The base schema (050_stock.sql) holds the same text.
   Rerunnable. */

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS_BALANCES_DONE')) THEN
    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE GOODS_BALANCES_DONE (ID TID NOT NULL, BALANCE BIGINT, '
      || 'BALANCE_DNMR INTEGER, CONSTRAINT PK_GOODS_BALANCES_DONE PRIMARY KEY (ID)) ON COMMIT DELETE ROWS';
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;
/* Brings the register up to date. With an ID: the queued lots of that document (with
   CHECKEXISTS 1 also every incoming row of it that has no register row yet); with ID NULL:
   every queued lot. One result row per lot brought up to date. The whole work is done before
   the first row is returned, so a caller that fetches one row (a script's select) or none
   still brings every queued lot up to date. Each lot is one unit of work: its register row is
   written, then its queue rows are taken; a lot whose register or queue rows another
   transaction holds (a lock or update conflict) is left queued, without a result row, and
   the others go on: a caller learns it from the queue. A lot's balance is GET_LOT_BALANCE's
   without a date, worked out here from the one read of its row that also gives its goods and
   storage. Whole quantities are added here as RATIONAL_ADD adds them, without calling it (a
   call costs as much as a row read). The results wait in GOODS_BALANCES_DONE until the work is
   over. */
CREATE OR ALTER PROCEDURE SET_GOODS_BALANCES (ID BIGINT DEFAULT NULL, CHECKEXISTS SMALLINT DEFAULT 0)
RETURNS (ID_IN_INVOICES_ROWS BIGINT, BALANCE BIGINT, BALANCE_DNMR INTEGER)
AS
  DECLARE LOT BIGINT;
  DECLARE LOT_GOODS BIGINT;
  DECLARE LOT_STORAGE BIGINT;
  DECLARE FOUND SMALLINT;
  DECLARE N BIGINT;
  DECLARE D BIGINT;
  DECLARE Q BIGINT;
  DECLARE QD BIGINT;
  DECLARE LOT_DOC BIGINT;
BEGIN
  DELETE FROM GOODS_BALANCES_DONE;
  IF (ID IS NOT NULL AND COALESCE(CHECKEXISTS, 0) = 1) THEN
    INSERT INTO GOODS_BALANCES_QUEUE (ID_IN_INVOICES_ROWS, ID_DOC)
      SELECT R.ID, R.ID_IN_INVOICES FROM IN_INVOICES_ROWS R
      WHERE R.ID_IN_INVOICES = :ID
        AND NOT EXISTS (SELECT 1 FROM IN_INVOICES_ROWS_REG G WHERE G.ID_IN_INVOICES_ROWS = R.ID);
  FOR SELECT DISTINCT Q.ID_IN_INVOICES_ROWS FROM GOODS_BALANCES_QUEUE Q
      WHERE (:ID IS NULL OR Q.ID_DOC = :ID)
      INTO :LOT DO
  BEGIN
    /* Taken off the queue before the lot is counted, so a save committed while it is counted
       queues the lot again; a lot whose register or queue rows are held is queued again by the
       handler below and stays for the next run. */
    LOT_DOC = NULL;
    SELECT FIRST 1 Q.ID_DOC FROM GOODS_BALANCES_QUEUE Q
      WHERE Q.ID_IN_INVOICES_ROWS = :LOT AND (:ID IS NULL OR Q.ID_DOC = :ID)
      INTO :LOT_DOC;
    DELETE FROM GOODS_BALANCES_QUEUE Q WHERE Q.ID_IN_INVOICES_ROWS = :LOT;
    N = 0;
    D = 1;
    FOUND = 0;
    FOR SELECT R.QUANTITY, R.QUANTITY_DNMR, R.ID_GOODS, H.ID_STORAGE FROM IN_INVOICES_ROWS R
        JOIN IN_INVOICES H ON H.ID = R.ID_IN_INVOICES
        WHERE R.ID = :LOT
        INTO :Q, :QD, :LOT_GOODS, :LOT_STORAGE DO
    BEGIN
      FOUND = 1;
      IF (COALESCE(QD, 0) IN (0, 1)) THEN
      BEGIN
        N = COALESCE(Q, 0);
        D = 1;
      END
      ELSE
        EXECUTE PROCEDURE RATIONAL_ADD(0, 1, :Q, :QD) RETURNING_VALUES :N, :D;
    END
    IF (FOUND = 1) THEN
    BEGIN
      FOR SELECT O.QUANTITY, O.QUANTITY_DNMR FROM OUT_INVOICES_ROWS O
          JOIN OUT_INVOICES H ON H.ID = O.ID_OUT_INVOICES + 0
          WHERE O.ID_IN_INVOICES_ROWS = :LOT
          INTO :Q, :QD DO
        IF (D = 1 AND COALESCE(QD, 0) IN (0, 1)) THEN
          N = N - COALESCE(Q, 0);
        ELSE
          EXECUTE PROCEDURE RATIONAL_ADD(:N, :D, -COALESCE(:Q, 0), :QD) RETURNING_VALUES :N, :D;
      UPDATE OR INSERT INTO IN_INVOICES_ROWS_REG (ID_IN_INVOICES_ROWS, ID_GOODS, ID_STORAGE, BALANCE, BALANCE_DNMR,
          BALANCE_ISNOT0)
        VALUES (:LOT, :LOT_GOODS, :LOT_STORAGE, :N, :D, IIF(:N <> 0, 1, 0))
        MATCHING (ID_IN_INVOICES_ROWS);
    END
    ELSE
      DELETE FROM IN_INVOICES_ROWS_REG G WHERE G.ID_IN_INVOICES_ROWS = :LOT;
    UPDATE OR INSERT INTO GOODS_BALANCES_DONE (ID, BALANCE, BALANCE_DNMR) VALUES (:LOT, :N, :D) MATCHING (ID);
    /* The lot stays queued for the next run. */
    WHEN GDSCODE LOCK_CONFLICT, GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
    BEGIN
      N = NULL;
      INSERT INTO GOODS_BALANCES_QUEUE (ID_IN_INVOICES_ROWS, ID_DOC) VALUES (:LOT, :LOT_DOC);
    END
  END
  FOR SELECT G.ID, G.BALANCE, G.BALANCE_DNMR FROM GOODS_BALANCES_DONE G ORDER BY G.ID
      INTO :ID_IN_INVOICES_ROWS, :BALANCE, :BALANCE_DNMR DO
    SUSPEND;
  DELETE FROM GOODS_BALANCES_DONE;
END^

/* No row issues goods from a lot before the lot was received: whoever writes the row (a
   program's save, a script's SQL), a row of an outgoing document dated (by day) before its
   lot's incoming invoice is refused with the text the program's savers show. Checked when a
   row is written with its lot and when it moves to another lot or document. */
CREATE OR ALTER EXCEPTION E_ISSUE_BEFORE_RECEIPT 'Дата документа раньше даты прихода партии'^

/* A date as dd.mm.yyyy. */
CREATE OR ALTER FUNCTION GET_DATE_TEXT (D DATE)
RETURNS VARCHAR(10)
AS
BEGIN
  RETURN LPAD(EXTRACT(DAY FROM D), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM D), 2, '0') || '.'
    || LPAD(EXTRACT(YEAR FROM D), 4, '0');
END^

CREATE OR ALTER TRIGGER OUT_INVOICES_ROWS_LOT_DATE_BIU FOR OUT_INVOICES_ROWS ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
  DECLARE DOC_DATE DATE;
  DECLARE LOT_DATE DATE;
  DECLARE GOODS_NAME VARCHAR(250);
BEGIN
  IF (NEW.ID_IN_INVOICES_ROWS IS NULL) THEN
    EXIT;
  IF (UPDATING AND NEW.ID_IN_INVOICES_ROWS IS NOT DISTINCT FROM OLD.ID_IN_INVOICES_ROWS
      AND NEW.ID_OUT_INVOICES IS NOT DISTINCT FROM OLD.ID_OUT_INVOICES) THEN
    EXIT;
  SELECT H.DATE_DOC FROM OUT_INVOICES H WHERE H.ID = NEW.ID_OUT_INVOICES INTO :DOC_DATE;
  SELECT I.DATE_DOC, G.NAME FROM IN_INVOICES_ROWS R
    JOIN IN_INVOICES I ON I.ID = R.ID_IN_INVOICES
    LEFT JOIN GOODS G ON G.ID = R.ID_GOODS
    WHERE R.ID = NEW.ID_IN_INVOICES_ROWS
    INTO :LOT_DATE, :GOODS_NAME;
  IF (DOC_DATE < LOT_DATE) THEN
    EXCEPTION E_ISSUE_BEFORE_RECEIPT 'Дата документа ' || GET_DATE_TEXT(DOC_DATE) || ' раньше даты прихода партии '
      || GET_DATE_TEXT(LOT_DATE) || ' (товар "' || COALESCE(GOODS_NAME, '') || '"). Измените дату документа или '
      || 'выберите другую партию.';
END^
SET TERM ; ^

GRANT ALL ON GOODS_BALANCES_DONE TO PELORIA;
GRANT EXECUTE ON PROCEDURE SET_GOODS_BALANCES TO PELORIA;
GRANT EXECUTE ON FUNCTION GET_DATE_TEXT TO PELORIA;
GRANT USAGE ON EXCEPTION E_ISSUE_BEFORE_RECEIPT TO PELORIA;
