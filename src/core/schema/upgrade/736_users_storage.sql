/* The storage the administrator gives a user in his card (DB_USERS.ID_STORAGE): the cash desk
   sells from it wherever the user has not chosen a storage of his own. The base schema
   (012_users.sql) holds the same column. Rerunnable: added only while it is missing. */

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'DB_USERS' AND RDB$FIELD_NAME = 'ID_STORAGE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DB_USERS ADD ID_STORAGE TID';
END^
SET TERM ; ^
