/* Turnover sheet by goods: the goods-code domain of its result and the two look-ups of the goods'
   group names it calls per row. Each procedure returns exactly one row; RESULT is NULL when no
   group matches. */

CREATE DOMAIN TNN AS VARCHAR(50);

SET TERM ^ ;

/* The names, joined by ';', of the code groups (groups without a category) whose code begins
   the goods code. */
CREATE OR ALTER PROCEDURE GET_GOODS_CODE_GROUPS_NM_LIST (CODE VARCHAR(50))
RETURNS (RESULT VARCHAR(300))
AS
DECLARE VARIABLE N VARCHAR(250);
BEGIN
  RESULT = NULL;
  FOR SELECT NAME FROM GOODS_GROUPS
      WHERE ID_GOODS_GROUPS_CAT IS NULL AND CODE IS NOT NULL AND CODE <> '' AND :CODE STARTING WITH CODE
      ORDER BY CODE, ID
      INTO :N
  DO
    IF (N IS NOT NULL AND COALESCE(CHAR_LENGTH(RESULT) + 1, 0) + CHAR_LENGTH(N) <= 300) THEN
      RESULT = IIF(RESULT IS NULL, N, RESULT || ';' || N);
  SUSPEND;
END^

/* The names, joined by ';', of the goods' groups of one category. */
CREATE OR ALTER PROCEDURE GET_GOODS_GROUPS_NM_LIST (ID_GOODS BIGINT, ID_CAT BIGINT)
RETURNS (RESULT VARCHAR(300))
AS
DECLARE VARIABLE N VARCHAR(250);
BEGIN
  RESULT = NULL;
  FOR SELECT GG.NAME FROM GOODS_GROUPS_REF GGR
      JOIN GOODS_GROUPS GG ON GG.ID = GGR.ID_GOODS_GROUPS
      WHERE GGR.ID_GOODS = :ID_GOODS AND GG.ID_GOODS_GROUPS_CAT = :ID_CAT
      ORDER BY GG.NAME, GG.ID
      INTO :N
  DO
    IF (N IS NOT NULL AND COALESCE(CHAR_LENGTH(RESULT) + 1, 0) + CHAR_LENGTH(N) <= 300) THEN
      RESULT = IIF(RESULT IS NULL, N, RESULT || ';' || N);
  SUSPEND;
END^

SET TERM ; ^
