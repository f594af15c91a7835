/* The buffer of scanned marks: every code a scanner reads while the buffer window is open, one
   row each. BARCODE is the code as received, SGTIN the GTIN and serial of a full drug mark
   (NULL for a box or a plain barcode). REGDT_CREATED is the row's time of writing (the trigger
   fills it), REGDT_DELETED the time the user marked it deleted (rows are never deleted by the
   window). ID_IN_INVOICES_MARKS is written only by the incoming invoice when it takes the row
   into one of its marks; a deleted invoice mark frees its buffer row. */
CREATE TABLE MARKS_BUFFER (
  ID TID NOT NULL,
  REGDT TIMESTAMP,
  BARCODE VARCHAR(250),
  SGTIN VARCHAR(50),
  REGDT_CREATED TIMESTAMP,
  REGDT_DELETED TIMESTAMP,
  ID_IN_INVOICES_MARKS TID,
  CONSTRAINT PK_MARKS_BUFFER PRIMARY KEY (ID),
  CONSTRAINT FK_MARKS_BUFFER_IN_MARKS FOREIGN KEY (ID_IN_INVOICES_MARKS) REFERENCES IN_INVOICES_MARKS (ID)
    ON DELETE SET NULL
);
CREATE SEQUENCE GEN_MARKS_BUFFER_ID;
/* The same-day look-up of a scanned code and the incoming invoice's searches of the buffer. */
CREATE INDEX IDX_MARKS_BUFFER_BARCODE ON MARKS_BUFFER (BARCODE);
CREATE INDEX IDX_MARKS_BUFFER_SGTIN ON MARKS_BUFFER (SGTIN);
CREATE INDEX IDX_MARKS_BUFFER_CREATED ON MARKS_BUFFER (REGDT_CREATED);
/* The same-day look-up of a scan by one index: the code and the day together, so that it reads
   the code's own rows and not every row of the day. */
CREATE INDEX IDX_MARKS_BUFFER_BARCODE_DAY ON MARKS_BUFFER (BARCODE, REGDT_CREATED);

SET TERM ^ ;
CREATE TRIGGER MARKS_BUFFER_BI FOR MARKS_BUFFER ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_MARKS_BUFFER_ID;
  IF (NEW.REGDT_CREATED IS NULL) THEN
    NEW.REGDT_CREATED = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER MARKS_BUFFER_BIU FOR MARKS_BUFFER ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
BEGIN
  NEW.REGDT = CURRENT_TIMESTAMP;
END^
SET TERM ; ^
