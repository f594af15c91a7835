/* The cash desk's scans: indexes of the fast look-up of lots by a scanned code.

   A scanned code is first looked for by indexed equality in CARDS.BARCODE, CARDS.GTIN and
   GOODS.BARCODE (the GTIN of a card gets an index of its own here; the barcodes have theirs in
   020_references.sql and 050_stock.sql). Codes one character longer that end with the scanned
   code are found through the reversed values (IDX_*_REV, STARTING WITH on the reversed code);
   codes one longer that start with it through the plain index. Codes two or more characters
   longer are found through the length indexes (IDX_*_LEN): when few such codes exist they are
   compared one by one; otherwise the contains-search over the lots runs as before. */

CREATE INDEX IDX_CARDS_GTIN ON CARDS (GTIN);

CREATE INDEX IDX_CARDS_BARCODE_LEN ON CARDS COMPUTED BY (CHAR_LENGTH(BARCODE));
CREATE INDEX IDX_CARDS_GTIN_LEN ON CARDS COMPUTED BY (CHAR_LENGTH(GTIN));
CREATE INDEX IDX_GOODS_BARCODE_LEN ON GOODS COMPUTED BY (CHAR_LENGTH(BARCODE));

CREATE INDEX IDX_CARDS_BARCODE_REV ON CARDS COMPUTED BY (REVERSE(BARCODE));
CREATE INDEX IDX_CARDS_GTIN_REV ON CARDS COMPUTED BY (REVERSE(GTIN));
CREATE INDEX IDX_GOODS_BARCODE_REV ON GOODS COMPUTED BY (REVERSE(BARCODE));
