/* The organisations book and its small books: banks, the bank of an organisation's account,
   and what the document reasons keep by themselves (the roles text of an organisation is in
   810_orgs_roles.sql).
   Every table follows the ID rule of the first file. */

/* Banks: their BIK, INN and correspondent account, and the city they sit in. */
CREATE TABLE BANKS (
  ID TID NOT NULL,
  NAME VARCHAR(250),
  BIK VARCHAR(9),
  INN VARCHAR(12),
  CORR_ACCOUNT VARCHAR(20),
  ID_CITIES TID,
  ISDISABLED TBOOL,
  CONSTRAINT PK_BANKS PRIMARY KEY (ID),
  CONSTRAINT FK_BANKS_CITIES FOREIGN KEY (ID_CITIES) REFERENCES CITIES (ID)
);
CREATE SEQUENCE GEN_BANKS_ID;

SET TERM ^ ;
CREATE TRIGGER BANKS_BI FOR BANKS ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_BANKS_ID;
END^
SET TERM ; ^

ALTER TABLE ORGS_ACCOUNTS ADD CONSTRAINT FK_ORGS_ACCOUNTS_BANKS FOREIGN KEY (ID_BANKS) REFERENCES BANKS (ID);

/* An organisation whose default account is deleted has no default account any more. */
SET TERM ^ ;
CREATE TRIGGER ORGS_ACCOUNTS_AD FOR ORGS_ACCOUNTS ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  UPDATE ORGS SET ID_ACCOUNT_DEFAULT = NULL
  WHERE ID = OLD.ID_ORGS AND ID_ACCOUNT_DEFAULT = OLD.ID;
END^
SET TERM ; ^

/* Who last wrote a document reason and when: the user of the session's context (set at
   login) and the current time, on every insert and update. */
SET TERM ^ ;
CREATE TRIGGER DOC_REASONS_BIU FOR DOC_REASONS ACTIVE BEFORE INSERT OR UPDATE POSITION 5
AS
BEGIN
  NEW.REGDT = CURRENT_TIMESTAMP;
  NEW.ID_DB_USERS = RDB$GET_CONTEXT('USER_SESSION', 'ID_DB_USERS');
END^
SET TERM ; ^

COMMIT;
