/* The database's own file catalogue: scripts, report layouts, grid layouts, settings files and
   exchange data that every workstation sees. FILENAME holds the catalogue form of a relative
   name (backslashes, no leading one); names are compared upper-cased, so the unique index is
   computed by upper(FILENAME). FILESIZE is the size before packing; the stored size is
   octet_length(FILEDATA). PACKED_TYPE: 0 as is, 1 a zip archive of one item, 2 zlib.
   FILEAGE is the file's own date (Null when unknown); REGDT when the row was written. */

CREATE TABLE DB_FILES (
  ID TID NOT NULL,
  FILENAME VARCHAR(500) NOT NULL,
  FILESIZE BIGINT,
  PACKED_TYPE SMALLINT,
  FILEDATA BLOB SUB_TYPE 0,
  FILEAGE TIMESTAMP,
  REGDT TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_DB_FILES PRIMARY KEY (ID)
);
CREATE UNIQUE INDEX DB_FILES_FILENAME_UPPER ON DB_FILES COMPUTED BY (UPPER(FILENAME));
CREATE SEQUENCE GEN_DB_FILES_ID;

SET TERM ^ ;
CREATE TRIGGER DB_FILES_BI FOR DB_FILES ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_DB_FILES_ID;
END^
SET TERM ; ^
