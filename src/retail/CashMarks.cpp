// Marking codes in the receipt: a unit of marked goods is sold one row each, with the code it
// carries. A code either starts a row on the lot it came in with (or, for goods that came in
// without codes, on the first lot of the storage that still has a unit left), or is attached
// to the row the cashier is on after the checks of its kind: the code's state in the row's lot,
// its goods, its barcode and, for medicines, its acceptance state. Every refusal is a warning
// and leaves the receipt as it was.
#include "CashMarks.h"

#include "CashGoodsLinks.h"
#include "CashReceiptRows.h"

#include "CashDeskPrivate.h"
#include "DM.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "Field.h"
#include "Identifiers.h"
#include "LotPicker.h"
#include "MDLPMarkCodes.h"
#include "MarkScanCode.h"
#include "MarkStatus.h"
#include "MyDBIniFile.h"
#include "zvShowHintUnit.h"

#include <QStringList>

#include <vector>

using namespace cashdesk;

namespace {

const QString kAttention = QStringLiteral("Внимание!");
const QString kAlreadyIn = QStringLiteral("Данная марка уже присутствует в чеке");
const QString kRowHasMark = QStringLiteral("В данной строке уже введена марка");
const QString kNoLot = QStringLiteral("Не указана партия товара для выбранной строки, продажа невозможна!");
const QString kSold = QStringLiteral("Марка уже продавалась! Отгрузка невозможна.");
const QString kMismatch =
    QStringLiteral("Введенная марка содержит штрихкод, не совпадающий со штрихкодом в чеке. Уточните данные");
const QString kWasOut = QStringLiteral("Данный 2D-код на складе найден, но он уже отгружался. Продажа невозможна!");
const QString kNotShipped = QStringLiteral("Данный 2D-код на складе найден, но пока не отгружен. Продажа невозможна!");
const QString kDisabled =
    QStringLiteral("Данный 2D-код на складе найден, но отгрузка данного товара запрещена. Продажа невозможна!");
const QString kNotInStock = QStringLiteral("Не найден 2D-код на складе. Продажа невозможна!");
const QString kNotInRow = QStringLiteral("Не найдена марка в данной позиции. Продажа невозможна!");
const QString kMedUnreadable = QStringLiteral("Не удалось разобрать марку как МДЛП-медикаменты");
const QString kGoodsMismatch = QStringLiteral("Код товара в чеке не совпадает с кодом товара в марке. Попробуйте ввести "
                                              "товар прямым сканированием марки.");
const QString kBarcodeMismatch = QStringLiteral("Штрихкод в чеке не совпадает со штрихкодом товара в марке. Попробуйте "
                                                "ввести товар прямым сканированием марки.");
const QString kBadIOStatus = QStringLiteral("Запрещено отпускать марки, имеющие неподходящий статус: ");
const QString kOtherGoods = QStringLiteral("Марка другого товара: строка ожидает марку товара \"%1\"");
const QString kNoOutgo = QStringLiteral("Марка не может быть списана в расходе");

// A refusal that names the goods it is about.
QString NamingGoods(const QString &text, const QString &goods)
{
    return goods.isEmpty() ? text : text + QStringLiteral("\rТовар: ") + goods;
}

// The goods of an incoming mark found by the code (any state), empty when none is; Found set
// when there is such a mark.
QString IncomingMarkGoods(const QString &code, const QString &sgtin, bool &found)
{
    // A mark matches by the hash of its normalized code or by its SGTIN. An empty SGTIN is passed
    // as null, so the second condition then matches nothing. The left join keeps a mark whose
    // goods is gone: found is then true with an empty name.
    const Variant row = DM()->QueryValues2D(
        QStringLiteral("select first 1 a.id, g.name from in_invoices_marks a join in_invoices_rows r on r.id = "
                       "a.id_in_invoices_rows left join goods g on g.id = r.id_goods where a.barcode_hash = "
                       "hash(cast(:bc as varchar(1000))) or (a.sgtin = :sgtin and a.sgtin <> '')"),
        {Variant(NormalizedMarkCode(code)), sgtin.isEmpty() ? Variant::null() : Variant(sgtin)});
    // The array is indexed by column and then row: count(2) is the number of rows and at(1, 0) is
    // the goods name in the first row.
    found = row.isArray() && row.count(2) > 0;
    return found && !row.at(1, 0).isNullOrEmpty() ? row.at(1, 0).toString() : QString();
}

// The marked kinds in the order a row's goods is tried: alcohol first, medicines last.
enum MarkKind { mkAlcohol, mkTobacco, mkMilk, mkWater, mkBad, mkMizd, mkAsept, mkMed };

// The message when a code of the kind cannot be read as a GS1 code.
QString FormatMessage(MarkKind k)
{
    switch (k) {
    case mkMilk: return QStringLiteral("Введенная марка имеет нестандартный для маркировки молочных изделий формат.");
    case mkWater: return QStringLiteral("Введенная марка имеет нестандартный для маркировки минеральных вод формат.");
    case mkBad: return QStringLiteral("Введенная марка имеет нестандартный для маркировки БАД-ов формат.");
    case mkMizd: return QStringLiteral("Введенная марка имеет нестандартный для маркировки Медизделий формат.");
    case mkAsept: return QStringLiteral("Введенная марка имеет нестандартный для маркировки Антисептиков формат.");
    default: return kMedUnreadable;
    }
}

// The kinds with a goods-group filter, in the order they are tried; the rest are medicines.
struct KindFilter
{
    MarkKind Kind;
    // A pointer to one of the TGoodsFilters tests, applied to DM()->RefLookups().Filters. A new
    // kind of this sort needs a line in kKindFilters and, if it is read as a GS1 code, its text in
    // FormatMessage.
    bool (TGoodsFilters::*InFilter)(qint64);
};
// The first filter that matches decides, so goods found in both the tobacco and the milk groups
// are treated as tobacco. Alcohol has two lines because either of two filters makes goods alcohol.
const KindFilter kKindFilters[] = {
    {mkAlcohol, &TGoodsFilters::IDGOODSInFilterEGAIS}, {mkAlcohol, &TGoodsFilters::IDGOODSInFilterEGAISBEER},
    {mkTobacco, &TGoodsFilters::IDGOODSInFilterTOBACCO}, {mkMilk, &TGoodsFilters::IDGOODSInFilterMilk},
    {mkWater, &TGoodsFilters::IDGOODSInFilterWater},    {mkBad, &TGoodsFilters::IDGOODSInFilterBAD},
    {mkMizd, &TGoodsFilters::IDGOODSInFilterMIZD},      {mkAsept, &TGoodsFilters::IDGOODSInFilterASEPT},
};

// Medicine is the fallback and not a test: goods in none of the filtered groups go through the
// medicine checks. DM() must exist when this is called.
MarkKind KindOf(qint64 goods)
{
    for (const KindFilter &k : kKindFilters)
        if ((DM()->RefLookups().Filters.*k.InFilter)(goods))
            return k.Kind;
    return mkMed;
}

// The kinds that markNewRow may sell by a code that never came in, from a lot with stock. Alcohol
// needs its incoming mark, and medicines have a condition of their own there.
bool SoldOneByOne(MarkKind k) { return k != mkAlcohol && k != mkMed; }

// GTIN and serial of a code; a 27-character code is GTIN (14) and serial (13) as they are.
bool Decode(const QString &code, bool plain27, QString &gtin, QString &serial)
{
    // The outputs are cleared first, so a failed decode leaves no values of an earlier code.
    // Without plain27 a 27-character code gets no shortcut and goes to MDLPDecodeMarkMed like the
    // others. Success needs both a GTIN and a serial.
    gtin.clear();
    serial.clear();
    if (plain27 && code.size() == 27) {
        gtin = code.left(14);
        serial = code.mid(14);
        return true;
    }
    QString batch, expiry;
    return MDLPDecodeMarkMed(code, gtin, serial, batch, expiry) && !gtin.isEmpty() && !serial.isEmpty();
}

// The code as it is kept in the row: a 27-character one in its "01" + GTIN + "21" + serial form.
QString StoredForm(const QString &code)
{
    // The result has 2 + 14 + 2 + 13 = 31 characters, so a code already in this form passes
    // through unchanged and a second call does no harm.
    if (code.size() == 27)
        return QStringLiteral("01") + code.left(14) + QStringLiteral("21") + code.mid(14);
    return code;
}

// Turns a 14-digit GTIN into the barcode it was padded from: "04600000000001" becomes
// "4600000000001". A string of zeros only becomes empty.
QString WithoutLeadingZeros(QString s)
{
    while (s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return s;
}

QString Text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

} // namespace

// ---- the receipt's marks

bool TCashMarks::MARK_BARCODEISInTable(const QString &Barcode, bool SkipCurrentRecord)
{
    QString goods;
    return rowWithMark(Barcode, SkipCurrentRecord, goods);
}

// Looks for the pack in every row of the receipt and gives the name of the goods holding it, for
// the refusal text. An empty code or an empty receipt gives false.
bool TCashMarks::rowWithMark(const QString &Barcode, bool SkipCurrentRecord, QString &Goods)
{
    Goods.clear();
    if (!FReceipt.Table().Active() || FReceipt.Table().IsEmpty() || Barcode.isEmpty())
        return false;
    // The pack is one whatever form its code came in: the SGTIN of every code line counts.
    const QString sgtin = MarkScanParse(Barcode).SGTIN();
    // The current row's key is read before the walk and compared with each cloned row, which lets
    // SkipCurrentRecord leave out exactly that row.
    const Variant current = FReceipt.Table().FieldByName(QStringLiteral("IDPRIMARY"))->Value();
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    for (c.First(); !c.Eof(); c.Next()) {
        if (SkipCurrentRecord && VarSameValue(c.FieldByName(QStringLiteral("IDPRIMARY"))->Value(), current))
            continue;
        bool found = false;
        const QStringList codes = c.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().split(QLatin1Char('\n'));
        for (const QString &line : codes) {
            const QString l = line.trimmed();
            // Lines match by equal text or by equal SGTIN, so the same pack scanned in another
            // form is still found. The test for an empty SGTIN matters: without it two unreadable
            // codes, both without an SGTIN, would count as the same pack.
            if (!l.isEmpty() && (l == Barcode || (!sgtin.isEmpty() && MarkScanParse(l).SGTIN() == sgtin)))
                found = true;
        }
        // MARKS_SGTIN is searched as well, so a pack is found even when the row's code line cannot
        // be parsed or when the scanned code is itself a bare SGTIN.
        const QStringList sgtins = c.FieldByName(QStringLiteral("MARKS_SGTIN"))->AsString().split(QLatin1Char('\n'));
        for (const QString &line : sgtins) {
            const QString l = line.trimmed();
            if (!l.isEmpty() && (l == Barcode || (!sgtin.isEmpty() && l == sgtin)))
                found = true;
        }
        if (found) {
            Goods = c.FieldByName(QStringLiteral("NAME"))->AsString();
            return true;
        }
    }
    return false;
}

// Counts rows and not quantities: one row with a quantity of 3 adds 1. Each public counter below
// only supplies its own filter.
int TCashMarks::countRowsOf(bool (TGoodsFilters::*InFilter)(qint64))
{
    if (!FReceipt.Table().Active() || !DM())
        return 0;
    int n = 0;
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    for (c.First(); !c.Eof(); c.Next())
        if ((DM()->RefLookups().Filters.*InFilter)(c.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt()))
            ++n;
    return n;
}

int TCashMarks::GoodsTobaccoCNT() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterTOBACCO); }
int TCashMarks::GoodsMilkCNT() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterMilk); }
int TCashMarks::GoodsWaterCNT() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterWater); }
int TCashMarks::GoodsBadCNT() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterBAD); }
int TCashMarks::GoodsMIZDCnt() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterMIZD); }
int TCashMarks::GoodsASEPTCnt() { return countRowsOf(&TGoodsFilters::IDGOODSInFilterASEPT); }

// The entry point for a scanned code. It normalizes the code, refuses a pack already in the
// receipt, and then either attaches the code to the current row or adds a row for it. True means
// that a row now carries the code.
bool TCashMarks::SetMark(const QString &Value, bool ToCurrentRecord)
{
    // An ordinary 13-digit barcode ends here, before any parsing or database query.
    if (Value.size() < 20) {
        CreateHintW(QStringLiteral("Требуется 2D-код. Введенный код ") + Value + QStringLiteral(" слишком короткий"), kAttention, 5);
        return false;
    }
    // A GS1 code in its stored form, whichever way the scanner sent its separators.
    const TMarkScanCode scan = MarkScanParse(Value);
    const QString code = scan.IsMark() ? scan.Code : Value;
    QString holder;
    // When attaching, the current row is left out of the search: if it already holds a code,
    // markCurrentRow gives the more exact message that the row has its mark.
    if (rowWithMark(code, ToCurrentRecord, holder)) {
        CreateHintW(NamingGoods(kAlreadyIn, holder), kAttention, 5);
        return false;
    }
    return ToCurrentRecord ? markCurrentRow(code) : markNewRow(code);
}

// The current row's goods is the code's: its GTIN is the row's, or its barcode the row's, the
// goods card's or one of the producers' register for the goods. A row that carries no code
// of its own to compare is taken as the code's.
bool TCashMarks::codeOfRowGoods(const TMarkScanCode &scan)
{
    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    const QString rowGtin = f("GTIN")->AsString(), rowBarcode = f("BARCODE")->AsString();
    const QString barcode = scan.Barcode();
    // The row's own values are compared first, and the database is asked only when they do not
    // match. An empty GTIN or barcode in the row is not allowed to equal an empty one in the code.
    if ((!rowGtin.isEmpty() && rowGtin == scan.GTIN) || (!rowBarcode.isEmpty() && rowBarcode == barcode))
        return true;
    const qint64 goods = f("ID_GOODS")->AsLargeInt();
    // Gives 1 when the barcode is on the goods card or in the producers' register, else null. A
    // register entry whose isdisabled is null counts as enabled.
    const Variant known = DM()->QueryValue(
        QStringLiteral("select first 1 1 from goods g where g.id = :id and (g.barcode = :barcode or exists (select 1 from "
                       "producers_barcodes p where p.id_goods = g.id and p.barcode = :barcode and coalesce(p.isdisabled, 0) = 0))"),
        {Variant(goods), Variant(barcode)});
    if (!known.isNullOrEmpty())
        return true;
    const Variant own = DM()->QueryValue(QStringLiteral("select barcode from goods where id = :id"), {Variant(goods)});
    return rowGtin.isEmpty() && rowBarcode.isEmpty() && own.isNullOrEmpty();
}

// The code attached to the current row after the checks of its kind.
bool TCashMarks::markCurrentRow(const QString &code)
{
    // Checks the row, then the code against the row's goods, then the code's state in the row's
    // lot. Alcohol, tobacco and the other filtered kinds leave through the first status switch;
    // only medicines reach the second part.
    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    if (FReceipt.Table().IsEmpty())
        return false;
    // A row stands for one marked unit, so a filled code or SGTIN refuses another one instead of
    // replacing it.
    if (!f("MARKS_BARCODES")->AsString().isEmpty() || !f("MARKS_SGTIN")->AsString().isEmpty()) {
        CreateHintW(kRowHasMark, kAttention, 5);
        return false;
    }
    // The state of a code is looked up within this lot, so a row without a lot cannot go further.
    const qint64 lot = f("ID")->AsLargeInt();
    if (lot == 0) {
        CreateHintW(kNoLot, kAttention, 5);
        return false;
    }
    const MarkKind kind = KindOf(f("ID_GOODS")->AsLargeInt());
    const QString rowBarcode = f("BARCODE")->AsString(), rowGtin = f("GTIN")->AsString();
    // A 68-character alcohol code is not looked up in the lot. The one condition is that it has
    // not been sold from this storage before; any other length goes through the status check
    // below.
    if (kind == mkAlcohol && code.size() == 68) {
        if (DM()->Marks().MarkFindInOutInvoices(FReceipt.CurrStorage(), code)) {
            CreateHintW(kSold, QStringLiteral("Старая марка ЕГАИС"), 5);
            return false;
        }
        writeMarkOnly(code);
        CreateHintI(QStringLiteral("Марка зафиксирована в текущей позиции"), QStringLiteral("Старые марки ЕГАИС"), 5);
        return true;
    }
    QString gtin, serial;
    if (kind == mkTobacco) {
        // For tobacco the first 14 characters are taken as the GTIN without decoding. Either match
        // is enough: the row's barcode with the GTIN's leading zeros removed, or the row's GTIN as
        // it is.
        gtin = code.left(14);
        if (rowBarcode != WithoutLeadingZeros(gtin) && rowGtin != gtin) {
            CreateHintW(kMismatch, kAttention, 5);
            return false;
        }
    } else if (kind != mkAlcohol && kind != mkMed) {
        // These kinds must be readable as a code with GTIN and serial; a bare 27-character one
        // gets no shortcut here, unlike for medicines.
        if (!Decode(code, false, gtin, serial)) {
            CreateHintW(FormatMessage(kind), kAttention, 5);
            return false;
        }
        // Refused only when both comparisons fail, so goods whose row has no GTIN can still match
        // by barcode.
        if (rowBarcode != CorrectBarCode(gtin, false, false, false, false) && (rowGtin.isEmpty() || rowGtin != gtin)) {
            CreateHintW(kMismatch, kAttention, 5);
            return false;
        }
    }
    if (kind != mkMed) {
        const TMarkStatus st = DM()->Marks().MarkStatus(lot, code, mtMark, false);
        switch (st.Status) {
        // A partly shipped unit counts as shipped here. Selling the remaining part of a pack is
        // done only for medicines, further down.
        case mrsReadyPartial:
        case mrsIsOut: CreateHintW(kWasOut, kAttention, 5); return false;
        case mrsNotShipped: CreateHintW(kNotShipped, kAttention, 5); return false;
        case mrsDisabled: CreateHintW(kDisabled, kAttention, 5); return false;
        case mrsNotFound:
            if (kind == mkAlcohol) {
                CreateHintW(kNotInStock, kAttention, 5);
                return false;
            }
            // A code that never came in: sold once from the row's lot.
            if (DM()->Marks().MarkFindInOutInvoices(FReceipt.CurrStorage(), code)) {
                CreateHintW(kSold, kind == mkTobacco ? QStringLiteral("Табачное изделие") : QString(), 5);
                return false;
            }
            writeMarkOnly(code);
            return true;
        // The last argument moves the row to the lot that the mark came in with. Medicines pass
        // false and keep the row's lot.
        case mrsReady: return acceptMark(st, code, false, QString(), true);
        }
        // A status without a case of its own is a refusal, here and after the medicine switch.
        return false;
    }
    if (!Decode(code, true, gtin, serial)) {
        CreateHintW(kMedUnreadable, kAttention, 60);
        return false;
    }
    const QString name = f("NAME")->AsString();
    // The row waits for a pack of its own goods: another goods' pack is refused by name.
    if (const TMarkScanCode scan = MarkScanParse(code); scan.IsMark() && !codeOfRowGoods(scan)) {
        CreateHintW(kOtherGoods.arg(name), kAttention, 10);
        return false;
    }
    // A 27-character code is the SGTIN itself and is looked up as such; a longer one is looked up
    // as the full mark.
    const TMarkStatus st = DM()->Marks().MarkStatus(lot, code, code.size() == 27 ? mtSGTIN : mtMark, false);
    switch (st.Status) {
    case mrsNotShipped: CreateHintW(NamingGoods(kNotShipped, name), kAttention, 5); return false;
    case mrsIsOut: CreateHintW(NamingGoods(kWasOut, name), kAttention, 5); return false;
    case mrsDisabled: CreateHintW(NamingGoods(kDisabled, name), kAttention, 5); return false;
    case mrsNotFound:
        // A lot whose marks never came in sells the pack by its code, once.
        if (DM()->Marks().HasMarks(lot) == 0) {
            bool known = false;
            const QString sgtin = gtin + serial;
            // The row's lot has no marks, but the pack may have come in with another one. In that
            // case it is refused with the name of the goods it came in as, since it must leave
            // from its own lot.
            const QString goods = IncomingMarkGoods(code, sgtin, known);
            if (known) {
                CreateHintW(NamingGoods(kNoOutgo, goods), kAttention, 5);
                return false;
            }
            // Nothing in stock records this code, so the outgoing documents are the only sign that
            // it was already sold.
            if (DM()->Marks().MarkFindInOutInvoices(FReceipt.CurrStorage(), code)) {
                CreateHintW(NamingGoods(kSold, name), kAttention, 10);
                return false;
            }
            // Both the code and its SGTIN go into the row, so rowWithMark recognizes the pack
            // later whichever form is scanned.
            writeMarkOnly(StoredForm(code), sgtin);
            return true;
        }
        // The lot does have marks and this code is not among them, so it is not taken as a code
        // without an arrival.
        CreateHintW(NamingGoods(kNotInRow, name), kAttention, 5);
        return false;
    case mrsReady:
    // A partly shipped medicine is accepted too; acceptMark then sets the quantity to what is left
    // of the pack.
    case mrsReadyPartial: return acceptMark(st, StoredForm(code), true, gtin + serial, false);
    }
    return false;
}

// A code that never came in, on the current row as it is.
void TCashMarks::writeMarkOnly(const QString &code, const QString &sgtin)
{
    // Writes the code without touching the lot or setting a quantity here. The code is in place
    // before SetRecord() runs, and the sum is refreshed only after the row is posted.
    FReceipt.Table().Edit();
    FReceipt.Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(code);
    if (!sgtin.isEmpty())
        FReceipt.Table().FieldByName(QStringLiteral("MARKS_SGTIN"))->SetAsString(sgtin);
    FRows.SetRecord();
    FReceipt.Table().Post();
    FReceipt.AutoShowSumma();
    if (FLinks.SelectColumn)
        FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
}

bool TCashMarks::acceptMark(const TMarkStatus &st, const QString &code, bool medicine, const QString &sgtin, bool moveToLot)
{
    // Makes every check against the lot named by st.ID_ROW before the row is put into edit, so a
    // refusal changes nothing. Only then are the code, SGTIN and quantity written and posted
    // together.
    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    const QString label = Text(DM()->QueryValue(QStringLiteral("select a.info_preq from in_invoices a join in_invoices_rows b "
                                                               "on a.id = b.id_in_invoices where b.id = :id"),
                                                {Variant(st.ID_ROW)}));
    if (!FRows.CheckInfoPreq(label, code, true))
        return false;
    // The goods is read from the mark's own lot and must equal the row's; otherwise the receipt
    // would show one goods and carry another one's code.
    const Variant goods = DM()->QueryValue(QStringLiteral("select id_goods from in_invoices_rows where id = :id_row"),
                                           {Variant(st.ID_ROW)});
    if (goods.isNullOrEmpty() || goods.toInt64() != f("ID_GOODS")->AsLargeInt()) {
        CreateHintW(kGoodsMismatch, kAttention, 60);
        return false;
    }
    // Gives two strings in every case, the card's barcode and GTIN, empty when the lot has no
    // card, so the comparison below can index both.
    const QStringList card = [&] {
        const Variant row = DM()->QueryValues2D(QStringLiteral("select cards.barcode, cards.gtin from In_invoices_rows a "
                                                               "join cards on a.id_cards = cards.id where a.id = :id_row"),
                                                {Variant(st.ID_ROW)});
        if (!row.isArray() || row.count(2) == 0)
            return QStringList{QString(), QString()};
        return QStringList{Text(row.at(0, 0)), Text(row.at(1, 0))};
    }();
    const QString rowBarcode = f("BARCODE")->AsString();
    // Dropping the first digit of a 14-digit GTIN leaves a 13-digit barcode: "04600000000001"
    // gives "4600000000001". The row is refused only when neither this nor the card's barcode
    // equals its own.
    if (card[0] != rowBarcode && card[1].mid(1) != rowBarcode) {
        CreateHintW(kBarcodeMismatch, kAttention, 60);
        return false;
    }
    TMyDBIniFile *ini = Ini();
    // With the option on, a medicine needs an IO_STATUS of at least 5: 4 is refused with its
    // status text, 5 passes. Without an ini the option counts as off.
    if (medicine && ini && ini->MDLPCashOnlyOurMarks() && st.IO_STATUS < 5) {
        CreateHintW(kBadIOStatus + QString::number(st.IO_STATUS) + QStringLiteral(": ") + MDLPIOStatusText(st.IO_STATUS),
                    kAttention, 60);
        return false;
    }
    FReceipt.Table().Edit();
    try {
        // The lot is changed before SetRecord(), the same order as in AddRowFromMark and
        // addGiftRow.
        if (moveToLot)
            f("ID")->SetAsLargeInt(st.ID_ROW);
        f("MARKS_BARCODES")->SetAsString(code);
        if (medicine) {
            if (sgtin.isEmpty())
                f("MARKS_SGTIN")->Clear();
            else
                f("MARKS_SGTIN")->SetAsString(sgtin);
        }
        FRows.SetRecord();
        const TRational one = RationalInit(1);
        // A pack of which 1/3 has left is sold as 1 - 1/3 = 2/3, and the cashier is told so. In
        // all other cases the row's quantity becomes 1.
        if (medicine && st.QUANTITY_OUT > RationalInit(0)) {
            FRows.SetQuantity(one - st.QUANTITY_OUT);
            CreateHintI(QStringLiteral("Данный 2D-код отгружался частично, выбрано оставшееся количество"), kAttention, 5);
        } else {
            FRows.SetQuantity(one);
        }
        FReceipt.Table().Post();
    } catch (...) {
        // Cancelling brings back the row's former lot, code and quantity before the error goes on.
        if (FReceipt.Table().State() == dsEdit)
            FReceipt.Table().Cancel();
        throw;
    }
    FReceipt.AutoShowSumma();
    if (FLinks.SelectColumn)
        FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
    return true;
}

// A new row for the unit the code names.
bool TCashMarks::markNewRow(const QString &code)
{
    TMyDBIniFile *ini = Ini();
    // The storage's incoming marks are asked first, and an ID_MARK of 0 means that none fits. Only
    // then is a lot looked for by the code's GTIN, which covers goods that arrived without codes.
    const TMarkStatus st = DM()->Marks().MarkFind(FReceipt.CurrStorage(), code, true, mtMark);
    if (st.ID_MARK != 0) {
        // Here the option applies to every kind of goods, while acceptMark applies it to medicines
        // only.
        if (ini && ini->MDLPCashOnlyOurMarks() && st.IO_STATUS < 5) {
            CreateHintW(kBadIOStatus + QString::number(st.IO_STATUS) + QStringLiteral(": ") + MDLPIOStatusText(st.IO_STATUS),
                        kAttention, 60);
            return false;
        }
        const bool added = AddRowFromMark(st.ID_ROW, code, st.ID_MARK);
        if (added) {
            // Gifts are checked once the new row is posted and current, because CheckGifts reads
            // the current row and counts the posted quantities. The sum is shown afterwards, so it
            // includes a gift row.
            FLinks.CheckGifts();
            FReceipt.AutoShowSumma();
            if (FLinks.SelectColumn)
                FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
        }
        return added;
    }
    // Goods that came in without codes: the code's GTIN leads to a lot of the storage.
    const TMarkScanCode scan = MarkScanParse(code);
    // When the parser does not recognize the code, its first 14 characters stand in for the GTIN,
    // and the next check decides whether they can be one.
    const QString gtin = scan.IsMark() ? scan.GTIN : code.left(14);
    bool number = false;
    const qint64 gtinValue = gtin.toLongLong(&number);
    // Accepts 21 to 149 characters with a nonzero 14-character number as the GTIN. A 20-character
    // code passes SetMark but is refused here, so it can only be attached to an existing row.
    if (code.size() < 21 || code.size() > 149 || gtin.size() != 14 || !number || gtinValue == 0) {
        CreateHintW(QStringLiteral("Не найден выбранный 2D-код в списке актуальных на складе марок"), kAttention, 5);
        return false;
    }
    const QString sgtin = scan.IsMark() ? scan.SGTIN() : MDLPMarkToSGTIN(code);
    bool known = false;
    // MarkFind gave no usable mark, so a hit here means that the pack did arrive with its code but
    // cannot be sold now. It must not be sold as a pack without an arrival, whatever lots its GTIN
    // would find.
    const QString knownGoods = IncomingMarkGoods(code, sgtin, known);
    const bool sold = DM()->Marks().MarkFindInOutInvoices(FReceipt.CurrStorage(), code);
    if (known) {
        // A pack that came in with its code and left already, or is not ready here.
        CreateHintW(NamingGoods(sold ? kSold : kNoOutgo, knownGoods), QStringLiteral("Внимание"), sold ? 60 : 5);
        return false;
    }
    // The code never came in but is already in an outgoing document: it was sold once without an
    // arrival, and a second sale is refused.
    if (sold) {
        CreateHintW(kSold, QStringLiteral("Списание марки без прихода"), 60);
        return false;
    }
    // A lot that might supply the unit: Goods decides which rules apply to it, and Balance must
    // still cover a whole unit after the receipt's own rows.
    struct Candidate
    {
        qint64 Lot, Goods;
        TRational Balance;
    };
    std::vector<Candidate> candidates;
    // Takes lots of this storage with a positive balance and a shipping date whose card has the
    // GTIN, either as it is or as a barcode without leading zeros.
    QString sql = QStringLiteral(
        " select b.id,b.id_goods,bal.balance,bal.balance_dnmr from in_invoices a join in_invoices_rows b on a.id = "
        "b.id_in_invoices join cards c on b.id_cards = c.id left join get_balances(b.id) bal on 1=1 where (c.barcode = "
        ":BARCODE or c.GTIN = :GTIN)            and bal.balance>0            and a.date_shipping is not null            and "
        "a.id_storage = :storage");
    // Parsed IDs of the reasons table, never text of the caller's.
    const QString disabled = DM()->RefLookups().Reasons.GetDocReasonDisabledIDS();
    // The condition is added only for a non-empty list, because "not in ()" is not valid SQL.
    if (!disabled.isEmpty())
        sql += QStringLiteral("            and a.id_doc_reasons not in (") + disabled + QLatin1Char(')');
    sql += QStringLiteral(" order by b.id");
    const Variant lots = DM()->QueryValues2D(sql, {Variant(WithoutLeadingZeros(gtin)), Variant(gtin), Variant(FReceipt.CurrStorage())});
    const int count = lots.isArray() ? lots.count(2) : 0;
    for (int r = 0; r < count; ++r)
        candidates.push_back({lots.at(0, r).toInt64(), lots.at(1, r).toInt64(), RationalOf(lots.at(2, r), lots.at(3, r))});
    // Then the lots the pack's barcode finds as a scanned barcode does (the goods card's
    // barcode, the producers' register), in the lot order.
    const QString barcode = scan.IsMark() ? scan.Barcode() : CorrectBarCode(gtin.mid(1), false, false, false, false);
    if (!barcode.isEmpty()) {
        TLotPicker picker;
        picker.ThSTORAGE = FReceipt.CurrStorage();
        picker.SetBarCode(barcode);
        DataSet &l = picker.TaThis;
        if (l.Active())
            for (l.First(); !l.Eof(); l.Next())
                candidates.push_back({l.FieldByName(QStringLiteral("ID"))->AsLargeInt(), l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(),
                                      RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(),
                                                 l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value())});
    }
    // Lots found by the card come first in order of their id, then those from the picker. A lot
    // may be listed twice without effect: the first one that passes both tests ends the search,
    // and a lot that fails once fails again.
    for (const Candidate &c : candidates) {
        const MarkKind kind = KindOf(c.Goods);
        // Medicines only from a lot whose marks never came in: a lot that holds marks sells
        // its own.
        if (!SoldOneByOne(kind) && !(kind == mkMed && DM()->Marks().HasMarks(c.Lot) == 0))
            continue;
        // Units already in the receipt are subtracted. A balance of 3 with 2 in the receipt leaves
        // 1 and passes; 5/2 with 2 leaves 1/2 and the lot is skipped.
        if (c.Balance - FRows.lotInReceipt(c.Lot) < RationalInit(1))
            continue;
        // IDMark is 0 because no incoming mark exists, so a medicine's SGTIN is handed over from
        // the code itself. For other kinds it stays empty.
        const bool added = AddRowFromMark(c.Lot, code, 0, kind == mkMed ? sgtin : QString());
        if (added) {
            FLinks.CheckGifts();
            FReceipt.AutoShowSumma();
            if (FLinks.SelectColumn)
                FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
        }
        // The first suitable lot gives the final answer: if AddRowFromMark refuses its label, no
        // further lot is tried.
        return added;
    }
    CreateHintW(QStringLiteral("Не найдено данных, связанных с выбранным 2D-кодом"), kAttention, 5);
    return false;
}

// Adds a posted row of quantity 1 on the given lot and leaves it current, which the callers need
// for CheckGifts. False means that the lot's label was refused and no row was added.
bool TCashMarks::AddRowFromMark(qint64 Lot, const QString &Code, qint64 IDMark, const QString &SGTIN)
{
    const QString label = Text(DM()->QueryValue(QStringLiteral("select a.info_preq from in_invoices a join in_invoices_rows b "
                                                               "on a.id = b.id_in_invoices where b.id = :id"),
                                                {Variant(Lot)}));
    if (!FRows.CheckInfoPreq(label, Code, true))
        return false;
    // Called before the table is touched, so if it throws, the receipt keeps its rows and any
    // pending edit.
    FRefusePartlyPrinted();
    FReceipt.Table().CheckBrowseMode();
    FReceipt.Table().Append();
    try {
        // The lot and the code are filled before SetRecord() and the quantity after it. The code
        // is kept in its stored form, the one rowWithMark compares with later.
        FReceipt.Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(Lot);
        FReceipt.Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(StoredForm(Code));
        FRows.SetRecord();
        FRows.SetQuantity(RationalInit(1));
        Field *sgtin = FReceipt.Table().FieldByName(QStringLiteral("MARKS_SGTIN"));
        // The SGTIN recorded with the incoming mark comes first, then the one given by the caller.
        // With neither, the field is cleared instead of holding an empty string.
        const Variant v = IDMark == 0 ? Variant::null()
                                      : DM()->QueryValue(QStringLiteral("select sgtin from in_invoices_marks where id = :id"),
                                                         {Variant(IDMark)});
        if (v.isNullOrEmpty() && !SGTIN.isEmpty())
            sgtin->SetAsString(SGTIN);
        else if (v.isNullOrEmpty())
            sgtin->Clear();
        else
            sgtin->SetAsString(v.toString());
        FReceipt.Table().Post();
    } catch (...) {
        // Removes the unfinished row before the error goes on, so no row without a quantity or
        // SGTIN remains. A row already posted is no longer in dsInsert and is left alone.
        if (FReceipt.Table().State() == dsInsert)
            FReceipt.Table().Cancel();
        throw;
    }
    return true;
}
