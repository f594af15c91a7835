/* Balance summaries: the supplier price of the lot an incoming row belongs to (the card's price,
   that is the price of the lot's primary receipt), for the balances and movement by goods groups
   and by storages. NULL when the row has no lot. Nothing is written. */

SET TERM ^ ;
CREATE FUNCTION GET_PRICE_SUPPLIER (ID_IN_INVOICES_ROWS BIGINT)
RETURNS NUMERIC(18,4)
AS
BEGIN
  RETURN (SELECT C.PRICE
            FROM IN_INVOICES_ROWS R
            JOIN CARDS C ON C.ID = R.ID_CARDS
           WHERE R.ID = :ID_IN_INVOICES_ROWS);
END^
SET TERM ; ^
