/* Notifications for every workstation: one row per message (a finished job, an error of a
   background task, an announcement). NOTIFY_LOG_TYPE is the kind's ordinal: 0 information,
   1 error, 2 alert, 3 announcement, 4 output. ID_MAIL_MESSAGES names the mail message a row
   came from; mail messages have no table yet, so it has no foreign key. REGDT_CREATE is kept by
   its default (nothing writes it); REGDT_READ and REGDT_CLOSE are set by the windows that
   show the rows. Every insert posts the event NOTIFY_LOGS_INSERT, which the workstations
   listen to. */
CREATE TABLE NOTIFY_LOGS (
  ID TID NOT NULL,
  ID_MAIL_MESSAGES BIGINT,
  NOTIFY_LOG_TYPE SMALLINT,
  MSG BLOB SUB_TYPE TEXT,
  SENDER VARCHAR(250),
  SUBJECT VARCHAR(250),
  REGDT_CREATE TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  REGDT_READ TIMESTAMP,
  REGDT_CLOSE TIMESTAMP,
  CONSTRAINT PK_NOTIFY_LOGS PRIMARY KEY (ID)
);
CREATE SEQUENCE GEN_NOTIFY_LOGS_ID;
CREATE INDEX NOTIFY_LOGS_IDX_REGDT_CREATE ON NOTIFY_LOGS (REGDT_CREATE);

SET TERM ^ ;
CREATE TRIGGER NOTIFY_LOGS_BI FOR NOTIFY_LOGS ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = NEXT VALUE FOR GEN_NOTIFY_LOGS_ID;
END^

CREATE TRIGGER NOTIFY_LOGS_AI FOR NOTIFY_LOGS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  POST_EVENT 'NOTIFY_LOGS_INSERT';
END^
SET TERM ; ^
