/* The roles text of an organisation.

   The organisations list and the pickers ask GET_ORGS_TYPE_NAME for every row they show. An
   ORGS row is wide (thousands of declared characters), so reading it once more per row to look
   at ten flags cost about as much as the rest of the list. The text is therefore kept beside it
   in ORGS_ROLES, one row per organisation under the organisation's own ID (no generator of its
   own: the one exception to the ID rule besides TEMP_IDS), written only by the ORGS trigger
   below in the transaction that changes the organisation, so the two always agree. */

/* The roles set by the ten flags, in a fixed order, joined by ", "; empty for none. */
SET TERM ^ ;
CREATE FUNCTION ORGS_ROLES_TEXT (S SMALLINT, I SMALLINT, O SMALLINT, AG SMALLINT, F SMALLINT, CC SMALLINT,
  DV SMALLINT, CS SMALLINT, P SMALLINT, CU SMALLINT)
RETURNS VARCHAR(500)
AS
  DECLARE R VARCHAR(500) = '';
BEGIN
  IF (S = 1) THEN R = R || ', Склад (внутр.предприятие)';
  IF (I = 1) THEN R = R || ', Поставщик';
  IF (O = 1) THEN R = R || ', Покупатель';
  IF (AG = 1) THEN R = R || ', Менеджер /торг.агент';
  IF (F = 1) THEN R = R || ', Источник финансирования';
  IF (CC = 1) THEN R = R || ', Клиент розницы';
  IF (DV = 1) THEN R = R || ', Отдел';
  IF (CS = 1) THEN R = R || ', Грузополучатель /-отправитель';
  IF (P = 1) THEN R = R || ', Исполнитель';
  IF (CU = 1) THEN R = R || ', Куратор';
  IF (R <> '') THEN
    R = SUBSTRING(R FROM 3);
  RETURN R;
END^
SET TERM ; ^

CREATE TABLE ORGS_ROLES (
  ID TID NOT NULL,
  ROLES VARCHAR(500),
  CONSTRAINT PK_ORGS_ROLES PRIMARY KEY (ID)
);
COMMIT;

INSERT INTO ORGS_ROLES (ID, ROLES)
SELECT ID, ORGS_ROLES_TEXT(IS_STORAGE, IS_IN_ORGS, IS_OUT_ORGS, IS_AGENT, IS_SOURCE_FINANCE, IS_CASH_CLIENT,
  IS_DIVISION, IS_CONSIGN, IS_PERFORMER, IS_CURATOR)
FROM ORGS;

/* An insert adds the organisation's row, a delete removes it, an update that changes a flag
   (or the ID) writes it again; other updates leave it alone. */
SET TERM ^ ;
CREATE TRIGGER ORGS_ROLES_AIUD FOR ORGS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
BEGIN
  IF (DELETING OR (UPDATING AND OLD.ID IS DISTINCT FROM NEW.ID)) THEN
    DELETE FROM ORGS_ROLES WHERE ID = OLD.ID;
  IF (INSERTING OR (UPDATING AND (OLD.ID IS DISTINCT FROM NEW.ID
      OR OLD.IS_STORAGE IS DISTINCT FROM NEW.IS_STORAGE OR OLD.IS_IN_ORGS IS DISTINCT FROM NEW.IS_IN_ORGS
      OR OLD.IS_OUT_ORGS IS DISTINCT FROM NEW.IS_OUT_ORGS OR OLD.IS_AGENT IS DISTINCT FROM NEW.IS_AGENT
      OR OLD.IS_SOURCE_FINANCE IS DISTINCT FROM NEW.IS_SOURCE_FINANCE
      OR OLD.IS_CASH_CLIENT IS DISTINCT FROM NEW.IS_CASH_CLIENT OR OLD.IS_DIVISION IS DISTINCT FROM NEW.IS_DIVISION
      OR OLD.IS_CONSIGN IS DISTINCT FROM NEW.IS_CONSIGN OR OLD.IS_PERFORMER IS DISTINCT FROM NEW.IS_PERFORMER
      OR OLD.IS_CURATOR IS DISTINCT FROM NEW.IS_CURATOR))) THEN
    UPDATE OR INSERT INTO ORGS_ROLES (ID, ROLES)
    VALUES (NEW.ID, ORGS_ROLES_TEXT(NEW.IS_STORAGE, NEW.IS_IN_ORGS, NEW.IS_OUT_ORGS, NEW.IS_AGENT,
      NEW.IS_SOURCE_FINANCE, NEW.IS_CASH_CLIENT, NEW.IS_DIVISION, NEW.IS_CONSIGN, NEW.IS_PERFORMER, NEW.IS_CURATOR))
    MATCHING (ID);
END^

/* The roles set on an organisation, in a fixed order, joined by ", "; empty for none (and
   for an unknown ID). */
CREATE FUNCTION GET_ORGS_TYPE_NAME (ID BIGINT)
RETURNS VARCHAR(500)
AS
  DECLARE R VARCHAR(500);
BEGIN
  SELECT ROLES FROM ORGS_ROLES WHERE ID = :ID INTO :R;
  RETURN COALESCE(R, '');
END^
SET TERM ; ^

COMMIT;
