/*
 * Edits one route sheet in memory: the header sits in plain members, the rows in the dataset
 * Table, and the sheet's own tables are written just by SaveDoc and DeleteWayBill. OpenDoc comes
 * first, as it builds Table and its second cursor FScan. A new row is appended, completed by
 * fillRowInfo with names and invoice data, posted, and then placed by autoOrder if the settings
 * ask for it. FScan walks the same records, so scans leave Table's current row where it is.
 * Look-ups go through query, which needs the read transaction that FReadTr holds for the length of
 * one call.
 */
#include "WayBill.h"

#include "BarcodeLookups.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "ExceptionWarning.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <algorithm>
#include <cmath>

namespace {

// The in-memory key breaks ties, so rows with an equal ROW_ORDER stand in the order in which they
// were added.
const QString kOrderIndex = QStringLiteral("ROW_ORDER;IDPRIMARY");
const QString kOutName = QStringLiteral("Расходный документ");
const QString kInName = QStringLiteral("Приходный документ");

// OpenDoc reads these columns by position, head[1] to head[6], so a new column belongs at the end.
const QString kHeaderSelect = QStringLiteral(
    "select id, date_doc, number_doc, id_forward_agents, comments, id_std_waybills, id_db_users from waybills where id = :id");
// loadRows copies the columns by name, so each one listed here needs a field of the same name in
// kRowFields.
const QString kRowsSelect = QStringLiteral(
    "select id, id_out_invoices, id_in_invoices, id_waybill_jobs, id_orgs, id_storage, row_order, comments, code_doc,\n"
    "  date_doc, number_doc, summ, summ1, summ2, summ3, cnt_full_boxes, cnt_full_boxes1, cnt_full_boxes2, cnt_full_boxes3\n"
    "from waybill_rows where id_waybills = :id order by id");
// The first five values have the same order as in kHeaderInsert; SaveDoc builds one list for both
// statements and appends the ID for this one.
const QString kHeaderUpdate = QStringLiteral(
    "update waybills set date_doc = :date_doc,number_doc = :number_doc,comments = :comments,id_std_waybills = :id_std_waybills,"
    "id_forward_agents = :id_forward_agents where id = :id");
const QString kHeaderInsert = QStringLiteral(
    "insert into waybills (date_doc,number_doc,comments,id_std_waybills,id_forward_agents) "
    "values (:date_doc,:number_doc,:comments,:id_std_waybills,:id_forward_agents) returning(ID)");

// The documents a row copies from: the columns AddRow reads, the first always the ID.
const QString kJobSelect = QStringLiteral(
    "select id, id_storage, regdt_created, cnt_full_boxes, cnt_full_boxes1, cnt_full_boxes2, cnt_full_boxes3, job_content\n"
    "from waybill_jobs where id = :id");
// fillDocument reads the outgoing and the incoming document by the same positions, so both selects
// must stay aligned: number_doc_ext and number_doc_orgs, for example, both stand at index 5 and
// land in CODE_DOC.
const QString kOutSelect = QStringLiteral(
    "select id, id_storage, date_doc, number_doc, id_orgs, number_doc_ext, summary_price from out_invoices where id = :id");
const QString kInSelect = QStringLiteral(
    "select id, id_storage, date_doc, number_doc, id_orgs, number_doc_orgs, summary_price from in_invoices where id = :id");

// Rows query R: the sum and the places of an invoice's rows, each row's quantity over its
// capacity rounded (a row without capacity counts no places); the group filter narrows it to
// the goods whose code is like WB_CODE or whose ID is WB_ID.
QString rowsQuery(const QString &x, bool group)
{
    // Rounding comes before the sum: two rows of 1.4 places each count 1 + 1 = 2, not 3 for 2.8.
    // The nullif turns a capacity of 0 into Null, which avoids a division by zero and lets the sum
    // skip the row.
    QString sql = QStringLiteral(
                      "select sum(price * get_rational_dbl(quantity,quantity_dnmr,-6)) as summary_price,"
                      "sum(round(get_rational_dbl(quantity,quantity_dnmr,-6) / nullif(place_cap,0))) as cnt_full_boxes from ")
                  + x + QStringLiteral("_invoices_rows where id_") + x + QStringLiteral("_invoices = :id");
    // Adds two parameters after :id, so the caller passes three values in the order ID, code
    // pattern, goods ID.
    if (group)
        sql += QStringLiteral(" and (id_goods in (select id from goods where code like :WB_CODE) or id_goods = :WB_ID)");
    return sql;
}
// Field query F: an additional header field's value by the field's name.
QString fieldQuery(const QString &x)
{
    return QStringLiteral("select a.fvalue from ") + x + QStringLiteral("_invoices_adv_values a join ") + x +
           QStringLiteral("_invoices_adv_names b on a.id_") + x + QStringLiteral("_invoices_adv_names = b.id where a.id_") + x +
           QStringLiteral("_invoices = :ID and b.name = :NAME");
}

// IDPRIMARY identifies a row in memory, since a row not saved yet has no ID. Apart from these two
// keys, the fields missing from kStored are filled again by fillRowInfo on each load and need no
// column in waybill_rows.
const std::vector<TWayBill::RowField> kRowFields = {
    {"IDPRIMARY", ftAutoInc, 0},
    {"ID", ftLargeint, 0},
    {"ID_OUT_INVOICES", ftLargeint, 0},
    {"ID_IN_INVOICES", ftLargeint, 0},
    {"ID_WAYBILL_JOBS", ftLargeint, 0},
    {"ROW_ORDER", ftInteger, 0},
    {"ID_ORGS", ftLargeint, 0},
    {"ID_STORAGE", ftLargeint, 0},
    {"NAME_ORG", ftString, 200},
    {"NAME_STORAGE", ftString, 200},
    {"COMMENTS", ftString, 200},
    {"DATE_DOC", ftDate, 0},
    {"NUMBER_DOC", ftInteger, 0},
    {"CODE_DOC", ftString, 30},
    {"SUMM", ftCurrency, 0},
    {"CNT_FULL_BOXES", ftInteger, 0},
    {"SUMM1", ftCurrency, 0},
    {"CNT_FULL_BOXES1", ftInteger, 0},
    {"SUMM2", ftCurrency, 0},
    {"CNT_FULL_BOXES2", ftInteger, 0},
    {"BARCODE", ftString, 20},
    {"INVOICE_TYPE", ftSmallint, 0},
    {"INVOICE_TYPE_NAME", ftString, 50},
    {"SUMM3", ftCurrency, 0},
    {"CNT_FULL_BOXES3", ftInteger, 0},
    {"CODE_DOC_REASON", ftString, 10},
    {"INFO_REASON", ftString, 100},
    {"ID_DOC_REASONS", ftLargeint, 0},
    {"ID_CONSIGNEE", ftLargeint, 0},
    {"NAME_CONSIGNEE", ftString, 300},
};

// The stored columns in the order of the save's statement (after ID and ID_WAYBILLS).
const QStringList kStored = {
    QStringLiteral("ID_OUT_INVOICES"), QStringLiteral("ID_IN_INVOICES"), QStringLiteral("ID_WAYBILL_JOBS"),
    QStringLiteral("ROW_ORDER"), QStringLiteral("COMMENTS"), QStringLiteral("DATE_DOC"), QStringLiteral("CODE_DOC"),
    QStringLiteral("NUMBER_DOC"), QStringLiteral("ID_STORAGE"), QStringLiteral("ID_ORGS"), QStringLiteral("SUMM"),
    QStringLiteral("SUMM1"), QStringLiteral("SUMM2"), QStringLiteral("SUMM3"), QStringLiteral("CNT_FULL_BOXES"),
    QStringLiteral("CNT_FULL_BOXES1"), QStringLiteral("CNT_FULL_BOXES2"), QStringLiteral("CNT_FULL_BOXES3"),
};

// Columns and parameters both come from kStored, which keeps them in step with the values SaveDoc
// pushes: ID, sheet ID, then kStored in its order. A name added to kStored therefore needs both a
// table column and a field in kRowFields.
QString rowSaveSQL()
{
    QString cols = QStringLiteral("id,id_waybills");
    QString vals = QStringLiteral(":id,:id_waybills");
    for (const QString &c : kStored) {
        cols += QLatin1Char(',') + c.toLower();
        vals += QStringLiteral(",:") + c.toLower();
    }
    return QStringLiteral("update or insert into waybill_rows (") + cols + QStringLiteral(") values (") + vals +
           QStringLiteral(") matching(id) returning(id)");
}

// A value as the save stores it: Null for an empty value, a zero and an empty (trimmed) text.
Variant stored(const Variant &v)
{
    if (v.isNullOrEmpty())
        return Variant::null();
    switch (v.type()) {
    case Variant::String: {
        const QString t = v.toString().trimmed();
        return t.isEmpty() ? Variant::null() : Variant(t);
    }
    // A date of 0 means "no date" in this class; OpenDoc reads a Null date as 0 as well.
    case Variant::DateTimeT:
        return v.toDateTime() == 0 ? Variant::null() : v;
    case Variant::CurrencyT:
        return v.toCurrency().isZero() ? Variant::null() : v;
    // The remaining types are judged as numbers, so a 0 in an integer column reaches the database
    // as Null.
    default:
        return v.toDouble() == 0 ? Variant::null() : v;
    }
}
// A value as the row table keeps it: empty for 0.
Variant shown(const Variant &v)
{
    if (v.isNullOrEmpty())
        return Variant::null();
    // Unlike stored, this does not trim: a text of blanks stays visible in the table and becomes
    // Null when saved.
    if (v.type() == Variant::String)
        return v.toString().isEmpty() ? Variant::null() : v;
    return v.toDouble() == 0 ? Variant::null() : v;
}
Variant nz(qint64 v) { return v ? Variant(v) : Variant::null(); }

// Null reads as 0, so callers test for "no document" or "no organisation" with a plain comparison
// to 0.
qint64 idOf(const DataSet &t, const char *name)
{
    const Field *f = t.FieldByName(QLatin1String(name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}
// The dataset has to be in edit or insert state already; the callers see to that and post
// afterwards.
void put(DataSet &t, const char *name, const Variant &v) { t.FieldByName(QLatin1String(name))->SetValue(v); }

// An integer typed in a text ("7"); 0 for anything else.
int textInt(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    bool ok = false;
    // The whole text has to be a number: " 12 " gives 12, but "12 pcs" gives 0, which the callers
    // treat as "no value given".
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}
// Halves round away from zero, so 2.5 places count as 3.
qint64 count(const Variant &v) { return v.isNullOrEmpty() ? 0 : qint64(std::llround(v.toDouble())); }

// One row's values the ordering walks compare.
struct OrderRow
{
    qint64 primary = 0, storage = 0, orgs = 0, consignee = 0;
    int order = 0;
    bool out = false;
    // The consignee, when there is one, is where the goods go: with consignee 0 and organisation
    // 15 the point is 15, with consignee 20 it is 20.
    qint64 point() const { return consignee ? consignee : orgs; }
};

} // namespace

const std::vector<TWayBill::RowField> &TWayBill::RowFields() { return kRowFields; }
const QStringList &TWayBill::StoredColumns() { return kStored; }

TWayBill::TWayBill(TDM *dm, QObject *parent) : QObject(parent), FDM(dm)
{
    // Held as callables, so the date is asked for when a document is opened and not when the
    // object is made; floor drops the time of day.
    Today = [] { return std::floor(dt::Now()); };
    CurrentUser = [] { return CurrentUserID(); };
}

TWayBill::~TWayBill() = default;

fb::Database *TWayBill::DB() const { return FDM->GetDB(); }

// The first row of a look-up (empty when none) in the read transaction of the call.
fb::VarArr TWayBill::query(const QString &sql, const fb::VarArr &params)
{
    // One statement is kept per SQL text and used again by later calls. Values therefore belong in
    // params: writing them into the text would add a statement for each new value.
    fb::Statement *&st = FStatements[sql];
    if (!st) {
        st = new fb::Statement(this, FReadTr);
        st->SetDatabase(DB());
        st->SetSQL(sql);
    }
    // The kept statement outlives the transaction it was made with, so it is tied to the current
    // one on each call; FReadTr has to be set by then.
    st->SetTransaction(FReadTr);
    uib::SetUIBParamValues(*st, params);
    st->Execute();
    fb::VarArr row = st->HasRow() ? st->Row() : fb::VarArr();
    // The row has been copied out by now, and closing the cursor leaves the statement free for its
    // next execution.
    st->closeCursor();
    return row;
}

void TWayBill::SetDocIsChanged(bool value)
{
    // Listeners hear of a real change of state and not of a repeated one.
    if (FChanged == value)
        return;
    FChanged = value;
    stateChanged();
}

void TWayBill::stateChanged()
{
    if (OnStateChanged)
        OnStateChanged();
}

void TWayBill::createTable()
{
    Table.Close();
    Table.ClearFields();
    FieldDefs &defs = Table.GetFieldDefs();
    defs.Clear();
    for (const RowField &f : kRowFields)
        defs.Add(QString::fromLatin1(f.name), f.type, f.size);
    Table.CreateDataSet();
    for (const char *money : {"SUMM", "SUMM1", "SUMM2", "SUMM3"}) {
        Field *f = Table.FieldByName(QLatin1String(money));
        f->Currency = true;
        f->DisplayFormat = QStringLiteral(",0.00;; ;");
    }
    Table.SetIndexFieldNames(kOrderIndex);
    // Cloned last, because it needs the finished table. Both cursors share the records but keep
    // their own position.
    FScan.CloneCursor(Table);
}

// 0 and the empty text stand for "not set"; SaveDoc turns them into Null in the columns it writes.
void TWayBill::clearHeader()
{
    DateDoc = 0;
    NumberDoc = 0;
    IDForwardAgent = 0;
    Comments.clear();
    ID_StdWaybill = 0;
    ID_DB_USER = 0;
}

// An ID of 0 starts a new sheet. The document open before is dropped without saving, so a caller
// who wants it kept saves first.
void TWayBill::OpenDoc(qint64 ID)
{
    FCurrentID = ID;
    // The second cursor is closed before the table whose records it shares.
    FScan.Close();
    Table.Close();
    FChanged = false;
    clearHeader();
    if (ID != 0) {
        const fb::VarArr head = uib::UIBQueryValuesDB(kHeaderSelect, {Variant(ID)}, DB());
        if (head.empty() || head[0].isNullOrEmpty()) {
            // A failed open must not leave the ID of a sheet that is not loaded; the table stays
            // closed and the header empty.
            FCurrentID = 0;
            stateChanged();
            throw Exception(QStringLiteral("Документ ") + QString::number(ID) + QStringLiteral(" не найден"));
        }
        DateDoc = head[1].isNullOrEmpty() ? 0 : head[1].toDateTime();
        NumberDoc = head[2].isNullOrEmpty() ? 0 : head[2].toInt();
        IDForwardAgent = head[3].isNullOrEmpty() ? 0 : head[3].toInt64();
        Comments = head[4].isNullOrEmpty() ? QString() : head[4].toString();
        ID_StdWaybill = head[5].isNullOrEmpty() ? 0 : head[5].toInt64();
        ID_DB_USER = head[6].isNullOrEmpty() ? 0 : head[6].toInt64();
        createTable();
        loadRows(ID);
    } else {
        // Dates count in days, so adding 1 gives tomorrow. The date has to be set before the next
        // line, because getmaxdocnumber passes DateDoc to the numbering.
        DateDoc = Today() + (NextDay ? 1 : 0);
        NumberDoc = getmaxdocnumber();
        ID_DB_USER = CurrentUser();
        createTable();
    }
    Table.First();
    ShowSummary();
    stateChanged();
}

void TWayBill::loadRows(qint64 ID)
{
    MemDataSet read;
    // The rows are read completely first; the look-ups for each of them then run in the read
    // transaction opened below.
    uib::UIBReadQueryDB(&read, kRowsSelect, {Variant(ID)}, DB());
    fb::WorkScope scope(DB(), false);
    FReadTr = scope.transaction();
    // Clears FReadTr on every way out, a throw included. It is declared after scope and so
    // destroyed before it, which means FReadTr never points to a finished transaction.
    struct Reset { fb::Transaction *&tr; ~Reset() { tr = nullptr; } } reset{FReadTr};
    Table.DisableControls();
    try {
        for (read.First(); !read.Eof(); read.Next()) {
            Table.Append();
            for (int i = 0; i < read.FieldCount(); ++i) {
                const Field *src = read.Fields(i);
                // A stored 0 becomes Null here. For ROW_ORDER this matters: fillRowInfo gives a
                // row without an order the next free one.
                Table.FieldByName(src->FieldName())->SetValue(shown(src->Value()));
            }
            FillRowInfo();
            Table.Post();
        }
    } catch (...) {
        // A half-filled row must not stay behind in insert state, so it is cancelled before the
        // controls are enabled and the error goes on.
        if (Table.State() == dsInsert)
            Table.Cancel();
        Table.EnableControls();
        throw;
    }
    Table.EnableControls();
}

int TWayBill::getmaxdocnumber()
{
    // Without generators the number is the highest stored one plus 1: 41 gives 42, and an empty
    // table gives 1.
    if (FDM->Ini()->DisableGensInDocs()) {
        const Variant v = uib::UIBQueryValueDB(QStringLiteral("select max(number_doc) from waybills"), {}, DB());
        return v.isNullOrEmpty() ? 1 : v.toInt() + 1;
    }
    bool ok = false;
    // The numbering returns a text; if it is not a whole number the result is 0, which SaveDoc
    // stores as Null.
    const int n = FDM->Numbering().GetNewDocNumber(nullptr, dtWayBill, 0, DateDoc ? DateDoc : Today(), 0).trimmed().toInt(&ok);
    return ok ? n : 0;
}

qint64 TWayBill::FindByDateNumber(DateTime date, int number)
{
    // The time of day is cut off the date before comparing. When several sheets share date and
    // number, any of them may be returned, as the select sets no order.
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select first 1 id from waybills where date_doc = :dt and number_doc = :nm"),
                                           {Variant::fromDateTime(std::floor(date)), Variant(number)}, DB());
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

void TWayBill::DeleteWayBill(fb::Database *db, qint64 ID)
{
    fb::WorkScope scope(db, true);
    uib::UIBExecSQLTr(QStringLiteral("delete from waybills where id = :id"), {Variant(ID)}, scope.transaction());
    scope.Commit();
}

// Returns the ID of the saved sheet, or 0 when none exists afterwards: an empty new sheet is not
// written, and a stored sheet whose rows are all gone is deleted.
qint64 TWayBill::SaveDoc()
{
    if (!IsOpened())
        return FCurrentID;
    // A row still being edited has to be settled before the rows are counted and the second cursor
    // reads them.
    Table.CheckBrowseMode();
    const bool hasRows = Table.RecordCount() > 0;
    if (!hasRows && FCurrentID == 0) {
        CreateHintW(QStringLiteral("Документ пуст"));
        return 0;
    }
    TMyWait wait(QStringLiteral("Идет сохранение документа"));
    // Header, row deletes and row saves share this transaction; an error in any of them skips the
    // commit, so no half-saved sheet appears.
    fb::WorkScope scope(DB(), true);
    fb::Transaction *tr = scope.transaction();
    qint64 id = FCurrentID;
    if (hasRows) {
        const fb::VarArr header = {DateDoc ? Variant::fromDateTime(std::floor(DateDoc)) : Variant::null(), nz(NumberDoc),
                                   stored(Variant(Comments)), nz(ID_StdWaybill), nz(IDForwardAgent)};
        if (id != 0) {
            fb::VarArr p = header;
            p.push_back(Variant(id));
            uib::UIBExecSQLTr(kHeaderUpdate, p, tr);
        } else {
            id = uib::UIBQueryValue(kHeaderInsert, header, tr).toInt64();
        }
    } else {
        uib::UIBExecSQLTr(QStringLiteral("delete from waybills where id = :id"), {Variant(id)}, tr);
        id = 0;
    }
    // Stored rows no in-memory row carries any longer.
    MemDataSet rows;
    // A cursor of its own, so saving moves neither Table's current row nor FScan.
    rows.CloneCursor(Table);
    if (FCurrentID != 0 && hasRows) {
        // With 11, 12 and 13 stored, and 11, 13 and one new row in memory, kept holds 11 and 13,
        // so 12 is deleted. New rows have no ID and are left out of the set.
        QSet<qint64> kept;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (const qint64 r = idOf(rows, "ID"))
                kept.insert(r);
        const fb::VarArr storedIds =
            uib::UIBQueryValuesRows(QStringLiteral("select id from waybill_rows where id_waybills = :id"), {Variant(FCurrentID)}, tr);
        for (const Variant &s : storedIds)
            if (!kept.contains(s.toInt64()))
                uib::UIBExecSQLTr(QStringLiteral("delete from waybill_rows where id = :id"), {s}, tr);
    }
    // Every row in display order; the returned IDs wait for the commit.
    QList<QPair<qint64, qint64>> newIds;   // IDPRIMARY, ID
    if (hasRows) {
        rows.SetIndexFieldNames(kOrderIndex);
        fb::Statement st(nullptr, tr);
        st.SetSQL(rowSaveSQL());
        // Prepared once and executed per row; just the values change from row to row.
        st.Prepare();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // This order has to match rowSaveSQL. A new row's ID goes in as Null, which makes the
            // statement insert it.
            fb::VarArr p = {nz(idOf(rows, "ID")), Variant(id)};
            for (const QString &c : kStored)
                p.push_back(stored(rows.FieldByName(c)->Value()));
            uib::SetUIBParamValues(st, p);
            st.Execute();
            const qint64 back = st.Value(0).toInt64();
            st.closeCursor();
            // For an updated row the returned ID equals the one it had; a difference marks a row
            // just inserted, for instance 0 before and 57 back.
            if (back != idOf(rows, "ID"))
                newIds.append({idOf(rows, "IDPRIMARY"), back});
        }
    }
    // IDs enter memory after the commit and not before. If the save fails, new rows still have no
    // ID, and the next attempt inserts them instead of addressing rows that were rolled back.
    scope.Commit();
    FCurrentID = id;
    for (const auto &[primary, back] : newIds)
        if (rows.Locate(QStringLiteral("IDPRIMARY"), Variant(primary))) {
            rows.Edit();
            put(rows, "ID", Variant(back));
            rows.Post();
        }
    return id;
}

void TWayBill::CloseDoc(bool Save)
{
    if (!IsOpened()) {
        CreateHintW(QStringLiteral("Документ не открыт"));
        return;
    }
    // If saving throws, the lines below do not run, so the sheet stays open with its rows.
    if (Save)
        SaveDoc();
    FScan.Close();
    Table.Close();
    Comments.clear();
    // The totals are cleared before OnSummary, so the display does not keep the sums of the closed
    // sheet.
    FTotals = WayBillTotals();
    FChanged = false;
    if (OnSummary)
        OnSummary();
    stateChanged();
}

bool TWayBill::RowExists(int InvoiceType, qint64 ID) const
{
    if (!IsOpened())
        return false;
    // Any type other than outgoing or incoming is looked up as a job.
    const char *column = InvoiceType == kindOut ? "ID_OUT_INVOICES" : InvoiceType == kindIn ? "ID_IN_INVOICES" : "ID_WAYBILL_JOBS";
    for (FScan.First(); !FScan.Eof(); FScan.Next())
        if (idOf(FScan, column) == ID)
            return true;
    return false;
}

// Refusals are raised as warnings, while GetCode answers the same duplicate with a hint. The
// checks run before AddRow, which itself does not look for duplicates.
void TWayBill::HandOver(int InvoiceType, qint64 ID)
{
    if (ID == 0)
        throw ExceptionWarning(QStringLiteral("Не указан ID добавляемого документа"));
    if (!IsOpened())
        throw ExceptionWarning(QStringLiteral("Путевой лист не открыт"));
    if (RowExists(InvoiceType, ID))
        throw ExceptionWarning(QStringLiteral("Данный документ уже выбран в путевой лист"));
    AddRow(InvoiceType, false, ID);
}

void TWayBill::GetCode(const QString &Scancode)
{
    if (!IsOpened())
        return;
    int kind = kindOut;
    TidTypeRec rec = FDM->RefLookups().Barcodes.GetIDByBarcode(Scancode, idtOutInvoices);
    if (rec.ID == 0) {
        // Incoming invoices are tried after outgoing ones found nothing, so a code known to both
        // counts as outgoing. kind has to change with the search, as it decides which column
        // receives the ID.
        kind = kindIn;
        rec = FDM->RefLookups().Barcodes.GetIDByBarcode(Scancode, idtInInvoices);
    }
    if (rec.ID == 0) {
        CreateHintW(QStringLiteral("Не найдена накладная с кодом ") + Scancode);
        return;
    }
    if (RowExists(kind, rec.ID)) {
        CreateHintW(QStringLiteral("Данный документ уже присутствует в путевом листе"));
        return;
    }
    AddRow(kind, false, rec.ID);
}

// Does nothing on a closed sheet. With WithoutShowSummary the totals stay as they were, so a
// caller adding several rows calls ShowSummary once at the end.
void TWayBill::AddRow(int InvoiceType, bool WithoutShowSummary, qint64 ID)
{
    if (!IsOpened())
        return;
    fb::WorkScope scope(DB(), false);
    FReadTr = scope.transaction();
    struct Reset { fb::Transaction *&tr; ~Reset() { tr = nullptr; } } reset{FReadTr};
    const QString &select = InvoiceType == kindJob ? kJobSelect : InvoiceType == kindOut ? kOutSelect : kInSelect;
    fb::VarArr doc = query(select, {Variant(ID)});
    if (!doc.empty() && doc[0].isNullOrEmpty())
        doc.clear();
    if (!doc.empty()) {
        Table.DisableControls();
        try {
            // A row the caller has already begun to insert is used as it is; otherwise a pending
            // edit is settled and a new row appended.
            if (Table.State() != dsInsert) {
                Table.CheckBrowseMode();
                Table.Append();
            }
            put(Table, InvoiceType == kindJob ? "ID_WAYBILL_JOBS" : InvoiceType == kindOut ? "ID_OUT_INVOICES" : "ID_IN_INVOICES",
                Variant(ID));
            put(Table, "ID_STORAGE", shown(doc[1]));
            if (InvoiceType == kindJob) {
                put(Table, "DATE_DOC", doc[2].isNullOrEmpty() ? Variant::null() : Variant::fromDateTime(std::floor(doc[2].toDateTime())));
                // A job brings no organisation of its own, so its storage serves as both storage
                // and organisation.
                put(Table, "ID_ORGS", shown(doc[1]));
                put(Table, "CNT_FULL_BOXES", shown(doc[3]));
                put(Table, "CNT_FULL_BOXES1", shown(doc[4]));
                put(Table, "CNT_FULL_BOXES2", shown(doc[5]));
                put(Table, "CNT_FULL_BOXES3", shown(doc[6]));
                put(Table, "COMMENTS", shown(doc[7]));
            } else {
                fillDocument(InvoiceType, ID, QList<Variant>(doc.begin(), doc.end()));
            }
            // Comes after the document and organisation IDs, from which it derives names, barcode
            // and type. The inner version is enough here because FReadTr is already set.
            fillRowInfo();
            Table.Post();
        } catch (...) {
            if (Table.State() == dsInsert)
                Table.Cancel();
            Table.EnableControls();
            throw;
        }
        Table.EnableControls();
        // The row has to be posted by now, since ordering reads it as Table's current record and
        // shifts the others. It stands last so far, and stays there when no matching row is found.
        if (FDM->Ini()->WayBillsAutoOrder())
            autoOrder(false);
    }
    SetDocIsChanged(true);
    if (!WithoutShowSummary)
        ShowSummary();
}

// The invoice's values, its places and its group sums into the appended row.
void TWayBill::fillDocument(int InvoiceType, qint64 ID, const QList<Variant> &head)
{
    const QString x = InvoiceType == kindOut ? QStringLiteral("out") : QStringLiteral("in");
    put(Table, "DATE_DOC", head[2].isNullOrEmpty() ? Variant::null() : Variant::fromDateTime(std::floor(head[2].toDateTime())));
    put(Table, "NUMBER_DOC", shown(head[3]));
    put(Table, "ID_ORGS", shown(head[4]));
    put(Table, "CODE_DOC", shown(head[5]));
    put(Table, "SUMM", shown(head[6]));
    TMyDBIniFile *ini = FDM->Ini();
    // A number in the configured header field wins. Otherwise the places are counted from the
    // invoice's rows if the setting allows it, and without either the column stays Null.
    const int v = placesFromField(x, ID, ini->WayBillsUseCntFromAdvField(0));
    if (v != 0) {
        put(Table, "CNT_FULL_BOXES", Variant(v));
    } else if (ini->WayBillsUseCnt(0)) {
        const fb::VarArr r = query(rowsQuery(x, false), {Variant(ID)});
        put(Table, "CNT_FULL_BOXES", r.size() > 1 ? shown(Variant(count(r[1]))) : Variant::null());
    }
    for (int n = 1; n <= 3; ++n) {
        const QString gr = ini->WayBillsGr(n);
        qint64 c = 0;
        if (!gr.isEmpty()) {
            bool isId = false;
            const qint64 grId = gr.toLongLong(&isId);
            // A group text serves two ways: "12" finds goods whose code starts with 12 and also
            // the goods with ID 12. "AB" is no number, so the ID goes in as Null, which equals
            // nothing, and just the code pattern applies.
            const fb::VarArr r = query(rowsQuery(x, true), {Variant(ID), Variant(gr + QLatin1Char('%')), isId ? Variant(grId) : Variant::null()});
            const Currency summ = r.empty() || r[0].isNullOrEmpty() ? Currency() : Currency::fromDouble(r[0].toDouble());
            put(Table, QStringLiteral("SUMM%1").arg(n).toLatin1().constData(), Variant(summ));
            c = r.size() > 1 ? count(r[1]) : 0;
        }
        // For a group, too, the header field's number goes before the count c. With neither a
        // number nor an enabled count the column is left alone.
        const int adv = placesFromField(x, ID, ini->WayBillsUseCntFromAdvField(n));
        const QByteArray cntName = QStringLiteral("CNT_FULL_BOXES%1").arg(n).toLatin1();
        if (adv != 0)
            put(Table, cntName.constData(), Variant(adv));
        else if (ini->WayBillsUseCnt(n) && !gr.trimmed().isEmpty())
            put(Table, cntName.constData(), c ? Variant(c) : Variant::null());
    }
}

int TWayBill::placesFromField(const QString &x, qint64 ID, const QString &fieldName)
{
    if (fieldName.isEmpty())
        return 0;
    const fb::VarArr r = query(fieldQuery(x), {Variant(ID), Variant(fieldName)});
    return r.empty() ? 0 : textInt(r[0]);
}

void TWayBill::FillRowInfo()
{
    // During a load the caller's transaction is shared, so all rows are completed in one. A call
    // from outside, as in InsertBlankRow, opens its own. Table has to be in edit or insert state.
    if (FReadTr) {
        fillRowInfo();
        return;
    }
    fb::WorkScope scope(DB(), false);
    FReadTr = scope.transaction();
    struct Reset { fb::Transaction *&tr; ~Reset() { tr = nullptr; } } reset{FReadTr};
    fillRowInfo();
}

void TWayBill::fillRowInfo()
{
    // Storages are looked up in orgs like any organisation, so one function serves both names. No
    // ID or no such row gives Null.
    auto orgName = [&](qint64 id) {
        if (!id)
            return Variant::null();
        const fb::VarArr r = query(QStringLiteral("select name from orgs where id = :id"), {Variant(id)});
        return r.empty() ? Variant::null() : shown(r[0]);
    };
    put(Table, "NAME_STORAGE", orgName(idOf(Table, "ID_STORAGE")));
    put(Table, "NAME_ORG", orgName(idOf(Table, "ID_ORGS")));
    const qint64 out = idOf(Table, "ID_OUT_INVOICES");
    const qint64 in = idOf(Table, "ID_IN_INVOICES");
    // When the invoice is not found, its derived fields are emptied so that no older value
    // remains; document ID, sums and places are kept.
    auto clearInvoice = [&] {
        for (const char *f : {"ID_DOC_REASONS", "CODE_DOC_REASON", "CODE_DOC", "INFO_REASON", "ID_CONSIGNEE", "NAME_CONSIGNEE"})
            put(Table, f, Variant::null());
    };
    // The outgoing ID is tested first here and for the type below, so a row carrying both IDs
    // would count as outgoing.
    if (out != 0) {
        put(Table, "BARCODE", Variant(FDM->RefLookups().Barcodes.GetBarcode(out, idtOutInvoices)));
        const fb::VarArr r = query(
            QStringLiteral("select a.id, a.id_doc_reasons, (select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reason, "
                           "a.number_doc_ext, a.info_reason, a.id_orgs_consignee, "
                           "(select name from orgs where id = a.id_orgs_consignee) as name_consignee from out_invoices a where a.id = :id"),
            {Variant(out)});
        if (r.empty()) {
            clearInvoice();
        } else {
            put(Table, "ID_DOC_REASONS", shown(r[1]));
            put(Table, "CODE_DOC_REASON", shown(r[2]));
            // Replaces the CODE_DOC loaded from waybill_rows with the invoice's present number, so
            // a later change in the invoice shows up here.
            put(Table, "CODE_DOC", shown(r[3]));
            put(Table, "INFO_REASON", shown(r[4]));
            put(Table, "ID_CONSIGNEE", shown(r[5]));
            put(Table, "NAME_CONSIGNEE", shown(r[6]));
        }
    } else if (in != 0) {
        put(Table, "BARCODE", Variant(FDM->RefLookups().Barcodes.GetBarcode(in, idtInInvoices)));
        const fb::VarArr r = query(
            QStringLiteral("select a.id, a.id_doc_reasons, (select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reason, "
                           "a.number_doc_orgs, a.info_reason from in_invoices a where a.id = :id"),
            {Variant(in)});
        if (r.empty()) {
            clearInvoice();
        } else {
            put(Table, "ID_DOC_REASONS", shown(r[1]));
            put(Table, "CODE_DOC_REASON", shown(r[2]));
            put(Table, "CODE_DOC", shown(r[3]));
            put(Table, "INFO_REASON", shown(r[4]));
        }
    }
    if (out != 0) {
        put(Table, "INVOICE_TYPE", Variant(int(kindOut)));
        put(Table, "INVOICE_TYPE_NAME", Variant(kOutName));
    } else if (in != 0) {
        put(Table, "INVOICE_TYPE", Variant(int(kindIn)));
        put(Table, "INVOICE_TYPE_NAME", Variant(kInName));
    } else {
        // A row without an invoice takes the job type, which covers blank rows as well as jobs;
        // its type name stays empty.
        put(Table, "INVOICE_TYPE", Variant(int(kindJob)));
        put(Table, "INVOICE_TYPE_NAME", Variant::null());
    }
    // An order already present is kept, so stored rows hold their place on loading and a new row
    // goes to the end.
    if (Table.FieldByName(QStringLiteral("ROW_ORDER"))->IsNull())
        NextRowOrder();
}

void TWayBill::NextRowOrder()
{
    // Takes the highest order plus 1, not the number of rows: after deletions leave 1, 2 and 5 the
    // next is 6, where a count would give 4 and land before the last row.
    int top = 0;
    for (FScan.First(); !FScan.Eof(); FScan.Next()) {
        const Field *f = FScan.FieldByName(QStringLiteral("ROW_ORDER"));
        if (!f->IsNull())
            top = std::max(top, f->AsInteger());
    }
    put(Table, "ROW_ORDER", Variant(top + 1));
}

// Gives the current row the new order and closes the gap it leaves. With 1, 2, 3, 4, moving 4 to 2
// turns 2 and 3 into 3 and 4; moving 1 to 3 turns 2 and 3 into 1 and 2.
void TWayBill::MoveRowToOrder(int NewOrder)
{
    if (!IsOpened() || Table.IsEmpty())
        return;
    Table.CheckBrowseMode();
    const Field *orderField = Table.FieldByName(QStringLiteral("ROW_ORDER"));
    const int cur = orderField->IsNull() ? 0 : orderField->AsInteger();
    if (NewOrder == cur)
        return;
    // The key is remembered because the current row has to be found again after the others have
    // changed and after the sort.
    const qint64 self = idOf(Table, "IDPRIMARY");
    for (FScan.First(); !FScan.Eof(); FScan.Next()) {
        if (idOf(FScan, "IDPRIMARY") == self)
            continue;
        const Field *f = FScan.FieldByName(QStringLiteral("ROW_ORDER"));
        const int o = f->IsNull() ? 0 : f->AsInteger();
        int shifted = o;
        // Rows between the target and the old place go down one when the row moves up, and up one
        // in the opposite case. Both bounds are included, so a row sharing the old order number
        // shifts too.
        if (NewOrder < cur && o >= NewOrder && o <= cur)
            shifted = o + 1;
        else if (NewOrder > cur && o >= cur && o <= NewOrder)
            shifted = o - 1;
        if (shifted != o) {
            FScan.Edit();
            put(FScan, "ROW_ORDER", Variant(shifted));
            FScan.Post();
        }
    }
    Table.DisableControls();
    if (Table.Locate(QStringLiteral("IDPRIMARY"), Variant(int(self)))) {
        Table.Edit();
        put(Table, "ROW_ORDER", Variant(NewOrder));
        Table.Post();
    }
    // The other rows changed through the second cursor: sort again, the moved row current.
    Table.SetIndexFieldNames(QString());
    Table.SetIndexFieldNames(kOrderIndex);
    Table.Locate(QStringLiteral("IDPRIMARY"), Variant(int(self)));
    Table.EnableControls();
}

void TWayBill::MoveUp()
{
    if (!IsOpened() || Table.IsEmpty())
        return;
    Table.CheckBrowseMode();
    // The first row in the display has no place above it.
    if (Table.RecNo() <= 1)
        return;
    const Field *f = Table.FieldByName(QStringLiteral("ROW_ORDER"));
    // With the orders 1, 2, 3, moving the third up asks for 2, and MoveRowToOrder pushes the
    // former 2 to 3. A missing order counts as 0.
    MoveRowToOrder((f->IsNull() ? 0 : f->AsInteger()) - 1);
}

void TWayBill::MoveDown()
{
    if (!IsOpened() || Table.IsEmpty())
        return;
    Table.CheckBrowseMode();
    // The last row in the display has no place below it, so its order number does not grow.
    if (Table.RecNo() >= Table.RecordCount())
        return;
    const Field *f = Table.FieldByName(QStringLiteral("ROW_ORDER"));
    MoveRowToOrder((f->IsNull() ? 0 : f->AsInteger()) + 1);
}

// Walks the other rows from the last to the first in the walk's order and moves the current
// (new) row after the first that passes.
void TWayBill::autoOrder(bool blank)
{
    // The row to be placed is Table's current one; it is left out of the comparison below by its
    // key.
    const qint64 self = idOf(Table, "IDPRIMARY");
    const int kind = Table.FieldByName(QStringLiteral("INVOICE_TYPE"))->AsInteger();
    OrderRow me;
    me.storage = idOf(Table, "ID_STORAGE");
    me.orgs = idOf(Table, "ID_ORGS");
    me.consignee = idOf(Table, "ID_CONSIGNEE");
    std::vector<OrderRow> others;
    for (FScan.First(); !FScan.Eof(); FScan.Next()) {
        OrderRow r;
        r.primary = idOf(FScan, "IDPRIMARY");
        if (r.primary == self)
            continue;
        r.storage = idOf(FScan, "ID_STORAGE");
        r.orgs = idOf(FScan, "ID_ORGS");
        r.consignee = idOf(FScan, "ID_CONSIGNEE");
        r.out = idOf(FScan, "ID_OUT_INVOICES") != 0;
        const Field *o = FScan.FieldByName(QStringLiteral("ROW_ORDER"));
        r.order = o->IsNull() ? 0 : o->AsInteger();
        others.push_back(r);
    }
    // For a blank row the walk goes by storage and then by order, so from the back it meets the
    // highest storage ID first rather than the last row of the trip.
    if (blank)
        std::stable_sort(others.begin(), others.end(), [](const OrderRow &a, const OrderRow &b) {
            return a.storage != b.storage ? a.storage < b.storage : a.order < b.order;
        });
    else
        std::stable_sort(others.begin(), others.end(), [](const OrderRow &a, const OrderRow &b) {
            // The same sequence as the display index, so the walk from the back goes up the list
            // as the user sees it.
            return a.order != b.order ? a.order < b.order : a.primary < b.primary;
        });
    auto passes = [&](const OrderRow &r) {
        // A blank row follows an outgoing invoice going to its organisation, or another kind of
        // row from its storage.
        if (blank)
            return r.out ? r.point() == me.orgs : r.storage == me.storage;
        if (r.out) {
            // Two outgoing invoices belong together by consignee if the new one has one, otherwise
            // by organisation: a new invoice for organisation 15 without consignee goes after the
            // lowest row that matches 15.
            if (kind == kindOut)
                return me.consignee ? r.consignee == me.consignee : r.orgs == me.orgs;
            // An incoming invoice is placed after a delivery to the place it is registered for; a
            // job, in the line below, accepts any outgoing row.
            if (kind == kindIn)
                return r.point() == me.storage;
            return true;
        }
        // Incoming rows and jobs are compared by storage: with the delivery point of a new
        // outgoing invoice, or with the storage of any other new row.
        return kind == kindOut ? r.storage == me.point() : r.storage == me.storage;
    };
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if (passes(*it)) {
            // If the match has order 3 and the new row 6, the new row gets 4 and the former 4 and
            // 5 become 5 and 6.
            MoveRowToOrder(it->order + 1);
            return;
        }
}

// Suggests where a blank row would belong: an outgoing row's organisation, an incoming row's
// storage. A row without an invoice gives 0, which InsertBlankRow refuses, so a choice has to be
// made.
qint64 TWayBill::BlankRowDefaultOrg() const
{
    if (!IsOpened() || Table.IsEmpty())
        return 0;
    if (idOf(Table, "ID_OUT_INVOICES"))
        return idOf(Table, "ID_ORGS");
    if (idOf(Table, "ID_IN_INVOICES"))
        return idOf(Table, "ID_STORAGE");
    return 0;
}

void TWayBill::InsertBlankRow(qint64 IDOrg, const QString &Text)
{
    if (!IsOpened())
        return;
    if (IDOrg == 0)
        throw ExceptionWarning(QStringLiteral("Необходимо выбрать склад"));
    Table.CheckBrowseMode();
    Table.DisableControls();
    try {
        Table.Append();
        // One ID goes into both columns, so the blank row can be matched by organisation as well
        // as by storage when it is ordered.
        put(Table, "ID_STORAGE", Variant(IDOrg));
        put(Table, "ID_ORGS", Variant(IDOrg));
        put(Table, "COMMENTS", shown(Variant(Text)));
        // The outer version is needed here, as no read transaction is open at this point.
        FillRowInfo();
        Table.Post();
    } catch (...) {
        if (Table.State() == dsInsert)
            Table.Cancel();
        Table.EnableControls();
        throw;
    }
    Table.EnableControls();
    if (FDM->Ini()->WayBillsAutoOrder())
        autoOrder(true);
}

bool TWayBill::DeleteCurrentRow()
{
    if (!IsOpened() || Table.IsEmpty())
        return false;
    if (GetConfirm(QStringLiteral("Удалить строку?")) != mrConfirmOk)
        return false;
    // The row leaves memory only; its stored counterpart is deleted by the next SaveDoc, which no
    // longer finds its ID among the rows.
    Table.Delete();
    SetDocIsChanged(true);
    ShowSummary();
    return true;
}

QList<QPair<int, qint64>> TWayBill::InvoiceRows() const
{
    QList<QPair<int, qint64>> out;
    if (!IsOpened())
        return out;
    MemDataSet c;
    // A cursor of its own keeps Table and FScan where they are; the cast is there because
    // CloneCursor takes a non-const table, while this method just reads.
    c.CloneCursor(const_cast<MemDataSet &>(Table));
    c.SetIndexFieldNames(kOrderIndex);
    for (c.First(); !c.Eof(); c.Next()) {
        if (const qint64 o = idOf(c, "ID_OUT_INVOICES"))
            out.append({int(kindOut), o});
        else if (const qint64 i = idOf(c, "ID_IN_INVOICES"))
            out.append({int(kindIn), i});
    }
    return out;
}

QList<qint64> TWayBill::OutInvoiceIDs() const
{
    QList<qint64> out;
    for (const auto &[kind, id] : InvoiceRows())
        if (kind == kindOut)
            out.append(id);
    return out;
}

qint64 TWayBill::CurrentInvoice(int InvoiceType) const
{
    if (!IsOpened() || Table.IsEmpty())
        return 0;
    // Any type other than outgoing reads the incoming column, and a row without that document
    // gives 0.
    return idOf(Table, InvoiceType == kindOut ? "ID_OUT_INVOICES" : "ID_IN_INVOICES");
}

void TWayBill::ShowSummary()
{
    WayBillTotals t;
    // A closed or empty sheet skips the walk and reports zero totals, so the display is refreshed
    // in that case too.
    if (IsOpened() && Table.RecordCount() > 0) {
        // Settles a row still being edited, so that its sums and places are counted.
        Table.CheckBrowseMode();
        MemDataSet &c = FScan;
        auto money = [&](const char *f) { const Field *x = c.FieldByName(QLatin1String(f)); return x->IsNull() ? Currency() : x->AsCurrency(); };
        auto num = [&](const char *f) { const Field *x = c.FieldByName(QLatin1String(f)); return x->IsNull() ? qint64(0) : x->AsLargeInt(); };
        for (c.First(); !c.Eof(); c.Next()) {
            t.Summ += money("SUMM");
            t.Summ1 += money("SUMM1");
            t.Summ2 += money("SUMM2");
            t.Summ3 += money("SUMM3");
            t.Cnt += num("CNT_FULL_BOXES");
            t.Cnt1 += num("CNT_FULL_BOXES1");
            t.Cnt2 += num("CNT_FULL_BOXES2");
            t.Cnt3 += num("CNT_FULL_BOXES3");
        }
    }
    // The totals are replaced in one step before the event, so a handler never sees a half-added
    // sum.
    FTotals = t;
    if (OnSummary)
        OnSummary();
}
