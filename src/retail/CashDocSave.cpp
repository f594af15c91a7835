#include "CashDocSave.h"

#include "Balances.h"
#include "CashLog.h"
#include "CashReceipt.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbErrorTexts.h"
#include "FbOneCall.h"
#include "IssueLots.h"
#include "KeptAttachments.h"
#include "LoginParams.h"
#include "OutInvoiceWriter.h"
#include "ReserveJournal.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

Variant nzId(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }
Variant nzText(const QString &v)
{
    const QString t = v.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
Variant nzDouble(double v) { return v == 0 ? Variant::null() : Variant(v); }
Variant nzInt(int v) { return v == 0 ? Variant::null() : Variant(v); }

void saveLog(const QString &text) { WriteCashLog(QStringLiteral("SaveCashDoc: ") + text); }

QStringList lines(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

} // namespace

TReserveJournalLine CashDocJournalLine(const TCashDocInput &in, const TCashDocRow &r, qint64 invoice, qint64 row)
{
    TReserveJournalLine l;
    l.IdStorage = in.Storage;
    l.IdInvoice = invoice;
    l.DiscountPercInv = in.MarginPercent;
    l.Id = row;
    l.Code = r.IdGoods;
    l.Amount = r.Quantity;
    l.AmountDnmr = r.QuantityDnmr == 0 ? 1 : r.QuantityDnmr;
    l.Price = r.Price;
    l.Name = r.Name;
    l.DiscountPerc = r.DiscountPercent;
    l.Card = r.IdCards;
    l.Seria = r.Seria;
    l.IdInoutRows = r.Id;
    l.IsOut = true;
    l.Mark = r.MarksBarcodes.isEmpty() ? r.MarksSgtin : r.MarksBarcodes;
    l.DiscountWithSummaryInv = in.MarginWithSummary;
    return l;
}

namespace {

TCashDocResult writeDoc(fb::Transaction *tr, fb::StatementSet &st, const TCashDocInput &in)
{
    TCashDocResult res;
    saveLog(QStringLiteral("Сохранение документа"));
    const DateTime now = dt::Now();
    const Variant today = Variant::fromDateTime(std::floor(now));
    const bool typedBuyer = in.IdOrgTo == 0;
    saveLog(QStringLiteral("шапка"));
    OutInvoiceWriter writer(tr, st);
    TOutInvoiceHeader h;
    h.doc_status = Variant(0);
    h.date_doc = today;
    h.date_shipping = today;
    h.time_doc = Variant::fromDateTime(now - std::floor(now));
    h.number_doc = Variant::null();
    h.id_storage = Variant(in.Storage);
    h.id_doc_reasons = nzId(in.DocReason);
    h.id_orgs = nzId(in.IdOrgTo);
    h.discount_percent = nzDouble(in.MarginPercent);
    h.info_org = nzText(in.EMail);
    h.info_reason = nzText(in.AddInfo);
    h.info_preq = nzText(in.InfoPreq);
    h.cash_serial_num = nzText(in.CashSerialNumber);
    h.cash_session = nzText(in.CashSession);
    h.cash_number_doc = nzInt(in.CashNumberDoc);
    h.cash_pay_type = nzInt(in.PayType);
    h.cash_client_type = nzInt(in.ClientType);
    h.name_org = typedBuyer ? nzText(in.NameOrgTo) : Variant::null();
    h.recept_seria = nzText(in.ReceptSeria);
    h.recept_number = nzText(in.ReceptNumber);
    h.recept_date = in.ReceptDate == 0 ? Variant::null() : Variant::fromDateTime(std::floor(in.ReceptDate));
    res.NewID = writer.InsertHeader(h);
    saveLog(QStringLiteral("id: ") + QString::number(res.NewID));

    if (in.JournalMode == 2) {
        saveLog(QStringLiteral("резервный журнал (2)"));
        try {
            QList<TReserveJournalLine> journal;
            for (const TCashDocRow &r : in.Rows)
                journal << CashDocJournalLine(in, r, res.NewID, 0);
            WriteReserveJournal(journal);
        } catch (const Exception &e) {
            saveLog(e.message());
        }
    }

    if (in.EgaisRTL && !in.EgaisSign.isEmpty()) {
        saveLog(QStringLiteral("ЕГАИС"));
        // The cheque zipped as its one file "Cheque.xml" in UTF-8; none without cheque data.
        const Variant pack = in.EgaisChequeData.isEmpty()
            ? Variant::null()
            : Variant(ZipBytesAsFile(in.EgaisChequeData.toUtf8(), QStringLiteral("Cheque.xml")));
        writer.WriteEgais(res.NewID, nzText(in.EgaisSign), nzText(in.EgaisURL), pack);
    }

    if (!in.DscCpGuidGenerated.isEmpty())
        st.Value(tr,
                 QStringLiteral("insert into discount_coupons (id_out_invoices_gen, guid, id_discount_coupon_types, isdisabled) "
                                "values (:id_out_invoices_gen, :guid, :id_discount_coupon_types, 0)"),
                 {Variant(res.NewID), Variant(in.DscCpGuidGenerated), nzId(in.DscCpTIdGenerated)});
    if (in.DscCpIdUsed != 0)
        st.Value(tr, QStringLiteral("update discount_coupons set id_out_invoices_used = :id_out_invoices_used where id = :id"),
                 {Variant(res.NewID), Variant(in.DscCpIdUsed)});

    saveLog(QStringLiteral("товар:"));
    // The journal's lines of the rows (mode 1), with their new IDs, written together after the
    // last row: one fsync per document instead of one per row.
    QList<TReserveJournalLine> journal;
    for (const TCashDocRow &r : in.Rows) {
        saveLog(QStringLiteral("товар:") + QString::number(r.IdGoods));
        const int dnmr = r.QuantityDnmr == 0 ? 1 : r.QuantityDnmr;
        TOutInvoiceRow row;
        row.id_out_invoices = Variant(res.NewID);
        row.quantity = Variant(r.Quantity);
        row.quantity_dnmr = dnmr == 1 ? Variant::null() : Variant(dnmr);
        row.id_goods = Variant(r.IdGoods);
        row.id_in_invoices_rows = nzId(r.Id);
        row.nds = r.Nds;
        row.place_cap = Variant::null();
        row.price = Variant(r.Price);
        row.cash_section = r.CashSection;
        row.id_in_preq_rows = nzId(r.IdInPreqRows);
        row.comments = nzText(r.Comments);
        const qint64 rowId = writer.WriteRow(row);
        res.RowIDs << rowId;
        if (!r.MarksBarcodes.trimmed().isEmpty()) {
            const QStringList codes = lines(r.MarksBarcodes), sgtins = lines(r.MarksSgtin);
            const bool one = r.Quantity == dnmr;
            for (int i = 0; i < codes.size(); ++i) {
                TOutInvoiceMark mark;
                mark.id_out_invoices_rows = Variant(rowId);
                mark.barcode = nzText(codes[i]);
                mark.sgtin = i < sgtins.size() ? nzText(sgtins[i]) : Variant::null();
                mark.quantity = one ? Variant::null() : Variant(r.Quantity);
                mark.quantity_dnmr = one || dnmr == 1 ? Variant::null() : Variant(dnmr);
                writer.WriteMark(mark);
            }
        }
        if (in.JournalMode == 1)
            journal << CashDocJournalLine(in, r, res.NewID, rowId);
    }
    if (!journal.isEmpty()) {
        saveLog(QStringLiteral("Резервный журнал (1)"));
        try {
            WriteReserveJournal(journal);
        } catch (const Exception &e) {
            saveLog(e.message());
        }
    }

    // Gift links: the gift row and the goods row it came with.
    for (int i = 0; i < in.Rows.size(); ++i) {
        const TCashDocRow &r = in.Rows[i];
        if (r.IdPrimaryGift == 0)
            continue;
        for (int j = 0; j < in.Rows.size(); ++j)
            if (in.Rows[j].IdPrimary == r.IdPrimaryGift) {
                writer.WriteGiftLink(res.RowIDs[j], res.RowIDs[i], nzId(in.Rows[j].IdGoodsGifts));
                break;
            }
    }
    saveLog(QStringLiteral("doc_status"));
    writer.SetStatus(res.NewID, 1);
    return res;
}

// Every row's lot is a lot of the row's goods: a row is stored as the goods it names, and its
// stock moves in the lot it names.
void checkRowLots(fb::Transaction *tr, fb::StatementSet &st, const QList<TCashDocInput> &inputs)
{
    for (const TCashDocInput &in : inputs)
        for (const TCashDocRow &r : in.Rows) {
            if (r.Id == 0)
                continue;
            const Variant goods = st.Value(tr, QStringLiteral("select id_goods from in_invoices_rows where id = :id"), {Variant(r.Id)});
            if (goods.isNullOrEmpty())
                throw Exception(QStringLiteral("Карточка товара строки чека не найдена: ") + QString::number(r.Id));
            if (goods.toInt64() != r.IdGoods)
                throw Exception(QStringLiteral("Товар строки чека (код %1) не совпадает с товаром его карточки (код %2)")
                                    .arg(r.IdGoods)
                                    .arg(goods.toInt64()));
        }
}

// The lots of the documents' rows, in row order (all of them, or those of the documents whose
// balances are a hard limit).
std::vector<qint64> lotsOf(const QList<TCashDocInput> &inputs, bool hardLimitOnly)
{
    std::vector<qint64> lots;
    for (const TCashDocInput &in : inputs)
        if (in.CannotMinusOstat || !hardLimitOnly)
            for (const TCashDocRow &r : in.Rows)
                lots.push_back(r.Id);
    return lots;
}

// The goods list's current price of the goods of every lot the documents emptied, set anew
// from the goods' lots still in stock: the highest sale price among them, for the document's
// storage and for all storages; a goods item with nothing left keeps its price.
void recountGoodsPrices(fb::Database *db, const QList<TCashDocInput> &inputs)
{
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    fb::StatementSet st;
    QSet<QPair<qint64, qint64>> done; // goods, storage
    for (const TCashDocInput &in : inputs) {
        if (!in.RecountGoodsPrices)
            continue;
        for (const TCashDocRow &r : in.Rows) {
            if (r.Id == 0 || done.contains({r.IdGoods, in.Storage}))
                continue;
            const Variant left = st.Value(tr,
                                          QStringLiteral("select coalesce(balance_isnot0, 0) from in_invoices_rows_reg "
                                                         "where id_in_invoices_rows = :lot"),
                                          {Variant(r.Id)});
            if (left.isNullOrEmpty() || left.toInt() != 0)
                continue;
            done.insert({r.IdGoods, in.Storage});
            st.Value(tr,
                     QStringLiteral("update goods_registries g set g.price_current = coalesce((select max(l.price_out) "
                                    "from in_invoices_rows_reg b join in_invoices_rows l on l.id = b.id_in_invoices_rows "
                                    "where b.id_goods = g.id_goods and b.balance_isnot0 = 1 and (g.id_storage is null or "
                                    "b.id_storage = g.id_storage)), g.price_current) where g.id_goods = :goods and "
                                    "(g.id_storage = :storage or g.id_storage is null)"),
                     {Variant(r.IdGoods), Variant(in.Storage)});
            saveLog(QStringLiteral("цена в списке товаров: ") + QString::number(r.IdGoods));
        }
    }
    st.clear();
    scope.Commit();
}

} // namespace

QString BadCashQuantityText() { return QStringLiteral("Удалите из чека строки с неверными количествами!"); }

void CheckCashDocReason(const TCashDocInput &in)
{
    // A receipt without a reason is lost to every report by reason: none is stored.
    if (in.DocReason == 0)
        throw Exception(NoCashReasonText());
}

void CheckCashDocInput(const TCashDocInput &in)
{
    CheckCashDocReason(in);
    if (in.Storage <= 0)
        throw Exception(NoStorageText());
    for (const TCashDocRow &r : in.Rows)
        if (r.IdGoods <= 0)
            throw Exception(QStringLiteral("Удалите из чека строки с неверными кодами товара!"));
    for (const TCashDocRow &r : in.Rows)
        if (r.Quantity <= 0)
            throw Exception(QStringLiteral("Удалите из чека строки с нулевыми количествами!"));
    for (const TCashDocRow &r : in.Rows)
        if (r.QuantityDnmr < 0)
            throw Exception(BadCashQuantityText());
    for (const TCashDocRow &r : in.Rows)
        if (r.Price < Currency())
            throw Exception(QStringLiteral("Удалите из чека строки с отрицательными ценами!"));
}

QList<TCashDocResult> SaveCashDocs(const QList<TCashDocInput> &Inputs, WaitLink *link)
{
    QList<TCashDocResult> results;
    // The cash desk's saves share one kept attachment, lent to one save at a time: a receipt
    // no longer pays for an attachment of its own. Each save is still one transaction of its
    // own on it.
    std::optional<fb::KeptAttachmentLease> lease;
    fb::Database *db = nullptr;
    std::optional<fb::WorkScope> scope;
    fb::StatementSet st;
    try {
        for (const TCashDocInput &in : Inputs)
            CheckCashDocInput(in);
        lease.emplace(QStringLiteral("SAVECASHDOC"), [](fb::Database *d) { SetLoginParams(d); },
                      [](fb::Database *d) { SetContextParams(d); });
        db = lease->DB();
        // The session's user and storage as for a new attachment: a kept one may carry the
        // user of an earlier receipt.
        if (!lease->Fresh())
            SetContextParams(db);
        // A receipt rung up by another workstation's user is recorded for that user.
        if (!Inputs.isEmpty() && Inputs.first().IdDbUser != 0)
            uib::SetContextVariable(db, uib::csSession, QStringLiteral("ID_DB_USERS"),
                                    QString::number(Inputs.first().IdDbUser));
        if (link) {
            const qint64 id = db->AttachmentID();
            link->Perform(WM_WAIT_ATTACHMENT, qint64(quint64(id) >> 32), qint64(quint64(id) & 0xFFFFFFFFu));
        }
        scope.emplace(db, true);
        fb::Transaction *tr = scope->transaction();
        int waitMs = 0;
        for (const TCashDocInput &in : Inputs)
            waitMs = std::max(waitMs, in.LotLockWaitMs);
        // A receipt is dated today: no lot received later, checked under the lots' locks (a
        // receipt of them moved to another day holds them too).
        checkRowLots(tr, st, Inputs);
        const std::vector<qint64> lots = lotsOf(Inputs, false);
        stock::LockLots(tr, st, lots, waitMs);
        stock::CheckIssueDates(tr, st, std::floor(dt::Now()), lots);
        for (const TCashDocInput &in : Inputs)
            results << writeDoc(tr, st, in);
        stock::CheckIssueBalances(tr, st, lotsOf(Inputs, true), waitMs);
        saveLog(QStringLiteral("commit"));
        st.clear();
        scope->Commit();
    } catch (const Exception &e) {
        st.clear();
        // Left uncommitted, the unit of work rolls back here.
        scope.reset();
        // An engine failure may have been a lost or shut-down attachment: it is not kept. A
        // refusal of the save itself leaves it sound.
        if (lease && dynamic_cast<const EFbError *>(&e))
            lease->Fail();
        const QString msg = QStringLiteral("Сохранение чека розницы: ") + fb::UserErrorText(e);
        saveLog(msg);
        throw Exception(msg);
    }
    scope.reset();
    // The balances of each stored document, on the same attachment.
    for (TCashDocResult &r : results) {
        saveLog(QStringLiteral("Остатки"));
        if (!TGoodsBalances(db).SetGoodsBalances(r.NewID, true)) {
            r.PartialBalance = true;
            saveLog(QStringLiteral("-сохранение остатков прошло частично"));
        }
    }
    // The documents are stored: a price that cannot be set anew now is set by the next recount.
    try {
        recountGoodsPrices(db, Inputs);
    } catch (const Exception &e) {
        saveLog(QStringLiteral("Цены в списке товаров не пересчитаны: ") + e.message());
    }
    return results;
}

void StoreCashRegisterNumbers(const QList<qint64> &Docs, const QString &SerialNumber, const QString &Session, int NumberDoc)
{
    fb::KeptAttachmentLease lease(QStringLiteral("SAVECASHDOC"), [](fb::Database *d) { SetLoginParams(d); },
                                  [](fb::Database *d) { SetContextParams(d); });
    fb::Database *db = lease.DB();
    if (!lease.Fresh())
        SetContextParams(db);
    try {
        fb::WorkScope scope(db, true);
        fb::StatementSet st;
        OutInvoiceWriter writer(scope.transaction(), st);
        TOutInvoiceHeader numbers;
        numbers.cash_serial_num = nzText(SerialNumber);
        numbers.cash_session = nzText(Session);
        numbers.cash_number_doc = nzInt(NumberDoc);
        for (qint64 doc : Docs)
            writer.UpdateHeader(doc, numbers);
        saveLog(QStringLiteral("номер чека кассы: ") + QString::number(NumberDoc));
        st.clear();
        scope.Commit();
    } catch (const Exception &e) {
        if (dynamic_cast<const EFbError *>(&e))
            lease.Fail();
        throw;
    }
}

TCashDocResult SaveCashDoc(const TCashDocInput &Input, WaitLink *link) { return SaveCashDocs({Input}, link).value(0); }
