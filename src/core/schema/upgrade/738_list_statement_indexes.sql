/* Indexes the list statements read by.
   - IDX_MARKS_BUFFER_BARCODE_DAY: the buffer of scanned marks looks a scan up by its code and
     the day; with the code's index and the day's index merged, every scan read the index
     entries of the whole day's scans, so a day of scans took time growing with its square.
     The code and the day in one index read the code's own rows.
   The base schema (620_marks_buffer.sql) holds the same indexes. Rerunnable. */

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_MARKS_BUFFER_BARCODE_DAY')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IDX_MARKS_BUFFER_BARCODE_DAY ON MARKS_BUFFER (BARCODE, REGDT_CREATED)';
END^
SET TERM ; ^
