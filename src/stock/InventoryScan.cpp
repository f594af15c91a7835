/*
 * Turns a scanned code into a count on an inventory sheet. ScanerScannerEvent checks the sheet's
 * status and sends short codes to ScanBarcode and longer ones to ScanMarkingCode. A barcode is
 * tried on the sheet's own rows first, then on the storage's lots through the lot picker, then in
 * the producers' barcode register; a marking code has to be on the sheet already. After a write
 * the sheet re-reads the row and OnChanged tells the host, which also supplies the dialogs through
 * ShowPicker, ChooseAlternative and SelectProducer. Writes are committed before the sheet is
 * refreshed.
 */
#include "InventoryScan.h"
#include "KeptReads.h"

#include "AppIniFile.h"
#include "CardsQuery.h"
#include "DM.h"
#include "RefLookups.h"
#include "FbStatement.h"
#include "InventorySheet.h"
#include "LotPicker.h"
#include "MDLPMarkCodes.h"
#include "MDLPUtilsUnit.h"
#include "UiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QSet>
#include <algorithm>

namespace {

const QString kInventarHeader = QStringLiteral("Инвентаризация");
const QString kMarksForbidden = QStringLiteral("Запрещено редактирование количества для товаров, имеющих марки.");

// One unit more on a row: the counted balance plus 1/1, whole numbers with a Null denominator.
const QString kAddUnit = QStringLiteral(
    "update inventories_rows r set\n"
    "  r.balance_real = (select d.result from get_rational_diff(r.balance_real, r.balance_real_dnmr, 1, 1) d),\n"
    "  r.balance_real_dnmr = (select nullif(d.result_dnmr, 1) from get_rational_diff(r.balance_real, r.balance_real_dnmr, 1, 1) d)\n"
    "where r.id = :id");

// The rows a scan reads, all with the same columns: ID, ID_CARDS, ID_GOODS, the book and the
// counted balance, TIER (0: the row or its lot card carries the code, 1: only its goods item
// does) and EXACT (1: the row's own barcode is the code). The look-ups go through the sheet's
// barcode, lot or goods index and sort the few rows found: ordered by "r.id" alone the
// optimizer walks the whole primary key, every row of every sheet ever made, to skip the sort.
#define VEX_SCAN_ROW_COLUMNS "r.id, r.id_cards, r.id_goods, r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr"
// A match on the row's own barcode is by definition of the closest tier and exact, hence the
// constants 0 and 1 in place of a comparison.
const QString kRowsByBarcode = QStringLiteral(
    "select " VEX_SCAN_ROW_COLUMNS ", 0, 1 from inventories_rows r\n"
    "where r.id_inventories = :sheet and r.barcode = :barcode order by r.id + 0");
// Used when the code itself matched no row but can be read as a lot number; such rows are never
// exact, since it was not their barcode that matched.
const QString kRowsByLot = QStringLiteral(
    "select " VEX_SCAN_ROW_COLUMNS ", 0, 0 from inventories_rows r\n"
    "where r.id_inventories = :sheet and r.id_cards = :lot order by r.id + 0");
// The rows of a lot from a row on, in the lot index's order.
const QString kLotRowsFrom = QStringLiteral(
    "select " VEX_SCAN_ROW_COLUMNS ", 0, 0 from inventories_rows r\n"
    "where r.id_inventories = :sheet and r.id_cards = :lot and r.id + 0 >= :from order by r.id + 0");
// The rows of the sheet made for one lot (an incoming row).
const QString kRowsOfLot = QStringLiteral(
    "select " VEX_SCAN_ROW_COLUMNS ", 0, 0 from in_invoices_rows l\n"
    "  join inventories_rows r on r.id_inventories = :sheet and r.id_cards = l.id_cards\n"
    "where l.id = :lot and r.id_in_invoices_rows = l.id order by r.id + 0");
// The goods items a code belongs to, as the cash desk reads a code: a lot card's barcode or
// GTIN, the goods card's barcode, an entry of the producers' barcode register in use.
const QString kGoodsOfCode = QStringLiteral(
    "select c.id_goods from cards c where c.barcode = :b1\n"
    "union select c.id_goods from cards c where c.gtin = :b2\n"
    "union select g.id from goods g where g.barcode = :b3\n"
    "union select p.id_goods from producers_barcodes p where p.barcode = :b4 and coalesce(p.isdisabled, 0) = 0");
// The sheet's rows of one goods item that the code reaches: by the row's barcode, its lot
// card's barcode or GTIN, or the goods item's own codes.
const QString kGoodsRowsOfCode = QStringLiteral(
    "select " VEX_SCAN_ROW_COLUMNS ",\n"
    "  iif(r.barcode = :b1 or c.barcode = :b2 or c.gtin = :b3, 0, 1), iif(r.barcode = :b4, 1, 0)\n"
    "from inventories_rows r left join cards c on c.id = r.id_cards\n"
    "where r.id_inventories = :sheet and r.id_goods = :goods\n"
    "  and (r.barcode = :b5 or c.barcode = :b6 or c.gtin = :b7\n"
    "    or exists(select 1 from goods g where g.id = r.id_goods and g.barcode = :b8)\n"
    "    or exists(select 1 from producers_barcodes p where p.id_goods = r.id_goods and p.barcode = :b9\n"
    "      and coalesce(p.isdisabled, 0) = 0))\n"
    "order by r.id + 0");
#undef VEX_SCAN_ROW_COLUMNS
// A quantity more on a row's counted balance.
const QString kAddQuantity = QStringLiteral(
    "update inventories_rows r set\n"
    "  r.balance_real = (select d.result from get_rational_diff(r.balance_real, r.balance_real_dnmr, :n, :d) d),\n"
    "  r.balance_real_dnmr = (select iif(d.result = 0, null, nullif(d.result_dnmr, 1))\n"
    "     from get_rational_diff(r.balance_real, r.balance_real_dnmr, :n2, :d2) d)\n"
    "where r.id = :id");
// A count(*) without grouping returns one row even when there are no marks, which is why the
// caller may take the first row without testing for an empty result.
const QString kMarksCount = QStringLiteral("select count(*) from inventories_marks m where m.id_inventories_rows = :id");

// A row from the producers' barcode register: goods, producer and its country, the counted
// balance left Null.
const QString kInsertFromRegister = QStringLiteral(
    "insert into inventories_rows (id_inventories, id_goods, code_goods, name, units, barcode, id_producers, name_producer,\n"
    "  id_countries, name_country)\n"
    "select :sheet, g.id, g.code, g.name, g.units, :barcode, p.id, p.name, p.id_countries,\n"
    "  (select c.name from countries c where c.id = p.id_countries)\n"
    "from goods g left join producers p on p.id = :producer\n"
    "where g.id = :goods\n"
    "returning id");

// One row for a lot: the lot's copies from its incoming row, card, goods and invoice; the
// producer given (Null: none) or the card's.
const QString kInsertLotRow = QStringLiteral(
    "insert into inventories_rows (id_inventories, id_in_invoices_rows, id_cards, id_goods, code_goods, name, units,\n"
    "  box_type, seria, shelf_life, barcode, place_cap, price, nds, price_in, nds_in, date_doc, number_doc, id_producers,\n"
    "  name_producer, id_countries, name_country, quantity_in, quantity_in_dnmr, balance, balance_dnmr, balance_real,\n"
    "  balance_real_dnmr)\n"
    "select :sheet, r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life,\n"
    "  coalesce(nullif(c.barcode, ''), g.barcode), r.place_cap, r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc,\n"
    "  p.id, p.name, p.id_countries, cn.name, r.quantity, r.quantity_dnmr, :balance, :balance_dnmr, :real, :real_dnmr\n"
    "from in_invoices_rows r\n"
    "  join in_invoices h on h.id = r.id_in_invoices\n"
    "  left join goods g on g.id = r.id_goods\n"
    "  left join cards c on c.id = r.id_cards\n"
    "  left join producers p on p.id = iif(:with_producer = 1, :producer, c.id_producers)\n"
    "  left join countries cn on cn.id = p.id_countries\n"
    "where r.id = :lot\n"
    "returning id");
// Sets the count to the given value and does not add to it; the book balance is not touched. The
// producer is passed four times because each use is a parameter of its own. With a Null producer
// the subselects find nothing, so the producer's name and country are cleared along with it.
const QString kUpdateLotRow = QStringLiteral(
    "update inventories_rows r set r.balance_real = :real, r.balance_real_dnmr = :real_dnmr,\n"
    "  r.id_producers = :producer,\n"
    "  r.name_producer = (select p.name from producers p where p.id = :producer2),\n"
    "  r.id_countries = (select p.id_countries from producers p where p.id = :producer3),\n"
    "  r.name_country = (select c.name from producers p join countries c on c.id = p.id_countries where p.id = :producer4)\n"
    "where r.id = :id");

// The alternatives dialog: the sheet's rows with their goods and, left-joined, their marks;
// a condition per value given.
const QString kAltSelect = QStringLiteral(
    "select r.id, r.id_inventories, r.id_in_invoices_rows, r.id_goods, r.id_cards, r.seria, r.price, r.nds, r.place_cap,\n"
    "  r.date_doc, r.number_doc, r.barcode, r.quantity_in, r.quantity_in_dnmr, r.balance, r.balance_dnmr,\n"
    "  r.balance_real, r.balance_real_dnmr, r.balance_real as balance_real_old, r.balance_real_dnmr as balance_real_dnmr_old,\n"
    "  get_rational_norm_string(r.quantity_in, r.quantity_in_dnmr) as quantity_in_string,\n"
    "  (select get_rational_norm_string(d.result, d.result_dnmr)\n"
    "     from get_rational_diff(r.quantity_in, r.quantity_in_dnmr, -r.balance, r.balance_dnmr) d) as quantity_out_string,\n"
    "  get_rational_norm_string(r.balance, r.balance_dnmr) as balance_string,\n"
    "  iif(r.balance_real is null, cast(null as varchar(50)),\n"
    "    get_rational_norm_string(r.balance_real, r.balance_real_dnmr)) as balance_real_string,\n"
    "  m.id as id_child, m.barcode as mark, m.sgtin, m.boxnumber,\n"
    "  g.code as code_goods, g.name, g.article, g.dnmr,\n"
    "  (select first 1 a.box from goods_attributes a where a.id_goods = r.id_goods\n"
    "     and (a.id_storage = h.id_storage or a.id_storage is null) order by a.id_storage nulls last) as box");
// The left join on marks repeats a row once per mark: a row with three marks gives three lines,
// and one without marks gives a single line with an empty ID_CHILD. The conditions below are
// appended to this where clause, and their parameters must be added in the same order.
const QString kAltFrom = QStringLiteral(
    "\nfrom inventories_rows r\n"
    "  join inventories h on h.id = r.id_inventories\n"
    "  left join goods g on g.id = r.id_goods\n"
    "  left join inventories_marks m on m.id_inventories_rows = r.id\n"
    "where r.id_inventories = :sheet");
const QString kAltByBarcode = QStringLiteral("\n  and r.barcode = :barcode");
// Only the mark standing for the box itself is wanted. Marks that carry both the box number and an
// SGTIN of their own are items, and the last condition leaves them out.
const QString kAltByBox = QStringLiteral("\n  and m.boxnumber = :sscc and m.sgtin is null");
const QString kAltBySgtin = QStringLiteral("\n  and m.sgtin = :sgtin");
// The hash narrows the search and the exact comparison then decides, since different texts can
// share a hash; texts differing only in case do so here because the hash is taken of the
// upper-case form. The cast gives the parameter a type inside the function call.
const QString kAltByMark = QStringLiteral(
    "\n  and m.barcode_hash = hash(upper(cast(:mark as varchar(1000)))) and m.barcode = :mark2");
const QString kAltBySgtinOrMark = QStringLiteral(
    "\n  and (m.sgtin = :sgtin or (m.barcode_hash = hash(upper(cast(:mark as varchar(1000)))) and m.barcode = :mark2))");
const QString kAltOrder = QStringLiteral("\norder by r.id, m.id");

// The marks of the sheet for a scanned code: box rows by SSCC, else by code (hash and exact
// text) or SGTIN.
const QString kMarksByBox = QStringLiteral(
    "select m.id, m.id_inventories_rows from inventories_marks m join inventories_rows r on r.id = m.id_inventories_rows\n"
    "where r.id_inventories = :sheet and m.boxnumber = :sscc and m.sgtin is null order by m.id");
// The hashed text and the SGTIN are alternatives, so a mark stored with just one of them is still
// found. A Null SGTIN matches nothing, which leaves the decision to the text.
const QString kMarksByCode = QStringLiteral(
    "select m.id, m.id_inventories_rows from inventories_marks m join inventories_rows r on r.id = m.id_inventories_rows\n"
    "where r.id_inventories = :sheet and ((m.barcode_hash = hash(upper(cast(:code as varchar(1000)))) and m.barcode = :code2)\n"
    "  or m.sgtin = :sgtin) order by m.id");

// Null is read as 0/1: whole numbers are stored with a Null denominator, and a Null balance stands
// for a row not counted yet. A caller that must tell uncounted from 0 has to look at the value
// itself.
TRational scanFraction(const Variant &n, const Variant &d)
{
    return MakeRational(n.isNullOrEmpty() ? 0 : n.toInt64(), d.isNullOrEmpty() ? 1 : int32_t(d.toInt64()));
}

// A column the data set does not have is treated like Null, so a list without the asked balance
// gives 0 and raises no error.
TRational scanFieldFraction(const DataSet &t, const QString &num, const QString &den)
{
    const Field *n = t.FindField(num);
    const Field *d = t.FindField(den);
    return scanFraction(n ? n->Value() : Variant::null(), d ? d->Value() : Variant::null());
}

// The rows of a select as rows of values.
std::vector<fb::VarArr> scanRows(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    // The rows are copied out before returning, so a caller can run further queries while it walks
    // through them.
    std::vector<fb::VarArr> rows;
    fb::ReadKept(db, sql, params, [&](fb::Statement &q) {
        for (; !q.Eof(); q.Next())
            rows.push_back(q.Row());
    });
    return rows;
}

// Ids use 0 for "none" in this code, while the database columns expect Null.
Variant scanIdOrNull(qint64 v) { return v ? Variant(v) : Variant::null(); }

// A sheet row as a scan weighs it.
struct ScanRow
{
    // Card and Goods are 0 when the sheet row has none, as for a row without a lot; two such rows
    // compare as the same goods item.
    qint64 Id = 0, Card = 0, Goods = 0;
    // HasRoom compares exact fractions: with a book balance of 5/2 a row counted 3/2 still takes a
    // unit, while one counted 2 does not, although half a unit is missing.
    TRational Book, Counted;
    int Tier = 0;
    bool Exact = false;
    // Room for one more unit: counted <= book - 1 (an uncounted row counts as 0).
    bool HasRoom() const { return Counted <= Book - RationalInit(1); }
};

std::vector<ScanRow> readScanRows(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    std::vector<ScanRow> out;
    // Values are taken by position: the seven columns of VEX_SCAN_ROW_COLUMNS, then tier and
    // exact. A select passed here has to keep that order and supply both of the last two.
    for (const fb::VarArr &r : scanRows(db, sql, params)) {
        ScanRow row;
        row.Id = r[0].toInt64();
        row.Card = r[1].isNullOrEmpty() ? 0 : r[1].toInt64();
        row.Goods = r[2].isNullOrEmpty() ? 0 : r[2].toInt64();
        row.Book = scanFraction(r[3], r[4]);
        row.Counted = scanFraction(r[5], r[6]);
        row.Tier = int(r[7].toInt64());
        row.Exact = r[8].toInt64() != 0;
        out.push_back(row);
    }
    return out;
}

// The goods items a code belongs to (see kGoodsOfCode).
std::vector<qint64> goodsOfCode(fb::Database *db, const QString &code)
{
    std::vector<qint64> goods;
    // The same code is bound once for each part of the union. The union removes duplicates, so a
    // goods item reached through its card and through the register is listed once.
    for (const fb::VarArr &r : scanRows(db, kGoodsOfCode, {Variant(code), Variant(code), Variant(code), Variant(code)}))
        if (!r[0].isNullOrEmpty())
            goods.push_back(r[0].toInt64());
    return goods;
}

// The sheet's rows a code reaches: rows carrying it themselves, then the rows of the goods items
// it belongs to; closest tier first, then in sheet order.
std::vector<ScanRow> sheetRowsOfCode(fb::Database *db, qint64 sheet, const QString &code, const std::vector<qint64> &goods)
{
    // A row carrying the barcode is also found again by the goods query below, so the ids already
    // taken are remembered and each row enters the list once.
    std::vector<ScanRow> rows = readScanRows(db, kRowsByBarcode, {Variant(sheet), Variant(code)});
    QSet<qint64> seen;
    for (const ScanRow &r : rows)
        seen.insert(r.Id);
    const Variant c(code);
    // The parameters follow the text of kGoodsRowsOfCode: four codes for the tier and exact
    // columns, then sheet and goods, then five codes for the conditions.
    for (qint64 g : goods)
        for (const ScanRow &r : readScanRows(db, kGoodsRowsOfCode, {c, c, c, c, Variant(sheet), Variant(g), c, c, c, c, c}))
            if (!seen.contains(r.Id)) {
                seen.insert(r.Id);
                rows.push_back(r);
            }
    // The tier outweighs the sheet order: row 15 of tier 0 comes before row 12 of tier 1.
    // unitTarget relies on this when it takes the tier of the first row as the closest.
    std::stable_sort(rows.begin(), rows.end(), [](const ScanRow &a, const ScanRow &b) {
        return a.Tier != b.Tier ? a.Tier < b.Tier : a.Id < b.Id;
    });
    return rows;
}

// Where one more unit of these rows goes: the first row with room, in the rows' order; with
// none, the last row of the closest tier (a surplus).
qint64 unitTarget(const std::vector<ScanRow> &rows)
{
    // With rows of book 2 counted 2 and book 3 counted 1, the second one takes the unit. Room
    // counts before tier, so a tier 1 row with room is taken when all rows of tier 0 are full.
    for (const ScanRow &r : rows)
        if (r.HasRoom())
            return r.Id;
    // When nothing has room, the surplus stays with the closest tier and goes to its last row. An
    // empty list gives 0, which is no row, so callers test for emptiness first.
    qint64 last = 0;
    for (const ScanRow &r : rows)
        if (r.Tier == rows.front().Tier)
            last = r.Id;
    return last;
}

QString goodsName(fb::Database *db, qint64 goods)
{
    return uib::UIBQueryValueDB(QStringLiteral("select name from goods where id = :id"), {Variant(goods)}, db).toString();
}

} // namespace

InventoryCodeKind ClassifyCode(const QString &code)
{
    // The limit matches LotNumberFromBarcode, which reads codes of up to 13 characters and answers
    // 0 for longer ones.
    return code.size() <= 13 ? InventoryCodeKind::Barcode : InventoryCodeKind::MarkingCode;
}

qint64 LotNumberFromBarcode(const QString &code, const QString &prefix)
{
    // From a code of 12 or 13 characters the first 12 are used, so a 13th check digit is dropped.
    // With prefix 20 the code 2000000012345 gives 0000001234, which is lot 1234; a code shorter
    // than 12 characters is read whole.
    QString digits;
    if (code.size() < 12)
        digits = code;
    else if (code.size() <= 13) {
        if (!prefix.isEmpty() && code.startsWith(prefix))
            digits = code.mid(prefix.size(), 12 - prefix.size());
        else
            digits = code.left(12);
    } else
        return 0;
    // Text that is no number, or a number too large for an int, gives 0, meaning "no lot". Without
    // a matching prefix, 12 digits such as 200000001234 overflow and end up here, so ordinary
    // product barcodes are mostly not taken for lots.
    bool ok = false;
    const int lot = digits.trimmed().toInt(&ok);
    return ok ? lot : 0;
}

InventoryWeightCode WeightBarcode(const QString &code, int codeLength, const QString &predicate)
{
    // The default result is "not a weight code". A weight code has 12 characters and starts with
    // the predicate, and both settings must be filled in.
    InventoryWeightCode w;
    if (code.size() != 12 || codeLength <= 0 || predicate.isEmpty() || !code.startsWith(predicate))
        return w;
    w.IsWeight = true;
    // With predicate 22 and a code length of 5, 220012301250 splits into 00123 and 01250. The
    // zeros in front are removed, leaving goods code 123, and the point is set three digits from
    // the end, so the quantity is 01.250, or 5/4.
    QString goods = code.mid(predicate.size(), codeLength);
    while (goods.startsWith(QLatin1Char('0')))
        goods.remove(0, 1);
    w.Code = goods;
    QString qty = code.mid(predicate.size() + codeLength);
    if (qty.size() > 3)
        qty.insert(qty.size() - 3, QLatin1Char('.'));
    w.Quantity = ParseStringToRational(qty);
    // A zero denominator marks a quantity that could not be parsed; it becomes a plain 0 so that
    // later arithmetic has a valid fraction.
    if (w.Quantity.Denominator == 0)
        w.Quantity = RationalInit(0);
    return w;
}

TInventoryScanner::TInventoryScanner(TDM *dm, TInventorySheet *sheet) : FDM(dm), FSheet(sheet)
{
    // The usual dialog is the default, and a host may put another function in its place. The
    // callers treat an empty ShowPicker like a cancelled dialog.
    ShowPicker = [](TLotPicker &p) { return ShowLotPicker(p); };
}

TInventoryScanner::~TInventoryScanner() = default;

// Only settings 0 and 1 make a sound; with another index the refusal is silent.
void TInventoryScanner::PlayRefusalSound()
{
    // The speaker and the Windows sounds both reach the port's beep; pitch and length are not
    // honoured there.
    if (Sounds.Index == 0 || Sounds.Index == 1)
        UiPort().Beep();
}

void TInventoryScanner::changed(qint64 rowId)
{
    // The row is re-read before the host is told, so an OnChanged handler finds the new count in
    // the sheet. The write must be committed by then.
    FSheet->RefreshRow(rowId);
    if (OnChanged)
        OnChanged();
}

void TInventoryScanner::AddOneUnit(qint64 rowId)
{
    // Adds 1 to the row's count and commits, but does not refresh the sheet; that is left to the
    // caller, usually through changed.
    fb::Database *db = FSheet->DB();
    if (!db)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    // The transaction and its statement are kept between scans, so the SQL is set once and not for
    // each unit. They are built again when the sheet works on another database.
    if (!FAddTr || FAddTr->DefaultDatabase() != db) {
        // The statement goes first because it refers to the transaction that the next line
        // replaces.
        FAddUnit.reset();
        FAddTr = std::make_unique<fb::Transaction>(nullptr, db);
        uib::SetUIBTransactionParams(FAddTr.get(), true, false, false);
        FAddTr->DefaultAction = fb::EndAction::Rollback;
        FAddUnit = std::make_unique<fb::Statement>(nullptr, FAddTr.get());
        FAddUnit->SetSQL(kAddUnit);
    }
    // The scope works on the kept transaction, so the unit is committed by itself. A write that
    // must be stored together with others cannot go through here; ScanMarkingCode runs kAddUnit on
    // its own scope for that reason.
    fb::WorkScope scope(FAddTr.get());
    FAddUnit->SetParam(0, Variant(rowId));
    FAddUnit->Execute();
    scope.Commit();
}

void TInventoryScanner::ScanerScannerEvent(QString &ScanCode)
{
    // The code is copied before the caller's text is cleared, so the next scan starts from an
    // empty input even when this one is refused. The status check comes before any search or
    // write.
    const QString code = ScanCode.trimmed();
    ScanCode.clear();
    if (code.isEmpty() || !FSheet->CheckStatus(true))
        return;
    if (ClassifyCode(code) == InventoryCodeKind::Barcode)
        ScanBarcode(code);
    else
        ScanMarkingCode(code);
}

void TInventoryScanner::ScanBarcode(const QString &code)
{
    TMyDBIniFile *ini = FDM->Ini();
    const qint64 sheet = FSheet->ID();
    // A number read from the code is only a candidate; it counts as a lot once it equals the card
    // of a sheet row or finds rows in kRowsByLot.
    const qint64 lot = LotNumberFromBarcode(code, ini->PrefixBarCodeGoods());
    fb::Database *db = FSheet->DB();
    // Looked up once for two uses: to reach sheet rows through their goods item, and at the end to
    // tell an unknown code from known goods that are not on the sheet.
    const std::vector<qint64> goods = goodsOfCode(db, code);
    if (ini->InventarFindInVedom()) {
        std::vector<ScanRow> rows = sheetRowsOfCode(db, sheet, code, goods);
        // The lot number is tried only when the code reached no row, so a real barcode match wins
        // over a number that happens to look like a lot.
        if (rows.empty() && lot != 0)
            rows = readScanRows(db, kRowsByLot, {Variant(sheet), Variant(lot)});
        if (!rows.empty()) {
            // This refers into rows, so the vector must stay unchanged while found is in use.
            const ScanRow &found = rows.front();
            FSheet->LocateRow(found.Id);
            qint64 target = 0;
            // The search starts at the found row and runs through later rows of the same lot. If
            // rows 10 and 14 hold the lot and 10 is full, the unit goes to 14; if both are full,
            // 14 takes the surplus.
            if (lot != 0 && lot == found.Card) {
                // The code names the lot: the first row of the lot, from the found one on, that
                // has room; with none, the last row passed (a surplus).
                target = unitTarget(readScanRows(db, kLotRowsFrom, {Variant(sheet), Variant(lot), Variant(found.Id)}));
            } else {
                // Rows of several goods items carry exactly this barcode: which goods item the pack
                // is cannot be told by room, so the user sets the counts of those rows.
                QSet<qint64> exactGoods;
                // Two exact rows of one goods item are merely two lots and are filled by room; it
                // takes two different goods items to put the question to the user.
                int exact = 0;
                for (const ScanRow &r : rows)
                    if (r.Exact) {
                        ++exact;
                        exactGoods.insert(r.Goods);
                    }
                if (exact > 1 && exactGoods.size() > 1) {
                    // No unit is added on this path: the counts come from the dialog, and when it
                    // is cancelled or not supplied the sheet stays as it was.
                    MemDataSet alt;
                    LoadAlternatives(alt, code, QString(), QString(), QString());
                    if (ChooseAlternative && ChooseAlternative(alt))
                        ApplyAlternatives(alt);
                    return;
                }
                // One goods item: its lots fill up in sheet order, the surplus goes to the last.
                target = unitTarget(rows);
                // The row's marks are checked only after the target is chosen, because another row
                // of the same goods item may have none. A row with marks takes its count from the
                // marks, so the unit is refused and the row shown.
                if (scanRows(db, kMarksCount, {Variant(target)}).front()[0].toInt64() >= 1) {
                    FSheet->LocateRow(target);
                    UiPort().Message(TMessageKind::Warning, kMarksForbidden, QStringLiteral("!"));
                    return;
                }
            }
            // The target may differ from the row located above, so it is located again once its
            // new count has been read.
            AddOneUnit(target);
            changed(target);
            FSheet->LocateRow(target);
            return;
        }
    }
    // Not on the sheet: a lot of the storage that carries the code is added, at once by the
    // setting, else when the user agrees.
    if (ini->InventarCanAddBarcode() ? AddBarCode(code) : offerLots(code))
        return;
    // This point is reached when no lot was added. offerLots answers true even when the user
    // declines, so a declined offer ends the scan before this; AddBarCode answers false when its
    // picker is cancelled, and the scan then goes on to the register.
    PlayRefusalSound();
    // With 0 the register is not asked at all, with 2 its goods are added without a question, and
    // with other values the user is asked first.
    const int fromRef = ini->InventarCanAddBarcodeFromRef();
    qint64 registerGoods = 0, producer = 0;
    if (fromRef == 0 || !FDM->RefLookups().Barcodes.GetGoodsAndProducerFromBP(code, registerGoods, producer)) {
        if (goods.empty())
            CreateHintW(QStringLiteral("Штрих-код ") + code + QStringLiteral(" не найден!"), QString(), 5);
        else
            CreateHintW(QStringLiteral("Штрих-код ") + code + QStringLiteral(": товар «") + goodsName(db, goods.front()) +
                            QStringLiteral("» не найден в инвентарной ведомости, а в картотеке склада нет партий этого товара "
                                           "с таким штрих-кодом."),
                        QString(), 5);
        return;
    }
    if (fromRef == 2) {
        if (ini->InventarFindInVedom())
            CreateHintW(QStringLiteral("Штрих-код ") + code +
                            QStringLiteral(" в инвентарке не найден! Добавляем из справочника штрихкодов."),
                        QString(), 5);
    } else {
        const QString question = QStringLiteral("Товар") +
                                 (ini->InventarFindInVedom() ? QStringLiteral(" не найден в инвентарке и приходах, но") : QString()) +
                                 QStringLiteral(" найден в справочнике штрихкодов от производителей.\r\r") +
                                 QStringLiteral("Добавить товар в инвентарку как излишки?");
        if (GetConfirm(question) != mrConfirmOk)
            return;
    }
    // The register knows neither lot nor balance, so the new row has no book balance and no count.
    // An unknown producer is passed as Null and the left join then leaves its columns empty.
    const qint64 row = uib::UIBExecSQLDB(kInsertFromRegister,
                                         {Variant(sheet), Variant(code), scanIdOrNull(producer), Variant(registerGoods)},
                                         db, true)
                           .toInt64();
    changed(row);
    FSheet->LocateRow(row);
    // Called last, when the new row has been read and located, so that the host can ask for the
    // quantity of the current row.
    if (OnRowAddedForEntry)
        OnRowAddedForEntry();
}

qint64 TInventoryScanner::insertLotRow(const DataSet &lot, const TRational &balance, const TRational &counted, qint64 producer,
                                       bool withProducer, qint64 rowId)
{
    fb::Database *db = FSheet->DB();
    // With a row given, its count is replaced and its producer overwritten; lot, balance and
    // withProducer then play no part. Without one a new row is made: withProducer false takes the
    // producer from the lot's card, while true with producer 0 stores none.
    if (rowId != 0) {
        uib::UIBExecSQLDB(kUpdateLotRow,
                          {InventoryCountNumerator(counted), InventoryCountDenominator(counted), scanIdOrNull(producer), scanIdOrNull(producer),
                           scanIdOrNull(producer), scanIdOrNull(producer), Variant(rowId)},
                          db, true);
        return rowId;
    }
    TRational b = balance;
    return uib::UIBExecSQLDB(kInsertLotRow,
                             {Variant(FSheet->ID()), Variant(b.Numerator), Variant(b.Denominator == 0 ? 1 : b.Denominator),
                              InventoryCountNumerator(counted), InventoryCountDenominator(counted), Variant(withProducer ? 1 : 0),
                              scanIdOrNull(producer), lot.FieldByName(QStringLiteral("ID"))->Value()},
                             db, true)
        .toInt64();
}

qint64 TInventoryScanner::InsertLotRow(const DataSet &lot, const TRational &counted)
{
    // The lot's balance in the list becomes the book balance of the new row, and the producer
    // comes from the card. The sheet is not refreshed here.
    return insertLotRow(lot, scanFieldFraction(lot, QStringLiteral("BALANCE"), QStringLiteral("BALANCE_DNMR")), counted, 0, false, 0);
}

InventoryWeightCode TInventoryScanner::searchLots(TLotPicker &picker, const QString &code)
{
    TMyDBIniFile *ini = FDM->Ini();
    // Storage, balance option and code type are set before the code, and callers ask HasRecords
    // straight afterwards with no Refresh in between. A weight code is searched by the goods code
    // inside it, so the parsed result is returned for its quantity.
    picker.ThSTORAGE = FSheet->ID_Storage();
    picker.NoCheckBalances = true;
    const InventoryWeightCode weight = WeightBarcode(code, ini->FloatBarcodeLength(), ini->FloatBarcodePredicate());
    picker.SetCodeType(weight.IsWeight ? ctCodeGoods : ctBarcode);
    picker.SetCode(weight.IsWeight ? weight.Code : code);
    return weight;
}

void TInventoryScanner::addQuantity(qint64 rowId, const TRational &q)
{
    // A whole unit takes the prepared statement of AddOneUnit. Other quantities are bound twice,
    // once for each subselect: 3/2 plus 1/2 is stored as 2 with a Null denominator. A zero
    // denominator is passed as 1.
    if (q == RationalInit(1)) {
        AddOneUnit(rowId);
        return;
    }
    uib::UIBExecSQLDB(kAddQuantity,
                      {Variant(qint64(q.Numerator)), Variant(int(q.Denominator == 0 ? 1 : q.Denominator)), Variant(qint64(q.Numerator)),
                       Variant(int(q.Denominator == 0 ? 1 : q.Denominator)), Variant(rowId)},
                      FSheet->DB(), true);
}

qint64 TInventoryScanner::countLot(const DataSet &lot, const TRational &q)
{
    const std::vector<ScanRow> rows =
        readScanRows(FSheet->DB(), kRowsOfLot, {Variant(FSheet->ID()), lot.FieldByName(QStringLiteral("ID"))->Value()});
    // A lot without a row on the sheet gets one with q as its count. Otherwise q is added to what
    // is already counted there, and the row is chosen by room for one unit whatever the size of q.
    if (rows.empty())
        return InsertLotRow(lot, q);
    const qint64 target = unitTarget(rows);
    addQuantity(target, q);
    return target;
}

bool TInventoryScanner::AddBarCode(const QString &code)
{
    TLotPicker picker;
    const InventoryWeightCode weight = searchLots(picker, code);
    // Adds without asking whether to. The answer is false when the storage has no such lot and
    // also when addFromLots did not finish, for instance because the picker was cancelled.
    return picker.HasRecords() && addFromLots(picker, weight);
}

bool TInventoryScanner::offerLots(const QString &code)
{
    TLotPicker picker;
    const InventoryWeightCode weight = searchLots(picker, code);
    // False means that there was nothing to offer. Once the question has been put the answer is
    // true, whether or not a lot was added, so the caller does not go on to the register.
    if (!picker.HasRecords())
        return false;
    picker.TaThis.First();
    const Field *name = picker.TaThis.FindField(QStringLiteral("NAME_GOODS"));
    const QString question = QStringLiteral("Товар «") + (name ? name->AsString() : QString()) + QStringLiteral("» со штрих-кодом ") +
                             code + QStringLiteral(" отсутствует в инвентарной ведомости, но есть в картотеке склада.\r\r") +
                             QStringLiteral("Добавить в ведомость партию этого товара из картотеки?");
    if (GetConfirm(question) == mrConfirmOk)
        addFromLots(picker, weight);
    return true;
}

bool TInventoryScanner::addFromLots(TLotPicker &picker, const InventoryWeightCode &weight)
{
    MemDataSet &lots = picker.TaThis;
    bool added = false;
    qint64 last = 0;
    if (weight.IsWeight) {
        // The weight is spread over the lots in the picker's order: 1.5 with balances of 1 and 0.8
        // takes 1 from the first and 0.5 from the second. Lots with no balance are passed over.
        TRational remaining = weight.Quantity;
        for (lots.First(); !lots.Eof() && remaining > RationalInit(0); lots.Next()) {
            const TRational balance = scanFieldFraction(lots, QStringLiteral("BALANCE"), QStringLiteral("BALANCE_DNMR"));
            if (balance <= RationalInit(0))
                continue;
            const TRational take = balance < remaining ? balance : remaining;
            last = countLot(lots, take);
            FSheet->RefreshRow(last);
            remaining = remaining - take;
            added = true;
        }
        // The host is told once for all lots, and before the test for a remainder, so it also
        // hears of a weight that was only partly placed.
        if (OnChanged && added)
            OnChanged();
        if (remaining > RationalInit(0)) {
            CreateHintW(QStringLiteral("Не удалось списать товара в таком количестве"));
            return false;
        }
        FSheet->LocateRow(last);
        return true;
    }
    // With several lots, or when HasDivNum is set, the quantity cannot be assumed and the user
    // enters it per lot. A lot left at 0 is skipped, and if none was filled in the result is
    // false.
    if (picker.HasMultiRecords() || picker.HasDivNum()) {
        if (!ShowPicker || !ShowPicker(picker))
            return false;
        for (lots.First(); !lots.Eof(); lots.Next()) {
            const TRational q = scanFieldFraction(lots, QStringLiteral("THQUANTITY"), QStringLiteral("THQUANTITY_DNMR"));
            if (q == RationalInit(0))
                continue;
            last = countLot(lots, q);
            FSheet->RefreshRow(last);
            added = true;
        }
    } else {
        lots.First();
        // The lot list's counted value when it gives one, else the unit the scan stands for.
        TRational q = RationalInit(1);
        if (const Field *f = lots.FindField(QStringLiteral("BALANCE_REAL")); f && !f->IsNull())
            q = scanFieldFraction(lots, QStringLiteral("BALANCE_REAL"), QStringLiteral("BALANCE_REAL_DNMR"));
        last = countLot(lots, q);
        FSheet->RefreshRow(last);
        added = true;
    }
    // last is the row of the lot handled last and is set whenever added is, so there is a row to
    // locate.
    if (added) {
        FSheet->LocateRow(last);
        if (OnChanged)
            OnChanged();
    }
    return added;
}

void TInventoryScanner::SetID_GOODS(qint64 idGoods)
{
    if (!FSheet->CheckStatus(true))
        return;
    TMyDBIniFile *ini = FDM->Ini();
    TLotPicker picker;
    picker.ThSTORAGE = FSheet->ID_Storage();
    picker.NoCheckBalances = true;
    // Here the goods item was chosen directly and not scanned, so the user always gets the dialog,
    // even for a single lot, with 1 as the default quantity.
    picker.CanFreeChoise = true;
    picker.DefaultQuantity = RationalInit(1);
    picker.SetCodeType(ctID_GOODS);
    picker.SetCode(QString::number(idGoods));
    if (!picker.HasRecords()) {
        // A surplus of goods whose lots are all sold: their lots are offered with a zero balance.
        picker.BalanceFilter = 1;
        picker.Refresh();
    }
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет ничего по данному товару!"));
        return;
    }
    if (!ShowPicker || !ShowPicker(picker))
        return;
    MemDataSet &lots = picker.TaThis;
    fb::Database *db = FSheet->DB();
    for (lots.First(); !lots.Eof(); lots.Next()) {
        const TRational q = scanFieldFraction(lots, QStringLiteral("THQUANTITY"), QStringLiteral("THQUANTITY_DNMR"));
        if (q == RationalInit(0))
            continue;
        qint64 producer = 0;
        // The producer is asked for lot by lot. Answering with none stops the loop: rows written
        // before it stay, and the remaining lots are not added.
        if (ini->InventarAutoGetProducer()) {
            producer = SelectProducer ? SelectProducer(0) : 0;
            if (producer == 0)
                break;
        }
        const Variant lotId = lots.FieldByName(QStringLiteral("ID"))->Value();
        // If the lot already has a row, its count is set to the entered quantity: 5 counted and 2
        // entered leaves 2. This differs from countLot, which would make it 7.
        const Variant existing = uib::UIBQueryValueDB(
            QStringLiteral("select first 1 r.id from inventories_rows r where r.id_inventories = :sheet and r.id_in_invoices_rows = :lot"),
            {Variant(FSheet->ID()), lotId}, db);
        const qint64 row = insertLotRow(lots, scanFieldFraction(lots, QStringLiteral("BALANCE"), QStringLiteral("BALANCE_DNMR")), q,
                                        producer, true, existing.isNullOrEmpty() ? 0 : existing.toInt64());
        FSheet->RefreshRow(row);
    }
    if (OnChanged)
        OnChanged();
}

void TInventoryScanner::LoadAlternatives(MemDataSet &dest, const QString &barcode, const QString &sscc, const QString &sgtin,
                                         const QString &mark)
{
    // The groups text extends the select list, so it has to stand between kAltSelect and kAltFrom.
    QString sql = kAltSelect + FDM->RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("g.code"), QStringLiteral("goods_groups_code")) +
                  kAltFrom;
    // The sheet is the first parameter, and each condition adds its values in the order in which
    // its text is appended. An empty argument adds no condition, so with all of them empty the
    // whole sheet is listed.
    fb::VarArr params{Variant(FSheet->ID())};
    if (!barcode.isEmpty()) {
        sql += kAltByBarcode;
        params.push_back(Variant(barcode));
    }
    if (!sscc.isEmpty()) {
        sql += kAltByBox;
        params.push_back(Variant(sscc));
    }
    // With both values given, either one is enough. Appending the two single conditions instead
    // would join them with "and" and miss marks stored with only one of them.
    if (!sgtin.isEmpty() && !mark.isEmpty()) {
        sql += kAltBySgtinOrMark;
        params.insert(params.end(), {Variant(sgtin), Variant(mark), Variant(mark)});
    } else if (!sgtin.isEmpty()) {
        sql += kAltBySgtin;
        params.push_back(Variant(sgtin));
    } else if (!mark.isEmpty()) {
        sql += kAltByMark;
        params.insert(params.end(), {Variant(mark), Variant(mark)});
    }
    uib::UIBReadQueryDB(&dest, sql + kAltOrder, params, FSheet->DB());
    // The index takes the place of the order by id, so the dialog lists rows in the same order as
    // the sheet.
    dest.SetIndexFieldNames(TInventorySheet::SortIndexFields(FSheet->SortIndex()));
}

bool TInventoryScanner::PostAlternativeText(DataSet &alt, const QString &text)
{
    // This changes the list in memory only; the database is written by ApplyAlternatives. A text
    // that is no quantity leaves the line untouched.
    TRational q;
    if (!ReadInventoryQuantity(text, q)) {
        CreateHintW(QStringLiteral("'") + text + QStringLiteral("' не является количеством"),
                    QStringLiteral("Неверно введено количество"), 5);
        return false;
    }
    if (alt.State() != dsEdit && alt.State() != dsInsert)
        alt.Edit();
    // Numerator, denominator and displayed text are set together, as the text is not worked out
    // from the other two afterwards.
    alt.FieldByName(QStringLiteral("BALANCE_REAL"))->SetValue(InventoryCountNumerator(q));
    alt.FieldByName(QStringLiteral("BALANCE_REAL_DNMR"))->SetValue(InventoryCountDenominator(q));
    alt.FieldByName(QStringLiteral("BALANCE_REAL_STRING"))->SetValue(Variant(RationalAsString(q)));
    alt.Post();
    return true;
}

void TInventoryScanner::ApplyAlternatives(MemDataSet &alt)
{
    // Settles an edit still open in the dialog's list before the walk begins, so the last typed
    // value is not passed by.
    alt.CheckBrowseMode();
    // One row may be listed once per mark; each row is written once.
    QSet<qint64> done;
    for (alt.First(); !alt.Eof(); alt.Next()) {
        const qint64 id = alt.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        if (done.contains(id))
            continue;
        done.insert(id);
        const TRational entered = scanFieldFraction(alt, QStringLiteral("BALANCE_REAL"), QStringLiteral("BALANCE_REAL_DNMR"));
        const bool enteredNull = alt.FieldByName(QStringLiteral("BALANCE_REAL"))->IsNull();
        // The present count is read from the database and not from the list's old copy, and a row
        // whose count is the same is not written. A row deleted in the meantime gives no values
        // and is skipped.
        const fb::VarArr cur = uib::UIBQueryValuesDB(
            QStringLiteral("select balance_real, balance_real_dnmr from inventories_rows where id = :id"), {Variant(id)},
            FSheet->DB());
        if (cur.empty())
            continue;
        const bool curNull = cur[0].isNullOrEmpty();
        // Null and 0 are different here, because uncounted is not the same as counted as none: two
        // Nulls are equal, a Null against a 0 is a change, and two numbers are compared as
        // fractions, so 1/2 equals 2/4.
        if (curNull == enteredNull && (enteredNull || scanFraction(cur[0], cur[1]) == entered))
            continue;
        uib::UIBExecSQLDB(QStringLiteral("update inventories_rows set balance_real = :n, balance_real_dnmr = :d where id = :id"),
                          {enteredNull ? Variant::null() : InventoryCountNumerator(entered),
                           enteredNull ? Variant::null() : InventoryCountDenominator(entered), Variant(id)},
                          FSheet->DB(), true);
        FSheet->RefreshRow(id);
    }
    if (OnChanged)
        OnChanged();
}

void TInventoryScanner::ScanMarkingCode(const QString &scanned)
{
    // A length of 27 is taken as an SGTIN and 18 as an SSCC, just as they are. Anything longer or
    // shorter has its group separators removed, and both values are then derived from the text.
    QString sgtin, sscc, code;
    if (scanned.size() == 27)
        sgtin = scanned;
    else if (scanned.size() == 18)
        sscc = scanned;
    else {
        code = StripGroupSeparators(scanned);
        sgtin = MDLPMarkToSGTIN(code);
        sscc = MDLPExtractSSCC(code);
    }
    fb::Database *db = FSheet->DB();
    // A box number takes precedence: when the code yields an SSCC, the text and the SGTIN are not
    // searched.
    const std::vector<fb::VarArr> found =
        !sscc.isEmpty() ? scanRows(db, kMarksByBox, {Variant(FSheet->ID()), Variant(sscc)})
                        : scanRows(db, kMarksByCode,
                                 {Variant(FSheet->ID()), Variant(code), Variant(code), sgtin.isEmpty() ? Variant::null() : Variant(sgtin)});
    qint64 markId = 0, rowId = 0;
    if (found.empty()) {
        CreateHintW(QStringLiteral("Марка ") + code +
                        QStringLiteral(" в инвентарке не найдена! Найдите нужную позицию и внесите марку вручную"),
                    kInventarHeader, 5);
        return;
    }
    // The same code stands on several marks, so the user picks one. The list is loaded by the
    // values that found them, the box alone when there is one; ID_CHILD is then the mark and ID
    // its row.
    if (found.size() > 1) {
        MemDataSet alt;
        LoadAlternatives(alt, QString(), sscc, sscc.isEmpty() ? sgtin : QString(), sscc.isEmpty() ? code : QString());
        if (!ChooseAlternative || !ChooseAlternative(alt) || alt.IsEmpty())
            return;
        markId = alt.FieldByName(QStringLiteral("ID_CHILD"))->AsLargeInt();
        rowId = alt.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    } else {
        markId = found.front()[0].toInt64();
        rowId = found.front()[1].toInt64();
    }
    // The row has to be located first, because the mark is then looked up in the sheet's
    // TableMarks. If it is not there, the scan ends without a change.
    FSheet->LocateRow(rowId);
    MemDataSet &marks = FSheet->TableMarks;
    if (!marks.Active() || !marks.Locate(QStringLiteral("ID"), Variant(markId)))
        return;
    // The sheet's table calls these fields REAL_BALANCE_PART, while the database column written
    // below is balance_real_part.
    const Field *partField = marks.FieldByName(QStringLiteral("REAL_BALANCE_PART"));
    const TRational part = scanFieldFraction(marks, QStringLiteral("REAL_BALANCE_PART"), QStringLiteral("REAL_BALANCE_PART_DNMR"));
    if (!partField->IsNull() && part >= RationalInit(1)) {
        CreateHintW(QStringLiteral("Данная марка уже введена"), kInventarHeader, 5);
        GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkError"));
        return;
    }
    {
        fb::WorkScope scope(db, true);
        if (!partField->IsNull() && part > RationalInit(0)) {
            uib::UIBExecSQLTr(QStringLiteral("update inventories_marks set balance_real_part = coalesce(balance_real_part, 0) + 1 "
                                             "where id = :id"),
                              {Variant(markId)}, scope.transaction());
        } else {
            // A mark that was uncounted or 0 becomes whole, and any old denominator is cleared so
            // that the 1 is not read as a fraction.
            uib::UIBExecSQLTr(QStringLiteral("update inventories_marks set balance_real_part = 1, balance_real_part_dnmr = null "
                                             "where id = :id"),
                              {Variant(markId)}, scope.transaction());
            // Run on this scope and not through AddOneUnit, which commits on a transaction of its
            // own; this way the mark and the row's unit are stored together or not at all.
            uib::UIBExecSQLTr(kAddUnit, {Variant(rowId)}, scope.transaction());
        }
        scope.Commit();
    }
    // part and partField still hold the values from before the update. The test has to come before
    // changed, which refreshes the sheet.
    if (!partField->IsNull() && part > RationalInit(0))
        CreateHintI(QStringLiteral("Увеличена на 1 расфасованная марка"), QStringLiteral("Ввод марки"), 1);
    changed(rowId);
    FSheet->LocateRow(rowId);
    GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkInserted"));
}
