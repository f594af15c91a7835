/* Summary statements: the goods group of a goods item within one category, for the sales
   statement by storages split by goods groups. Several groups of the category: the lowest ID;
   none: NULL. Nothing is written. */

SET TERM ^ ;
CREATE FUNCTION GET_GOODS_GROUPS (ID_GOODS BIGINT, ID_CAT BIGINT)
RETURNS BIGINT
AS
BEGIN
  RETURN (SELECT MIN(R.ID_GOODS_GROUPS)
            FROM GOODS_GROUPS_REF R
            JOIN GOODS_GROUPS G ON G.ID = R.ID_GOODS_GROUPS
           WHERE R.ID_GOODS = :ID_GOODS
             AND G.ID_GOODS_GROUPS_CAT = :ID_CAT);
END^
SET TERM ; ^
