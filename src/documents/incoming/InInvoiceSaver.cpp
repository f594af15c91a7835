/*
 * Stores an incoming invoice, or deletes it, in a single database transaction and then does the
 * follow-up work that needs the committed data. Save runs Check first, which reads and may ask the
 * user but writes nothing; an empty answer from it lets Save go on to Write or Delete. These two
 * put the transaction into FTR, which the helpers for rows, lot prices and marks use together with
 * FStatements, so the helpers work only between the opening of the scope and its commit. New IDs
 * are copied back into the document's datasets. Balances, barcodes, the script and the remembered
 * settings follow in afterCommit, at once or through AfterOuterCommit when an outer transaction is
 * in charge.
 */
#include "InInvoiceSaver.h"

#include "ActiveProcessUnit.h"
#include "AddInfoTypesUnit.h"
#include "AppIniFile.h"
#include "Balances.h"
#include "CommandRunner.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DocSaveTools.h"
#include "DateTime.h"
#include "DocNumbering.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "Formatting.h"
#include "GoodsHooks.h"
#include "InInvoiceDocument.h"
#include "InInvoiceWriter.h"
#include "IssueLots.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <unordered_map>

using namespace docsave;

namespace {

using fb::VarArr;


// The lot columns in the order of the statement, each with the row field that fills it.
const char *const kLotColumns[][2] = {
    {"seria", "SERIA"}, {"price_first", "PRICE_FIRST"}, {"price_registry", "PRICE_REGISTRY"},
    {"certificate", "CERTIFICATE"}, {"analize", "ANALIZE"}, {"id_producers", "ID_PRODUCERS"},
    {"id_certifiers", "ID_CERTIFIERS"}, {"id_certifiers_analize", "ID_CERTIFIERS_ANALIZE"},
    {"date_certificate", "DATE_CERTIFICATE"}, {"date_analize", "DATE_ANALIZE"},
    {"customs_declaration", "CUSTOMS_DECLARATION"}, {"date_passport", "DATE_PASSPORT"}, {"passport", "PASSPORT"},
    {"gost", "GOST"}, {"grade", "GRADE"}, {"reg_number", "REG_NUMBER"}, {"name_original", "NAME_ORIGINAL"},
    {"name_producer_original", "NAME_PRODUCER_ORIGINAL"}, {"name_certifier_original", "NAME_CERTIFIER_ORIGINAL"},
    {"name_analizer_original", "NAME_ANALIZER_ORIGINAL"}, {"name_country_original", "NAME_COUNTRY_ORIGINAL"},
    {"action_lab", "ACTION_LAB"}, {"shelf_life", "SHELF_LIFE"}, {"shelf_life_certificate", "SHELF_LIFE_CERTIFICATE"},
    {"barcode", "BarCode"}, {"gtin", "GTIN"}, {"date_producer_out", "date_producer_out"},
    {"article_card", "ARTICLE_CARD"},
};

// Builds one statement that both creates and updates a lot. The parameter order is a contract with
// writeRows, which passes the lot number twice (:id and :lot_owner), then the row, the goods and
// the two flags, then the values of kLotColumns. For a lot 50 made by row 7, saving row 9 on it
// finds owner 7 and keeps it; for a new lot the inner select gives null and the saving row becomes
// the owner.
QString lotSQL()
{
    QString cols = QStringLiteral("id,id_in_invoices_rows,id_goods,ismarking,individual_order");
    // A lot keeps the row that made it: a row on another row's lot (a secondary receipt or a
    // return) does not take the lot over, or the lot's price and first receipt would change.
    QString vals = QStringLiteral(":id,coalesce((select c.id_in_invoices_rows from cards c where c.id = :lot_owner),"
                                  "cast(:id_in_invoices_rows as bigint)),:id_goods,:ismarking,:individual_order");
    // Names and parameters grow in the same pass, so column and value cannot get out of step. A
    // new lot column needs just an entry in kLotColumns, as writeRows walks the same table for the
    // values.
    for (const auto &c : kLotColumns) {
        cols += QLatin1Char(',') + QLatin1String(c[0]);
        vals += QStringLiteral(",:") + QLatin1String(c[0]);
    }
    // A null id matches no stored lot, so the statement inserts; a known id updates that lot.
    // Either way returning(id) gives the lot number that writeRows puts into the row.
    return QStringLiteral("update or insert into cards(") + cols + QStringLiteral(") values(") + vals
           + QStringLiteral(") matching(id) returning(id)");
}

// Assigns a row field without running its change handler (the stored IDs are no edit).
void setQuietly(Field *f, qint64 value)
{
    // The handler is moved aside and put back rather than copied. The explicit nullptr is needed
    // because a moved-from std::function may still hold something callable.
    auto handler = std::move(f->OnChange);
    f->OnChange = nullptr;
    f->SetAsLargeInt(value);
    f->OnChange = std::move(handler);
}

// A list of codes separated by ";" or ",", compared without case.
bool codeListed(const QString &list, const QString &code)
{
    // Both separators may be mixed and empty parts are skipped: in "10; 20,,30" the code "20" is
    // found, since the spaces around each item are trimmed before the comparison.
    const QStringList items = list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    for (const QString &item : items)
        if (item.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The source lots of the rows of the outgoing document that holds outRow (at most limit of its
// rows), each as the row's own read gives it (0: none), read at once; the goods of those rows
// that exist are recorded as found. A check over a transfer's thousand rows reads them in one
// statement instead of two a row.
std::unordered_map<qint64, qint64> readSourceRows(CheckReads &reads, qint64 outRow, qint64 limit)
{
    // Works from a single outgoing row: its document is looked up first, then that document's rows
    // are read. An empty map is a valid answer, as Check reads any row it does not find here by
    // itself.
    std::unordered_map<qint64, qint64> lots;
    const Variant doc =
        reads.Value(QStringLiteral("select id_out_invoices from out_invoices_rows where id = :id"), {outRow});
    if (doc.isNullOrEmpty())
        return lots;
    // The left joins keep outgoing rows whose incoming row or goods no longer exist; an inner join
    // would drop them and make Check ask for each one again.
    for (const auto &r : reads.Rows(QStringLiteral("select first (:n) o.id, r.id_cards, g.id from out_invoices_rows o left join "
                                                   "in_invoices_rows r on r.id = o.id_in_invoices_rows left join goods g on "
                                                   "g.id = o.id_goods where o.id_out_invoices = :doc"),
                                    {limit, doc})) {
        // The 0 is stored on purpose: it tells Check that the row was read and has no source lot,
        // which differs from a row absent from the map.
        lots[r[0].toInt64()] = r[1].isNullOrEmpty() ? 0 : r[1].toInt64();
        // Goods that were not found are not recorded, so Check still tests them through Missing
        // and can refuse the row.
        if (!r[2].isNullOrEmpty())
            reads.Found("goods", r[2].toInt64());
    }
    return lots;
}

} // namespace

// The document is used in place, not copied: Save leaves its message, IDs and number there, and
// SaveInvoice reads MSGResult after the call. The document must therefore outlive the saver.
InInvoiceSaver::InInvoiceSaver(InInvoiceDocument &doc) : DocSaverBase(doc.DM(), "in_invoices"), FDoc(doc) {}

InInvoiceSaver::~InInvoiceSaver() = default;

// Returns an empty string when the save may go on, otherwise the text of the refusal. The order
// matters: hard refusals on the header and the rows come before most of the questions, so the user
// is not asked about prices in a document that cannot be saved anyway. The walk over the rows
// changes the dataset's order, its position and the totals display, and all three are put back
// before any later return.
QString InInvoiceSaver::Check(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    TDM *dm = d.DM();
    TMyDBIniFile *ini = dm->Ini();
    // 1, 2.
    if (!d.TaThis.Active())
        return QStringLiteral("Таблица в накладной не открыта");
    if (d.CheckMode)
        return QStringLiteral("Вы находитесь в режиме сверки количества и штрихкодов, сохранение невозможно.");
    // A question: OK goes on, anything else (and NoDialog) refuses with the refusal text.
    auto confirmed = [&d](const QString &question) { return !d.NoDialog && GetConfirm(question) == 1; };
    // 3. Pricing by alternative groups for the listed reasons.
    const QString reasonCode =
        d.IDDocReason ? uib::UIBQueryValueDB(QStringLiteral("select code from doc_reasons where id = :id"), {d.IDDocReason}, db)
                            .toString()
                      : QString();
    // A control value of 0 switches this check off, 2 refuses outright and any other value asks.
    // It applies only to reasons named in the setting, and a document already marked as checked
    // passes.
    if (!d.NacAltGrChecked && ini->NacAltGrControl() != 0 && !reasonCode.isEmpty()
        && codeListed(ini->NacAltGrControlOsnIn(), reasonCode)) {
        if (ini->NacAltGrControl() == 2)
            return QStringLiteral("Необходимо произвести расценку по альт.группам и фикс.ценам, сохранение невозможно!");
        if (!confirmed(QStringLiteral("Не произведена расценка по альт.группам и фикс.ценам.\rСохранить без расценки?")))
            return QStringLiteral("Не произведена расценка по альт.группам и фикс.ценам.");
    }
    // 4-6. A reference is wrong when its ID names no row.
    CheckReads reads(db);
    auto missing = [&reads](const char *table, qint64 id) { return reads.Missing(table, id); };
    // Each of the three references is tested twice, for zero and then against its table, so that a
    // value not chosen and a value that no longer exists give different texts.
    if (!d.IDStorage)
        return QStringLiteral("Необходимо указать склад");
    if (missing("orgs", d.IDStorage))
        return QStringLiteral("Неверно выбран склад!");
    if (!d.IDOrg)
        return QStringLiteral("Необходимо указать поставщика!");
    if (missing("orgs", d.IDOrg))
        return QStringLiteral("Неверно выбран поставщик!");
    if (!d.IDDocReason)
        return QStringLiteral("Необходимо указать основание в накладной!");
    if (missing("doc_reasons", d.IDDocReason))
        return QStringLiteral("Неверно выбрано основание в накладной!");
    // 7.
    if (d.CheckPolicy && !d.CheckPolicy(QStringLiteral("OPER:IN_INVOICES:EDIT")))
        return QStringLiteral("У данного пользователя нет доступа к данной операции");
    // 8. Rewriting an older saved document.
    if (d.ActiveID() && !(d.IsAdmin && d.IsAdmin())) {
        // The document may supply its own current day; without that the local clock is used, with
        // floor cutting off the time so that whole days are compared.
        const bool today = d.DateDoc == (d.Today ? d.Today() : std::floor(dt::Now()));
        // Without a policy handler this right counts as absent, so a user who is not an
        // administrator may then rewrite only documents of the current day.
        const bool oldDate = d.CheckPolicy && d.CheckPolicy(QStringLiteral("OPER:IN_INVOICES:EDIT:OLD_DATE"));
        // Being today's document or holding the right for old dates is not enough: both
        // minimum-date checks of the reasons lookup must pass as well.
        if (!((today || oldDate) && dm->RefLookups().Reasons.CheckMinDateDocsEdit(d.DateDoc, false) && dm->RefLookups().Reasons.CheckMinDateSeeDoc(d.DateDoc)))
            return QStringLiteral("Ограничение доступа к старым документам");
    }
    // 9, 10.
    if (d.DateDoc == 0)
        return QStringLiteral("Пустая дата накладной");
    // These two flags turn the lot check below around, and a return is also left out of the markup
    // check.
    const bool isReturn = dm->RefLookups().Reasons.IsReturn(d.IDDocReason), isTransfer = dm->RefLookups().Reasons.IsTransfer(d.IDDocReason);

    // 12. The counters over the rows, in the dataset's own order.
    MemDataSet &t = d.TaThis;
    const QString oldIndex = t.IndexFieldNames();
    // The current row is remembered by IDPRIMARY because the walk moves the cursor. With no rows
    // there is nothing to read, and 0 means that no position is restored.
    qint64 selected = t.RecordCount() ? t.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() : 0;
    t.SetIndexFieldNames(QString());
    const bool oldAuto = d.AutoShowSumma();
    // Keeps the totals from being shown again while the cursor passes over every row; the former
    // setting returns after the walk.
    d.SetAutoShowSumma(false);
    const QString minPercentText = ini->ConfirmSmallPercentInInInvoice().trimmed();
    bool minOk = false;
    // The setting may use a decimal comma: "12,5" becomes 12.5. Text that is not a number leaves
    // minOk false, and the row test then uses 0 as the limit; an empty text switches the markup
    // check off.
    const double minPercent = QString(minPercentText).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&minOk);
    // The rows are only counted here and the questions come after the walk, so the user answers
    // once per kind of remark and not once per row. One row can raise several counters.
    int wrongLots = 0, zeroPrices = 0, regDiffers = 0, regLower = 0, aboveMax = 0, aboveRegMax = 0, smallMarkup = 0,
        badSeries = 0;
    bool negative = false;
    QString refusal;
    FieldsByName f(t);   // each field looked up once for all rows
    std::unordered_map<qint64, qint64> sourceLots;   // outgoing row -> its lot, read ahead
    bool sourceRowsRead = false;
    for (t.First(); refusal.isEmpty() && !t.Eof(); t.Next()) {
        const qint64 goods = f("ID_GOODS")->AsLargeInt();
        const qint64 outRow = f("ID_OUT_INVOICES_ROWS")->AsLargeInt();
        // The read-ahead is done at most once, at the first row that has an outgoing row, and a
        // single-row invoice skips it. The limit is twice the row count, so 500 rows read at most
        // 1000 outgoing rows; a row from another outgoing document falls back to its own query
        // below.
        if (outRow && !sourceRowsRead && t.RecordCount() > 1) {
            sourceRowsRead = true;
            sourceLots = readSourceRows(reads, outRow, 2 * qint64(t.RecordCount()));
        }
        if (!goods || missing("goods", goods)) {
            // A saved row whose goods left the goods book since it was chosen.
            refusal = QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(goods);
            break;
        }
        // A null quantity is treated like zero. The walk stops at the first such row, so the text
        // is shown with that row selected.
        if (f("QUANTITY")->IsNull() || f("QUANTITY")->AsLargeInt() == 0) {
            refusal = QStringLiteral("Удалите из накладной строки с нулевыми количествами!");
            // The window shows this row selected.
            selected = f("IDPRIMARY")->AsLargeInt();
            break;
        }
        qint64 sourceLot = 0;
        // A row found in the map needs no query even when its lot is 0. With no outgoing row both
        // branches are skipped and sourceLot stays 0, which exempts the row from the lot check.
        if (auto known = sourceLots.find(outRow); outRow && known != sourceLots.end()) {
            sourceLot = known->second;
        } else if (outRow) {
            const Variant v = reads.Value(QStringLiteral("select r.id_cards from out_invoices_rows o join "
                                                         "in_invoices_rows r on r.id = o.id_in_invoices_rows where o.id = :id"),
                                          {outRow});
            sourceLot = v.isNullOrEmpty() ? 0 : v.toInt64();
        }
        const qint64 lot = f("ID_CARDS")->AsLargeInt();
        // The condition groups as (isReturn || isTransfer) ? … : …. A return or transfer must keep
        // the source lot, a primary receipt must not reuse it. With source lot 50, a transfer row
        // on lot 51 is counted and so is a primary row on lot 50.
        if (isReturn || isTransfer ? (sourceLot != 0 && lot != sourceLot) : (sourceLot != 0 && lot == sourceLot))
            ++wrongLots;
        // One negative value among the three is enough, and one such row decides for the whole
        // document: this is a flag and not a count, so its question names no number.
        if (f("BALANCE_FUTURE")->AsLargeInt() < 0 || f("BALANCE_FUTURE_CARDS")->AsLargeInt() < 0
            || f("BALANCE_FUTURE_STORAGE")->AsLargeInt() < 0)
            negative = true;
        const Currency priceOut = f("PRICE_OUT")->AsCurrency(), rp = f("PRICE_RP")->AsCurrency(),
                       reg = f("PRICE_REGISTRY")->AsCurrency(), maxOut = f("MAXPRICE_OUT")->AsCurrency(),
                       maxReg = f("MAXPRICE_OUT_REG")->AsCurrency();
        if (priceOut == Currency())
            ++zeroPrices;
        // A row can count here and in the next test too: with 100 in PRICE_RP and 120 in
        // PRICE_REGISTRY both counters rise, with 120 and 100 only this one does. Each has its own
        // setting and question.
        if (rp != reg)
            ++regDiffers;
        if (rp < reg)
            ++regLower;
        // A zero maximum means that no limit is set. A price equal to the maximum passes: with a
        // limit of 100, a price of 100 is accepted and 100.01 is counted.
        if (maxOut != Currency() && maxOut < priceOut)
            ++aboveMax;
        if (maxReg != Currency() && maxReg < priceOut)
            ++aboveRegMax;
        // The limit itself counts as too small: at 12.5 a markup of 12.5 is counted and 12.6 is
        // not.
        if (!d.DisablePriceWarnings && !minPercentText.isEmpty() && !isReturn
            && f("PERCENT")->AsFloat() <= (minOk ? minPercent : 0))
            ++smallMarkup;
        if (f("ID_BS")->AsLargeInt() != 0)
            ++badSeries;
    }
    // The order is restored before the row is looked up, so the cursor ends on the right record in
    // the user's own sorting. After a zero-quantity refusal, selected holds the faulty row instead
    // of the former one.
    t.SetIndexFieldNames(oldIndex);
    if (selected)
        d.FindRecord(QStringLiteral("IDPRIMARY"), QString::number(selected));
    d.SetAutoShowSumma(oldAuto);
    // The refusal waits until here, and is not returned from inside the loop, so that the
    // dataset's state is restored first.
    if (!refusal.isEmpty())
        return refusal;

    // 13-22.
    if (!d.ActiveID() && t.RecordCount() == 0)
        return QStringLiteral("Новая накладная пуста, сохранение невозможно!");
    // Wrong lots are refused without a question, unlike the remarks on balances and prices that
    // follow.
    if (wrongLots >= 1)
        return isReturn || isTransfer
                   ? QStringLiteral("Неверные номера карточек во вторичном приходе: они должны повторять номера карт, с "
                                    "которых они сгенерированы")
                   : QStringLiteral("Неверные номера карточек в первичном приходе: повторяют номера карт, с которых они "
                                    "сгенерированы");
    // With NoDialog set, confirmed gives false, so an unattended save is refused here and at each
    // later question that applies.
    if (negative && !confirmed(QStringLiteral("Появятся отрицательные остатки! Вы хотите продолжить?")))
        return QStringLiteral("Появятся отрицательные остатки");
    if (ini->ConfirmNullPricesInInvoice() && zeroPrices >= 1
        && !confirmed(QStringLiteral("Некоторые товары имеют нулевую отпускную цену. Позиций: ") + QString::number(zeroPrices)))
        return QStringLiteral("Некоторые товары имеют нулевую отпускную цену");
    if (!d.DisablePriceWarnings && ini->ConfirmPriceRegInInvoice() && regDiffers >= 1
        && !confirmed(QStringLiteral("Некоторые товары имеют цену реестра справочную, отличающуюся от данных по накладной "
                                     "поставщика. Позиций: ")
                      + QString::number(regDiffers)))
        return QStringLiteral("Некоторые товары имеют цену реестра справочиную, отличающуюся от данных по накладной "
                              "поставщика. Позиций: ")
               + QString::number(regDiffers);
    // The same text serves as question and as refusal. The result is empty when the setting is
    // off, when nothing was counted or when the user agreed; otherwise the caller returns it as
    // the answer of Check.
    auto askCount = [&confirmed](bool on, int count, const QString &text) {
        const QString full = text + QString::number(count);
        return on && count >= 1 && !confirmed(full) ? full : QString();
    };
    QString r;
    if (!(r = askCount(!d.DisablePriceWarnings && ini->ConfirmPriceRegInInvoice1(), regLower,
                       QStringLiteral("Некоторые товары имеют цену реестра в накладной поставщика выше, чем справочная. "
                                      "Позиций: ")))
             .isEmpty())
        return r;
    if (!(r = askCount(ini->ConfirmMaxPricesInInvoice(), aboveMax,
                       QStringLiteral("Некоторые товары имеют отпускную цену выше максимальной. Позиций: ")))
             .isEmpty())
        return r;
    if (!(r = askCount(ini->ConfirmMaxPricesRegInInvoice(), aboveRegMax,
                       QStringLiteral("Некоторые товары имеют отпускную цену выше максимальной от цены реестра. Позиций: ")))
             .isEmpty())
        return r;
    // DisablePriceWarnings and returns need no test here, because the walk did not count their
    // rows and the counter is still 0.
    if (!(r = askCount(!minPercentText.isEmpty(), smallMarkup,
                       QStringLiteral("Некоторые товары имеют наценку меньше или равную минимальной (") + minPercentText
                           + QStringLiteral("). Позиций: ")))
             .isEmpty())
        return r;
    if (ini->ConfirmBadSeriaInInvoice() && badSeries >= 1
        && !confirmed(QStringLiteral("Найдены товары с замечаниями по забраковке. Позиций: ") + QString::number(badSeries)
                      + QStringLiteral("\r\nПродолжить?")))
        return QStringLiteral("Некоторые товары имеют замечания по забраковке. Позиций: ") + QString::number(badSeries);
    return QString();
}

// Returns false with the reason in MSGResult. True can also come with a text there, namely the
// warnings of afterCommit, which SaveInvoice shows as a non-fatal error. A null db means the
// document's own database.
bool InInvoiceSaver::Save(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    if (!db)
        db = d.DB();
    // A text left from an earlier save would otherwise be reported as the result of this one.
    d.MSGResult.clear();
    AfterCommitWarning = false;
    // Must come before Check and before the row count below, so that both see only the rows that
    // remain.
    DropRowsWithoutGoods(d.TaThis, d.CalcFieldsDisabled);
    const QString refusal = Check(db);
    if (!refusal.isEmpty()) {
        d.MSGResult = refusal;
        return false;
    }
    TActiveProcess active;
    const qint64 oldId = d.ActiveID();
    // Saving a stored document that has no rows left is how it gets deleted. A new document
    // without rows does not reach this point, as Check refuses it.
    const bool deleting = oldId && d.TaThis.RecordCount() == 0;
    SaveWait wait(OnStage, deleting);
    const bool ok = deleting ? Delete(db) : Write(db);
    wait.Restore();
    if (!ok)
        return false;
    // Inside an outer transaction the data is not final yet, so the follow-up work has to wait
    // until the owner of that transaction calls AfterOuterCommit. A deletion does not take this
    // way and is followed up at once.
    if (Outer && !deleting) {
        // Kept because Write has already set the document's ID by now; 0 here later tells
        // AfterOuterCommit that the document was new.
        FPendingOldId = oldId;
        return true;
    }
    afterCommit(oldId, !oldId);
    if (deleting) {
        d.TaThis.Close();
        d.CDSMarks.EmptyDataSet();
        CreateHint(QStringLiteral("Накладная удалена"), QString(), -1, mtInformation);
    }
    return true;
}

// Removes the rows, then the lots they owned, then the header. The document's own ID and its
// deletion lists change only after the commit, so a failure leaves them as they were.
bool InInvoiceSaver::Delete(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    const qint64 id = d.ActiveID();
    try {
        stage(QStringLiteral("Удаление документа"));
        fb::WorkScope scope(db ? db : d.DB(), true);
        FTR = scope.transaction();
        // The lots the document's rows own, kept past the rows' deletion.
        const auto owned = rows(QStringLiteral("select c.id from in_invoices_rows r join cards c on c.id = r.id_cards "
                                               "and c.id_in_invoices_rows = r.id where r.id_in_invoices = :id"),
                                {id});
        InInvoiceWriter writer(FTR, FStatements);
        // The rows must go first: the lot deletion below spares every lot that some row still
        // uses, and this document's rows would otherwise count as users.
        writer.DeleteRowsOf(id);
        // A lot that rows of other documents still use stays, even though the row that made it is
        // gone.
        for (const auto &lot : owned)
            run(QStringLiteral("delete from cards c where c.id = :id and not exists (select 1 from in_invoices_rows r "
                               "where r.id_cards = c.id)"),
                {lot[0]});
        writer.DeleteHeader(id);
        // The kept statements belong to this transaction, so they are dropped before it ends; the
        // failure path does the same.
        FStatements.clear();
        scope.Commit();
        FTR = nullptr;
        // With the ID at 0 the document counts as not stored, and afterCommit recalculates the
        // balances for the old ID only.
        d.FActiveID = 0;
        d.TaThisDEL.EmptyDataSet();
        d.CDSMarksDel.EmptyDataSet();
        return true;
    } catch (const Exception &e) {
        FStatements.clear();
        FTR = nullptr;
        d.MSGResult = QStringLiteral("Ошибка при удалении накладной: ") + e.message();
        return false;
    }
}

// Writes header, additional values, rows with their lots, and marks, in that order because each
// part needs the ID of the one before. A new and a stored document differ only in how the header
// is prepared. Any Exception ends in MSGResult and a false result, with the document's ID set
// back.
bool InInvoiceSaver::Write(fb::Database *db)
{
    InInvoiceDocument &d = FDoc;
    const qint64 oldId = d.ActiveID();
    QString drawn;
    try {
        fb::WorkScope scope = writeScope(db ? db : d.DB());
        FTR = scope.transaction();
        stage(QStringLiteral("Шапка документа"));
        qint64 id = oldId;
        // A new document without a number draws it here, the counter held until the commit.
        if (!oldId && d.NumberDoc.trimmed().isEmpty() && FDisableGens)
            drawn = TDocNumbering(db ? db : d.DB()).DrawDocNumber(FTR, dtInInvoice, d.IDStorage, d.DateDoc, d.IDDocReason);
        // A drawn number stays in this local value until the commit succeeds, so a failed save
        // does not leave it in the document.
        const QString number = drawn.isEmpty() ? d.NumberDoc.trimmed() : drawn;
        InInvoiceWriter writer(FTR, FStatements);
        // The header's columns, new or stored alike; a new one adds its storage, its time and
        // doc_status 0.
        auto header = [&](bool isNew) {
            TInInvoiceHeader h;
            // An empty number is stored as null, and one that is not an integer as 0: "15" gives
            // 15, "A-15" gives 0.
            h.number_doc = number.isEmpty() ? Variant::null() : Variant(StrToIntDef(number, 0));
            h.number_doc_orgs = nzText(d.NumberDocOrgs);
            h.date_doc = Variant::fromDateTime(d.DateDoc);
            h.date_doc_orgs = nzDate(d.DateDocOrgs);
            h.date_fact_orgs = nzDate(d.DateFactOrgs);
            h.number_fact_orgs = nzText(d.NumberFactOrgs);
            if (isNew)
                h.id_storage = nzId(d.IDStorage);
            h.id_doc_reasons = nzId(d.IDDocReason);
            h.pay_deadline = nzDate(d.PayDeadline);
            h.id_orgs = nzId(d.IDOrg);
            h.id_orgs_consignor = nzId(d.IDConsignor);
            h.id_orgs_agent = Variant::null();
            h.date_shipping = nzDate(d.DateShipping);
            h.info_org = nzText(d.InfoOrg);
            h.info_storage = nzText(d.InfoStorage);
            h.info_reason = nzText(d.InfoReason);
            if (isNew) {
                // Dates count in days, so subtracting the date leaves the time as a fraction:
                // 18:00 is 0.75.
                h.time_doc = Variant::fromDateTime(dt::Now() - dt::DateOf(dt::Now()));
                h.doc_status = Variant(0);
            }
            h.id_in_orgs_contracts = nzId(d.FID_CONTRACTS);
            h.cash_serial_num = nzText(d.FCashSerialNumber);
            h.cash_session = nzText(d.FCashSession);
            h.cash_number_doc = nzId(d.FCashNumberDoc);
            h.id_import_invoices = nzId(d.IDImportInvoice);
            h.info_preq = nzText(d.InfoPreq.trimmed());
            h.id_orgs_source_of_finance = nzId(d.IDFinance);
            return h;
        };
        if (oldId) {
            bool locked = false;
            try {
                // The two failures mean different things: an exception is reported as a document
                // held by another user, a false result as a document no longer in the database.
                locked = writer.LockHeader(oldId);
            } catch (const Exception &) {
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" заблокирован другим пользователем!\r\rВозможно, он сейчас сохраняется.\r"
                                                 "Повторите операцию позже."));
            }
            if (!locked)
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" не найден в базе!\r\rВозможно, он был кем-то удален только что.\r"
                                                 "Сохранение невозможно"));
            // The stored lots are locked as an issuing save locks them: a sale from them waits
            // for this save (and this one for it), and the check below reads what it committed.
            std::vector<qint64> lots;
            // The values collected are IDs of incoming rows, not of cards: outgoing rows refer to
            // the incoming row they issue from, so that is what has to be locked.
            for (const auto &r : rows(QStringLiteral("select id from in_invoices_rows where id_in_invoices = :id"), {oldId}))
                lots.push_back(r[0].toInt64());
            stock::LockLots(FTR, FStatements, lots, LotLockWaitMs);
            // A receipt is never moved past an issue from its lots (re-saving under its own or
            // an earlier day is always possible): the refusal names the goods, the lot and the
            // earliest issue, and nothing is written.
            const Variant late = run(QStringLiteral("select receipt_after_issue_text(id, null, cast(:date_doc as date)) "
                                                    "from in_invoices where id = :id and date_doc < cast(:date_doc as date)"),
                                     {Variant::fromDateTime(std::floor(d.DateDoc)), oldId});
            // The query gives a row only when the date moves forward. With a stored day 10, a new
            // day 12 asks for the text, while day 10 or 8 selects nothing and the save goes on.
            if (!late.isNullOrEmpty())
                throw Exception(late.toString());
            // A stored document has status 2 while it is being rewritten and gets 1 as the last
            // write before the commit.
            writer.SetStatus(oldId, 2);
            writer.UpdateHeader(oldId, header(false));
        } else {
            id = writer.InsertHeader(header(true));
        }
        // From here on id is valid for both branches; the additional values and the rows refer to
        // the header, so it has to exist first.
        writeAdvValues(id, !oldId, FDoc.AdvInfoValues);
        writeRows(id);
        for (d.CDSMarksDel.First(); !d.CDSMarksDel.Eof(); d.CDSMarksDel.Next())
            writer.DeleteMark(d.CDSMarksDel.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        // The stored totals: the sums of the document's rows.
        writer.StoreRowTotals(id);
        // Set after the rows, marks and totals, so the status changes only when everything else
        // has been written.
        writer.SetStatus(id, 1);
        FStatements.clear();
        scope.Commit();
        FTR = nullptr;
        // The document takes its ID only after the commit; before that a new document would point
        // to a row that might never exist.
        d.FActiveID = id;
        // The document keeps the number it held.
        d.NewNumber.Forget();
        if (!drawn.isEmpty())
            d.NumberDoc = drawn;
        // Both lists are emptied only now, since until the commit the database still holds the
        // rows and marks they name.
        d.TaThisDEL.EmptyDataSet();
        d.CDSMarksDel.EmptyDataSet();
        return true;
    } catch (const Exception &e) {
        FStatements.clear();
        FTR = nullptr;
        d.FActiveID = oldId;
        // The engine's English text of a row or lot another workstation holds goes to the log.
        d.MSGResult = TDocNumbering::IsLockConflict(e) ? stock::DocHeldText(e.message()) : e.message();
        return false;
    }
}

// Deletes the removed rows, then writes each remaining row with its lot, lot prices and marks, and
// puts the new IDs back into the dataset. It needs the header's ID and an open transaction in FTR.
// An exception passes through to Write, after the dataset's settings have been restored.
void InInvoiceSaver::writeRows(qint64 id)
{
    InInvoiceDocument &d = FDoc;
    InInvoiceWriter writer(FTR, FStatements);
    stage(QStringLiteral("Товар документа - сбор данных"));
    // The lots of the document's rows and how many other rows use each (0: owned by its row).
    std::map<qint64, qint64> lotUse;
    // Read before any row is deleted, since the join starts from the rows. For a lot 50 made by
    // row 7, row 7 gets 0 because the owner test fails for each counted row; row 9 on the same lot
    // gets the number of all rows using it, 2 if these are the only ones.
    for (const auto &r : rows(QStringLiteral("select b.id,(select count(*) from in_invoices_rows where id_cards = b.id and "
                                             "b.id_in_invoices_rows<>a.id) as cnt_rows from in_invoices_rows a join cards b on "
                                             "a.id_cards = b.id where a.id_in_invoices = :id"),
                              {id}))
        lotUse[r[0].toInt64()] = r[1].toInt64();
    stage(QStringLiteral("Товар документа: удалённые строки..."));
    for (d.TaThisDEL.First(); !d.TaThisDEL.Eof(); d.TaThisDEL.Next()) {
        const qint64 rowId = d.TaThisDEL.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 lot = d.TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
        writer.DeleteRow(rowId);
        auto it = lotUse.find(lot);
        // The lot goes with its row only if that row made it. A row that sat on another row's lot
        // leaves the lot in place, and so does a lot missing from the map.
        if (it != lotUse.end() && it->second == 0)
            run(QStringLiteral("delete from cards where id = :id"), {lot});
    }
    stage(QStringLiteral("Товар документа: измененные и добавленные строки и карточки"));
    // Built once, so every row runs the same statement text.
    const QString cardsSQL = lotSQL();
    MemDataSet &t = d.TaThis;
    const QString oldIndex = t.IndexFieldNames();
    // The walk edits ID and ID_CARDS of the current row. Sorting by IDPRIMARY, which it does not
    // change, keeps a posted row from moving and being visited twice or skipped.
    t.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    // The row fields by the names used below, looked up once for the whole write.
    FieldsByName f(t);
    FMarksByRow.clear();
    FPriceLists.clear();
    // Record numbers are grouped by row in a single pass, so writeMarks need not search all marks
    // for each row. They stay valid because writeMarks edits marks in place and neither adds nor
    // removes any.
    if (d.CDSMarks.Active()) {
        Field *key = d.CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"));
        for (d.CDSMarks.First(); !d.CDSMarks.Eof(); d.CDSMarks.Next())
            FMarksByRow[key->AsLargeInt()].push_back(d.CDSMarks.RecNo());
    }
    // The rows' new IDs change no total: the totals are not shown again after every row.
    const bool oldAuto = d.AutoShowSumma();
    d.SetAutoShowSumma(false);
    d.DisableCalcFields();
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            // Both values are taken before anything is written: 0 marks a new row or a new lot,
            // and they are compared with the results at the end of the loop.
            const qint64 oldRowId = f("ID")->AsLargeInt();
            const qint64 lot = f("ID_CARDS")->AsLargeInt();
            TInInvoiceRow row;
            row.id = nz(f("ID")->Value());
            row.id_in_invoices = Variant(id);
            row.id_cards = nzId(lot);
            row.id_goods = f("ID_GOODS")->Value();
            row.quantity = f("QUANTITY")->Value();
            row.quantity_dnmr = nz(f("QUANTITY_DNMR")->Value());
            row.place_cap = nz(f("PLACE_CAP")->Value());
            row.place_cap1 = nz(f("PLACE_CAP1")->Value());
            row.price = f("PRICE")->Value();
            row.price_out = f("PRICE_OUT")->Value();
            row.nds = f("NDS")->Value();
            row.nds_out = f("NDS_OUT")->Value();
            row.summary_price = f("SUMMARY")->Value();
            row.summary_nds = f("SUMMARY_NDS")->Value();
            row.summary_price_out = f("SUMMARY_OUT")->Value();
            row.summary_nds_out = f("SUMMARY_NDS_OUT")->Value();
            row.summary_price_manual = Variant(1);
            row.summary_nds_manual = Variant(1);
            row.id_import_invoices_rows = nz(f("ID_IMPORT_INVOICES_ROWS")->Value());
            row.comments = nz(f("COMMENTS")->Value());
            row.cash_section = f("CASH_SECTION")->Value();
            const qint64 rowId = writer.WriteRow(row);
            // Positional values for lotSQL. The lot appears twice because :id and :lot_owner are
            // separate parameters, and rowId is used as the owner only when the lot has none yet.
            VarArr lp = {nzId(lot), nzId(lot), rowId, f("ID_GOODS")->Value(), Variant(f("IsMarking")->AsInteger()),
                         Variant(f("INDIVIDUAL_ORDER")->AsInteger() ? 1 : 0)};
            for (const auto &c : kLotColumns)
                lp.push_back(nz(f(c[1])->Value()));
            const qint64 newLot = run(cardsSQL, lp).toInt64();
            // Row and lot refer to each other, so a new pair takes three steps: row 120 is written
            // without a lot, lot 45 is created with owner 120, then row 120 is given lot 45.
            if (!lot)
                writer.SetRowLot(rowId, newLot);
            const qint64 outRow = f("ID_OUT_INVOICES_ROWS")->AsLargeInt(), spec = f("ID_SPEC")->AsLargeInt();
            // The link record exists only while there is something to link. A stored row that lost
            // both references has its record deleted; a new row has none to delete.
            if (outRow || spec)
                writer.WriteRowJoin(rowId, nzId(outRow), nzId(spec));
            else if (oldRowId)
                writer.DeleteRowJoin(rowId);
            writeLotPrices(newLot, f("AdvPricesIn")->AsString(), lot == 0);
            // Marks are found by IDPRIMARY, which a row has before it is ever stored, but are
            // saved under the row's database ID.
            writeMarks(f("IDPRIMARY")->AsLargeInt(), rowId, oldRowId == 0);
            // Only a newly inserted row gets its block set here; for a stored row the field is not
            // written.
            if (!oldRowId && f("BlockIsEnabled")->AsInteger())
                ChangeInInvoicesRowsBlock(FTR, rowId, 1);
            // Without this a later save would take the row for a new one and insert it again. Rows
            // whose IDs did not change are not edited at all.
            if (rowId != oldRowId || newLot != lot) {
                t.Edit();
                setQuietly(f("ID"), rowId);
                setQuietly(f("ID_CARDS"), newLot);
                t.Post();
            }
        }
        // The marks are left where a walk over all of them ends, as before.
        if (d.CDSMarks.Active() && t.RecordCount() > 0)
            d.CDSMarks.Last();
    } catch (...) {
        // The same three settings are restored here as on the normal way out; the rethrow then
        // lets Write abandon the transaction.
        d.EnableCalcFields();
        t.SetIndexFieldNames(oldIndex);
        d.SetAutoShowSumma(oldAuto);
        throw;
    }
    d.EnableCalcFields();
    t.SetIndexFieldNames(oldIndex);
    d.SetAutoShowSumma(oldAuto);
}

// Brings the stored prices of a lot in line with the list by position, not by value. With 10, 12,
// 15 stored and a list of 10, 11, the first stays, the second is changed to 11 and the third is
// deleted. An empty list removes all stored prices.
void InInvoiceSaver::writeLotPrices(qint64 lot, const QString &list, bool newLot)
{
    // The list is normalised as it is read; rows sharing one list text share its reading.
    auto known = FPriceLists.find(list);
    if (known == FPriceLists.end())
        known = FPriceLists.emplace(list, list.trimmed().isEmpty() ? std::vector<Currency>()
                                                                   : TStockService::GetCurrencyArrFromList(list))
                    .first;
    const std::vector<Currency> &prices = known->second;
    // A lot just created has no prices yet, so the query is saved. The order by id is what gives
    // the stored prices their positions.
    const auto saved = newLot ? std::vector<std::vector<Variant>>()
                              : rows(QStringLiteral("select id, price from cards_prices_in where id_cards = :id order by id"), {lot});
    // The counter is shared by both loops: the second goes on where the stored prices ended, so
    // one stored price and a list of three give two inserts.
    size_t k = 0;
    for (; k < saved.size(); ++k) {
        const Variant pid = saved[k][0];
        if (k >= prices.size())
            run(QStringLiteral("delete from cards_prices_in where id = :id"), {pid});
        else if (saved[k][1].toCurrency() != prices[k])
            run(QStringLiteral("update cards_prices_in set price = :price where id = :id"), {prices[k], pid});
    }
    for (; k < prices.size(); ++k)
        run(QStringLiteral("insert into cards_prices_in (id_cards, price) values (:id_cards, :price)"), {lot, prices[k]});
}

// Writes the new and changed marks of one row. Stored marks missing from the dataset are not
// touched here; Write deletes those listed in CDSMarksDel.
void InInvoiceSaver::writeMarks(qint64 idPrimary, qint64 rowId, bool newRow)
{
    MemDataSet &m = FDoc.CDSMarks;
    auto mine = FMarksByRow.find(idPrimary);
    if (!m.Active() || mine == FMarksByRow.end())
        return;
    InInvoiceWriter writer(FTR, FStatements);
    auto f = [&m](const char *name) { return m.FieldByName(QString::fromLatin1(name)); };
    // The row's saved marks by ID: barcode, SGTIN, box number and sent type as stored.
    std::map<qint64, QStringList> saved;
    // A new row cannot have stored marks, so the map stays empty and each of its marks is written.
    if (!newRow)
        for (const auto &r : rows(QStringLiteral("select id, barcode, sgtin, boxnumber, sent_type from in_invoices_marks "
                                                 "where id_in_invoices_rows = :id"),
                                  {rowId}))
            saved[r[0].toInt64()] = {nz(r[1]).toString(), nz(r[2]).toString(), nz(r[3]).toString(), nz(r[4]).toString()};
    for (const int recNo : mine->second) {
        m.SetRecNo(recNo);
        auto it = saved.find(f("ID")->AsLargeInt());
        // An unchanged mark is skipped completely, including the buffer link and the copying back
        // of IDs. Both sides go through nz and toString, so they are compared in the same form.
        if (it != saved.end()
            && it->second == QStringList{nz(f("BARCODE")->Value()).toString(), nz(f("SGTIN")->Value()).toString(),
                                         nz(f("BOXNUMBER")->Value()).toString(), nz(f("SENT_TYPE")->Value()).toString()})
            continue;
        TInInvoiceMark mark;
        mark.id = nz(f("ID")->Value());
        mark.id_in_invoices_rows = Variant(rowId);
        mark.barcode = nz(f("BARCODE")->Value());
        mark.sgtin = nz(f("SGTIN")->Value());
        mark.boxnumber = nz(f("BOXNUMBER")->Value());
        mark.sent_type = nz(f("SENT_TYPE")->Value());
        const qint64 markId = writer.WriteMark(mark);
        // A mark taken from the scanner buffer: its buffer row now points to the stored mark.
        if (!f("ID_MARKS_BUFFER")->IsNull())
            run(QStringLiteral("update marks_buffer set id_in_invoices_marks = :id_mark where id = :id"),
                {markId, f("ID_MARKS_BUFFER")->Value()});
        // The dataset takes the stored IDs so that the next save finds this mark among the saved
        // ones; nothing is edited if both already match.
        if (f("ID")->AsLargeInt() != markId || f("ID_INVOICES_ROWS")->AsLargeInt() != rowId) {
            m.Edit();
            f("ID")->SetAsLargeInt(markId);
            f("ID_INVOICES_ROWS")->SetAsLargeInt(rowId);
            m.Post();
        }
    }
}

// To be called by the owner of the outer transaction after its commit, following a Save that
// returned true. A pending ID of 0 means that the document was new.
void InInvoiceSaver::AfterOuterCommit()
{
    afterCommit(FPendingOldId, !FPendingOldId);
}

// The data is already committed here, so problems caught along the way do not turn the save into a
// failure: they are collected as warnings and added to MSGResult.
void InInvoiceSaver::afterCommit(qint64 oldId, bool wasNew)
{
    InInvoiceDocument &d = FDoc;
    TDM *dm = d.DM();
    QStringList warnings;
    stage(QStringLiteral("Сохранение остатков по товару накладной"));
    bool balances = true;
    // The call stands before "&& balances" so that it runs even after an earlier failure. A
    // re-saved document is handled by this call alone, a new one by the second alone, and a
    // deleted one, whose ID is now 0, by this one.
    if (oldId)
        balances = dm->Stock().SetGoodsBalances(oldId, false) && balances;
    // A new document's rows were all inserted in the committed transaction, and their insert
    // queued each of them under the document; a concurrent run that took a queued row wrote its
    // register row. The queue therefore holds every row without a register row, and looking
    // for such rows again would queue each row a second time.
    if (d.ActiveID() != oldId && d.ActiveID())
        balances = dm->Stock().SetGoodsBalances(d.ActiveID(), false) && balances;
    // The committed document stands even if the balances could not be set: the user gets a note
    // and the timer is started for them.
    if (!balances) {
        warnings << QString::fromUtf8(GoodsBalancesLaterText);
        dm->Stock().TimerSetGoodsBalances.start();
    }
    PostRefreshRefGoodsBalances();
    const bool returnOrTransfer = dm->RefLookups().Reasons.IsReturnOrTransfer(d.IDDocReason);
    // Done only at the first save, and not for returns or transfers.
    if (wasNew && d.ActiveID() && dm->Ini()->CheckBarcodesInPBAfterSaveInvoice() && !returnOrTransfer) {
        try {
            d.SaveBarcodesInReestr(3);
        } catch (const Exception &e) {
            warnings << QStringLiteral("Автосохранение штрихкодов производителей: \r\n") + e.message();
        }
    }
    // An empty setting means that there is no script to run.
    const QString script = dm->Ini()->ScriptInInvoiceAfterSave().trimmed();
    if (!script.isEmpty()) {
        try {
            const auto runner = GetService<ICommandRunner>();
            // This exception is caught just below, so a missing runner becomes a warning like any
            // error of the script itself.
            if (!runner)
                throw Exception(QStringLiteral("Не задан исполнитель команд"));
            // Run as a script of the script store, never as a program.
            runner->ExecuteCommandEx(script, 3, {QStringLiteral("ID:int64"), QStringLiteral("NoDialog :boolean")},
                                     {Variant(d.ActiveID()), Variant(d.NoDialog)}, true);
        } catch (const Exception &e) {
            warnings << QStringLiteral("Ошибка исполнения скрипта, запускаемого после сохранения накладной:\r\n") + e.message();
        }
    }
    d.UnlockImportInvoice();
    d.CheckMode = false;
    d.SetDocIsChanged(false);
    try {
        TAppIniFile *ini = GetAppIniFile();
        // The reason is remembered only for ordinary receipts, so a return or transfer does not
        // replace the last one. The manager is remembered separately for each user.
        if (!returnOrTransfer && d.IDDocReason)
            ini->WriteString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastOsnov"), QString::number(d.IDDocReason));
        ini->WriteInteger(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastManager_") + QString::number(CurrentUserID()),
                          int(d.IDManager));
    } catch (const Exception &e) {
        warnings << e.message();
    }
    // A text already in MSGResult is kept and placed first. AfterCommitWarning lets the caller
    // tell these remarks on a successful save from a refusal.
    if (!warnings.isEmpty()) {
        if (!d.MSGResult.isEmpty())
            warnings.prepend(d.MSGResult);
        d.MSGResult = warnings.join(QStringLiteral("\r\n"));
        AfterCommitWarning = true;
    }
}
