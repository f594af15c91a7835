/* The import of rejected series looks a series up by its source code (with the letter and the
   other columns); an index on CODE keeps that lookup from reading the whole register. */

CREATE INDEX IDX_BAD_SERIES_CODE ON BAD_SERIES (CODE);
