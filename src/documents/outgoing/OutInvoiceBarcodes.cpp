// Scanned and typed codes of the outgoing invoice: goods barcodes (one unit more without the
// picker), weight barcodes spread over the lots by their free stock, and marking codes added to
// the rows with their questions, counters and sounds.
#include "OutInvoiceDocument.h"

#include "DM.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "FieldValues.h"
#include "Identifiers.h"
#include "LotPicker.h"
#include "MDLPMarkCodes.h"
#include "MarkStatus.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "OutInvoiceDocumentPrivate.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

using namespace outinvoice;

namespace {

// Shown by walkOneUnit when the lots have stock on record but the document already holds it; a
// barcode that finds no lot at all gets kNoStock from SetBarcode instead.
const QString kAllTaken = QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!");

} // namespace

// The quantity of a lot over the document's rows, and the key of its first row.
TRational OutInvoiceDocument::lotInDocument(qint64 lot, qint64 *firstKey)
{
    // The sum is kept as an exact fraction, so rows of 1/2 and 1/3 give 5/6 without rounding, and
    // the callers can compare it with a lot's balance down to the last part.
    TRational sum = RationalInit(0);
    // Zeroed before the search, so that a key of 0 afterwards means the lot has no row in the
    // document; walkOneUnit chooses between a new row and a raised one by this.
    if (firstKey)
        *firstKey = 0;
    // Every row of the document in the order it was stored, whatever the grid's filter and
    // order (a pending edit posted first).
    TaThis.CheckBrowseMode();
    for (const DataRowPtr &r : TaThis.StoredRows()) {
        if (FieldLargeIntOf(TaThis.RowValue(*r, QStringLiteral("ID_IN_INVOICES_ROWS"))) != lot)
            continue;
        sum = sum + RationalOf(TaThis.RowValue(*r, QStringLiteral("QUANTITY")), TaThis.RowValue(*r, QStringLiteral("QUANTITY_DNMR")));
        // Filled by the first matching row and left alone by later ones, while the sum goes on
        // over all rows of the lot.
        if (firstKey && !*firstKey)
            *firstKey = FieldLargeIntOf(TaThis.RowValue(*r, QStringLiteral("IDPRIMARY")));
    }
    return sum;
}

// A hit moves the current row, so a caller that merely probes has to restore the position itself,
// as markCodes does with backToCurrent.
bool OutInvoiceDocument::locateRow(const QString &field, const Variant &value)
{
    return TaThis.Locate(field, value);
}

// One unit more without the picker: the first lot with stock not yet in the document gets a row
// of 1, or the first row of a lot with a unit left is raised by one whole unit. A lot typed by
// its number (ByLotNumber: its request label checked before) adds a new row each time for
// alcohol under EgaisRTL and is silent when nothing took the unit; false then.
bool OutInvoiceDocument::walkOneUnit(TLotPicker &picker, bool ByLotNumber)
{
    DataSet &l = picker.TaThis;
    // Posts a row being typed before the walk, so that its quantity counts as used and the Edit
    // below starts on a settled row.
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational balance = lineQuantity(l, "BALANCE", "BALANCE_DNMR");
        if (!(balance > RationalInit(0)))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        qint64 key = 0;
        const TRational used = lotInDocument(lot, &key);
        // A lot without a row gets a new one anyway, so the alcohol test matters just when key is
        // set: it then forces a further row of the same lot instead of raising the first.
        const bool alcoholRow = ByLotNumber && key && FDM->Ini()->EgaisRTL()
                                && FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
        // The "Заявка" label is checked before the row is created. A refusal ends the whole walk,
        // without trying the next lot. With ByLotNumber the caller has made this check already.
        if (!key || alcoholRow) {
            if (!ByLotNumber && !CheckInfoPreq(lineLabel(l), lineText(l, "NAME_GOODS"), true)) {
                playSound("InvoiceMarkError");
                return false;
            }
            appendFromLine(picker, true);
            return true;
        }
        // Compares the use over all rows of the lot, though one row is raised. With a balance of
        // 5/2 and 3/2 used, 3/2 <= 3/2 holds and the row grows by 1; with 2 used, 2 <= 3/2 fails
        // and the walk moves on to the next lot, so the total cannot pass the balance.
        if (used <= balance - RationalInit(1)) {
            // A row the grid's filter hides is raised all the same, the filter set aside
            // meanwhile: never the row that happens to be current.
            const bool hidden = !locateRow(QStringLiteral("IDPRIMARY"), Variant(key)) && TaThis.Filtered();
            if (hidden) {
                TaThis.SetFiltered(false);
                locateRow(QStringLiteral("IDPRIMARY"), Variant(key));
            }
            TaThis.Edit();
            // One whole unit, whatever the row's denominator.
            setQuantity(fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR")) + RationalInit(1));
            TaThis.Post();
            // The filter goes back on after the Post, so the raised row may vanish from the grid
            // again although its quantity has changed.
            if (hidden)
                TaThis.SetFiltered(true);
            return true;
        }
    }
    // No sound or hint here: the caller that passed the lot number learns of the failure from the
    // result.
    if (ByLotNumber)
        return false;
    playSound("InvoiceMarkError");
    CreateHintW(kAllTaken, QString(), 10);
    return false;
}

// A weight over the lots in the picker's order by their free stock: each lot a row of its own
// (a new, still empty row being inserted takes the first).
void OutInvoiceDocument::weightWalk(TLotPicker &picker, TRational weight)
{
    DataSet &l = picker.TaThis;
    auto *ini = FDM->Ini();
    // What is still to be placed. It falls by the amount taken at each lot, and the loop ends when
    // it reaches 0 or the picker has no more lots.
    TRational remaining = weight;
    const int digits = ini->CenaDigits();
    const bool reuse = TaThis.State() == dsInsert && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() == 0
                       && fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() == 0;
    bool first = true;
    if (!reuse && (TaThis.State() == dsEdit || TaThis.State() == dsInsert))
        TaThis.Post();
    for (l.First(); !l.Eof() && remaining > RationalInit(0); l.Next()) {
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // Free stock is the balance less what the document's rows already hold, so scanning the
        // same weight barcode twice does not take the same stock twice. With a balance of 5 and 3
        // in the document, 2 is free.
        const TRational free = lineQuantity(l, "BALANCE", "BALANCE_DNMR") - lotInDocument(lot);
        if (!(free > RationalInit(0)))
            continue;
        if (!(first && reuse))
            TaThis.Append();
        first = false;
        const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(lot);
        // The counter is above zero just while the goods are assigned, which marks this write as
        // coming from the lot and not from a user's choice. The increment and the decrement must
        // stay paired around the assignment.
        ++FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        --FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_CARDS"))->SetAsLargeInt(l.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
        // Runs when lot, goods and card are in place. The barcode, the tax rate and the price are
        // written after it, so the values of the picker's line stand last.
        SetRecord();
        fld(QStringLiteral("BarCode"))->SetAsString(lineText(l, "BARCODE"));
        fld(QStringLiteral("NDS"))->SetValue(l.FieldByName(QStringLiteral("NDS"))->Value());
        setRowSalePrice(SalePrice(goods, fld(QStringLiteral("ISPARTIAL_DISCOUNT"))->AsInteger() != 0,
                                  lineMoney(l, "PRICE_OUT"), lineMoney(l, "PRICE_CARDS"), digits));
        // Takes the smaller of the two: for a weight of 3/2 over lots with 1 and 2 free, the first
        // row gets 1, the remainder becomes 1/2, and the second row gets 1/2.
        const TRational take = free < remaining ? free : remaining;
        setQuantity(take);
        remaining = remaining - take;
        // Called once price and quantity are both set and before the Post, so the row is stored
        // with its sums.
        SetRecordSummary();
        TaThis.Post();
    }
    // A shortage does not undo anything. With 3 asked and 2 free in all lots, rows for 2 stay in
    // the document and the user is told that the rest was not placed.
    if (remaining > RationalInit(0))
        CreateHintW(QStringLiteral("Не удалось списать товара в таком количестве"));
}

void OutInvoiceDocument::SetBarcode(const QString &Code)
{
    // Codes are ignored while no document is open, as everything below reads or writes its rows.
    if (!TaThis.Active())
        return;
    // A local object, so that the hold ends on whichever of the returns below is taken.
    AutoShowHold hold(*this);
    auto *ini = FDM->Ini();
    QString s = Code;
    TRational weight = RationalInit(0);
    const QString prefix = ini->FloatBarcodePredicate();
    const int length = ini->FloatBarcodeLength();
    // A weight barcode has 13 characters and begins with the configured prefix; the goods code of
    // the configured length follows, and the rest is the weight. An empty prefix or a length of 0
    // turns this off, and the code is then searched as it stands.
    if (s.size() == 13 && length > 0 && !prefix.isEmpty() && s.startsWith(prefix)) {
        // The weight is cut out before s is shortened to the goods code, because both slices count
        // positions in the full 13 characters.
        QString w = s.mid(prefix.size() + length);
        if (w.size() > 3)
            w.insert(w.size() - 3, QLatin1Char('.'));
        weight = ParseStringToRational(w);
        s = s.mid(prefix.size(), length);
        // Padding zeros are dropped before the search: "00123" is looked up as "123".
        while (s.startsWith(QLatin1Char('0')))
            s.remove(0, 1);
    }
    // The length alone separates a marking code from a goods barcode: 15 characters or more go to
    // markCodes. A weight barcode has been shortened by now and cannot end up here.
    if (s.size() >= 15) {
        // markCodes compares the mark with the rows and may offer the current one, so a document
        // without rows has nothing to attach it to.
        if (TaThis.IsEmpty()) {
            playSound("InvoiceMarkError");
            CreateHintW(QStringLiteral("Не введено еще ни одного товара, для которого может быть указана марка"));
            return;
        }
        markCodes(s);
        return;
    }
    TLotPicker picker;
    // The current row's lot and the storage are handed over before SetBarCode, and the picker is
    // asked for its records after it.
    picker.ThID = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    picker.ThSTORAGE = IDStorage;
    picker.SetBarCode(s);
    // A numerator other than 0 is the sign that a weight was read. A weight barcode with a weight
    // of 0 therefore goes on as an ordinary search by its goods code.
    if (weight.Numerator != 0) {
        if (picker.HasRecords()) {
            weightWalk(picker, weight);
        } else {
            playSound("InvoiceMarkError");
            CreateHintW(kNoStock);
        }
        return;
    }
    if (!picker.HasRecords()) {
        playSound("InvoiceMarkError");
        CreateHintE(kNoStock);
        return;
    }
    // The choice is skipped when there is a single record and HasDivNum is false; otherwise the
    // user has to say which lot and how much.
    if (!picker.HasMultiRecords() && !picker.HasDivNum()) {
        walkOneUnit(picker);
        return;
    }
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    // A cancelled choice leaves the rows as they were, apart from the pending edit posted above.
    if (!chooseLots(picker))
        return;
    DataSet &l = picker.TaThis;
    // Posts the line the user was typing in when the choice was confirmed; its quantity belongs to
    // the result as well.
    if (l.State() == dsEdit || l.State() == dsInsert)
        l.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        // Lines left at 0 were not chosen and are skipped.
        const TRational q = lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR");
        if (!(q > RationalInit(0)))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // The chosen quantity replaces the one in the row and is not added to it: a row of 3 with
        // 5 chosen becomes 5. This differs from walkOneUnit, which adds. A line without a lot ID
        // cannot be matched and gets a new row.
        if (lot && locateRow(QStringLiteral("ID_IN_INVOICES_ROWS"), Variant(lot))) {
            TaThis.Edit();
            setQuantity(q);
            TaThis.Post();
        } else {
            appendFromLine(picker, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Marks

bool OutInvoiceDocument::markCodes(const QString &s)
{
    const int before = TaThis.RecNo();
    // Puts the user back on the row that was current at the scan, since a question about "the
    // current position" must refer to that row. If the record number cannot be restored, the
    // exception is swallowed and the position stays where it is.
    auto backToCurrent = [&] {
        try {
            TaThis.SetRecNo(before);
        } catch (...) {
        }
    };
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    // Searches the marks of the whole document, not just those of the current row. On a hit it
    // also moves the rows to the owner of the mark, so the user sees where it was entered.
    auto findMark = [&](const QString &field, const QString &value) -> bool {
        for (CDSMarks.First(); !CDSMarks.Eof(); CDSMarks.Next())
            if (CDSMarks.FieldByName(field)->AsString() == value) {
                locateRow(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
                return true;
            }
        return false;
    };
    // The full text is compared first, for every kind of mark. The SGTIN comparison further down
    // also catches a mark whose text differs but whose GTIN and serial number are the same.
    if (findMark(QStringLiteral("BARCODE"), s)) {
        playSound("InvoiceMarkDoubleError");
        CreateHintW(QStringLiteral("Марка уже введена в накладную!"));
        return false;
    }
    QString gtin, serial, batch, expiry;
    if (MDLPDecodeMarkMed(s, gtin, serial, batch, expiry) && !gtin.isEmpty() && !serial.isEmpty()) {
        const QString sgtin = gtin + serial;
        if (findMark(QStringLiteral("SGTIN"), sgtin)) {
            playSound("InvoiceMarkDoubleError");
            CreateHintW(QStringLiteral("Данный SGTIN уже введен в накладную!"));
            return false;
        }
        // A GTIN has 14 digits and the row's barcode 13, so the first digit is cut off:
        // "04601234567893" becomes "4601234567893" before CorrectBarCode.
        const QString ean = CorrectBarCode(gtin.mid(1), false, true, false, false);
        // The current row is tried before the others, so with two rows of the same goods the mark
        // goes to the one the user stands on.
        if (fld(QStringLiteral("BarCode"))->AsString() == ean || fld(QStringLiteral("GTIN"))->AsString() == gtin)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена к списку марок для текущей позиции"),
                                QStringLiteral("Маркированные товары"), 1);
        // The search by GTIN runs just when the one by barcode fails. A hit has changed the
        // current row, so the message and AddMarkToRow refer to the row found.
        if (locateRow(QStringLiteral("BarCode"), Variant(ean)) || locateRow(QStringLiteral("GTIN"), Variant(gtin)))
            return AddMarkToRow(s, sgtin, QString(), QString(),
                                QStringLiteral("Марка добавлена к списку марок для штрихкода: ") + fld(QStringLiteral("BarCode"))->AsString(),
                                QStringLiteral("Маркированные товары"), 1);
        backToCurrent();
        const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
        // No row matches, so the user decides by the state of the current row: goods not known as
        // marked, then a barcode that differs, then an empty barcode. Each question ends the
        // method, whatever the answer.
        if (!FDM->RefLookups().Filters.IDGOODSInFilterMED(goods) && fld(QStringLiteral("ISMARKING"))->AsInteger() == 0) {
            playSound("InvoiceMarkConfirm");
            if (GetConfirm(S("Введенная марка опознана как мед.изделие, но её GTIN не совпадает ни с одним из имеющихся в "
                             "накладной штрихкодов (EAN13)\r\nДобавить эту марку в текущую позицию, не помеченную как "
                             "маркированный товар?"))
                == 1)
                return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                    QStringLiteral("Маркированные мед.изделия"), 1);
            return false;
        }
        if (!fld(QStringLiteral("BarCode"))->AsString().isEmpty()) {
            playSound("InvoiceMarkConfirm");
            if (GetConfirm(S("Код GTIN марки не найден в накладной\r\nДобавить эту марку в текущую позицию (GTIN марки и "
                             "штрихкод не совпадают)?"))
                == 1)
                return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                    QStringLiteral("Маркированные мед.изделия"), 1);
            return false;
        }
        playSound("InvoiceMarkConfirm");
        // With consent the barcode derived from the GTIN goes along as RowBarcode, so AddMarkToRow
        // fills the empty field and the next mark of these goods matches without a question.
        if (GetConfirm(S("Соответствующий товар не найден по GTIN, но выделенный товар имеет пустой штрихкод, а также является "
                         "маркируемым.\r\nДобавить марку и штрихкод к этому товару?"))
            == 1)
            return AddMarkToRow(s, sgtin, ean, QString(),
                                QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"),
                                QStringLiteral("Маркированные мед.изделия"), 1);
        return false;
    }
    // A box code names no goods, so there is nothing to compare with the rows and the current one
    // is offered directly.
    const QString sscc = MDLPExtractSSCC(s);
    if (!sscc.isEmpty()) {
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(QStringLiteral("Добавить данный SSCC в текущую строку?")) == 1)
            return AddMarkToRow(s, QString(), QString(), sscc, QStringLiteral("Марка добавлена в текущую позицию"),
                                QStringLiteral("Маркированные мед.изделия"), 1);
        return false;
    }
    // Fourteen leading digits are taken as a GTIN although the medical decoder did not accept the
    // text. The SGTIN is then those 14 digits and the next 7 characters, 21 in all.
    if (CheckIntegerText(s.left(14))) {
        const QString sgtin = s.left(21);
        const QString ean = CorrectBarCode(s.mid(1, 13), false, true, false, false);
        const QString rowBarcode = fld(QStringLiteral("BarCode"))->AsString();
        if (rowBarcode == ean)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена к списку марок для текущей позиции"),
                                QStringLiteral("Маркированный товар"), 1);
        // Tobacco in a row without a barcode takes both the mark and the barcode without a
        // question; other goods go on to the search and the confirmation.
        if (rowBarcode.isEmpty() && FDM->RefLookups().Filters.IDGOODSInFilterTOBACCO(fld(QStringLiteral("ID_GOODS"))->AsLargeInt()))
            return AddMarkToRow(s, sgtin, ean, QString(),
                                QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"),
                                QStringLiteral("Табачные изделия"), 1);
        if (locateRow(QStringLiteral("BarCode"), Variant(ean)))
            return AddMarkToRow(s, QString(), QString(), QString(),
                                QStringLiteral("Марка добавлена к списку марок для штрихкода ") + fld(QStringLiteral("BarCode"))->AsString(),
                                QStringLiteral("Маркированный товар"), 1);
        backToCurrent();
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(S("Если это маркируемый товар, то его GTIN не совпадает ни с одним из имеющихся в накладной штрихкодов "
                         "(EAN13)\r\nДобавить эту марку в текущую позицию?"))
            == 1)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                QStringLiteral("Марка"), 1);
        return false;
    }
    // A text without a leading GTIN cannot be matched to a row, so it is accepted just when the
    // current row holds goods of the EGAIS filter.
    if (FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(fld(QStringLiteral("ID_GOODS"))->AsLargeInt()))
        return AddMarkToRow(s, QString(), QString(), QString(), QStringLiteral("Марка добавлена к списку марок в текущей строке"),
                            QStringLiteral("Марка ЕГАИС"), 3);
    playSound("InvoiceMarkError");
    CreateHintW(QStringLiteral("Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно."));
    return false;
}

bool OutInvoiceDocument::AddMarkToRow(const QString &Mark, const QString &SGTIN, const QString &RowBarcode, const QString &Box,
                                      const QString &Message, const QString &Header, int Seconds)
{
    QString message = Message;
    // The mark's state in the row's lot, when the database asks for it.
    if (FDM->Ini()->MDLPNeedCheckMarksOutInvoices()) {
        // Kind and code are chosen in the same order, SGTIN, then box, then the full text, and
        // must stay in step so that MarkStatus looks for the code as what it is.
        const TMarkType kind = !SGTIN.isEmpty() ? mtSGTIN : !Box.isEmpty() ? mtSSCC : mtMark;
        const QString code = !SGTIN.isEmpty() ? SGTIN : !Box.isEmpty() ? Box : Mark;
        const TMarkStatus status =
            FDM->Marks().MarkStatus(fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), code, kind, false);
        QString question;
        switch (status.Status) {
        case mrsReady:
            break;
        case mrsReadyPartial:
        case mrsIsOut:
            question = S("Данная марка найдена в карточке, но она уже отгружалась.\r\nДобавить марку в данную позицию?");
            break;
        case mrsNotShipped:
            question = S("Данная марка найдена в карточке, но пока не отгружена.\r\nДобавить марку в данную позицию?");
            break;
        case mrsDisabled:
            question = S("Данная марка найдена в карточке, но отгрузка данного товара запрещена.\r\nДобавить марку в данную "
                         "позицию?");
            break;
        // The one state that leaves no choice: the mark is refused at once, while the questions
        // above let the user go on.
        case mrsNotFound:
            CreateHintW(QStringLiteral("Не найдена марка в данной карточке. Отгрузка невозможна!"), QStringLiteral("Внимание!"), 5);
            return false;
        }
        if (!question.isEmpty() && GetConfirm(question) != 1)
            return false;
    }
    const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    // Asks when one more mark would exceed the quantity: 3 units with 2 marks pass silently, 3
    // units with 3 marks raise the question. A quantity of 5/2 with 2 marks also passes, since the
    // comparison is exact.
    if (!(q > RationalInit(fld(QStringLiteral("MARKS_COUNT"))->AsInteger()))) {
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(S("Количество введенный в данную позицию марок больше или равно количеству единиц.\r\nВы хотите "
                         "продолжить ввод марок в данную позицию?"))
            != 1)
            return false;
        // The user has just answered about this very mark, so the hint about its insertion is
        // dropped; the sound still comes.
        message.clear();
    }
    // A warning only: the mark is added all the same, and the text tells the user that saving will
    // be refused.
    if (MDLPDocReasonOutIsDisabled(IDDocReason)) {
        playSound("InvoiceMarkError");
        CreateHintW(S("Данное основание в списке запрещенных в отгрузке товаров с марками, сохранение будет невозможно!"),
                    QStringLiteral("Вставка марки"), 5);
    }
    CDSMarks.Append();
    // The mark is tied to its row by IDPRIMARY, the key within the document, because a row not
    // saved yet has no database ID to refer to.
    CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt());
    CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(Mark);
    if (!SGTIN.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(SGTIN);
    if (!Box.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(Box);
    CDSMarks.Post();
    TaThis.DisableControls();
    TaThis.Edit();
    // The counter in the row has to rise together with the record in CDSMarks, as the quantity
    // check above relies on it. ReloadMarks counts it anew from the database.
    fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(fld(QStringLiteral("MARKS_COUNT"))->AsInteger() + 1);
    if (!RowBarcode.isEmpty())
        fld(QStringLiteral("BarCode"))->SetAsString(RowBarcode);
    TaThis.Post();
    TaThis.EnableControls();
    playSound("InvoiceMarkInserted");
    if (!message.isEmpty())
        CreateHint(message, Header, Seconds, mtCustom);
    SetDocIsChanged(true);
    return true;
}
