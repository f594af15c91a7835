/*
 * Checks an outgoing invoice held in memory, then writes it to the database or deletes it there.
 * SaveInvoice leads: it drops rows without goods, asks Check for a reason to refuse, then runs
 * Delete for a stored document left without rows and Write otherwise. Write and its helpers share
 * the transaction in FTR, the statements in FStatements and the ids gathered in FRowIds and
 * FMarkIds, which applyIds copies into the document after the commit. Balances, the after-save
 * script and the remembered form values follow in afterCommit, where a failure becomes a note and
 * no longer undoes the save. With Outer set, that last part waits for AfterOuterCommit.
 */
#include "OutInvoiceSaver.h"

#include "ActiveProcessUnit.h"
#include "AddInfoTypesUnit.h"
#include "AppIniFile.h"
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
#include "GoodsHooks.h"
#include "IssueLots.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceWriter.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace docsave;

namespace {

using fb::VarArr;

const QString kZeroQuantityRows = QStringLiteral("Удалите из накладной строки с нулевыми количествами!");
// Only a note for the user: the document is already committed when this text is used, and the
// balance timer is started along with it.
const QString kBalancesLater = QStringLiteral("Не все остатки удалось изменить в реестрах остатков");


} // namespace

// The saver works on the caller's document itself and changes its ids, number and message, so the
// document must outlive the saver.
OutInvoiceSaver::OutInvoiceSaver(OutInvoiceDocument &doc) : DocSaverBase(doc.DM(), "out_invoices"), FDoc(doc) {}

OutInvoiceSaver::~OutInvoiceSaver() = default;

// Returns the text of the first refusal, or an empty string when the save may go on. Header checks
// come first, then one pass over the rows that mostly counts, then the questions built from those
// counts. A declined question ends the check like a plain refusal.
QString OutInvoiceSaver::Check(fb::Database *db)
{
    OutInvoiceDocument &d = FDoc;
    TDM *dm = d.DM();
    TMyDBIniFile *ini = dm->Ini();
    // A question: under NoDialog (unless always asked) it refuses unasked.
    auto ask = [&d](const QString &question, bool always = false) {
        if (d.NoDialog && !always)
            return false;
        return GetConfirm(question) == 1;
    };
    CheckReads reads(db);
    auto missing = [&reads](const char *table, qint64 id) { return reads.Missing(table, id); };
    // 1
    if (!d.TaThis.Active())
        return QStringLiteral("Таблица в накладной не открыта");
    // 2: the reason has fixed mark-ups that this new document has not applied (NNacFromFDSC).
    if (!d.ActiveID() && !d.NacFromFDSCChecked && d.IDDocReason && dm->Stock().FixedDiscountsDocReasonActive(d.IDDocReason))
        return QStringLiteral("Необходимо произвести расценку по фиксированным надбавкам/скидкам, сохранение невозможно!");
    // 3: the reasons listed for alternative-group pricing (items compared as written, case ignored).
    if (!d.NacAltGrChecked && ini->NacAltGrControl() != 0 && d.IDDocReason) {
        // The list splits at semicolons and commas and empty items are dropped: with "12;15,,20"
        // the reason code 15 is listed. Spaces are not trimmed, so an item written as " 15" does
        // not match the code 15.
        const QString code =
            uib::UIBQueryValueDB(QStringLiteral("select code from doc_reasons where id = :id"), {d.IDDocReason}, db).toString();
        const QStringList items = ini->NacAltGrCOntrolOsnOut().split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        const bool listed = !code.isEmpty() && std::any_of(items.begin(), items.end(), [&code](const QString &item) {
                                return item.compare(code, Qt::CaseInsensitive) == 0;
                            });
        if (listed) {
            // Setting 2 refuses outright; another non-zero setting leaves the choice to the user,
            // which under NoDialog ends in a refusal as well.
            if (ini->NacAltGrControl() == 2)
                return QStringLiteral("Необходимо произвести расценку по альт.группам и фикс.ценам, сохранение невозможно!");
            if (!ask(QStringLiteral("Не произведена расценка по альт.группам и фикс.ценам.\rСохранить без расценки?")))
                return QStringLiteral("Не произведена расценка по альт.группам и фикс.ценам.");
        }
    }
    // 4
    if (!d.IDStorage)
        return QStringLiteral("Необходимо указать склад");
    if (missing("orgs", d.IDStorage))
        return QStringLiteral("Неверно выбран склад!");
    // 5, 6
    const bool clientAgent = d.IDDocReason
                             && uib::UIBQueryValueDB(QStringLiteral("select is_invoice_cl_n_ag from doc_reasons where id = :id"),
                                                     {d.IDDocReason}, db)
                                        .toInt()
                                    == 1;
    // A zero IDOrg stands for a private person and is accepted, except for returns, transfers and
    // reasons whose is_invoice_cl_n_ag flag is 1.
    if (!d.IDOrg && (dm->RefLookups().Reasons.IsReturnOrTransfer(d.IDDocReason) || clientAgent))
        return QStringLiteral("Необходимо указать получателя (не частное лицо)");
    if (d.IDOrg && missing("orgs", d.IDOrg))
        return QStringLiteral("Неверно выбран получатель (контрагент)!");
    // 7
    if (!d.IDDocReason)
        return QStringLiteral("Необходимо указать основание в накладной!");
    if (missing("doc_reasons", d.IDDocReason))
        return QStringLiteral("Неверно выбрано основание в накладной!");
    // 8
    auto policy = [&d](const char *key) { return !d.CheckPolicy || d.CheckPolicy(QLatin1String(key)); };
    if (!policy("OPER:OUT_INVOICES:EDIT"))
        return QStringLiteral("У данного пользователя нет доступа к данной операции");
    // 9
    if (d.ActiveID() && !(d.IsAdmin && d.IsAdmin())) {
        // The comparison is for inequality, so a date after today needs the OLD_DATE right just as
        // a past one does. New documents and administrators skip this whole step.
        const bool oldDate = d.DateDoc != d.Today() && !policy("OPER:OUT_INVOICES:EDIT:OLD_DATE");
        if (oldDate || !dm->RefLookups().Reasons.CheckMinDateDocsEdit(d.DateDoc, false) || !dm->RefLookups().Reasons.CheckMinDateSeeDoc(d.DateDoc))
            return QStringLiteral("Ограничение доступа к старым документам");
    }
    // 10
    if (d.DateDoc == 0)
        return QStringLiteral("Пустая дата накладной");
    // 11: the recipient with the shipping block, unless the document is stored with it already.
    if (d.IDOrg && !dm->RefLookups().Orgs.GetOrgAdvVal(d.IDOrg, QStringLiteral("FilterShippingBlocked"), QString()).isEmpty()) {
        // A new document gives 0 here, which can never equal the recipient, so a blocked recipient
        // is refused. A stored invoice for blocked recipient 40 can still be saved with 40, but
        // not switched to blocked recipient 41.
        const qint64 stored = d.ActiveID()
                                  ? uib::UIBQueryValueDB(QStringLiteral("select id_orgs from out_invoices where id = :id"),
                                                         {d.ActiveID()}, db)
                                        .toInt64()
                                  : 0;
        if (stored != d.IDOrg)
            return QStringLiteral(
                "Запрещена отгрузка данному контрагенту, накладная не может быть сохранена с данным контрагентом");
    }
    // 13: the row pass.
    MemDataSet &t = d.TaThis;
    const QString minText = ini->ConfirmSmallPercentInOutInvoice().trimmed();
    bool minOk = false;
    // A decimal comma is accepted: "2,5" becomes 2.5. Text that is not a number leaves minOk
    // false, and the small mark-up check is then off, just as with an empty setting.
    const double minPercent = minText.isEmpty() ? 0 : QString(minText).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&minOk);
    const bool minSet = !minText.isEmpty() && minOk;
    const bool negativeRight = policy("OPER:OUT_INVOICES:EDIT:BODY:NEGATIVE_PERCENT");
    const double value1470 = ini->Value1470();
    const bool isReturn = dm->RefLookups().Reasons.IsReturn(d.IDDocReason);
    int negative = 0, forbidden = 0, zero = 0, aboveMax = 0, aboveReg = 0, small = 0, remarks = 0;
    QString refusal;
    {
        // Automatic totals and attached controls are switched off while the cursor runs over the
        // rows. The loop is left by break and not by return, so both are switched back on below
        // after a refusal too.
        const bool autoShow = d.AutoShowSumma();
        d.SetAutoShowSumma(false);
        t.DisableControls();
        for (t.First(); refusal.isEmpty() && !t.Eof(); t.Next()) {
            auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
            const qint64 goods = F("ID_GOODS")->AsLargeInt();
            if (missing("goods", goods)) {
                refusal = QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(goods);
                break;
            }
            // A quantity the row entry refused and cleared: the row stays selected.
            if (F("QUANTITY")->IsNull() || F("QUANTITY")->AsLargeInt() == 0) {
                refusal = kZeroQuantityRows;
                break;
            }
            // A row counts once, even when two or three of its future balances are negative.
            if (F("BALANCE_FUTURE")->AsLargeInt() < 0 || F("BALANCE_FUTURE_CARDS")->AsLargeInt() < 0
                || F("BALANCE_FUTURE_STORAGE")->AsLargeInt() < 0)
                ++negative;
            const double percent = F("PERCENT")->AsFloat();
            const Currency price = F("PRICE")->AsCurrency();
            // The limit itself is forbidden too: with Value1470 at 5, a row at 5 percent counts
            // and one at 5.1 does not. Users with the negative percent right are not counted at
            // all, which keeps the final refusal from reaching them.
            if (!negativeRight && percent <= value1470)
                ++forbidden;
            if (price.isZero())
                ++zero;
            // A maximum of zero means that no maximum is set. A price of 120 against 100 counts,
            // the same price against 0 does not. The registry maximum below follows the same rule.
            if (!F("MAXPRICE_OUT")->AsCurrency().isZero() && price > F("MAXPRICE_OUT")->AsCurrency())
                ++aboveMax;
            if (!F("MAXPRICE_OUT_REG")->AsCurrency().isZero() && price > F("MAXPRICE_OUT_REG")->AsCurrency())
                ++aboveReg;
            // Returns are left out, and so is the whole document when DisablePriceWarnings is set.
            // A percentage equal to the minimum counts as small.
            if (!d.DisablePriceWarnings && minSet && percent <= minPercent && !isReturn)
                ++small;
            if (!d.CheckInfoPreq(F("INFO_PREQ")->AsString(), F("NAME")->AsString(), true))
                refusal = QStringLiteral("Проверка интернет-заявки");
            if (F("ID_BS")->AsLargeInt() != 0)
                ++remarks;
        }
        t.EnableControls();
        d.SetAutoShowSumma(autoShow);
    }
    if (!refusal.isEmpty())
        return refusal;
    // 14
    if (!d.ActiveID() && t.RecordCount() == 0)
        return QStringLiteral("Новая накладная пуста, сохранение невозможно!");
    // 15 to 19
    if (negative > 0 && !ask(QStringLiteral("Появятся отрицательные остатки! Вы хотите продолжить?")))
        return QStringLiteral("Появятся отрицательные остатки");
    // True means that the user declined. Nothing is asked when the setting is off or the count is
    // zero. The callers return the same text with the same count, so the refusal reads like the
    // question, for instance ending in "Позиций: 3".
    auto counted = [&](bool on, int n, const QString &text) {
        return on && n > 0 && !ask(text + QString::number(n));
    };
    const QString zeroText = QStringLiteral("Некоторые товары имеют нулевую отпускную цену. Позиций: ");
    if (counted(ini->ConfirmNullPricesInInvoice(), zero, zeroText))
        return zeroText + QString::number(zero);
    const QString maxText = QStringLiteral("Некоторые товары имеют отпускную цену выше максимальной. Позиций: ");
    if (counted(ini->ConfirmMaxPricesInInvoice(), aboveMax, maxText))
        return maxText + QString::number(aboveMax);
    const QString regText = QStringLiteral("Некоторые товары имеют отпускную цену выше максимальной от цены реестра. Позиций: ");
    if (counted(ini->ConfirmMaxPricesRegInInvoice(), aboveReg, regText))
        return regText + QString::number(aboveReg);
    const QString smallText = QStringLiteral("Некоторые товары имеют наценку меньше или равную минимальной (") + minText
                              + QStringLiteral("). Позиций: ");
    if (counted(minSet, small, smallText))
        return smallText + QString::number(small);
    // 20
    if (d.MDLPDocReasonOutIsDisabled(d.IDDocReason)) {
        // The row pass ran with automatic totals off, so the summary is called for again before
        // Totals is read.
        d.ShowSummary();
        const OutInvoiceTotals &tot = d.Totals;
        // Marks already entered refuse the save without a question. Rows of marked goods that
        // carry none yet are judged by the next test.
        if (tot.Marks > 0 || tot.MarkedQuantity > 0)
            return QStringLiteral("Данное основание в списке запрещенных в отгрузке товаров с марками, сохранение невозможно!");
        // Only a mixture is questioned: 3 marked rows out of 10 ask, while 0 of 10 or 10 of 10
        // pass. The true argument lets this question appear even under NoDialog.
        if (tot.MarkedRows > 0 && tot.MarkedRows < tot.Rows) {
            const QString mixed =
                QStringLiteral("Данное основание в списке запрещенных в отгрузке товаров с маркируемыми, размещенными вперемежку с другими товарами!");
            if (!ask(mixed + QStringLiteral("\r\nПродолжить сохранение?"), true))
                return mixed;
        }
    }
    // 21
    if (ini->ConfirmBadSeriaInInvoice() && remarks >= 1
        && !ask(QStringLiteral("Найдены товары с замечаниями по забраковке. Позиций: ") + QString::number(remarks)
                + QStringLiteral("\r\nПродолжить?")))
        return QStringLiteral("Некоторые товары имеют замечания по забраковке. Позиций: ") + QString::number(remarks);
    // 22
    if (forbidden > 0)
        return QStringLiteral("Вы не можете сохранять накладные с наценкой <= ") + QString::number(value1470)
               + QStringLiteral("%. Позиций: ") + QString::number(forbidden);
    return QString();
}

// Returns true once the write or delete has succeeded, even if MSGResult then carries a note from
// the later steps. A null db means the document's own database.
bool OutInvoiceSaver::SaveInvoice(fb::Database *db)
{
    OutInvoiceDocument &d = FDoc;
    if (!db)
        db = d.DB();
    d.MSGResult.clear();
    AfterCommitWarning = false;
    bool ok = false;
    try {
        // This must come before Check, so that the row checks, the test for an empty document and
        // the choice to delete all see only the rows that will be kept.
        DropRowsWithoutGoods(d.TaThis, d.CalcFieldsDisabled);
        const QString refusal = Check(db);
        if (!refusal.isEmpty()) {
            d.MSGResult = refusal;
        } else {
            TActiveProcess active;
            // Taken before the write because Delete sets the active id to 0 and a first save sets
            // it to a new one. The balance step needs to know which document was stored before.
            const qint64 oldId = d.ActiveID();
            // Document 57 with no rows left is deleted. A new document has id 0, so it never takes
            // this branch.
            const bool deleting = oldId && d.TaThis.RecordCount() == 0;
            SaveWait wait(OnStage, deleting);
            d.DisableCalcFields();
            ok = deleting ? Delete(db) : Write(db);
            d.EnableCalcFields();
            wait.Restore();
            if (ok) {
                if (deleting) {
                    d.CloseInvoice(true);
                    CreateHint(QStringLiteral("Накладная удалена"), QString(), -1, mtInformation);
                }
                // Inside an outer transaction the changes are not final yet, so the old id is only
                // kept here for AfterOuterCommit.
                if (Outer)
                    FPendingOldId = oldId;
                else
                    afterCommit(oldId);
            }
        }
    } catch (const Exception &e) {
        // If afterCommit throws, ok is already true, so the message is shown as a non-fatal error
        // and the save still counts as done.
        d.MSGResult = e.message();
    }
    if (!d.MSGResult.isEmpty()) {
        if (ok)
            CreateHintW(d.MSGResult, QStringLiteral("Нефатальная ошибка"));
        else
            CreateHintE(d.MSGResult, QStringLiteral("Ошибка при сохранении накладной"));
    }
    return ok;
}

// Reports failure through MSGResult and false and does not let an Exception out. The document's
// rows in memory are not touched here.
bool OutInvoiceSaver::Delete(fb::Database *db)
{
    OutInvoiceDocument &d = FDoc;
    const qint64 id = d.ActiveID();
    try {
        stage(QStringLiteral("Удаление документа"));
        fb::WorkScope scope(db ? db : d.DB(), true);
        FTR = scope.transaction();
        OutInvoiceWriter(FTR, FStatements).DeleteHeader(id);
        FStatements.clear();
        scope.Commit();
        FTR = nullptr;
        // Cleared only after the commit, so a failed delete leaves the document tied to its stored
        // record and the user can try again.
        d.FActiveID = 0;
        return true;
    } catch (const Exception &e) {
        FStatements.clear();
        FTR = nullptr;
        d.MSGResult = QStringLiteral("Ошибка при удалении накладной: ") + e.message();
        return false;
    }
}

// Runs the whole save in one transaction in a fixed order: lot locks, header, rows with their
// marks, balance check, final status, commit. An Exception on the way ends up in MSGResult and
// gives false. The ids of new records reach the document only after the commit.
bool OutInvoiceSaver::Write(fb::Database *db)
{
    OutInvoiceDocument &d = FDoc;
    const qint64 oldId = d.ActiveID();
    FRowIds.clear();
    FMarkIds.clear();
    // The calculated fields stay off for the whole write.
    d.DisableCalcFields();
    struct Enable
    {
        OutInvoiceDocument &d;
        ~Enable() { d.EnableCalcFields(); }
    } enable{d};
    try {
        fb::WorkScope scope = writeScope(db ? db : d.DB());
        // The helpers reach the transaction through this member, which is valid only while scope
        // lives. Both ways out of the method therefore reset it.
        FTR = scope.transaction();
        // No lot issued before its receipt, a return to the supplier included: units sent back
        // before they came would fall out of every opening balance. Checked under the lots' locks,
        // which a receipt moved to another day takes too.
        const std::vector<qint64> lots = lotsOfRows();
        stock::LockLots(FTR, FStatements, lots, LotLockWaitMs);
        stock::CheckIssueDates(FTR, FStatements, d.DateDoc, lots);
        stage(QStringLiteral("Шапка документа"));
        qint64 id = oldId;
        // A new document without a number under DisableGensInDocs draws it here, in this
        // transaction: the counter stays held until the commit and a failed save returns it.
        QString drawn;
        if (!oldId && d.NumberDoc.trimmed().isEmpty() && FDisableGens)
            drawn = TDocNumbering(db ? db : d.DB(), d.DM()->Ini())
                        .DrawDocNumber(FTR, dtOutInvoice, d.IDStorage, d.DateDoc, d.IDDocReason);
        const QString number = drawn.isEmpty() ? d.NumberDoc.trimmed() : drawn;
        OutInvoiceWriter writer(FTR, FStatements);
        // The typed name is stored only when no recipient is chosen from the directory; with an id
        // present the column is set to null.
        const Variant nameOrg = d.IDOrg ? Variant::null() : nzText(d.NameOrg.trimmed());
        // The header's columns, new or stored alike (the date unless it is written last, see
        // below); a new one adds its storage, its time and doc_status 0.
        auto header = [&](bool isNew, bool withDate) {
            TOutInvoiceHeader h;
            h.number_doc = number.isEmpty() ? Variant::null() : nz(Variant(number.toInt()));
            h.number_doc_ext = nzText(d.NumberDocExt.trimmed());
            if (withDate)
                h.date_doc = Variant::fromDateTime(d.DateDoc);
            // A blank text is caught before the conversion, because toInt would turn it into 0.
            h.number_fact = nzText(d.NumberFact.trimmed()).isNull() ? Variant::null() : nz(Variant(d.NumberFact.trimmed().toInt()));
            if (isNew)
                h.id_storage = nzId(d.IDStorage);
            h.id_doc_reasons = nzId(d.IDDocReason);
            h.discount_percent = nz(Variant(d.ActiveInvoicePercent));
            h.pay_deadline = nzDate(d.PayDeadline);
            h.id_orgs = nzId(d.IDOrg);
            h.id_orgs_consignee = nzId(d.IDConsignee);
            h.id_orgs_agent = nzId(d.IDManager);
            h.date_shipping = nzDate(d.DateShipping);
            h.info_org = nzText(d.InfoOrg);
            h.info_storage = nzText(d.InfoStorage);
            h.info_reason = nzText(d.InfoReason);
            if (isNew) {
                // Subtracting the date part leaves the time of day as a fraction: 45300.75 minus
                // 45300 gives 0.75, which is 18:00.
                h.time_doc = Variant::fromDateTime(dt::Now() - dt::DateOf(dt::Now()));
                h.doc_status = Variant(0);
            }
            h.name_org = nameOrg;
            h.id_out_orgs_contracts = nzId(d.FID_CONTRACTS);
            h.id_orgs_accounts = nzId(d.FID_ACCOUNTS);
            h.cash_serial_num = nzText(d.FCashSerialNumber);
            h.cash_session = nzText(d.FCashSession);
            h.cash_number_doc = nzId(d.FCashNumberDoc);
            h.info_preq = nzText(d.InfoPreq.trimmed());
            return h;
        };
        // A stored document moved to an earlier day takes its new date with the last write: the
        // database refuses an earlier date while a row of a lot received later is still there,
        // and the rows this save drops or moves to other lots go first.
        bool dateLast = false;
        if (oldId) {
            bool locked = false;
            Variant stored;
            try {
                // The lock also reads the stored date, which decides below whether the new date
                // can go out with the header. An Exception here is reported as a lock held by
                // another user, while a false result means that no such record exists.
                locked = writer.LockHeader(oldId, &stored);
            } catch (const Exception &) {
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" заблокирован другим пользователем!\rВозможно, он сейчас сохраняется.\r"
                                                 "Повторите операцию позже."));
            }
            if (!locked)
                throw Exception(QStringLiteral("Данный документ с ID = ") + QString::number(oldId)
                                + QStringLiteral(" не найден в базе!\rВозможно, он был кем-то удален только что.\r"
                                                 "Сохранение невозможно"));
            // Whole days are compared, so an earlier time on the same day does not count. Moving
            // from 45300 to 45299 sets the flag and the first header update leaves the date out;
            // moving from 45300.6 to 45300.2 does not.
            dateLast = !stored.isNullOrEmpty() && std::floor(d.DateDoc) < std::floor(stored.toDateTime());
            // The status is 2 while a stored document is rewritten and 0 for one just inserted.
            // Both end at 1 with the last write before the commit.
            writer.SetStatus(oldId, 2);
            writer.UpdateHeader(oldId, header(false, !dateLast));
        } else {
            id = writer.InsertHeader(header(true, true));
        }
        writeAdvValues(id, !oldId, FDoc.AdvInfoValues);
        writeRows(id);
        if (d.DM()->Ini()->CannotMinusOstat())
            stock::CheckIssueBalances(FTR, FStatements, lots, LotLockWaitMs);
        if (dateLast) {
            // Date and final status go out in a single update that fills just these two fields,
            // leaving the other columns as the first update wrote them.
            TOutInvoiceHeader last;
            last.date_doc = Variant::fromDateTime(d.DateDoc);
            last.doc_status = Variant(1);
            writer.UpdateHeader(id, last);
        } else {
            writer.SetStatus(id, 1);
        }
        FStatements.clear();
        scope.Commit();
        FTR = nullptr;
        applyIds(id);
        // The document keeps the number it held.
        d.NewNumber.Forget();
        // The drawn number enters the document only after the commit. After a failed save the
        // field is still empty, so the next attempt draws again.
        if (!drawn.isEmpty())
            d.NumberDoc = drawn;
        return true;
    } catch (const Exception &e) {
        FStatements.clear();
        FTR = nullptr;
        // These ids belong to records that were not committed. Dropping them keeps a later
        // applyIds from putting them into the document.
        FRowIds.clear();
        FMarkIds.clear();
        d.MSGResult = e.message();
        return false;
    }
}

// Sends deletions first, then each remaining row with its marks, and last the marks deleted on
// their own. The row dataset is only read: new ids go to FRowIds, so a rollback leaves the
// document as it was.
void OutInvoiceSaver::writeRows(qint64 id)
{
    OutInvoiceDocument &d = FDoc;
    OutInvoiceWriter writer(FTR, FStatements);
    stage(QStringLiteral("Товар документа: удалённые строки..."));
    for (d.TaThisDEL.First(); !d.TaThisDEL.Eof(); d.TaThisDEL.Next())
        writer.DeleteRow(d.TaThisDEL.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    stage(QStringLiteral("Товар документа: измененные и добавленные строки"));
    MemDataSet &t = d.TaThis;
    const QString oldIndex = t.IndexFieldNames();
    const int oldRec = t.RecNo();
    t.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    // The row fields by the names used below, looked up once for the whole write.
    FieldsByName f(t);
    struct Back
    {
        MemDataSet &t;
        QString index;
        int rec;
        // Runs on an exception too. The index has to be restored before the record number, because
        // the number refers to a position in the old order. The range test guards a dataset that
        // was empty or has shrunk.
        ~Back()
        {
            t.SetIndexFieldNames(index);
            if (rec > 0 && rec <= t.RecordCount())
                t.SetRecNo(rec);
        }
    } back{t, oldIndex, oldRec};
    // The marks of each row, by row key, in one pass.
    FMarksByRow.clear();
    MemDataSet &m = d.CDSMarks;
    if (m.Active()) {
        Field *key = m.FieldByName(QStringLiteral("IDPRIMARY"));
        // Record numbers are stored, not ids, since a new mark has no id yet. They stay in use up
        // to applyIds, so the marks must not be reordered, added or removed in between.
        for (m.First(); !m.Eof(); m.Next())
            FMarksByRow[key->AsLargeInt()].push_back(m.RecNo());
    }
    for (t.First(); !t.Eof(); t.Next()) {
        const bool newRow = f("ID")->AsLargeInt() == 0;
        TOutInvoiceRow row;
        row.id = nz(f("ID")->Value());
        row.id_out_invoices = Variant(id);
        row.id_in_invoices_rows = nz(f("ID_IN_INVOICES_ROWS")->Value());
        row.id_goods = nz(f("ID_GOODS")->Value());
        row.quantity = f("QUANTITY")->Value();
        row.quantity_dnmr = nz(f("QUANTITY_DNMR")->Value());
        row.place_cap = nz(f("PLACE_CAP")->Value());
        row.place_cap1 = nz(f("PLACE_CAP1")->Value());
        row.price = f("PRICE")->Value();
        row.nds = f("NDS")->Value();
        row.summary_price = f("SUMMARY")->Value();
        row.summary_nds = f("SUMMARY_NDS")->Value();
        // Both sums are sent as the document holds them, with the manual flags set to 1 on every
        // row, whether or not the user typed the sums.
        row.summary_price_manual = Variant(1);
        row.summary_nds_manual = Variant(1);
        row.comments = nz(f("COMMENTS")->Value());
        row.cash_section = f("CASH_SECTION")->Value();
        const qint64 rowId = writer.WriteRow(row);
        // IDPRIMARY identifies the row inside the document and exists before the row has a
        // database id, so it is the key that lets applyIds find the row again.
        FRowIds[f("IDPRIMARY")->AsLargeInt()] = rowId;
        writeMarks(f("IDPRIMARY")->AsLargeInt(), rowId, newRow);
    }
    // A mark in this list may already have been removed by writeMarks as one no longer present in
    // its row, so DeleteMark can run twice for the same id.
    for (d.CDSMarksDel.First(); !d.CDSMarksDel.Eof(); d.CDSMarksDel.Next())
        writer.DeleteMark(d.CDSMarksDel.FieldByName(QStringLiteral("ID"))->AsLargeInt());
}

// Brings the stored marks of one row into line with the document by comparison: new and changed
// marks are written, equal ones skipped, and stored ones the document no longer has are deleted.
void OutInvoiceSaver::writeMarks(qint64 idPrimary, qint64 rowId, bool newRow)
{
    MemDataSet &m = FDoc.CDSMarks;
    // With the marks dataset closed the stored marks stay untouched. Going on would find none of
    // them in the document and delete them all.
    if (!m.Active())
        return;
    OutInvoiceWriter writer(FTR, FStatements);
    auto f = [&m](const char *name) { return m.FieldByName(QString::fromLatin1(name)); };
    std::map<qint64, std::pair<QStringList, bool>> saved;   // stored mark -> (codes, seen)
    // A row this write inserted has no stored marks yet.
    if (!newRow)
        for (const auto &r : rows(QStringLiteral("select a.id, a.barcode, a.sgtin, a.boxnumber, a.sent_type, cast(0 as integer) as "
                                                 "tagvalue from out_invoices_marks a where id_out_invoices_rows =:ID"),
                                  {rowId}))
            saved[r[0].toInt64()] = {{nz(r[1]).toString(), nz(r[2]).toString(), nz(r[3]).toString(), nz(r[4]).toString()}, false};
    const int back = m.RecNo();
    for (const int recNo : FMarksByRow[idPrimary]) {
        m.SetRecNo(recNo);
        const qint64 markId = f("ID")->AsLargeInt();
        auto it = saved.find(markId);
        const QStringList codes = {nz(f("BARCODE")->Value()).toString(), nz(f("SGTIN")->Value()).toString(),
                                   nz(f("BOXNUMBER")->Value()).toString(), nz(f("SENT_TYPE")->Value()).toString()};
        qint64 stored = markId;
        // Stored mark 15 with the same four values is not written again. A change in any of them
        // writes it, and so does a mark whose ID is not among those stored for this row.
        if (it == saved.end() || it->second.first != codes) {
            TOutInvoiceMark mark;
            mark.id = nz(f("ID")->Value());
            mark.id_out_invoices_rows = Variant(rowId);
            mark.barcode = nz(f("BARCODE")->Value());
            mark.sgtin = nz(f("SGTIN")->Value());
            mark.boxnumber = nz(f("BOXNUMBER")->Value());
            mark.sent_type = nz(f("SENT_TYPE")->Value());
            stored = writer.WriteMark(mark);
        }
        if (it != saved.end())
            it->second.second = true;
        // Recorded for unchanged marks as well, so that applyIds can set the row id on every mark
        // that was handled.
        FMarkIds.push_back({m.RecNo(), {stored, rowId}});
    }
    if (back > 0 && back <= m.RecordCount())
        m.SetRecNo(back);
    for (const auto &[markId, s] : saved)
        if (!s.second)
            writer.DeleteMark(markId);
}

// The lots of the document's rows, in row order.
std::vector<qint64> OutInvoiceSaver::lotsOfRows()
{
    // Repeats are kept: rows taken from lots 7, 9 and 7 give three entries.
    std::vector<qint64> lots;
    MemDataSet &t = FDoc.TaThis;
    Field *lot = t.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"));
    for (t.First(); !t.Eof(); t.Next())
        lots.push_back(lot->AsLargeInt());
    return lots;
}

// Carries the committed ids into the document, so that the next save updates these records instead
// of inserting them again. It relies on the row keys and mark record numbers gathered during the
// write.
void OutInvoiceSaver::applyIds(qint64 id)
{
    OutInvoiceDocument &d = FDoc;
    d.FActiveID = id;
    MemDataSet &t = d.TaThis;
    d.DisableCalcFields();
    const int rec = t.RecNo();
    Field *key = t.FieldByName(QStringLiteral("IDPRIMARY"));
    Field *rowId = t.FieldByName(QStringLiteral("ID"));
    for (t.First(); !t.Eof(); t.Next()) {
        auto it = FRowIds.find(key->AsLargeInt());
        if (it != FRowIds.end() && rowId->AsLargeInt() != it->second) {
            // The change handler is taken off while the id is set, so that this assignment does
            // not run the field's change logic. It is put back after Post, and rows whose id
            // already matches are not edited.
            auto handler = std::move(rowId->OnChange);
            rowId->OnChange = nullptr;
            t.Edit();
            rowId->SetAsLargeInt(it->second);
            t.Post();
            rowId->OnChange = std::move(handler);
        }
    }
    if (rec > 0 && rec <= t.RecordCount())
        t.SetRecNo(rec);
    d.EnableCalcFields();
    MemDataSet &m = d.CDSMarks;
    for (const auto &[recNo, ids] : FMarkIds) {
        m.SetRecNo(recNo);
        m.Edit();
        m.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(ids.first);
        m.FieldByName(QStringLiteral("ID_INVOICES_ROWS"))->SetAsLargeInt(ids.second);
        m.Post();
    }
    // These deletions are now in the database. Left in the lists, they would be sent again with
    // the next save.
    d.TaThisDEL.EmptyDataSet();
    d.CDSMarksDel.EmptyDataSet();
    FRowIds.clear();
    FMarkIds.clear();
}

// To be called after the outer transaction has committed and SaveInvoice has returned true, since
// FPendingOldId is set only on that path.
void OutInvoiceSaver::AfterOuterCommit()
{
    afterCommit(FPendingOldId);
}

// Runs the steps that depend on saved data. Failures met here are gathered as notes and appended
// to MSGResult, and AfterCommitWarning tells the caller that the save itself stands.
void OutInvoiceSaver::afterCommit(qint64 oldId)
{
    OutInvoiceDocument &d = FDoc;
    TDM *dm = d.DM();
    QStringList notes;
    stage(QStringLiteral("Сохранение остатков по товару накладной"));
    bool balances = true;
    // A first save has oldId 0 and updates only the new id, a repeated save has equal ids and
    // updates once, and a deletion leaves the active id 0 and updates only the old one. The call
    // stands before the && so that an earlier failure cannot skip it.
    if (oldId)
        balances = dm->Stock().SetGoodsBalances(oldId, true) && balances;
    if (d.ActiveID() != oldId && d.ActiveID())
        balances = dm->Stock().SetGoodsBalances(d.ActiveID(), true) && balances;
    if (!balances) {
        notes << kBalancesLater;
        dm->Stock().TimerSetGoodsBalances.start();
    }
    PostRefreshRefGoodsBalances();
    const QString script = dm->Ini()->ScriptOutInvoiceAfterSave().trimmed();
    if (!script.isEmpty()) {
        // A missing runner or a failing script becomes a note, because the document is already
        // saved and the steps below still have to run.
        try {
            const auto runner = GetService<ICommandRunner>();
            if (!runner)
                throw Exception(QStringLiteral("Не задан исполнитель команд"));
            // Run as a script of the script store, never as a program.
            runner->ExecuteCommandEx(script, 3, {QStringLiteral("ID:int64"), QStringLiteral("NoDialog:boolean")},
                                     {Variant(d.ActiveID()), Variant(d.NoDialog)}, true);
        } catch (const Exception &e) {
            notes << QStringLiteral("Ошибка исполнения скрипта, запускаемого после сохранения накладной: ") + e.message();
        }
    }
    d.SetDocIsChanged(false);
    try {
        TAppIniFile *ini = GetAppIniFile();
        ini->WriteString(QStringLiteral("TOutInvoiceForm"), QStringLiteral("LastOsnov"), QString::number(d.IDDocReason));
        // The manager is remembered for each user separately, while the last reason shares one
        // key.
        ini->WriteString(QStringLiteral("TOutInvoiceForm"), QStringLiteral("LastManager_") + QString::number(CurrentUserID()),
                         QString::number(d.IDManager));
    } catch (const Exception &e) {
        notes << e.message();
    }
    if (!notes.isEmpty()) {
        if (!d.MSGResult.isEmpty())
            notes.prepend(d.MSGResult);
        d.MSGResult = notes.join(QStringLiteral("\r\n"));
        AfterCommitWarning = true;
    }
}
