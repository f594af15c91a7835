/*
 * Turns the differences between a counted inventory sheet and the books into an outgoing invoice
 * for shortages and an incoming one for surpluses. Run checks the sheet, settles with the user
 * what happens to uncounted rows, then locks the sheet and its lots, recomputes the lines and
 * hands them to write. The header checks and the line computation are shared by Check, the
 * confirmation and the final pass, so all three apply the same rules. Both invoices and their
 * links to the sheet are saved in one transaction, and those links later mark the sheet as
 * applied.
 */
#include "InventoryInvoices.h"

#include "CalcFieldsOff.h"
#include "DM.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "Field.h"
#include "Formatting.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "InventorySheet.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QElapsedTimer>
#include <QThread>
#include <map>
#include <optional>

namespace {

const QString kNoSheet = QStringLiteral("Не указана инвентарная ведомость");
const QString kApplied = QStringLiteral("Накладные по этой ведомости уже оформлены: ");
const QString kNothing = QStringLiteral("В ведомости нет ни недостач, ни излишков: накладные не нужны");
const QString kOutRefused = QStringLiteral("Расходная накладная недостач не сохранена: ");
const QString kInRefused = QStringLiteral("Приходная накладная излишков не сохранена: ");
const QString kHeld = QStringLiteral("Ведомость оформляется на другом рабочем месте; повторите через несколько секунд");
const QString kLotsHeld =
    QStringLiteral("Партии товаров ведомости сейчас изменяются на другом рабочем месте; повторите через несколько секунд");
// In Firebird "with lock" holds the selected record until the transaction ends, so the lock lasts
// through both saves up to the commit or rollback.
const QString kLockSheet = QStringLiteral("select id from inventories where id = :id with lock");
// The sheet's lots, ascending (the order every issuing save locks lots in), and the lock of one.
const QString kSheetLots = QStringLiteral(
    "select distinct id_in_invoices_rows from inventories_rows\n"
    "where id_inventories = :id and id_in_invoices_rows is not null\n"
    "order by 1");
const QString kLockLot = QStringLiteral("select id from in_invoices_rows where id = :id with lock");

// The refusal without a reason names the setting and where it is set.
QString noReason(const char *kind)
{
    // The full setting name is built once and used twice: inside the sentence with its first
    // letter lowered ("Не указано основание для ..."), and unchanged in quotes as the caption to
    // look for. The kind is a UTF-8 genitive plural such as "расходных".
    const QString setting = QStringLiteral("Основание для %1 накладных по результатам инвентаризации").arg(QString::fromUtf8(kind));
    return QStringLiteral("Не указано ") + setting.left(1).toLower() + setting.mid(1)
           + QStringLiteral(": укажите его в Установки → Документы → Инвентаризация → \"") + setting + QStringLiteral("\"");
}

// A sheet still being counted: its status named, and what to do.
QString stillCounted(const Variant &status)
{
    // The stored status counts from 0 while the list of names has its first state at index 1,
    // hence the shift: 0 and null both give item 1, 1 gives item 2. A number outside the list
    // falls back to item 1, so the message still names a state.
    const int item = status.isNullOrEmpty() ? 1 : int(status.toInt64()) + 1;
    const QStringList &items = TInventorySheet::StatusItems();
    const QString name = item > 0 && item < items.size() ? items.at(item) : items.value(1);
    return QStringLiteral("Ведомость в состоянии «") + name
           + QStringLiteral("»: пересчет не закончен. Закончите его, выберите статус «") + items.value(2)
           + QStringLiteral("» и нажмите «Оформить накладные» снова");
}

// Every row of the sheet with goods, with its lot's own purchase price and rate.
const QString kRows = QStringLiteral(
    "select r.id, r.id_in_invoices_rows, r.id_goods, r.name, r.seria, r.shelf_life, r.barcode, r.id_producers,\n"
    "  r.price, r.nds, r.price_in, r.nds_in, r.place_cap,\n"
    "  r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr,\n"
    "  l.price as lot_price, l.nds as lot_nds\n"
    "from inventories_rows r\n"
    "  left join in_invoices_rows l on l.id = r.id_in_invoices_rows\n"
    "where r.id_inventories = :id and r.id_goods is not null\n"
    "order by r.id");

// The book balance now (every document up to this moment) of every lot the sheet's rows with
// goods name, each lot once, in one statement.
const QString kBalancesNow = QStringLiteral(
    "select l.lot, b.balance, b.balance_dnmr\n"
    "from (select distinct r.id_in_invoices_rows as lot from inventories_rows r\n"
    "  where r.id_inventories = :id and r.id_goods is not null and r.id_in_invoices_rows is not null) l\n"
    "  left join get_balances(l.lot, cast('3000-01-01' as timestamp)) b on 1 = 1");

// The sheet's rows with goods never counted.
const QString kUncounted = QStringLiteral(
    "select count(*) from inventories_rows where id_inventories = :id and id_goods is not null and balance_real is null");

// The marks of the sheet's rows; SOLD when the code already left the lot on an outgoing invoice.
const QString kMarks = QStringLiteral(
    "select m.id_inventories_rows, m.barcode, m.sgtin, m.boxnumber,\n"
    "  m.balance_part, m.balance_part_dnmr, m.balance_real_part, m.balance_real_part_dnmr,\n"
    "  iif(exists (select 1 from out_invoices_marks om join out_invoices_rows o on o.id = om.id_out_invoices_rows\n"
    "    where om.barcode_hash = m.barcode_hash and o.id_in_invoices_rows = r.id_in_invoices_rows), 1, 0) as sold\n"
    "from inventories_marks m join inventories_rows r on r.id = m.id_inventories_rows\n"
    "where r.id_inventories = :id\n"
    "order by m.id");

// The invoices linked to a sheet, outgoing first, each with its number and date, and who
// applied the sheet when.
const QString kLinked = QStringLiteral(
    "select 0, o.number_doc, o.date_doc, u.name, l.regdt from inventories_invoices l\n"
    "  join out_invoices o on o.id = l.id_out_invoices left join db_users u on u.id = l.id_db_users\n"
    "  where l.id_inventories = :id\n"
    "union all\n"
    "select 1, i.number_doc, i.date_doc, u.name, l.regdt from inventories_invoices l\n"
    "  join in_invoices i on i.id = l.id_in_invoices left join db_users u on u.id = l.id_db_users\n"
    "  where l.id_inventories = :id");

// One link row per invoice: write fills one of the two invoice ids and passes null for the other,
// which is why kLinked joins each kind separately.
const QString kLink = QStringLiteral("insert into inventories_invoices (id_inventories, id_in_invoices, id_out_invoices) "
                                     "values (:sheet, :inv_in, :inv_out)");

// Reads a quantity stored as numerator and denominator columns. A null numerator gives 0, and a
// null or zero denominator counts as 1, so 5 with null is 5 whole units and 1 with 2 is half a
// unit.
TRational rational(const Variant &num, const Variant &den)
{
    if (num.isNullOrEmpty())
        return RationalInit(0);
    const qint64 d = den.isNullOrEmpty() ? 1 : den.toInt64();
    return MakeRational(num.toInt64(), d == 0 ? 1 : int(d));
}

TRational rational(const Field *num, const Field *den) { return rational(num->Value(), den->Value()); }

QString quantityText(TRational q) { return RationalToString(q, true); }

} // namespace

// Lists the differing lines for a message, one per text line with the difference always taken as
// the larger side minus the smaller. At most ten are written out to keep the dialog readable; with
// 12 lines, ten are shown and the last text line says that 2 more remain.
QString InventoryLinesText(const std::vector<TInventoryInvoices::Line> &lines)
{
    QStringList out;
    const int shown = qMin(int(lines.size()), 10);
    for (int i = 0; i < shown; ++i) {
        const TInventoryInvoices::Line &l = lines[size_t(i)];
        const TRational diff = l.Shortage() ? l.Book - l.Counted : l.Counted - l.Book;
        out << QStringLiteral("«") + l.Name + QStringLiteral("»")
                   + (l.Seria.trimmed().isEmpty() ? QString() : QStringLiteral(", серия ") + l.Seria.trimmed())
                   + (l.Shortage() ? QStringLiteral(": недостача ") : QStringLiteral(": излишек ")) + quantityText(diff)
                   + QStringLiteral(" (по учету ") + quantityText(l.Book) + QStringLiteral(", по факту ")
                   + quantityText(l.Counted) + QLatin1Char(')');
    }
    if (int(lines.size()) > shown)
        out << QStringLiteral("и еще позиций: ") + QString::number(int(lines.size()) - shown);
    return out.join(QStringLiteral("\r\n"));
}

// The two save steps are replaceable functions; these defaults build a saver over the document and
// make it work inside the caller's transaction through Outer. The savers are kept in members
// because Run still needs them after the commit, for AfterOuterCommit.
TInventoryInvoices::TInventoryInvoices(TDM *dm, qint64 sheet) : FDM(dm), FSheet(sheet)
{
    SaveOut = [this](OutInvoiceDocument &d, fb::Transaction *tr) {
        FOutSaver = std::make_unique<OutInvoiceSaver>(d);
        FOutSaver->Outer = tr;
        return FOutSaver->SaveInvoice();
    };
    SaveIn = [this](InInvoiceDocument &d, fb::Transaction *tr) {
        FInSaver = std::make_unique<InInvoiceSaver>(d);
        FInSaver->Outer = tr;
        return FInSaver->Save();
    };
}

// Defined here, where the headers of the documents and savers held by the unique_ptr members are
// included, as deleting them needs complete types.
TInventoryInvoices::~TInventoryInvoices() = default;

// Returns the linked invoices as one comma-separated text, and an empty text means the sheet has
// not been applied; checkHeader relies on that. appliedBy is optional and receives the user and
// time.
QString TInventoryInvoices::AppliedInvoices(TDM *dm, qint64 sheet, QString *appliedBy)
{
    MemDataSet linked;
    uib::UIBReadQueryDB(&linked, kLinked, {Variant(sheet)}, dm->GetDB());
    QStringList names;
    for (linked.First(); !linked.Eof(); linked.Next()) {
        const bool incoming = linked.Fields(0)->AsInteger() == 1;
        names << (incoming ? QStringLiteral("приходная накладная № ") : QStringLiteral("расходная накладная № "))
                     + linked.Fields(1)->AsString() + QStringLiteral(" от ")
                     + FormatDateTime(QStringLiteral("dd.mm.yyyy"), linked.Fields(2)->AsDateTime());
        // The first link that has a user name wins; later links, and a text the caller already put
        // there, are left alone.
        if (appliedBy && appliedBy->isEmpty() && !linked.Fields(3)->IsNull())
            *appliedBy = linked.Fields(3)->AsString().trimmed() + QStringLiteral(", ")
                         + FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), linked.Fields(4)->AsDateTime());
    }
    return names.join(QStringLiteral(", "));
}

// Resolves the reason setting to an id in doc_reasons, or 0 when the setting is blank or names no
// existing reason. Callers treat 0 as "not set".
qint64 TInventoryInvoices::reasonOf(const QString &setting) const
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return 0;
    // A setting that parses as a number is looked up by id alone, so "12" means id 12 and is not
    // tried as a code. Other text is matched by code, with the lowest id taken when several
    // reasons share it.
    bool isId = false;
    const qint64 id = text.toLongLong(&isId);
    const Variant found =
        isId ? uib::UIBQueryValueDB(QStringLiteral("select id from doc_reasons where id = :id"), {Variant(id)}, FDM->GetDB())
             : uib::UIBQueryValueDB(QStringLiteral("select first 1 id from doc_reasons where code = :code order by id"),
                                    {Variant(text)}, FDM->GetDB());
    return found.isNullOrEmpty() ? 0 : found.toInt64();
}

// Always returns false so that callers can refuse and leave in one statement. An empty text is a
// silent refusal: nothing is shown and MSGResult stays empty, which is how a cancelled dialog
// ends.
bool TInventoryInvoices::refuse(const QString &text)
{
    MSGResult = text;
    if (!NoDialog && !text.isEmpty())
        CreateHintW(text, TInventorySheet::Caption());
    return false;
}

// Gives the lines whose counted quantity differs from the present book balance, one per lot, plus
// one per counted row without a lot. Uncounted rows are treated as FUncounted says, so that must
// be settled before the call. Without a transaction the method opens its own for reading, which
// lives until it returns.
std::vector<TInventoryInvoices::Line> TInventoryInvoices::Lines(fb::Transaction *tr, int *uncountedRows)
{
    std::unique_ptr<fb::WorkScope> own;
    if (!tr) {
        own = std::make_unique<fb::WorkScope>(FDM->GetDB(), false);
        tr = own->transaction();
    }
    fb::StatementSet st;
    MemDataSet rows;
    fb::ReadQuery(&rows, tr, kRows, {Variant(FSheet)});
    // The books are read as they are now, not from the balance copied into the sheet, so documents
    // saved since the sheet was filled do not turn into false differences.
    std::map<qint64, TRational> bookOf;
    for (const fb::VarArr &b : st.Rows(tr, kBalancesNow, {Variant(FSheet)}))
        bookOf.emplace(b[0].toInt64(), rational(b[1], b[2]));
    auto f = [&rows](const char *name) { return rows.FieldByName(QLatin1String(name)); };
    std::vector<Line> lines;
    std::map<qint64, size_t> byLot;
    std::map<qint64, int> countedRowsOfLot;
    int uncounted = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const qint64 lot = f("ID_IN_INVOICES_ROWS")->IsNull() ? 0 : f("ID_IN_INVOICES_ROWS")->AsLargeInt();
        const bool counted = !f("BALANCE_REAL")->IsNull();
        if (!counted)
            ++uncounted;
        // Never counted: its book balance stands (kept) or nothing was found of it (written off).
        const TRational count = counted ? rational(f("BALANCE_REAL"), f("BALANCE_REAL_DNMR"))
                                : FUncounted == Uncounted::WriteOff ? RationalInit(0)
                                                                     : rational(f("BALANCE"), f("BALANCE_DNMR"));
        // A row without a lot has nothing in the books, so its book balance is 0 and what was
        // counted becomes a surplus. Each such row stays a line of its own, since there is no lot
        // to merge by.
        if (lot == 0) {
            // An uncounted row without a lot is skipped whatever FUncounted says; under Keep its
            // sheet balance would otherwise be set against a book balance of 0 and come out as a
            // surplus.
            if (!counted)
                continue;
            Line l;
            l.Row = f("ID")->AsLargeInt();
            l.Name = f("NAME")->AsString();
            l.Seria = f("SERIA")->AsString();
            l.Book = RationalInit(0);
            l.Counted = count;
            lines.push_back(l);
            continue;
        }
        // Under write-off an uncounted row counts as counted with 0. Without this, a lot with no
        // counted rows would be dropped by the filter below and never written off.
        if (counted || FUncounted == Uncounted::WriteOff)
            ++countedRowsOfLot[lot];
        // Rows of one lot are merged, because the book balance is known per lot and not per row.
        // Name, series and row id come from the lot's first row.
        auto it = byLot.find(lot);
        if (it == byLot.end()) {
            Line l;
            l.Lot = lot;
            l.Row = f("ID")->AsLargeInt();
            l.Name = f("NAME")->AsString();
            l.Seria = f("SERIA")->AsString();
            l.Book = bookOf.at(lot);
            l.Counted = count;
            byLot.emplace(lot, lines.size());
            lines.push_back(l);
        } else {
            // Suppose the lot's book balance is 10 and its two rows hold 4 and 6 in the sheet; the
            // first is counted as 3 and the second not at all. Keep gives 3 + 6 = 9, a shortage of
            // 1; WriteOff gives 3 + 0 = 3, a shortage of 7.
            lines[it->second].Counted = lines[it->second].Counted + count;
        }
    }
    std::vector<Line> result;
    result.reserve(lines.size());
    for (const Line &l : lines) {
        // A lot none of whose rows was counted (and kept) is left as the books have it.
        if (l.Lot != 0 && countedRowsOfLot[l.Lot] == 0)
            continue;
        // Equal quantities need no document, so what remains is either a shortage or a surplus;
        // checkLines and write depend on there being no third case.
        if (!(l.Counted == l.Book))
            result.push_back(l);
    }
    if (uncountedRows)
        *uncountedRows = uncounted;
    return result;
}

// Returns the reason why the sheet cannot be applied, or an empty text. The order matters for the
// message: a missing sheet first, then invoices already issued, and only then an unfinished count.
QString TInventoryInvoices::checkHeader(fb::Transaction *tr)
{
    fb::StatementSet st;
    const std::vector<fb::VarArr> head =
        FSheet == 0 ? std::vector<fb::VarArr>{}
                    : st.Rows(tr, QStringLiteral("select id, doc_status from inventories where id = :id"), {Variant(FSheet)});
    if (head.empty())
        return kNoSheet;
    QString who;
    const QString applied = AppliedInvoices(FDM, FSheet, &who);
    if (!applied.isEmpty())
        return kApplied + applied + (who.isEmpty() ? QString() : QStringLiteral(" (оформил ") + who + QLatin1Char(')'));
    const Variant status = head.front()[1];
    // Only status 1 lets the sheet through; null is treated as still being counted.
    if (status.isNullOrEmpty() || status.toInt64() != 1)
        return stillCounted(status);
    return QString();
}

// Returns a refusal for the computed lines, or an empty text when they can be written. A reason is
// demanded only for the kind of invoice that is needed: a sheet with shortages alone passes
// without a reason for incoming invoices.
QString TInventoryInvoices::checkLines(const std::vector<Line> &lines)
{
    bool shortage = false, surplus = false;
    for (const Line &l : lines) {
        shortage = shortage || l.Shortage();
        surplus = surplus || !l.Shortage();
    }
    if (!shortage && !surplus)
        return kNothing;
    if (shortage && reasonOf(FDM->Ini()->InventarrsOsnov()) == 0)
        return noReason("расходных");
    if (surplus && reasonOf(FDM->Ini()->InventarPROsnov()) == 0)
        return noReason("приходных");
    return QString();
}

// Reports what would stop the sheet now, without locking or writing. Uncounted rows are taken by
// the current FUncounted, and the answer can change afterwards, so Run repeats both checks itself.
QString TInventoryInvoices::Check()
{
    fb::WorkScope scope(FDM->GetDB(), false);
    const QString refusal = checkHeader(scope.transaction());
    if (!refusal.isEmpty())
        return refusal;
    return checkLines(Lines(scope.transaction()));
}

// The three word forms are passed in the order many, one, few, so that the verb and pronoun agree
// with the number: for 1 the text reads "1 строка не пересчитана: списать её остаток ...".
QString TInventoryInvoices::UncountedQuestion(int uncounted)
{
    return QString::number(uncounted) + QLatin1Char(' ')
           + WordFormByNumber(uncounted, QStringLiteral("строк не пересчитаны"), QStringLiteral("строка не пересчитана"),
                              QStringLiteral("строки не пересчитаны"))
           + QStringLiteral(": списать ") + WordFormByNumber(uncounted, QStringLiteral("их"), QStringLiteral("её"), QStringLiteral("их"))
           + QStringLiteral(" остаток как недостачу или оставить как есть?");
}

// Settles FUncounted and asks for the final confirmation; false means the user cancelled. With
// NoDialog nothing is asked and the method returns true.
bool TInventoryInvoices::ask(int uncounted)
{
    // Ask is replaced by Keep before any question, so Lines never meets Ask. When no dialog is
    // possible, uncounted rows therefore keep their balance and are not written off.
    FUncounted = UncountedRows == Uncounted::Ask ? Uncounted::Keep : UncountedRows;
    if (uncounted > 0 && UncountedRows == Uncounted::Ask && !NoDialog) {
        const int answer = GetConfirm(UncountedQuestion(uncounted),
                                      QStringLiteral("Оставить как есть"), QStringLiteral("Списать как недостачу"),
                                      QStringLiteral("Отмена"), TInventorySheet::Caption());
        // The answer 1 belongs to the second caption (write off) and 5 to the first (keep).
        // Anything else, including closing the dialog by cancel, stops the run.
        if (answer == 1)
            FUncounted = Uncounted::WriteOff;
        else if (answer == 5)
            FUncounted = Uncounted::Keep;
        else
            return false;
    }
    if (!Confirm || NoDialog)
        return true;
    // Computed after the choice above, because Lines reads FUncounted. These lines only feed the
    // confirmation text; Run computes them again under the locks.
    const std::vector<Line> lines = Lines();
    if (!checkLines(lines).isEmpty())
        return true;   // the refusal follows
    int shortages = 0, surpluses = 0;
    TRational out = RationalInit(0), in = RationalInit(0);
    for (const Line &l : lines) {
        if (l.Shortage()) {
            ++shortages;
            out = out + (l.Book - l.Counted);
        } else {
            ++surpluses;
            in = in + (l.Counted - l.Book);
        }
    }
    QString text = QStringLiteral("Будут оформлены:");
    if (shortages > 0)
        text += QStringLiteral("\r\n- расходная накладная недостач: позиций ") + QString::number(shortages) + QStringLiteral(", единиц ")
                + quantityText(out);
    if (surpluses > 0)
        text += QStringLiteral("\r\n- приходная накладная излишков: позиций ") + QString::number(surpluses) + QStringLiteral(", единиц ")
                + quantityText(in);
    text += QStringLiteral("\r\n\r\n") + InventoryLinesText(lines) + QStringLiteral("\r\n\r\nОформить накладные?");
    return GetConfirm(text, QString(), QStringLiteral("Оформить"), QStringLiteral("Отмена"), TInventorySheet::Caption()) == 1;
}

// Returns true when the invoices are committed, with their ids in OutID and InID; an id stays 0
// when that kind was not needed. On a refusal both are 0 and MSGResult holds the text, which is
// empty after a cancel.
bool TInventoryInvoices::Run()
{
    MSGResult.clear();
    OutID = InID = 0;
    QString refusal;
    int uncounted = 0;
    {
        // This first check has its own short scope, closed before the dialogs, so no transaction
        // stays open while the user is thinking.
        fb::WorkScope scope(FDM->GetDB(), false);
        refusal = checkHeader(scope.transaction());
        if (refusal.isEmpty())
            uncounted = uib::UIBQueryValue(kUncounted, {Variant(FSheet)}, scope.transaction()).toInt();
    }
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (!ask(uncounted))
        return refuse(QString());

    // One unit of work: the sheet's header locked first (another workstation's apply of the same
    // sheet is waited for), checked again under the lock, then both invoices and the links.
    fb::WorkScope scope(FDM->GetDB(), true);
    fb::Transaction *tr = scope.transaction();
    if (!lock(tr, kLockSheet, FSheet))
        return refuse(kHeld);
    // Needed although the same check passed before the dialogs: another workstation may have
    // applied the sheet or changed its status while the user was answering or this run was waiting
    // for the lock.
    refusal = checkHeader(tr);
    if (!refusal.isEmpty())
        return refuse(refusal);
    // The sheet's lots too, so that a sale saved meanwhile is either in the balances read next
    // or waits for this apply.
    {
        fb::StatementSet st;
        for (const fb::VarArr &lot : st.Rows(tr, kSheetLots, {Variant(FSheet)}))
            if (!lock(tr, kLockLot, lot[0].toInt64()))
                return refuse(kLotsHeld);
    }
    // Read only once the lots are locked. Lines from the confirmation could be out of date by now,
    // and writing them would correct the books by the wrong quantity.
    const std::vector<Line> lines = Lines(tr);
    refusal = checkLines(lines);
    if (!refusal.isEmpty())
        return refuse(refusal);
    try {
        if (!write(tr, lines))
            return false;   // refused, the transaction rolls back with the scope
        scope.Commit();
    } catch (const Exception &e) {
        // An exception may arrive when OutID is already set, for example from the incoming save or
        // a link. The rollback removes that invoice, so its id must not be reported.
        OutID = InID = 0;
        return refuse(e.message());
    }
    // After the commit: the balances of the lots, the lists' refresh, the savers' scripts.
    if (FOutSaver)
        FOutSaver->AfterOuterCommit();
    // A saver exists only if its default save function ran, so it can be null when there were no
    // surpluses or the function was replaced.
    if (FInSaver)
        FInSaver->AfterOuterCommit();
    // The documents are closed last, since the savers were built over them and have just finished
    // their work after the commit.
    if (FOut)
        FOut->CloseInvoice(true);
    if (FIn)
        FIn->CloseInvoice(true);
    return true;
}

// Tries to lock one record, pausing 50 ms between attempts, and gives up once more than LockWaitMs
// has passed. The time is checked after a failed attempt, so at least one attempt is made whatever
// the limit. LockBusy, when set, is called before each pause.
bool TInventoryInvoices::lock(fb::Transaction *tr, const QString &sql, qint64 id)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            FLocks.Rows(tr, sql, {Variant(id)});
            return true;
        } catch (const EDatabaseError &) {
            // Held by another workstation's save: waited for, then given up.
            if (waited.elapsed() > LockWaitMs)
                return false;
            if (LockBusy)
                LockBusy();
            QThread::msleep(50);
        }
    }
}

// Builds both invoices in memory from the lines, then saves and links them inside tr. It never
// commits: false or an exception leaves the rollback to the caller's scope. The sheet must already
// be locked and checked, as its header row is taken without a test for absence.
bool TInventoryInvoices::write(fb::Transaction *tr, const std::vector<Line> &lines)
{
    fb::StatementSet st;
    const fb::VarArr head =
        st.Rows(tr, QStringLiteral("select id_storage, date_doc from inventories where id = :id"), {Variant(FSheet)}).front();
    const qint64 storage = head[0].isNullOrEmpty() ? 0 : head[0].toInt64();
    // Both invoices carry the sheet's date. A sheet without one gets today, with floor cutting off
    // the time of day.
    const DateTime date = head[1].isNullOrEmpty() ? std::floor(dt::Now()) : head[1].toDateTime();
    const bool purchasePrice = FDM->Ini()->InventarZakupINPR();

    MemDataSet rows;
    fb::ReadQuery(&rows, tr, kRows, {Variant(FSheet)});
    // A line knows only its sheet row id, so this map leads back to the record in rows. The loop
    // below moves there first, and the f() reads that follow then give that row's fields.
    std::map<qint64, int> recOf;   // sheet row -> record
    std::map<qint64, std::vector<qint64>> rowsOfLot;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const qint64 row = rows.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        recOf[row] = rows.RecNo();
        if (!rows.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->IsNull())
            rowsOfLot[rows.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt()].push_back(row);
    }
    auto f = [&rows](const char *name) { return rows.FieldByName(QLatin1String(name)); };

    // The codes of each sheet row: those the count did not find (not sold meanwhile), and those
    // found beyond the book.
    struct Codes
    {
        std::vector<fb::VarArr> Missing, Found;
    };
    std::map<qint64, Codes> codes;
    for (const fb::VarArr &m : st.Rows(tr, kMarks, {Variant(FSheet)})) {
        // A code is missing when the books hold at least one whole pack of it, the count found
        // none and it has not been sold. It is found when the books hold exactly 0 and the count
        // more. A code with a book part of 1/2 goes into neither list, counted or not.
        const TRational book = rational(m[4], m[5]);
        const bool counted = !m[6].isNullOrEmpty() && rational(m[6], m[7]) > RationalInit(0);
        if (!(book < RationalInit(1)) && !counted && (m[8].isNullOrEmpty() || m[8].toInt64() == 0))
            codes[m[0].toInt64()].Missing.push_back(m);
        else if (book == RationalInit(0) && counted)
            codes[m[0].toInt64()].Found.push_back(m);
    }
    // Attaches a code to the current record of rowsTable through IDPRIMARY and raises that row's
    // MARKS_COUNT. The invoice row must therefore be the current one when this is called.
    auto putMark = [](MemDataSet &marks, MemDataSet &rowsTable, const fb::VarArr &m) {
        marks.Append();
        marks.FieldByName(QStringLiteral("IDPRIMARY"))->SetValue(rowsTable.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
        marks.FieldByName(QStringLiteral("BARCODE"))->SetValue(m[1]);
        if (!m[2].isNullOrEmpty())
            marks.FieldByName(QStringLiteral("SGTIN"))->SetValue(m[2]);
        if (!m[3].isNullOrEmpty())
            marks.FieldByName(QStringLiteral("BOXNUMBER"))->SetValue(m[3]);
        marks.Post();
        rowsTable.Edit();
        Field *count = rowsTable.FieldByName(QStringLiteral("MARKS_COUNT"));
        count->SetAsInteger(count->AsInteger() + 1);
        rowsTable.Post();
    };

    FOut = std::make_unique<OutInvoiceDocument>(FDM);
    FIn = std::make_unique<InInvoiceDocument>(FDM);
    OutInvoiceDocument &out = *FOut;
    out.NoDialog = true;
    InInvoiceDocument &in = *FIn;
    in.NoDialog = true;
    bool outOpen = false, inOpen = false;
    const qint64 outReason = reasonOf(FDM->Ini()->InventarrsOsnov());
    const qint64 inReason = reasonOf(FDM->Ini()->InventarPROsnov());
    std::vector<Line> shortages, surpluses;

    for (const Line &l : lines) {
        rows.SetRecNo(recOf.at(l.Row));
        if (l.Shortage()) {
            shortages.push_back(l);
            // The invoice is started at the first line of its kind, so a sheet with surpluses
            // alone never starts an outgoing one.
            if (!outOpen) {
                out.IDStorage = storage;
                out.IDDocReason = outReason;
                if (!out.NewInvoice())
                    return refuse(kOutRefused + out.MSGResult);
                out.DateDoc = date;
                out.IDOrg = storage;
                out.OnOrgChosen();
                out.IDDocReason = outReason;
                out.SetInvoiceDateShipping(date);
                // The totals are shown once, when every row is in, not after each.
                out.SetAutoShowSumma(false);
                outOpen = true;
            }
            const TRational q = l.Book - l.Counted;
            out.AddRow(l.Lot, q);
            // The codes the count did not find, as many whole packs as leave.
            qint64 packs = q.Numerator / qMax<qint64>(1, q.Denominator);
            // The pack counter is shared by all sheet rows of the lot, as the invoice has one row
            // for them. A shortage of 5/2 gives 5 / 2 = 2 codes at most, and one of 1/2 gives
            // none.
            for (qint64 row : rowsOfLot[l.Lot])
                for (const fb::VarArr &m : codes[row].Missing)
                    if (packs-- > 0)
                        putMark(out.CDSMarks, out.TaThis, m);
        } else {
            surpluses.push_back(l);
            if (!inOpen) {
                in.IDStorage = storage;
                in.IDDocReason = inReason;
                if (!in.NewInvoice())
                    return refuse(kInRefused + in.MSGResult);
                in.DateDoc = date;
                in.IDOrg = storage;
                in.SetIDDocReason(inReason);
                in.SetAutoShowSumma(false);
                inOpen = true;
            }
            const TRational q = l.Counted - l.Book;
            // The lot's own purchase price (the row's copy of it when the lot has none).
            const Variant lotPrice = !f("LOT_PRICE")->IsNull() ? f("LOT_PRICE")->Value() : f("PRICE_IN")->Value();
            const Variant lotNds = !f("LOT_NDS")->IsNull() ? f("LOT_NDS")->Value() : f("NDS_IN")->Value();
            const Variant priceOut = f("PRICE")->Value();
            // Purchase pricing needs both the setting and a known price. With a lot price of 80
            // and a sheet price of 100, PRICE becomes 80 and PRICE_OUT 100; otherwise both become
            // 100. The tax rate in NDS follows the same choice, falling back to the sheet's rate
            // when the lot has none.
            const bool atPurchase = purchasePrice && !lotPrice.isNullOrEmpty();
            MemDataSet &t = in.TaThis;
            t.Append();
            auto set = [&t](const char *name, const Variant &v) {
                // Empty values are not assigned, so the field keeps what the appended record gave
                // it.
                if (!v.isNullOrEmpty())
                    t.FieldByName(QLatin1String(name))->SetValue(v);
            };
            // The row's calculated fields (balances, limits, markups) are not computed after each
            // field up to the prices: none of their handlers reads them. The price handlers read
            // the row's limits (MAXPRICE_OUT), so the fields are computed once before the prices
            // are set and, from there, as every field changes.
            std::optional<doctools::CalcFieldsOff> off(std::in_place, in.CalcFieldsDisabled);
            set("ID_GOODS", f("ID_GOODS")->Value());
            set("NAME", f("NAME")->Value());
            t.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(q.Numerator);
            t.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetValue(RationalDenominatorToVar(q));
            set("SERIA", f("SERIA")->Value());
            set("SHELF_LIFE", f("SHELF_LIFE")->Value());
            set("BarCode", f("BARCODE")->Value());
            set("ID_PRODUCERS", f("ID_PRODUCERS")->Value());
            set("PLACE_CAP", f("PLACE_CAP")->Value());
            set("NDS", atPurchase && !lotNds.isNullOrEmpty() ? lotNds : f("NDS")->Value());
            set("NDS_OUT", f("NDS")->Value());
            t.SetDisplayRecord(0);   // another record, computed while still off
            off.reset();
            t.SetDisplayRecord(-1);  // the row itself, computed
            set("PRICE", atPurchase ? lotPrice : priceOut);
            set("PRICE_OUT", priceOut);
            // Posted before the codes are added, because putMark reads the row's key and then
            // edits and posts the same record again.
            t.Post();
            // A lot's surplus takes the found codes of all its sheet rows, while a line without a
            // lot takes only those of its own row.
            const std::vector<qint64> own = l.Lot ? rowsOfLot[l.Lot] : std::vector<qint64>{l.Row};
            for (qint64 row : own)
                for (const fb::VarArr &m : codes[row].Found)
                    putMark(in.CDSMarks, in.TaThis, m);
        }
    }

    if (outOpen)
        out.SetAutoShowSumma(true);
    if (inOpen)
        in.SetAutoShowSumma(true);
    if (outOpen) {
        out.SetDocIsChanged(true);
        // A save that reports success but leaves no document id is also a refusal, as there would
        // be nothing to link to the sheet.
        if (!SaveOut(out, tr) || out.ActiveID() == 0)
            return refuse(kOutRefused + out.MSGResult + QStringLiteral("\r\n") + InventoryLinesText(shortages));
        OutID = out.ActiveID();
        if (AfterFirstSave)
            AfterFirstSave();
    }
    if (inOpen) {
        in.SetDocIsChanged(true);
        if (!SaveIn(in, tr) || in.ActiveID() == 0) {
            // The outgoing invoice was saved in the same transaction and goes with it, so its id
            // is withdrawn before the refusal.
            OutID = 0;
            return refuse(kInRefused + in.MSGResult + QStringLiteral("\r\n") + InventoryLinesText(surpluses));
        }
        InID = in.ActiveID();
    }
    // The links are written in the same transaction as the invoices. AppliedInvoices reads them,
    // so once they are committed a second run on this sheet is refused.
    if (OutID != 0)
        st.Rows(tr, kLink, {Variant(FSheet), Variant::null(), Variant(OutID)});
    if (InID != 0)
        st.Rows(tr, kLink, {Variant(FSheet), Variant(InID), Variant::null()});
    return true;
}
