/*
 * Finds incoming invoices by text and copies the chosen one into the open receipt. The caller
 * checks the search with CheckLoadInInvoiceSearch, opens the invoice list, opens the rows of its
 * current invoice, and passes both tables to TransferInInvoiceToCash. Both reads go through
 * runLines, which copies the result into memory, so the transfer works on tables and not on open
 * cursors. The transfer writes header texts first and receipt rows after them.
 */
#include "LoadCashDocFromInInvoice.h"

#include "CashMarks.h"
#include "CashReceiptRows.h"
#include "DM.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "MDLPMarkCodes.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <cmath>

namespace {

const QString kSearchHeader = QStringLiteral("Запрос данных невозможен");

// get_balances is called for each invoice row; "left join ... on 1=1" keeps a row for which it
// returns nothing. The where clause is last on purpose, because LoadInInvoiceSearchLines continues
// it with "and (...)".
const char *const kSearchHead[] = {
    "select a.id,a.date_doc,a.number_doc,a.info_preq",
    ",a.id_storage,(select name from orgs where id = a.id_storage) as name_storage",
    ",a.id_orgs,(select name from orgs where id = a.id_orgs) as name_org",
    ",sum(b.quantity) as qnt",
    ",sum(b.quantity_dnmr) as qnt_dnmr",
    ",sum(bal.balance) as qnt_balance",
    ",sum(bal.balance_dnmr) as qnt_balance_dnmr",
    ",sum(get_rational_dbl(b.quantity,b.quantity_dnmr,-6)*b.price) as summary",
    ",sum(get_rational_dbl(bal.balance,bal.balance_dnmr,-6)*b.price) as summary_balance",
    ",sum(get_rational_dbl(b.quantity,b.quantity_dnmr,-6)*b.price_out) as summary_out",
    ",sum(get_rational_dbl(bal.balance,bal.balance_dnmr,-6)*b.price_out) as summary_balance_out",
    ",a.number_doc_orgs",
    ",a.info_org",
    ",a.info_storage",
    ",a.info_reason",
    " from in_invoices a join in_invoices_rows b on a.id = b.id_in_invoices",
    " left join get_balances(b.id) bal on 1=1",
    " where a.date_doc >= :dt   and a.id_storage = :id_storage",
};
// Every plain column of the select list has to be grouped here, so a column added to the head
// belongs in this list too. The two name subselects need no entry, as they depend only on the
// grouped id_storage and id_orgs.
const char *const kSearchTail[] = {
    "group by a.id,a.date_doc,a.number_doc,a.id_storage,a.id_orgs,a.number_doc_orgs,a.info_org,a.info_storage,a.info_reason,"
    "a.info_preq",
    "order by a.date_doc,a.id",
};
// marks_count is what the transfer uses to choose between one receipt row per code and one row
// with the quantity. The two mark lists are joined with line breaks.
const char *const kRows[] = {
    "select a.id",
    ",a.id_cards",
    ",a.quantity,a.quantity_dnmr,get_rational_norm_string(a.quantity,a.quantity_dnmr) as quantity_string",
    ",b.balance,b.balance_dnmr,get_rational_norm_string(b.balance,b.balance_dnmr) as balance_string",
    ",a.price,a.price_out",
    ",a.id_goods",
    ",a.nds",
    ",a.nds_out",
    ",cards.ismarking",
    ",(select name from goods where id = a.id_goods)  as name",
    ",(select list(barcode,ascii_char(13)||ascii_char(10)) from in_invoices_marks where id_in_invoices_rows = a.id) as marks_barcodes",
    ",(select list(sgtin,ascii_char(13)||ascii_char(10)) from in_invoices_marks where id_in_invoices_rows = a.id) as marks_sgtin",
    ",(select count(*) from in_invoices_marks where id_in_invoices_rows=a.id) as marks_count",
    "from in_invoices_rows a ",
    "left join cards on a.id_cards = cards.id",
    "left join get_balances(a.id) b on 1=1",
    "where a.id_in_invoices = :id",
    "order by  a.id",
};

QStringList loadLines(const char *const *b, const char *const *e)
{
    QStringList l;
    for (; b != e; ++b)
        l << QString::fromUtf8(*b);
    return l;
}

void runLines(fb::Transaction *tr, const QStringList &lines, const QList<QPair<QString, Variant>> &params, MemDataSet *dest)
{
    fb::WorkScope scope(tr);
    fb::Statement q(nullptr, tr);
    // The newline also separates tokens: many lines have no space at either end, and "a.info_preq"
    // would otherwise run into "order by".
    q.SetSQL(lines.join(QLatin1Char('\n')));
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    q.Execute();
    // The rows are copied while the cursor is open; the cursor is then closed before the commit.
    // dest is moved to its first row at the end so callers start there.
    fb::CopyQueryToMemDataSet(dest, &q);
    q.closeCursor();
    scope.Commit();
    dest->First();
}

} // namespace

QString CheckLoadInInvoiceSearch(const TLoadInInvoiceSearch &s)
{
    if (s.Storage == 0)
        return QStringLiteral("Не указан склад (торговая точка)!");
    if (s.Text.trimmed().isEmpty())
        return QStringLiteral("Не указан текст для поиска!");
    // This must pass before the statement is built: with no field ticked the condition would
    // become "and ()", which is not valid SQL.
    if (!(s.SearchID_DOC || s.SearchNumber_doc || s.SearchADV_FROM || s.SearchADV_TO || s.SearchADV_DOC_REASON || s.SearchInfoPreq))
        return QStringLiteral("Не указано ни одно из полей для поиска в приходных документах");
    return QString();
}

QStringList LoadInInvoiceSearchLines(const TLoadInInvoiceSearch &s)
{
    QStringList l = loadLines(std::begin(kSearchHead), std::end(kSearchHead));
    const QString op = s.TextType == 0 ? QStringLiteral("=") : QStringLiteral("containing");
    QStringList terms;
    // number_doc is cast to text so that it can be compared with the text parameter like the other
    // columns.
    const struct
    {
        bool on;
        const char *column;
    } fields[] = {{s.SearchNumber_doc, "cast(a.number_doc as varchar(1000)) "}, {s.SearchInfoPreq, "a.info_preq "},
                  {s.SearchID_DOC, "a.number_doc_orgs "},                         {s.SearchADV_FROM, "a.info_org "},
                  {s.SearchADV_TO, "a.info_storage "},                            {s.SearchADV_DOC_REASON, "a.info_reason "}};
    for (const auto &f : fields)
        if (f.on)
            terms << QString::fromLatin1(f.column) + op + QStringLiteral(" :PAR_VAL");
    // The brackets keep the "or" terms from escaping the date and storage limits. The default
    // boxes and partial search give "and (a.info_preq containing :PAR_VAL or a.info_reason
    // containing :PAR_VAL)".
    l << QStringLiteral("and (") + terms.join(QStringLiteral(" or ")) + QStringLiteral(")");
    l << loadLines(std::begin(kSearchTail), std::end(kSearchTail));
    return l;
}

// The lower date limit counts today as one of the days. For Today 45000.6 and DayCount 7 the time
// is cut off and dt is 45000 - 6 = 44994, seven dates in all. A DayCount below 1 is treated as 1.
// The text gets the same trim that the emptiness check uses.
QList<QPair<QString, Variant>> LoadInInvoiceSearchParams(const TLoadInInvoiceSearch &s, DateTime Today)
{
    return {{QStringLiteral("id_storage"), Variant(s.Storage)},
            {QStringLiteral("dt"), Variant::fromDateTime(std::floor(Today) - (std::max(1, s.DayCount) - 1))},
            {QStringLiteral("PAR_VAL"), Variant(s.Text.trimmed().toUpper())}};
}

void OpenLoadInInvoiceSearch(fb::Transaction *tr, const TLoadInInvoiceSearch &s, DateTime Today, MemDataSet *Result)
{
    runLines(tr, LoadInInvoiceSearchLines(s), LoadInInvoiceSearchParams(s, Today), Result);
}

void OpenLoadInInvoiceRows(fb::Transaction *tr, qint64 InvoiceID, MemDataSet *Rows)
{
    runLines(tr, loadLines(std::begin(kRows), std::end(kRows)), {{QStringLiteral("id"), Variant(InvoiceID)}}, Rows);
}

// The order of the tests matters: the balance is read only from an active list that has a current
// row. It looks at the summed numerators alone, without the denominators.
bool LoadInInvoiceCanTransfer(MemDataSet &List)
{
    return List.Active() && !List.IsEmpty() && List.FieldByName(QStringLiteral("qnt_balance"))->AsLargeInt() > 0;
}

// Fills whichever of the two codes is missing from the other; when both are present or both empty
// nothing changes. The SGTIN is split after its 14-character GTIN: "12345678901234XYZ" gives
// "011234567890123421XYZ".
void LoadInInvoiceMarkCodes(QString &Barcode, QString &Sgtin)
{
    if (Barcode.isEmpty() && !Sgtin.isEmpty()) {
        Barcode = QStringLiteral("01") + Sgtin.left(14) + QStringLiteral("21") + Sgtin.mid(14);
    } else if (Sgtin.isEmpty() && !Barcode.isEmpty()) {
        QString gtin, serial, batch, exp;
        MDLPDecodeMarkMed(Barcode, gtin, serial, batch, exp);
        // Both parts are required, so a barcode that decodes only partly leaves the SGTIN empty
        // instead of storing half of one.
        if (!gtin.isEmpty() && !serial.isEmpty())
            Sgtin = gtin + serial;
    }
}

// Rows must hold the rows of the invoice List stands on, since nothing here compares them. The
// target is passed by value but holds references, so the changes reach the desk's own receipt and
// header.
int TransferInInvoiceToCash(TCashTransferTarget d, const TLoadInInvoiceSearch &b, MemDataSet &List, MemDataSet &Rows)
{
    if (!List.Active() || List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не активна или пуста"));
        return 0;
    }
    auto L = [&List](const char *n) { return List.FieldByName(QString::fromLatin1(n))->AsString(); };
    // The order information replaces the header's value whatever boxes were ticked, but an empty
    // one leaves the header's text alone.
    if (!L("info_preq").isEmpty())
        d.Head.EditInfoPreq = L("info_preq");
    QStringList add;
    const struct
    {
        bool on;
        const char *field;
    } texts[] = {{b.SearchADV_DOC_REASON, "info_reason"}, {b.SearchID_DOC, "number_doc_orgs"}, {b.SearchNumber_doc, "number_doc"},
                 {b.SearchADV_FROM, "info_org"},          {b.SearchADV_TO, "info_storage"}};
    // Only ticked, non-empty fields are added, in the order of the array and not of the search.
    for (const auto &t : texts)
        if (t.on && !L(t.field).isEmpty())
            add << L(t.field);
    if (!add.isEmpty()) {
        const QString joined = add.join(QStringLiteral(" : "));
        // The new text goes in front: "A" and "B" added to an existing "C" give "A : B : C".
        d.Head.EditAddInfo = d.Head.EditAddInfo.isEmpty() ? joined : joined + QStringLiteral(" : ") + d.Head.EditAddInfo;
    }
    int count = 0;
    if (d.Receipt.ReceiptOpen()) {
        MemDataSet &t = d.Receipt.Table();
        auto F = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
        d.Receipt.DisableAutoShowSummary();
        // The destructor restores the summary on every way out, including an exception from a row.
        // Created after the summary is switched off, it first switches it on again and then shows
        // the total once for all rows.
        struct Restore
        {
            TCashReceipt &r;
            ~Restore()
            {
                r.EnableAutoShowSummary();
                r.ShowSumma();
            }
        } restore{d.Receipt};
        for (Rows.First(); !Rows.Eof(); Rows.Next()) {
            // Counts the invoice row before anything is posted, so a row whose codes are all in
            // the receipt already still counts, and a row with five codes counts once.
            ++count;
            auto R = [&Rows](const char *n) { return Rows.FieldByName(QString::fromLatin1(n)); };
            const qint64 row = R("id")->AsLargeInt();
            // Rounds the price to two decimals: 10.006 becomes 1000.6, then 1001, then 10.01.
            const Currency price = Currency::fromDouble(std::round(R("price_out")->AsCurrency().toDouble() * 100) / 100);
            // Adds one receipt row from the current invoice row. The card and goods IDs are set
            // before SetRecord is called; price and NDS are assigned after it, so the invoice's
            // values replace any it may have set. code and sgtin are given together or both null,
            // because sgtin is dereferenced whenever code is set; null leaves the mark fields
            // untouched.
            auto append = [&](TRational q, const QString *code, const QString *sgtin) {
                t.Append();
                F("ID")->SetAsLargeInt(row);
                F("ID_CARDS")->SetValue(R("id_cards")->Value());
                F("ID_GOODS")->SetValue(R("id_goods")->Value());
                d.Rows.SetRecord();
                F("PRICE")->SetAsCurrency(price);
                d.Rows.SetQuantity(q);
                F("NDS")->SetValue(R("nds_out")->Value());
                if (code) {
                    F("MARKS_BARCODES")->SetValue(code->isEmpty() ? Variant::null() : Variant(*code));
                    F("MARKS_SGTIN")->SetValue(sgtin->isEmpty() ? Variant::null() : Variant(*sgtin));
                }
                t.Post();
            };
            // For a marked row the number of codes decides, not the invoice quantity: quantity 3
            // with two codes gives two receipt rows of 1.
            if (R("marks_count")->AsInteger() != 0) {
                MemDataSet marks;
                DM()->ReadQuery(&marks, QStringLiteral("select * from in_invoices_marks where id_in_invoices_rows = :id"), {Variant(row)});
                for (marks.First(); !marks.Eof(); marks.Next()) {
                    QString code = marks.FieldByName(QStringLiteral("BARCODE"))->AsString().trimmed();
                    QString sgtin = marks.FieldByName(QStringLiteral("SGTIN"))->AsString().trimmed();
                    // Done before the duplicate test, so that a mark stored only as an SGTIN is
                    // compared by its rebuilt barcode.
                    LoadInInvoiceMarkCodes(code, sgtin);
                    // An empty code cannot be compared and is appended with Null in the mark
                    // field. A duplicate skips just that code; the row's other codes still go in.
                    if (!code.isEmpty() && d.Marks.MARK_BARCODEISInTable(code, false)) {
                        CreateHintW(QStringLiteral("Данная марка уже присутствует в чеке"), code);
                        continue;
                    }
                    append(MakeRational(1, 1), &code, &sgtin);
                }
            } else {
                const int dn = R("quantity_dnmr")->AsInteger();
                // A stored denominator of 0 means a whole number here: quantity 5 becomes 5/1.
                append(MakeRational(R("quantity")->AsLargeInt(), dn == 0 ? 1 : dn), nullptr, nullptr);
            }
        }
    }
    // With no open receipt the loop never runs, so the warning is shown even though the header
    // texts above may have changed.
    if (count > 0)
        CreateHintI(QStringLiteral("Перенесено в чек позиций: ") + QString::number(count));
    else
        CreateHintW(QStringLiteral("Не найдено подходящих товаров для переноса в чек."), QStringLiteral("Не добавлено ни одной позиции!"));
    return count;
}
