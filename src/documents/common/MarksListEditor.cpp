/*
 * Edits the marks of one invoice row in a working list, CDS, and carries the result back into the
 * invoice's datasets. Open must come first: it sets FRow, which the other steps rely on, and fills
 * CDS from FMarks. ScannerEvent, ManualEntry and Delete change CDS and raise FChanged, while
 * FMarks and FRows stay as they were. Save then brings FMarks into line with CDS and writes the
 * count into the row; the statements issued here only read the database. Refresh reads the stored
 * marks' statuses again, and CheckSaveAndClose decides whether the list may be left.
 */
#include "MarksListEditor.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Identifiers.h"
#include "MDLPMarkCodes.h"
#include "MarkScanCode.h"
#include "QueryDialogs.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

const QString kShortCode = QStringLiteral("Слишком маленький код для марки!\r\nОтсканируйте товарную марку");
const QString kTooMany = QStringLiteral("Количество марок будет превышать количество единиц товара\r\nПродолжить?");
const QString kNotInLot = QStringLiteral("Не найдена марка в данной карточке. Отгрузка невозможна!");
const QString kAttention = QStringLiteral("Внимание!");
const QString kInserted = QStringLiteral("Марка добавлена в список");
const QString kDisabledReason = QStringLiteral("Расходным накладным с данным основанием запрещено иметь в наличии марки, "
                                               "сохранение накладной будет невозможно");
const QString kNoRow = QStringLiteral("Не могу найти запись в накладной, для которой вводились эти марки");
const QString kSaveQuestion = QStringLiteral("Данные по маркам изменены!\r\nСохранить данные?");
const QString kSaveError = QStringLiteral("Ошибка при сохранении марок в накладной");
const QString kManualForbidden = QStringLiteral("Для данного рабочего места запрещен ручной ввод марки");

// The duplicate messages: in the row's list, in the whole invoice; by box, SGTIN, code.
const char *const kDupInList[] = {"Данный SSCC уже внесен в текущий список", "Данный SGTIN уже внесён в текущий список!",
                                  "Данная марка уже внесена в текущий список!"};
// ScannerEvent picks from both arrays with its keyKind, so their order and that choice must change
// together.
const char *const kDupInInvoice[] = {"Данный SSCC уже найден в других товарах в накладной",
                                     "Данный SGTIN уже найден в других товарах в накладной!",
                                     "Данная марка уже найдена в других товарах в наклданой!"};

// The list's fields: name, type, size.
struct ListField
{
    // Size matters for the string fields; the other types are given 0.
    const char *Name;
    DataType Type;
    int Size;
};
// Open copies a stored column into the list when a field of the same name exists here, so adding a
// name also loads that column. RECKEY, SELKEY and the text fields are filled by the code. SELKEY
// is what a selection is made of.
const ListField kListFields[] = {
    {"IDPRIMARY", ftLargeint, 0},  {"ID_INVOICES_ROWS", ftLargeint, 0}, {"BARCODE", ftString, 200},
    {"SGTIN", ftString, 50},       {"BOXNUMBER", ftString, 100},         {"SENT_TYPE", ftSmallint, 0},
    {"SENT_TYPE_TEXT", ftString, 50}, {"ID", ftLargeint, 0},            {"IO_STATUS", ftSmallint, 0},
    {"IO_STATUS_TEXT", ftString, 100}, {"IO_STATUS_DT", ftDateTime, 0},  {"OUT_INVOICE_TEXT", ftString, 1000},
    {"ID_MARKS_BUFFER", ftLargeint, 0}, {"RECKEY", ftInteger, 0},
    {"SELKEY", ftString, 50}};

// The extra column of the status query: the outgoing invoices that hold an incoming mark.
const QString kOutInvoicesOfMark = QStringLiteral(
    ",(select list('№' || coalesce(oi.number_doc,'') || ' от ' || coalesce(oi.date_doc,''),', ') from out_invoices oi "
    "join out_invoices_rows oir on oi.id = oir.id_out_invoices join out_invoices_marks oim on oir.id = "
    "oim.id_out_invoices_rows where oir.id_in_invoices_rows = :id1 and (oim.SGTIN = :SGTIN or oim.BOXNUMBER = :SSCC))");

// In a query a NULL parameter equals nothing, so a mark without a box number does not match other
// marks that have none.
Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

} // namespace

// The hooks get defaults so that they can be called without a test: reason 0 and no check mode.
// The status hook keeps the dm pointer, so the data module must outlive the editor. The field
// definitions are added once, and Open builds the dataset from them again each time.
TMarksListEditor::TMarksListEditor(TDM *dm, TInvoiceProfile Kind, MemDataSet &Rows, MemDataSet &Marks)
    : FDM(dm), FKind(Kind), FRows(Rows), FMarks(Marks)
{
    MarkStatus = [dm](qint64 row, const QString &code, TMarkType kind) { return dm->Marks().MarkStatus(row, code, kind, false); };
    PlaySound = [](const QString &name) { GetAppIniFile()->PlaySound(name); };
    CheckPolicy = [](const QString &key) { return UserProgram()->CheckPolicy(key); };
    DocReason = [] { return qint64(0); };
    CheckMode = [] { return false; };
    for (const ListField &f : kListFields)
        CDS.GetFieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    // Save finds the differences by comparing IDs, so the list needs no change log.
    CDS.SetLogChanges(false);
}

QString TMarksListEditor::MarksTable() const
{
    return FKind == TInvoiceProfile::Incoming ? QStringLiteral("in_invoices_marks") : QStringLiteral("out_invoices_marks");
}

void TMarksListEditor::sound(const char *name) { PlaySound(QString::fromLatin1(name)); }

// Returns false in every case, so a caller can refuse and leave in one statement. A null name
// means no sound.
bool TMarksListEditor::refuse(const char *name, const QString &text, const QString &header, int sec)
{
    if (name)
        sound(name);
    CreateHintW(text, header, sec);
    return false;
}

// Answer 1 alone counts as yes; whatever else the dialog returns is taken as no.
bool TMarksListEditor::confirm(const char *name, const QString &text)
{
    if (name)
        sound(name);
    return GetConfirm(text) == 1;
}

void TMarksListEditor::Open(const TMarksEditorRow &Row)
{
    FRow = Row;
    // A row of 5/2 gives 2.5 units. A zero denominator gives 0 units, so that even the first mark
    // brings up the question about too many marks.
    FUnits = Row.Quantity.Denominator ? double(Row.Quantity.Numerator) / double(Row.Quantity.Denominator) : 0;
    CDS.Close();
    CDS.CreateDataSet();
    FNextKey = 0;
    auto m = [this](const char *n) { return FMarks.FieldByName(QString::fromLatin1(n)); };
    // The loop moves the current record of a dataset that belongs to the whole invoice, so the
    // position is put back afterwards if it is still valid.
    const Bookmark keep = FMarks.GetBookmark();
    for (FMarks.First(); !FMarks.Eof(); FMarks.Next()) {
        if (m("IDPRIMARY")->AsLargeInt() != Row.IDPrimary)
            continue;
        CDS.Append();
        CDS.FieldByName(QStringLiteral("RECKEY"))->SetAsInteger(++FNextKey);
        CDS.FieldByName(QStringLiteral("ID"))->SetValue(m("ID")->Value());
        // A stored mark is known by its ID, a new one by "*" and its running number. The star
        // keeps the two apart: stored mark 7 has the key "7", new mark 7 has "*7".
        CDS.FieldByName(QStringLiteral("SELKEY"))->SetAsString(m("ID")->IsNull() ? QStringLiteral("*") + QString::number(FNextKey)
                                                                                : m("ID")->AsString());
        // The stored record goes in first and FMarks is laid over it next, so barcodes, boxes and
        // SGTINs changed in the invoice but not yet in the table win. The stored record still
        // supplies the columns FMarks isn't asked for, such as the status. If the table no longer
        // has the mark, the values from FMarks are all there is.
        if (!m("ID")->IsNull()) {
            const auto stored = doctools::NamedRows(FDM->GetDB(), QStringLiteral("select * from ") + MarksTable()
                                                                      + QStringLiteral(" where id = :id"),
                                                    {m("ID")->Value()});
            if (!stored.empty())
                for (auto it = stored.front().begin(); it != stored.front().end(); ++it)
                    if (Field *f = CDS.FindField(it.key()); f && !it.value().isNullOrEmpty())
                        f->SetValue(f->Coerce(it.value()));
        }
        for (const char *n : {"ID_INVOICES_ROWS", "IDPRIMARY", "BARCODE", "BOXNUMBER", "SGTIN", "SENT_TYPE"})
            CDS.FieldByName(QString::fromLatin1(n))->SetValue(m(n)->Value());
        // This column is optional in FMarks; Save makes the same test before writing it back.
        if (Field *buf = FMarks.FindField(QStringLiteral("ID_MARKS_BUFFER")))
            CDS.FieldByName(QStringLiteral("ID_MARKS_BUFFER"))->SetValue(buf->Value());
        CDS.FieldByName(QStringLiteral("SENT_TYPE_TEXT"))->SetAsString(
            m("SENT_TYPE")->IsNull() ? QString() : MDLPSentTypeText(m("SENT_TYPE")->AsInteger()));
        CDS.Post();
    }
    if (FMarks.BookmarkValid(keep))
        FMarks.GotoBookmark(keep);
    // Runs after the whole list is built, since it walks CDS itself. For stored marks it also
    // replaces SENT_TYPE with the table's value.
    Refresh();
    CDS.First();
    // Comes last, so that filling the list does not count as a change by the user.
    SetIsDataChanged(false);
}

// Updates the status columns of marks that have an ID; a mark just scanned has nothing in the
// table and is passed over. Both kinds return a column OUT_INVOICE_TEXT, a NULL cast to text for
// outgoing ones, so one loop serves both.
void TMarksListEditor::Refresh()
{
    if (!CDS.Active())
        return;
    const bool in = FKind == TInvoiceProfile::Incoming;
    const QString sql = QStringLiteral("select a.*") + (in ? kOutInvoicesOfMark : QStringLiteral(",cast(null as varchar(1000))"))
                        + QStringLiteral(" as OUT_INVOICE_TEXT from ") + MarksTable() + QStringLiteral(" a where a.id = :id");
    const int recNo = CDS.RecNo();
    auto f = [this](const char *n) { return CDS.FieldByName(QString::fromLatin1(n)); };
    for (CDS.First(); !CDS.Eof(); CDS.Next()) {
        if (f("ID")->IsNull())
            continue;
        // The values go in the order in which the placeholders stand in the statement: the three
        // of the subselect in the column list come before the ID of the where clause.
        fb::VarArr params{f("ID")->Value()};
        if (in)
            params = {f("ID_INVOICES_ROWS")->Value(), textOrNull(f("SGTIN")->AsString()),
                      textOrNull(f("BOXNUMBER")->AsString()), f("ID")->Value()};
        // If the stored mark is gone, the list keeps what it already shows.
        const auto r = doctools::NamedRows(FDM->GetDB(), sql, params);
        if (r.empty())
            continue;
        CDS.Edit();
        // A value that has become NULL in the table is cleared in the list too, not left at its
        // old state.
        for (const char *n : {"IO_STATUS_DT", "IO_STATUS", "SENT_TYPE", "OUT_INVOICE_TEXT"})
            f(n)->SetValue(r.front().value(QString::fromLatin1(n)).isNullOrEmpty()
                               ? Variant::null()
                               : f(n)->Coerce(r.front().value(QString::fromLatin1(n))));
        const QString io = MDLPIOStatusText(f("IO_STATUS")->AsInteger());
        if (!io.isEmpty())
            f("IO_STATUS_TEXT")->SetAsString(io);
        f("SENT_TYPE_TEXT")->SetAsString(f("SENT_TYPE")->IsNull() ? QString() : MDLPSentTypeText(f("SENT_TYPE")->AsInteger()));
        CDS.Post();
    }
    // The walk neither adds nor removes records, so the number still points at the same mark. With
    // no valid number, as in an empty list, the first record is taken.
    if (recNo >= 1 && recNo <= CDS.RecordCount())
        CDS.SetRecNo(recNo);
    else
        CDS.First();
    CheckDisabledReasonsOut();
}

// Moves the record of ds and leaves it on the match or at the end, so a caller has to keep a
// bookmark. The comparison is exact, including letter case, which matters in serial numbers.
bool TMarksListEditor::findIn(DataSet &ds, const QString &field, const QString &value) const
{
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName(field)->AsString() == value)
            return true;
    return false;
}

// Looks the row up by IDPRIMARY instead of using the current record of FRows, which may be a
// different row by now. Gives 0 when the row is not there.
qint64 TMarksListEditor::lotRow()
{
    const Bookmark keep = FRows.GetBookmark();
    qint64 lot = 0;
    for (FRows.First(); !FRows.Eof(); FRows.Next())
        if (FRows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == FRow.IDPrimary) {
            lot = FRows.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
            break;
        }
    if (FRows.BookmarkValid(keep))
        FRows.GotoBookmark(keep);
    return lot;
}

// ID is left unset, and that is how Save and Refresh recognise a new mark. Empty parts are not
// written, so they stay NULL.
void TMarksListEditor::append(const QString &barcode, const QString &sgtin, const QString &box)
{
    CDS.Append();
    CDS.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(FRow.IDPrimary);
    CDS.FieldByName(QStringLiteral("RECKEY"))->SetAsInteger(++FNextKey);
    CDS.FieldByName(QStringLiteral("SELKEY"))->SetAsString(QStringLiteral("*") + QString::number(FNextKey));
    if (!barcode.isEmpty())
        CDS.FieldByName(QStringLiteral("BARCODE"))->SetAsString(barcode);
    if (!sgtin.isEmpty())
        CDS.FieldByName(QStringLiteral("SGTIN"))->SetAsString(sgtin);
    if (!box.isEmpty())
        CDS.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(box);
    CDS.Post();
}

// The values the row's goods is known by: the lot's barcode and GTIN, the goods card's barcode
// and the barcodes of the producers' register for the goods.
TMarksListEditor::TKnownCodes TMarksListEditor::knownCodes()
{
    TKnownCodes k;
    k.Barcode = FRow.Barcode;
    k.GTIN = FRow.GTIN;
    if (FRow.ID_GOODS != 0) {
        // A goods ID of 0 skips both queries, which leaves just the barcode and GTIN that came
        // with the row.
        const Variant card = FDM->QueryValue(QStringLiteral("select barcode from goods where id = :id"), {Variant(FRow.ID_GOODS)});
        if (!card.isNullOrEmpty())
            k.Barcodes << card.toString();
        const Variant producers = FDM->QueryValues2D(
            QStringLiteral("select barcode from producers_barcodes where id_goods = :id and barcode is not null and coalesce(isdisabled, 0) = 0"), {Variant(FRow.ID_GOODS)});
        // The first index is the column, the second the record.
        for (int r = 0; producers.isArray() && r < producers.count(2); ++r)
            k.Barcodes << producers.at(0, r).toString();
    }
    // This fallback serves the text of the question; the comparison in confirmCodeOfGoods uses the
    // row's own barcode and the list.
    if (k.Barcode.isEmpty() && !k.Barcodes.isEmpty())
        k.Barcode = k.Barcodes.first();
    return k;
}

// The question of a code whose goods differs from the row's: asked only when the row's goods is
// known by some value and the code matches none of them; it names the values compared. True to
// go on.
bool TMarksListEditor::confirmCodeOfGoods(const QString &barcode, const QString &gtin)
{
    // One match is enough: the row's barcode, the row's GTIN or any barcode in the list. Goods
    // with nothing to compare with go through without a question, as there is no value to
    // contradict the code.
    const TKnownCodes k = knownCodes();
    const bool any = !FRow.Barcode.isEmpty() || !FRow.GTIN.isEmpty() || !k.Barcodes.isEmpty();
    const bool same = (!FRow.Barcode.isEmpty() && FRow.Barcode == barcode) || (!FRow.GTIN.isEmpty() && FRow.GTIN == gtin)
                      || k.Barcodes.contains(barcode);
    if (!any || same)
        return true;
    // A 13-digit barcode becomes a 14-digit GTIN by a leading zero: 4601234567893 is shown as
    // 04601234567893. Barcodes of other lengths are not converted, and the GTIN is then shown
    // empty.
    QString shownGtin = k.GTIN;
    if (shownGtin.isEmpty() && k.Barcode.size() == 13)
        shownGtin = QStringLiteral("0") + k.Barcode;
    return confirm("InvoiceMarkConfirm", QStringLiteral("Штрихкод в выбираемой позиции (") + k.Barcode
                                             + QStringLiteral(") и штрихкод товара (") + barcode
                                             + QStringLiteral("),\r\nа также GTIN (") + shownGtin
                                             + QStringLiteral(") и GTIN товара (") + gtin
                                             + QStringLiteral(") - не совпадают\r\nПродолжить?"));
}

// Brings the code into its stored form, then tests it against the lot (outgoing), the quantity and
// the marks already entered, and at last adds it in the form its kind calls for. Nothing is added
// before all the questions are answered, except that a wrong SGTIN length is reported after the
// mark has joined. True means the mark was added, and Code is then empty; after a refusal it still
// holds text.
bool TMarksListEditor::ScannerEvent(QString &Code)
{
    // A GTIN alone has 14 digits, so a text this short can't carry a serial number as well. The
    // length is taken before any scanner prefix is removed.
    if (Code.length() <= 14)
        return refuse("InvoiceMarkError", kShortCode);
    // The code as a scanner may send it (the scanner's prefix, separators as character 29 or
    // dropped) in its stored form; a code that is no GS1 code stays as it came.
    const QString stripped = MarkScanStripPrefix(Code, MarkScanScannerPrefix());
    const TMarkScanCode scan = MarkScanParse(stripped);
    // A bare SGTIN stays one (it joins the list as the SGTIN alone).
    Code = scan.IsMark() && stripped != scan.SGTIN() ? scan.Code : stripped;
    const QString gtin = scan.GTIN;
    QString sgtin = scan.SGTIN();
    const QString sscc = MDLPExtractSSCC(Code);
    // Neither form was recognised, so the length decides: 27 characters are taken as an SGTIN for
    // any goods, and 21 for tobacco alone, where the code is a 14-character GTIN and 7 characters
    // of serial.
    if (sgtin.isEmpty() && sscc.isEmpty()) {
        if (Code.length() == 27)
            sgtin = Code;
        else if (Code.length() == 21 && FDM->RefLookups().Filters.IDGOODSInFilterTOBACCO(FRow.ID_GOODS))
            sgtin = Code;
    }

    // The lot is asked about the most telling part of the code: the SGTIN, else the box, else the
    // code as a whole. A ready mark passes silently and the partly shipped, shipped, not yet
    // shipped or disabled ones need a yes.
    if (FKind == TInvoiceProfile::Outgoing && FDM->Ini()->MDLPNeedCheckMarksOutInvoices()) {
        const TMarkType kind = !sgtin.isEmpty() ? mtSGTIN : !sscc.isEmpty() ? mtSSCC : mtMark;
        const QString asked = !sgtin.isEmpty() ? sgtin : !sscc.isEmpty() ? sscc : Code;
        switch (MarkStatus(lotRow(), asked, kind).Status) {
        case mrsReady:
            break;
        case mrsReadyPartial:
        case mrsIsOut:
            if (!confirm(nullptr, QStringLiteral("Данная марка найдена в карточке, но она уже отгружалась.\r\n"
                                                 "Добавить марку в данную позицию?")))
                return false;
            break;
        case mrsNotShipped:
            if (!confirm(nullptr, QStringLiteral("Данная марка найдена в карточке, но пока не отгружена.\r\n"
                                                 "Добавить марку в данную позицию?")))
                return false;
            break;
        case mrsDisabled:
            if (!confirm(nullptr, QStringLiteral("Данная марка найдена в карточке, но отгрузка данного товара запрещена.\r\n"
                                                 "Добавить марку в данную позицию?")))
                return false;
            break;
        // A status not listed above is treated like a mark that was not found, and there is no
        // question to override it.
        case mrsNotFound:
        default:
            return refuse(nullptr, kNotInLot, kAttention, 5);
        }
    }

    // Compared before the mark is added: with 3 units and 3 marks the fourth one asks. With 2.5
    // units the third mark goes in silently and the fourth asks.
    if (FUnits <= MarksCount() && !confirm("InvoiceMarkConfirm", kTooMany))
        return false;

    // A box outranks an SGTIN, and the SGTIN outranks the whole code. The duplicate search runs on
    // this one field, so the same SGTIN is found even when the rest of the code differs.
    const int keyKind = !sscc.isEmpty() ? 0 : !sgtin.isEmpty() ? 1 : 2;
    const QString keyField = keyKind == 0 ? QStringLiteral("BOXNUMBER") : keyKind == 1 ? QStringLiteral("SGTIN") : QStringLiteral("BARCODE");
    const QString keyValue = keyKind == 0 ? sscc : keyKind == 1 ? sgtin : Code;
    {
        const Bookmark keep = CDS.GetBookmark();
        const bool dup = findIn(CDS, keyField, keyValue);
        // Restored before the message, so that a refused scan leaves the user on the same mark.
        if (CDS.BookmarkValid(keep))
            CDS.GotoBookmark(keep);
        if (dup)
            return refuse("InvoiceMarkDoubleError", QString::fromUtf8(kDupInList[keyKind]));
    }
    {
        const Bookmark keep = FMarks.GetBookmark();
        const bool dup = findIn(FMarks, keyField, keyValue);
        if (FMarks.BookmarkValid(keep))
            FMarks.GotoBookmark(keep);
        if (dup)
            return refuse("InvoiceMarkDoubleError", QString::fromUtf8(kDupInInvoice[keyKind]));
    }

    // An SSCC names a package and carries no GTIN, so there are no goods to compare and just the
    // box number is stored.
    if (!sscc.isEmpty()) {
        append(QString(), QString(), sscc);
    } else if (!sgtin.isEmpty() && Code == sgtin) {
        // The first 14 characters are the GTIN; without its leading digit it has the length of a
        // 13-digit barcode, which is what the goods are compared by. BARCODE stays empty for such
        // a mark.
        const QString g = sgtin.left(14);
        const QString barcode = CorrectBarCode(g.mid(1), false, false, false, false);
        if (!confirmCodeOfGoods(barcode, g))
            return false;
        append(QString(), sgtin, QString());
    } else if (!FRow.IsMarking && !FDM->RefLookups().Filters.IDGOODSInFilterMED(FRow.ID_GOODS) && sgtin.isEmpty()) {
        // Reached by goods not flagged for marking and outside the MED filter, with a code that
        // gave no SGTIN. The code is stored as it came; the filters settle the hint's header and,
        // for tobacco, the SGTIN.
        QString header = QStringLiteral("Неопознанный тип товара");
        QString own;
        if (FDM->RefLookups().Filters.IDGOODSInFilterTOBACCO(FRow.ID_GOODS)) {
            // Cuts the SGTIN out of a longer tobacco code: 14 characters and the next 7, 21 in
            // all. A code of exactly 21 has already been taken as a bare SGTIN above. Missing
            // characters, or a first part that isn't a number above or below 0, bring up the
            // question.
            const QString g = Code.left(14), s = Code.mid(14, 7);
            own = g + s;
            bool ok = false;
            const qint64 n = g.toLongLong(&ok);
            if (!(g.length() == 14 && s.length() == 7 && ok && n != 0)
                && !confirm("InvoiceMarkConfirm", QStringLiteral("Код не опознан как код табачного изделия.\r\nПродолжить?")))
                return false;
            // Compared with the row's own barcode alone, unlike confirmCodeOfGoods, which also
            // accepts the goods card's and the producers' barcodes.
            const QString barcode = CorrectBarCode(g.mid(1), false, false, false, false);
            if (barcode != FRow.Barcode
                && !confirm("InvoiceMarkConfirm", QStringLiteral("Штрихкод в выбираемой позиции (") + FRow.Barcode
                                                      + QStringLiteral(") и штрихкод в табачной марке (") + barcode
                                                      + QStringLiteral(") не совпадают\r\nПродолжить?")))
                return false;
            header = QStringLiteral("Маркированные товары");
        } else if (FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(FRow.ID_GOODS) || FDM->RefLookups().Filters.IDGOODSInFilterEGAISBEER(FRow.ID_GOODS)) {
            header = QStringLiteral("Вино-водочные изделия");
        }
        // For goods other than tobacco own is empty, so SGTIN stays NULL and the mark is known by
        // its full code.
        append(Code, own, QString());
        sound("InvoiceMarkInserted");
        CreateHint(kInserted, header, 1, mtCustom);
    } else {
        const QString barcode = CorrectBarCode(gtin.mid(1), false, false, false, false);
        if (!confirmCodeOfGoods(barcode, gtin))
            return false;
        append(Code, sgtin, QString());
        const bool milk = FDM->RefLookups().Filters.IDGOODSInFilterMilk(FRow.ID_GOODS);
        // An SGTIN of 26 characters is expected for milk and 27 for the rest. The result of refuse
        // is dropped: the mark is already in the list, and the user is merely told of the odd
        // length.
        const int want = milk ? 26 : 27;
        if (sgtin.length() != want)
            refuse("InvoiceMarkDoubleError",
                   QStringLiteral("Внимание: некорректный SGTIN") + (milk ? QStringLiteral(" для молочки") : QString())
                       + QStringLiteral(", размер = ") + QString::number(sgtin.length()) + QStringLiteral(", должно быть ")
                       + QString::number(want) + QStringLiteral(" символов"),
                   kAttention, 3);
    }
    Refresh();
    SetIsDataChanged(true);
    Code.clear();
    return true;
}

// Without the right, manual entry is barred only where the invoice's reason is a cash one; with
// it, the reason isn't even queried. A typed code then takes the scanner's path, so it meets the
// same questions and refusals.
bool TMarksListEditor::ManualEntry()
{
    const bool in = FKind == TInvoiceProfile::Incoming;
    const QString right = in ? QStringLiteral("OPER:IN_INVOICES:EDIT:BODY:MANUAL_MARKS_FOR_TZ")
                             : QStringLiteral("OPER:OUT_INVOICES:EDIT:BODY:MANUAL_MARKS_FOR_TZ");
    if (!CheckPolicy(right)
        && FDM->QueryValue(QStringLiteral("select is_cash_reason from doc_reasons where id = :id"), {DocReason()}).toInt64() == 1) {
        CreateHintW(kManualForbidden);
        return false;
    }
    QString code;
    if (!QueryString(code, QStringLiteral("Введите код марки")))
        return false;
    return ScannerEvent(code);
}

// An empty selection means the current mark. Keys that are no longer in the list are ignored.
// FMarks keeps the deleted marks until Save.
bool TMarksListEditor::Delete(const QSet<QString> &Selected)
{
    if (!CDS.Active() || CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return false;
    }
    if (Selected.isEmpty()) {
        if (GetConfirm(QStringLiteral("Вы хотите удалить марку из списка?")) != 1)
            return false;
        CDS.Delete();
    } else {
        if (GetConfirm(QStringLiteral("Вы хотите удалить выделенные марки из списка?")) != 1)
            return false;
        // Deleting brings the next record into place, so the loop steps on only when nothing was
        // deleted; stepping in both cases would skip the mark after each deleted one.
        for (CDS.First(); !CDS.Eof();)
            if (Selected.contains(Key()))
                CDS.Delete();
            else
                CDS.Next();
    }
    SetIsDataChanged(true);
    return true;
}

QString TMarksListEditor::Key() const
{
    if (!CDS.Active() || CDS.IsEmpty())
        return QString();
    return CDS.FieldByName(QStringLiteral("SELKEY"))->AsString();
}

// Gives the keys of all marks in the current mark's box, itself included, in the form Delete takes
// as its selection. A mark without a box gives none, since the marks without one do not belong
// together.
QStringList TMarksListEditor::SameSSCCKeys()
{
    QStringList keys;
    if (!CDS.Active() || CDS.IsEmpty())
        return keys;
    const QString box = CDS.FieldByName(QStringLiteral("BOXNUMBER"))->AsString();
    if (box.isEmpty())
        return keys;
    const Bookmark keep = CDS.GetBookmark();
    for (CDS.First(); !CDS.Eof(); CDS.Next())
        if (CDS.FieldByName(QStringLiteral("BOXNUMBER"))->AsString() == box)
            keys << Key();
    CDS.GotoBookmark(keep);
    return keys;
}

// Calls OnCounters even when the flag stays the same, because a second scan changes the number of
// marks but not the flag.
void TMarksListEditor::SetIsDataChanged(bool value)
{
    FChanged = value;
    if (OnCounters)
        OnCounters();
}

// A row with a fractional quantity such as 2.5 differs from any number of marks.
bool TMarksListEditor::CountersDiffer() const { return FUnits != double(MarksCount()); }

// A warning and no more: Save goes on after it. An empty list is not warned about, as it holds no
// marks to object to.
void TMarksListEditor::CheckDisabledReasonsOut()
{
    if (FKind == TInvoiceProfile::Outgoing && CDS.Active() && !CDS.IsEmpty()
        && FDM->Marks().MDLPDocReasonOutIsDisabled(DocReason()))
        CreateHintW(kDisabledReason, QStringLiteral("Внимание"), 5);
}

bool TMarksListEditor::Save()
{
    if (!FChanged)
        return true;
    // The current record is tried first and Locate after it. Either way FRows ends up on the
    // edited row, which the Edit further down depends on; without the row nothing is written.
    bool found = FRows.Active() && !FRows.IsEmpty()
                 && FRows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == FRow.IDPrimary;
    if (!found && FRows.Active())
        found = FRows.Locate(QStringLiteral("IDPRIMARY"), Variant(FRow.IDPrimary));
    if (!found) {
        CreateHintW(kNoRow);
        return false;
    }
    CheckDisabledReasonsOut();
    try {
        auto m = [this](const char *n) { return FMarks.FieldByName(QString::fromLatin1(n)); };
        auto c = [this](const char *n) { return CDS.FieldByName(QString::fromLatin1(n)); };
        QSet<qint64> listed;
        for (CDS.First(); !CDS.Eof(); CDS.Next())
            if (!c("ID")->IsNull())
                listed.insert(c("ID")->AsLargeInt());
        // Drops this row's marks that left the list, and also its marks without an ID, since these
        // can't be matched and are appended afresh below. If FMarks has 5, 6 and a new one, and
        // the list 5 and the new one, then 6 and the new one go, 5 is edited and the new one is
        // added once. Other rows' marks are untouched.
        for (FMarks.First(); !FMarks.Eof();)
            if (m("IDPRIMARY")->AsLargeInt() == FRow.IDPrimary && (m("ID")->IsNull() || !listed.contains(m("ID")->AsLargeInt())))
                FMarks.Delete();
            else
                FMarks.Next();
        Field *buffer = FMarks.FindField(QStringLiteral("ID_MARKS_BUFFER"));
        for (CDS.First(); !CDS.Eof(); CDS.Next()) {
            // The test for NULL comes first, so that a new mark is never searched for. A mark with
            // an ID that FMarks does not hold is appended under that ID.
            if (c("ID")->IsNull() || !FMarks.Locate(QStringLiteral("ID"), c("ID")->Value())) {
                FMarks.Append();
                m("IDPRIMARY")->SetAsLargeInt(FRow.IDPrimary);
                m("ID")->SetValue(c("ID")->Value());
                m("ID_INVOICES_ROWS")->SetValue(c("ID_INVOICES_ROWS")->Value());
            } else {
                FMarks.Edit();
            }
            m("BARCODE")->SetValue(textOrNull(c("BARCODE")->AsString()));
            m("BOXNUMBER")->SetValue(c("BOXNUMBER")->Value());
            m("SGTIN")->SetValue(c("SGTIN")->Value());
            m("SENT_TYPE")->SetValue(c("SENT_TYPE")->Value());
            if (buffer)
                buffer->SetValue(c("ID_MARKS_BUFFER")->Value());
            FMarks.Post();
        }
        const int count = CDS.RecordCount();
        FRows.Edit();
        FRows.FieldByName(QStringLiteral("MARKS_COUNT"))->SetAsInteger(count);
        // In check mode the marks are the count of the goods received, so the quantity follows
        // them. The denominator must be reset as well: 7 marks over an old denominator of 10 would
        // read as 0.7.
        if (FKind == TInvoiceProfile::Incoming && CheckMode()) {
            FRows.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(count);
            FRows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(1);
        }
        FRows.Post();
        if (InvoiceChanged)
            InvoiceChanged();
        // Cleared only after both datasets are posted, so a failure on the way leaves the list
        // marked as changed.
        SetIsDataChanged(false);
        return true;
    } catch (const Exception &e) {
        // Cancel drops the record still being edited; marks posted before the failure remain in
        // FMarks. FChanged is still set, so Save can be called again, and it compares the two
        // lists anew.
        if (FMarks.State() != dsBrowse)
            FMarks.Cancel();
        if (FRows.State() != dsBrowse)
            FRows.Cancel();
        CreateHintE(e.message(), kSaveError);
        return false;
    }
}

// True lets the window close. Answer 1 saves, 5 gives up the changes, and any other answer keeps
// the window open.
bool TMarksListEditor::CheckSaveAndClose()
{
    if (!FChanged)
        return true;
    switch (GetConfirm(kSaveQuestion, QStringLiteral("Не сохранять"), QStringLiteral("Сохранить"), QStringLiteral("СТОП"))) {
    case 1:
        // A failed save returns false here, so the window stays open and the entered marks are not
        // lost.
        return Save() && !FChanged;
    case 5:
        // The flag is cleared so that a second call while closing does not ask again.
        SetIsDataChanged(false);
        return true;
    default:
        return false;
    }
}

TMarksEditorLabels TMarksListEditor::CheckLab()
{
    TMarksEditorLabels l;
    l.LabDoc = FKind == TInvoiceProfile::Incoming ? QStringLiteral("Приход") : QStringLiteral("Расход");
    l.LabBarcode = FRow.Barcode;
    l.LabIsMarking = FRow.IsMarking ? QStringLiteral("Маркируется") : QStringLiteral("Нет");
    const qint64 g = FRow.ID_GOODS;
    using Test = bool (TGoodsFilters::*)(qint64);
    // The order matters, as the first filter that accepts the goods gives the label: goods in both
    // the beer and the MED filter are shown as beer.
    const std::pair<Test, const char *> groups[] = {
        {&TGoodsFilters::IDGOODSInFilterEGAIS, "Алкоголь"},         {&TGoodsFilters::IDGOODSInFilterEGAISBEER, "Пиво"},
        {&TGoodsFilters::IDGOODSInFilterTOBACCO, "Табачные изделия"}, {&TGoodsFilters::IDGOODSInFilterMilk, "Молочные изделия"},
        {&TGoodsFilters::IDGOODSInFilterWater, "Минеральные воды"}, {&TGoodsFilters::IDGOODSInFilterBAD, "БАДы"},
        {&TGoodsFilters::IDGOODSInFilterMIZD, "Медизделия"},        {&TGoodsFilters::IDGOODSInFilterASEPT, "Антисептики"},
        {&TGoodsFilters::IDGOODSInFilterMED, "МДЛП"}};
    // Stays when none of the filters accepts the goods.
    l.LabOurGroups = QStringLiteral("?");
    for (const auto &[test, name] : groups)
        if ((FDM->RefLookups().Filters.*test)(g)) {
            l.LabOurGroups = QString::fromUtf8(name);
            break;
        }
    l.LabNameGoods = FDM->QueryValue(QStringLiteral("select name from goods where id = :id"), {g}).toString();
    // An unknown goods ID is shown as its number, so the label isn't left blank.
    if (l.LabNameGoods.isEmpty())
        l.LabNameGoods = QString::number(g);
    return l;
}
