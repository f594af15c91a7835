/* Reasons that move no money between the business and a counterparty lose the flags
   "Включить во взаиморасчеты" (IS_MONEY_CLIENT, IS_MONEY_SUPPLIER), as a new database brings
   them (first_use/800_first_use.sql). A database made before kept the columns' default 1 on its
   cash desk reasons and on the reasons the pharmacy made itself, so the statements of sales
   counted a write-off, an inventory's shortage or a transfer as a sale, and the counterparty
   card a write-off or a receipt of the cash desk with a named buyer as the buyer's debt.

   The reasons set to 0:
   - the cash desk's (IS_CASH_REASON 1): a receipt is paid at the desk;
   - transfers (INVOICE_TYPE 1);
   - the inventory's, as its settings name them (section INVENTAR, keys INVENTARPROSNOV and
     INVENTARRSOSNOV);
   - write-offs: an EGAIS write-off type or an MDLP destruction type is set;
   - reasons whose names say what they are: a write-off ("списан"), a shortage ("недостач"), a
     surplus ("излиш") or a transfer ("перемещ").
   Returns (INVOICE_TYPE 2) keep their flags: the settlements count a return whatever they are.
   A flag stays the user's to set again in the reasons book. Rerunnable. */

UPDATE DOC_REASONS R
   SET R.IS_MONEY_CLIENT = 0, R.IS_MONEY_SUPPLIER = 0
 WHERE COALESCE(R.INVOICE_TYPE, 0) <> 2
   AND (COALESCE(R.IS_MONEY_CLIENT, 1) <> 0 OR COALESCE(R.IS_MONEY_SUPPLIER, 1) <> 0)
   AND (COALESCE(R.IS_CASH_REASON, 0) = 1
        OR R.INVOICE_TYPE = 1
        OR EXISTS (SELECT 1 FROM INI I
                    WHERE I.FSECTION = 'INVENTAR' AND I.IDENT IN ('INVENTARPROSNOV', 'INVENTARRSOSNOV')
                      AND TRIM(I.FVALUE) = CAST(R.ID AS VARCHAR(20)))
        OR TRIM(COALESCE(R.EGAIS_WRITEOFF_TYPE, '')) <> ''
        OR R.MDLP_DESTRUCTION_TYPE IS NOT NULL
        OR R.NAME CONTAINING 'списан'
        OR R.NAME CONTAINING 'недостач'
        OR R.NAME CONTAINING 'излиш'
        OR R.NAME CONTAINING 'перемещ');
