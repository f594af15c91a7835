/*
 * Counts the marks of one sheet row. Scan reads a code as a box, an SGTIN or plain text, looks it
 * up in List, and passes a known mark to countFound and a new one to insertMark. TypePart,
 * SetAllParts and DeleteMarks work on marks that are already stored. Each change is written in a
 * WorkScope and committed before Refresh runs, because Refresh reads through the database handle
 * and not on the writing transaction. List is the shared state: its current record is the mark
 * TypePart changes, and it holds nothing until the first Refresh.
 */
#include "InventoryMarks.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "Identifiers.h"
#include "InventorySheet.h"
#include "MDLPMarkCodes.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

// The text ends in an open where clause so that kAllOrder or kOneMark can be appended; with
// kOneMark the parameters are the row, then the mark. The left join keeps marks that have no user,
// and an uncounted mark keeps a Null balance_real_part_text, so it does not look like a counted
// zero.
const QString kMarksOfRowFull = QStringLiteral(
    "select m.*, u.name as name_user,\n"
    "  get_rational_norm_string(m.balance_part, m.balance_part_dnmr) as balance_part_text,\n"
    "  iif(m.balance_real_part is null, cast(null as varchar(50)),\n"
    "    get_rational_norm_string(m.balance_real_part, m.balance_real_part_dnmr)) as balance_real_part_text\n"
    "from inventories_marks m left join db_users u on u.id = m.id_db_users\n"
    "where m.id_inventories_rows = :row");
const QString kAllOrder = QStringLiteral("\norder by m.id");
const QString kOneMark = QStringLiteral("\n  and m.id = :id");

// The row's counted balance changed by a difference (num/den).
const QString kRowAdd = QStringLiteral(
    "update inventories_rows r set\n"
    "  r.balance_real = (select nullif(d.result, 0) from get_rational_diff(r.balance_real, r.balance_real_dnmr, :n, :d) d),\n"
    "  r.balance_real_dnmr = (select iif(d.result = 0, null, nullif(d.result_dnmr, 1))\n"
    "     from get_rational_diff(r.balance_real, r.balance_real_dnmr, :n2, :d2) d)\n"
    "where r.id = :id");

// A new mark starts fully counted (1, no denominator). The statement sets no balance_part, since
// the book knows nothing of a mark that was just scanned in.
const QString kInsertMark = QStringLiteral(
    "insert into inventories_marks (id_inventories_rows, barcode, sgtin, boxnumber, balance_real_part)\n"
    "values (:row, :barcode, :sgtin, :box, 1) returning id");

// Null reads as 0/1, so the result alone cannot tell an uncounted mark from one counted as 0; a
// caller that needs the difference tests the field with IsNull as well.
TRational marksFraction(const DataSet &t, const char *n, const char *d)
{
    const Field *nf = t.FieldByName(QLatin1String(n));
    const Field *df = t.FieldByName(QLatin1String(d));
    return MakeRational(nf->IsNull() ? 0 : nf->AsLargeInt(), df->IsNull() ? 1 : int32_t(df->AsInteger()));
}

// A code the mark does not have is stored as Null, not as an empty text.
Variant textOrNull(const QString &t) { return t.isEmpty() ? Variant::null() : Variant(t); }

} // namespace

// Nothing is read here: Scan opens List when it needs it, while TypePart refuses until a Refresh
// has filled it. The sheet is kept as a plain pointer and supplies the database for the reads and
// writes, so it has to outlive this object.
TInventoryRowMarks::TInventoryRowMarks(TDM *dm, TInventorySheet *sheet, qint64 rowId) : FDM(dm), FSheet(sheet), FRowID(rowId) {}

void TInventoryRowMarks::Refresh(bool RefreshParent, qint64 markId)
{
    // The current mark is remembered first because both the full read and the Locate below move
    // the record pointer.
    const Variant current = List.Active() && !List.IsEmpty() ? List.FieldByName(QStringLiteral("ID"))->Value() : Variant::null();
    if (markId == 0 || !List.Active()) {
        uib::UIBReadQueryDB(&List, kMarksOfRowFull + kAllOrder, {Variant(FRowID)}, FSheet->DB());
    } else {
        MemDataSet one;
        uib::UIBReadQueryDB(&one, kMarksOfRowFull + kOneMark, {Variant(FRowID), Variant(markId)}, FSheet->DB());
        // The one mark read from the database decides what happens to its copy in the list: gone
        // from the database, it is deleted here; present in both, it is edited; new, it is
        // appended. This spares re-reading the whole list after a single scan.
        const bool there = List.Locate(QStringLiteral("ID"), Variant(markId));
        if (one.IsEmpty()) {
            if (there)
                List.Delete();
        } else {
            there ? List.Edit() : List.Append();
            // Fields are matched by name and those the list does not have are passed over, so the
            // two results need not agree in column order.
            for (int i = 0; i < one.FieldCount(); ++i)
                if (Field *f = List.FindField(one.Fields(i)->FieldName()))
                    f->SetValue(one.Fields(i)->Value());
            List.Post();
        }
    }
    if (RefreshParent)
        FSheet->RefreshRow(FRowID);
    // This returns to the mark that was current before the call, even when another was just
    // appended; insertMark therefore has to locate its new mark again afterwards.
    if (!current.isNullOrEmpty())
        List.Locate(QStringLiteral("ID"), current);
}

// Equal texts pass without a question; otherwise the user decides. The middle text closes the
// first bracket of the message and opens the second, giving "(row barcode) ... (derived barcode)".
bool TInventoryRowMarks::confirmBarcode(const QString &rowBarcode, const QString &derived, const QString &middle)
{
    if (rowBarcode == derived)
        return true;
    GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkConfirm"));
    return GetConfirm(QStringLiteral("Штрихкод в выбираемой позиции (") + rowBarcode + middle + derived +
                      QStringLiteral(") не совпадают") + QStringLiteral("\r\n") + QStringLiteral("Продолжить?")) == mrConfirmOk;
}

void TInventoryRowMarks::countFound(qint64 markId)
{
    List.Locate(QStringLiteral("ID"), Variant(markId));
    // Null and 0 both mean that the mark has not been found yet and lead to the last branch; the
    // test for 1 or more stops a second scan of a whole mark from being counted twice.
    const bool counted = !List.FieldByName(QStringLiteral("BALANCE_REAL_PART"))->IsNull();
    const TRational part = marksFraction(List, "BALANCE_REAL_PART", "BALANCE_REAL_PART_DNMR");
    if (counted && part >= RationalInit(1)) {
        CreateHintW(QStringLiteral("Данная марка уже введена"));
        return;
    }
    fb::WorkScope scope(FSheet->DB(), true);
    if (counted && part > RationalInit(0)) {
        uib::UIBExecSQLTr(QStringLiteral("update inventories_marks set balance_real_part = coalesce(balance_real_part, 0) + 1 where id = :id"),
                          {Variant(markId)}, scope.transaction());
        scope.Commit();
        CreateHintI(QStringLiteral("Увеличена на 1 расфасованная марка"), QStringLiteral("Ввод марки"), 1);
    } else {
        uib::UIBExecSQLTr(QStringLiteral("update inventories_marks set balance_real_part = 1, balance_real_part_dnmr = null where id = :id"),
                          {Variant(markId)}, scope.transaction());
        // Despite its name get_rational_diff adds the given fraction. kRowAdd names its numerator
        // and denominator twice, so 1/1 is passed as two pairs, followed by the row. Mark and row
        // change in the same transaction, so neither can be stored without the other.
        uib::UIBExecSQLTr(kRowAdd, {Variant(1), Variant(1), Variant(1), Variant(1), Variant(FRowID)}, scope.transaction());
        scope.Commit();
    }
    Refresh(true, markId);
}

void TInventoryRowMarks::insertMark(const QString &barcode, const QString &sgtin, const QString &box)
{
    // The id is declared outside the block because the scope has to be committed and closed before
    // Refresh reads the new mark back.
    qint64 id = 0;
    {
        fb::WorkScope scope(FSheet->DB(), true);
        id = uib::UIBExecSQLTr(kInsertMark, {Variant(FRowID), textOrNull(barcode), textOrNull(sgtin), textOrNull(box)},
                               scope.transaction())
                 .toInt64();
        uib::UIBExecSQLTr(kRowAdd, {Variant(1), Variant(1), Variant(1), Variant(1), Variant(FRowID)}, scope.transaction());
        scope.Commit();
    }
    Refresh(true, id);
    // Refresh has gone back to the mark that was current before, so the new one is made current
    // here.
    List.Locate(QStringLiteral("ID"), Variant(id));
}

void TInventoryRowMarks::Scan(QString &scanned)
{
    // The code is copied before the caller's text is cleared, so the input is empty again even
    // when the scan is refused below.
    const QString code = scanned;
    scanned.clear();
    if (code.size() <= 14) {
        GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkError"));
        CreateHintW(QStringLiteral("Слишком маленький код для марки!\r\nОтсканируйте товарную марку"), QStringLiteral("Внимание!"), 3);
        return;
    }
    // The row as the sheet holds it.
    qint64 goods = 0;
    QString rowBarcode;
    bool marking = false;
    // The third column tells whether the row's lot came in with marks of its own. If the row is no
    // longer there, goods stays 0, the goods filters are not asked, and the shape of the code
    // alone decides.
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select r.id_goods, r.barcode, iif(exists(select 1 from in_invoices_marks im\n"
                       "  where im.id_in_invoices_rows = r.id_in_invoices_rows), 1, 0) from inventories_rows r where r.id = :id"),
        {Variant(FRowID)}, FSheet->DB());
    if (!row.empty()) {
        goods = row[0].isNullOrEmpty() ? 0 : row[0].toInt64();
        rowBarcode = row[1].isNullOrEmpty() ? QString() : row[1].toString();
        marking = !row[2].isNullOrEmpty() && row[2].toInt64() == 1;
    }
    QString gtin, serial, batch, expiry, sgtin;
    MDLPDecodeMarkMed(code, gtin, serial, batch, expiry);
    if (!gtin.isEmpty() && !serial.isEmpty())
        sgtin = gtin + serial;
    const QString sscc = MDLPExtractSSCC(code);
    const bool tobacco = goods != 0 && FDM->RefLookups().Filters.IDGOODSInFilterTOBACCO(goods);
    bool codeIsSgtin = false;
    if (sgtin.isEmpty() && sscc.isEmpty()) {
        // A code that neither decodes nor holds an SSCC is taken whole as an SGTIN when it is 27
        // characters long, or 21 for tobacco goods. codeIsSgtin records that there was no separate
        // GTIN to read.
        if (code.size() == 27 || (tobacco && code.size() == 21)) {
            sgtin = code;
            codeIsSgtin = true;
        }
    }
    // Found in the list: by box, else SGTIN, else the code.
    if (!List.Active())
        Refresh(false, 0);
    // A box is looked up by its number alone. Other codes fall back from SGTIN to the full text,
    // which finds marks stored without an SGTIN.
    bool found = false;
    if (!sscc.isEmpty())
        found = List.Locate(QStringLiteral("BOXNUMBER"), Variant(sscc));
    else if (!sgtin.isEmpty())
        found = List.Locate(QStringLiteral("SGTIN"), Variant(sgtin));
    if (!found && sscc.isEmpty())
        found = List.Locate(QStringLiteral("BARCODE"), Variant(code));
    if (found) {
        countFound(List.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return;
    }
    if (!sscc.isEmpty()) {
        insertMark(QString(), QString(), sscc);
        return;
    }
    // The first 14 characters are the GTIN; mid(1, 13) drops the leading digit to get a barcode to
    // compare, so 04601234567890 gives 4601234567890.
    if (codeIsSgtin && !tobacco) {
        if (!confirmBarcode(rowBarcode, CorrectBarCode(code.mid(1, 13), false, false, false, false), QStringLiteral(") и штрихкод товара (")))
            return;
        insertMark(QString(), sgtin, QString());
        GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkInserted"));
        return;
    }
    // Goods whose lot has marks, medicines, and decoded codes of goods that are not tobacco are
    // handled here. Without a decoded GTIN there is nothing to compare, so the barcode question is
    // skipped.
    if (marking || (goods != 0 && FDM->RefLookups().Filters.IDGOODSInFilterMED(goods)) || (!sgtin.isEmpty() && !tobacco)) {
        if (!gtin.isEmpty() &&
            !confirmBarcode(rowBarcode, CorrectBarCode(gtin.mid(1), false, false, false, false), QStringLiteral(") и штрихкод товара (")))
            return;
        insertMark(code, sgtin, QString());
        // The mark is already stored at this point; an SGTIN of another length changes the sound
        // and the hint, not the result.
        if (sgtin.size() == 27) {
            GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkInserted"));
            CreateHintC(QStringLiteral("Марка добавлена в список"), QStringLiteral("Маркированные товары"), 1);
        } else {
            GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkDoubleError"));
            CreateHintW(QStringLiteral("Внимание: некорректный SGTIN, размер = ") + QString::number(sgtin.size()) +
                            QStringLiteral(", должно быть 27 символов"),
                        QStringLiteral("Внимание!"), 3);
        }
        return;
    }
    if (tobacco) {
        // A tobacco code is cut by position: 14 characters of GTIN, then 7 of serial. A
        // 16-character code leaves a serial of 2 and, like a GTIN that is not a number or is zero,
        // needs the user's consent.
        const QString tGtin = code.left(14), tSerial = code.mid(14, 7);
        bool ok = false;
        const qint64 n = tGtin.toLongLong(&ok);
        if (!ok || n == 0 || tSerial.size() != 7) {
            GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkConfirm"));
            if (GetConfirm(QStringLiteral("Код не опознан как код табачного изделия.\r\nПродолжить?")) != mrConfirmOk)
                return;
        }
        if (!confirmBarcode(rowBarcode, CorrectBarCode(tGtin.mid(1), false, false, false, false),
                            QStringLiteral(") и штрихкод в табачной марке (")))
            return;
        // The stored SGTIN is the 21 characters cut above, so a later scan of that short form
        // finds this mark by SGTIN.
        insertMark(code, tGtin + tSerial, QString());
        GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkInserted"));
        CreateHintC(QStringLiteral("Марка добавлена в список"), QStringLiteral("Маркированные товары"), 1);
        return;
    }
    // What is left is stored by its text alone, with no SGTIN and no barcode comparison; the
    // alcohol filters only choose the title of the hint.
    const bool alcohol = goods != 0 && (FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(goods) || FDM->RefLookups().Filters.IDGOODSInFilterEGAISBEER(goods));
    insertMark(code, QString(), QString());
    GetAppIniFile()->PlaySound(QStringLiteral("InvoiceMarkInserted"));
    CreateHintC(QStringLiteral("Марка добавлена в список"),
                alcohol ? QStringLiteral("Вино-водочные изделия") : QStringLiteral("Неопознанный тип товара"), 1);
}

bool TInventoryRowMarks::TypePart(const QString &text)
{
    if (!List.Active() || List.IsEmpty())
        return false;
    TRational entry;
    if (!ReadInventoryQuantity(text, entry)) {
        CreateHintW(QStringLiteral("'") + text + QStringLiteral("' не является количеством"), QStringLiteral("Неверно введено количество"), 5);
        return false;
    }
    if (entry > RationalInit(1)) {
        entry = RationalInit(1);
        CreateHintW(QStringLiteral("Нельзя вводить больше 1 марки в позицию"), QStringLiteral("Ввод марок"), 2);
    }
    // This runs after the cut to 1, so an entry of 3/2 becomes 1 and is kept, while 1/2 becomes 0
    // when marks may not be divided.
    if (FDM->Ini()->MDLPNoDivide() && entry > RationalInit(0) && entry < RationalInit(1)) {
        entry = RationalInit(0);
        CreateHintW(QStringLiteral("Настройки программы не допускают ввода дробного количества марок"), QStringLiteral("Ввод марок"), 2);
    }
    const qint64 markId = List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const TRational old = marksFraction(List, "BALANCE_REAL_PART", "BALANCE_REAL_PART_DNMR");
    // The row gets the change and the mark gets the new value: a mark going from 1/2 to 1 adds 1/2
    // to the row, and one going from 1 to 0 takes 1 away.
    TRational diff = entry - old;
    if (diff.Denominator == 0)
        diff.Denominator = 1;
    {
        fb::WorkScope scope(FSheet->DB(), true);
        uib::UIBExecSQLTr(kRowAdd, {Variant(diff.Numerator), Variant(diff.Denominator), Variant(diff.Numerator), Variant(diff.Denominator),
                                    Variant(FRowID)},
                          scope.transaction());
        uib::UIBExecSQLTr(QStringLiteral("update inventories_marks set balance_real_part = :n, balance_real_part_dnmr = :d where id = :id"),
                          {InventoryNumerator(entry), InventoryDenominator(entry), Variant(markId)}, scope.transaction());
        scope.Commit();
    }
    Refresh(true, markId);
    return true;
}

void TInventoryRowMarks::SetAllParts(bool toBook)
{
    // One statement covers all marks of the row, so the list is read again in full (mark 0) and
    // not mark by mark.
    fb::WorkScope scope(FSheet->DB(), true);
    uib::UIBExecSQLTr(toBook ? QStringLiteral("update inventories_marks set balance_real_part = balance_part, "
                                              "balance_real_part_dnmr = balance_part_dnmr where id_inventories_rows = :row")
                             : QStringLiteral("update inventories_marks set balance_real_part = null, balance_real_part_dnmr = null "
                                              "where id_inventories_rows = :row"),
                      {Variant(FRowID)}, scope.transaction());
    scope.Commit();
    Refresh(true, 0);
}

void TInventoryRowMarks::DeleteMarks(const std::vector<qint64> &ids)
{
    {
        fb::WorkScope scope(FSheet->DB(), true);
        // The row is part of the condition, so an id belonging to another row deletes nothing. All
        // deletions share one transaction and are stored together.
        for (qint64 id : ids)
            uib::UIBExecSQLTr(QStringLiteral("delete from inventories_marks where id = :id and id_inventories_rows = :row"),
                              {Variant(id), Variant(FRowID)}, scope.transaction());
        scope.Commit();
    }
    Refresh(true, 0);
}

void TInventoryRowMarks::Users(TDM *dm, qint64 rowId, MemDataSet &dest)
{
    // The inner join leaves out marks that have no user, so the counts may add up to less than the
    // number of marks.
    uib::UIBReadQueryDB(&dest,
                        QStringLiteral("select u.id, u.name, count(*) as cnt from inventories_marks m join db_users u on u.id = m.id_db_users\n"
                                       "where m.id_inventories_rows = :row group by u.id, u.name order by 3 desc"),
                        {Variant(rowId)}, dm->GetDB());
}
