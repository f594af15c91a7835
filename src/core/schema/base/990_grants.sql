/* Rights of the program's database account.

   Every workstation connects with one database account (local setting [security] DBUser,
   "PELORIA" by default); the database is created by SYSDBA. Firebird applies SQL privileges
   in embedded mode too, so the account gets every right on every object of the base schema.
   This file runs after all other base files and before the version is set. A database whose
   account was changed in the settings needs the same grants for that account. */

SET TERM ^ ;
EXECUTE BLOCK
AS
  DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :NAME DO
    EXECUTE STATEMENT 'GRANT ALL ON "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :NAME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :NAME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  FOR SELECT TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :NAME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PACKAGE "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :NAME DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :NAME DO
    EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || REPLACE(NAME, '"', '""') || '" TO PELORIA';
  /* "Обновить статистику индексов" runs SET STATISTICS INDEX, which Firebird allows only to
     the table's owner, an administrator or a holder of this system privilege. */
  EXECUTE STATEMENT 'GRANT ALTER ANY TABLE TO PELORIA';
END^
SET TERM ; ^
