/* Shared rules of the schema.

   Domains: TID is the type of every identifier; later files add the other domains here.

   Every table has the column ID TID NOT NULL PRIMARY KEY. A BEFORE INSERT trigger fills it
   from the table's own generator GEN_<TABLE>_ID when it is NULL, so that
   INSERT ... RETURNING ID and UPDATE OR INSERT ... MATCHING work on every table. The rule is
   written out once below for INI; every table follows the same pattern.

   TEMP_IDS is the one exception: its ID is a member of an ID set and repeats. */

CREATE DOMAIN TID AS BIGINT;
CREATE DOMAIN TMONEY_NULL AS NUMERIC(18,4);
-- Money with four decimals, 0 when not given.
CREATE DOMAIN TMONEY AS NUMERIC(18,4) DEFAULT 0;
CREATE DOMAIN TDBL AS DOUBLE PRECISION;
-- Flags of the reference tables and later ones: 0 or 1.
CREATE DOMAIN TBOOL AS SMALLINT DEFAULT 0 NOT NULL;
-- Quantities: a numerator and its denominator (a NULL, 0 or 1 denominator reads as 1).
CREATE DOMAIN TQUANTITY AS BIGINT;
CREATE DOMAIN TDNMR AS INTEGER;
-- VAT rates in whole percent.
CREATE DOMAIN TNDS AS INTEGER;
-- Codes of outside systems, and optional names.
CREATE DOMAIN TEXTERNALCODE AS VARCHAR(100);
CREATE DOMAIN TNAME_NULL AS VARCHAR(250);
-- Names that a result always holds (the plan reports' goods name).
CREATE DOMAIN TNAME AS VARCHAR(250);
-- A lot's series as the reports cast it.
CREATE DOMAIN TSERIA AS VARCHAR(100);
-- A row's change time where a result may leave it empty (the ledger card's block).
CREATE DOMAIN TREGDT_NULL AS TIMESTAMP;

/* Database-wide settings: one row per key, section and key names stored upper-cased.
   The unique key over two VARCHAR(300) in UTF8 needs the 16384-byte page. */
CREATE TABLE INI (
  ID TID NOT NULL,
  FSECTION VARCHAR(300),
  IDENT VARCHAR(300),
  FVALUE VARCHAR(8000),
  CONSTRAINT PK_INI PRIMARY KEY (ID),
  CONSTRAINT UNQ_INI_KEY UNIQUE (FSECTION, IDENT)
);

-- The ID rule: a generator per table and a trigger that takes from it when ID is NULL.
CREATE SEQUENCE GEN_INI_ID;

SET TERM ^ ;
CREATE TRIGGER INI_BI FOR INI ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_INI_ID;
END^

/* Every change of the settings tells the other workstations, which then drop their cached
   values (the event is delivered when the changing transaction commits). */
CREATE TRIGGER INI_AIUD FOR INI ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  POST_EVENT 'ini updated';
END^
SET TERM ; ^

/* ID sets of more than 100 members reach queries through this table, written in the query's
   own transaction; each transaction sees only its own rows, gone at its end. */
CREATE GLOBAL TEMPORARY TABLE TEMP_IDS (
  ID BIGINT,
  TAGVALUE VARCHAR(100)
) ON COMMIT DELETE ROWS;
CREATE INDEX IDX_TEMP_IDS_TAG ON TEMP_IDS (TAGVALUE, ID);

/* Database variables: exactly one row. A variable that is no column here lives in
   DB_VARS_EXTENDED. STID is this database's ID in the exchange network (NULL or 0: the main
   database), MAIN_ADDRESS the main database's mail address, CNT_STORAGES the number of
   storage databases. */
CREATE TABLE DB_VARS (
  ID TID NOT NULL,
  DB_VERSION INTEGER,
  DEFAULTROUNDPARAM SMALLINT DEFAULT 0,
  STID BIGINT,
  MAIN_ADDRESS VARCHAR(200),
  CNT_STORAGES INTEGER,
  -- Switches of the price and register checks.
  REGISTRYPRICESALGORITHM INTEGER,
  CHECKREESTRONLYFORLIVENEED SMALLINT,
  GOODS_PRICES_ONLY_STORAGE BIGINT,
  GOODS_PRICES_CARDS_PRIORITY SMALLINT,
  BS_FIND_PERCENT INTEGER,
  -- 1: a repealed rejected series stays rejected until our confirmation of the repeal.
  BS_REPEAL_NEED_CONFIRM SMALLINT DEFAULT 0,
  -- 1: a price row's goods are registered by name only together with the named producer.
  GOODS_WITH_PRODUCERS SMALLINT DEFAULT 0,
  CONSTRAINT PK_DB_VARS PRIMARY KEY (ID)
);

CREATE SEQUENCE GEN_DB_VARS_ID;

SET TERM ^ ;
CREATE TRIGGER DB_VARS_BI FOR DB_VARS ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_DB_VARS_ID;
END^
SET TERM ; ^

INSERT INTO DB_VARS (DB_VERSION, DEFAULTROUNDPARAM) VALUES (0, 0);
COMMIT;

/* Row versions and service columns. A table with a SID column keeps its service columns in a
   BEFORE INSERT OR UPDATE trigger of its own, positioned after the ID trigger, which runs
   EXECUTE PROCEDURE SERVICE_COLUMNS(NEW.ID, NEW.ID_DB_USERS, NEW.ID_GLOBAL)
     RETURNING_VALUES NEW.REGDT, NEW.ID_DB_USERS, NEW.SID, NEW.STID, NEW.ID_GLOBAL;
   REGDT is the time of the change; ID_DB_USERS the user of the session (the context variable
   ID_DB_USERS that the login sets; without it the value written stays); SID the next value of
   GEN_SUPER, the one row-version generator of the database; STID this database's DB_VARS.STID;
   ID_GLOBAL, when NULL, ID * CNT_STORAGES + STID (a NULL or 0 CNT_STORAGES counts as 1, a NULL
   STID as 0), so that rows made in the databases of one exchange network never share it. */
CREATE SEQUENCE GEN_SUPER;

SET TERM ^ ;
CREATE PROCEDURE SERVICE_COLUMNS (ID BIGINT, ID_DB_USERS BIGINT, ID_GLOBAL BIGINT)
RETURNS (REGDT TIMESTAMP, ID_DB_USERS_OUT BIGINT, SID BIGINT, STID BIGINT, ID_GLOBAL_OUT BIGINT)
AS
  DECLARE CNT BIGINT;
  DECLARE U VARCHAR(255);
BEGIN
  REGDT = CURRENT_TIMESTAMP;
  U = RDB$GET_CONTEXT('USER_SESSION', 'ID_DB_USERS');
  IF (COALESCE(U, '') <> '') THEN
    ID_DB_USERS_OUT = CAST(U AS BIGINT);
  ELSE
    ID_DB_USERS_OUT = ID_DB_USERS;
  SID = NEXT VALUE FOR GEN_SUPER;
  SELECT FIRST 1 STID, CNT_STORAGES FROM DB_VARS INTO :STID, :CNT;
  ID_GLOBAL_OUT = ID_GLOBAL;
  IF (ID_GLOBAL_OUT IS NULL AND ID IS NOT NULL) THEN
    ID_GLOBAL_OUT = ID * COALESCE(NULLIF(CNT, 0), 1) + COALESCE(STID, 0);
END^
SET TERM ; ^

/* The program's rounding routine zvRoundTo, for queries.
   AMODE (100 when left out): -1 to nearest with a tie toward zero, 0 to nearest with a tie to even, 1 to nearest
   with a tie away from zero, 2 toward zero, 100 the database default DB_VARS.DEFAULTROUNDPARAM
   (NULL and 100 read as 0); any other mode rounds as 0. ADIGIT as in RoundTo: -2 to
   hundredths, 0 to units, 2 to hundreds. A relative tolerance lets values a hair off a
   decimal tie behave as the tie. Every step is the same double arithmetic as the program's. */
SET TERM ^ ;
CREATE FUNCTION ZVROUNDTO (AVALUE DOUBLE PRECISION, ADIGIT INTEGER, AMODE INTEGER = 100)
RETURNS DOUBLE PRECISION
AS
  -- The nearest integer, a tie going to the even one.
  DECLARE FUNCTION NEAREST (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  AS
    DECLARE F DOUBLE PRECISION;
    DECLARE D DOUBLE PRECISION;
  BEGIN
    F = FLOOR(X);
    D = X - F;
    IF (D > 0.5) THEN
      RETURN F + 1;
    IF (D < 0.5) THEN
      RETURN F;
    IF (F - 2 * FLOOR(F / 2) = 0) THEN
      RETURN F;
    RETURN F + 1;
  END

  DECLARE MODE INTEGER;
  DECLARE N INTEGER;
  DECLARE K INTEGER;
  DECLARE M DOUBLE PRECISION = 1;
  DECLARE S DOUBLE PRECISION;
  DECLARE E DOUBLE PRECISION;
  DECLARE I DOUBLE PRECISION;
  DECLARE R DOUBLE PRECISION;
  DECLARE RES DOUBLE PRECISION;
BEGIN
  IF (AVALUE IS NULL) THEN
    RETURN NULL;
  R = 5.481726184209375e-16;
  MODE = COALESCE(AMODE, 100);
  IF (MODE = 100) THEN
  BEGIN
    SELECT FIRST 1 COALESCE(DEFAULTROUNDPARAM, 0) FROM DB_VARS INTO :MODE;
    IF (MODE = 100) THEN
      MODE = 0;
  END
  IF (MODE NOT IN (-1, 0, 1, 2)) THEN
    MODE = 0;

  N = -COALESCE(ADIGIT, 0);
  K = ABS(N);
  WHILE (K > 0) DO
  BEGIN
    M = M * 10;
    K = K - 1;
  END
  IF (N >= 0) THEN
  BEGIN
    S = AVALUE * M;
    E = ABS(AVALUE * R) * M;
  END
  ELSE
  BEGIN
    S = AVALUE / M;
    E = ABS(AVALUE * R) / M;
  END

  IF (MODE = 0) THEN
  BEGIN
    I = NEAREST(S - E);
    IF (I - 2 * FLOOR(I / 2) <> 0) THEN
      I = NEAREST(S + E);
  END
  ELSE IF (MODE = -1) THEN
    I = NEAREST(ABS(S) - E);
  ELSE IF (MODE = 1) THEN
    I = NEAREST(ABS(S) + E);
  ELSE
    I = NEAREST(ABS(S) + (E - 0.5));

  IF (N >= 0) THEN
    RES = I / M;
  ELSE
    RES = I * M;
  IF (MODE <> 0 AND AVALUE < 0) THEN
    RES = -RES;
  RETURN RES;
END^
SET TERM ; ^
