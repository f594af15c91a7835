#pragma once
// The structure of the database before the program's upgrade scripts (version 721): stock
// balance procedures and sheet generation with their older bodies, no row balances nor
// registered price value procedures, the single-column barcode and lot indexes of sheet rows, no
// issue-date rules on outgoing rows, receipts and issue headers nor the lot lock they take. Run
// on a fresh database (as SYSDBA, before the version is set back to 721), it gives the database
// one version behind that the scripts bring back to a fresh one's metadata.
#include <QString>

namespace olderschema {

inline QString Script()
{
    return QStringLiteral(
            "SET TERM ^ ;\n"
            "alter procedure RATIONAL_ADD (N1 bigint, D1 bigint, N2 bigint, D2 bigint) returns (N bigint, D bigint)\n"
            "as begin N = 0; D = 1; end^\n"
            "alter procedure GET_LOT_BALANCE (ID_IN_INVOICES_ROWS bigint, DATE_REQUIRED timestamp)\n"
            "returns (BALANCE bigint, BALANCE_DNMR bigint, FOUND smallint) as begin FOUND = 0; end^\n"
            "alter procedure SET_GOODS_BALANCES (ID bigint default null, CHECKEXISTS smallint default 0)\n"
            "returns (ID_IN_INVOICES_ROWS bigint, BALANCE bigint, BALANCE_DNMR integer) as begin exit; end^\n"
            "alter procedure GET_BALANCES2 (ID_GOODS bigint default null, ID_STORAGE bigint default null,\n"
            "  DATE_REQUIRED timestamp default null, CARD bigint default null, SERIA varchar(100) default null,\n"
            "  BARCODE varchar(50) default null, CARDLIKE varchar(50) default null, SERIALIKE varchar(100) default null,\n"
            "  BARCODELIKE varchar(50) default null)\n"
            "returns (BALANCE bigint, BALANCE_DNMR integer) as begin suspend; end^\n"
            "alter procedure GENERATE_INVENTORY_ROWS (ID_INVENTORIES bigint) as begin exit; end^\n"
            "alter procedure GOODS_REGISTRIES_ADD (ID_GOODS bigint, ID_STORAGE bigint, N bigint, D bigint)\n"
            "as begin exit; end^\n"
            "alter trigger IN_INVOICES_ROWS_REG_AIUD as begin exit; end^\n"
            "SET TERM ; ^\n"
            "drop procedure GET_ROW_BALANCES;\n"
            "drop procedure GET_REGISTRY_PRICE_VALUE;\n"
            "drop index IDX_INV_ROWS_SHEET_CARD;\n"
            "drop index IDX_INV_ROWS_SHEET_BARCODE;\n"
            "create index IDX_INVENTORIES_ROWS_CARDS on INVENTORIES_ROWS (ID_CARDS);\n"
            "create index IDX_INVENTORIES_ROWS_BARCODE on INVENTORIES_ROWS (BARCODE);\n"
            "drop trigger OUT_INVOICES_DATE_BU;\n"
            "drop trigger IN_INVOICES_ROWS_LOT_DATE_BU;\n"
            "drop trigger IN_INVOICES_DATE_BU;\n"
            "drop function ISSUE_BEFORE_RECEIPT_DOC_TEXT;\n"
            "drop function RECEIPT_AFTER_ISSUE_TEXT;\n"
            "drop trigger OUT_INVOICES_ROWS_LOT_DATE_BIU;\n"
            "drop function ISSUE_BEFORE_RECEIPT_TEXT;\n"
            "drop procedure LOCK_LOT;\n"
            "drop function LOT_HELD_TEXT;\n"
            "drop exception E_LOT_HELD;\n"
            "drop function GET_DATE_TEXT;\n"
            "drop exception E_ISSUE_BEFORE_RECEIPT;\n"
            "drop table GOODS_BALANCES_DONE;\n");
}

} // namespace olderschema
