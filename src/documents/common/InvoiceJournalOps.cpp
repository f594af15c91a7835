/*
 * Builds the texts for deleting an invoice from a journal and carries out two changes to stored
 * invoices, a delete and a change of finance source. Both run in a WorkScope transaction of their
 * own and end it with Commit; an exception before that goes to the caller. The invoice kind picks
 * the wording and the writer.
 */
#include "InvoiceJournalOps.h"

#include "DM.h"
#include "StockService.h"
#include "Formatting.h"
#include "IDArray.h"
#include "InInvoiceWriter.h"
#include "OutInvoiceWriter.h"
#include "UibHelpers.h"
#include "WorkScope.h"

QString JournalDeleteQuestion(TInvoiceKind Kind, DateTime DateDoc, const QString &NumberDoc, const QString &StorageName)
{
    return (Kind == TInvoiceKind::Incoming ? QStringLiteral("Вы хотите удалить приходную накладную\r от ")
                                           : QStringLiteral("Вы хотите удалить расходную накладную\r от "))
           + DateToStr(DateDoc) + QStringLiteral(" № ") + NumberDoc + QStringLiteral("\r") + QStringLiteral("Склад: ") + StorageName
           + QStringLiteral("?");
}

QString JournalDeleteDoneText()
{
    return QStringLiteral("Накладная удалена!\rДля обновления информации нажмите кнопку \"Обновить\"!");
}

QString JournalDeleteErrorHeader(TInvoiceKind Kind)
{
    return Kind == TInvoiceKind::Incoming ? QStringLiteral("Ошибка при удалении приходной накладной!")
                                          : QStringLiteral("Ошибка при удалении расходной накладной!");
}

void DeleteJournalInvoice(TDM *dm, TInvoiceKind Kind, qint64 ID)
{
    {
        // The inner block ends the transaction before the balances are recomputed, so a failure
        // there can no longer undo the delete.
        fb::WorkScope scope(dm->GetDB(), true);
        fb::StatementSet st;
        if (Kind == TInvoiceKind::Incoming)
            InInvoiceWriter(scope.transaction(), st).DeleteHeader(ID);
        else
            OutInvoiceWriter(scope.transaction(), st).DeleteHeader(ID);
        st.clear();
        scope.Commit();
    }
    try {
        dm->Stock().SetGoodsBalances(ID, true);
    } catch (const Exception &) {
        // The invoice is gone; the balances are recomputed by the next pass over the queue.
    }
}

int SetFinanceSource(fb::Database *db, const QList<qint64> &IDs, qint64 FinanceID)
{
    if (IDs.isEmpty())
        return 0;
    fb::WorkScope work(db, true);
    SaveArray(TInt64DynArray(IDs.begin(), IDs.end()), QStringLiteral("FINANCE"), work.transaction());
    // "Is distinct from" treats null as a value: for invoices with sources 5, null and 7 and
    // FinanceID 5 the count is 2. FinanceID 0 is passed as null, which counts the invoices that
    // have a source and then clears it.
    const int changed = uib::UIBExecSQLTr(
                            QStringLiteral("select count(*) from in_invoices where id in (select id from temp_ids where tagvalue = "
                                           "'FINANCE') and id_orgs_source_of_finance is distinct from :fin"),
                            {FinanceID == 0 ? Variant::null() : Variant(FinanceID)}, work.transaction())
                            .toInt();
    if (changed > 0) {
        fb::StatementSet st;
        InInvoiceWriter(work.transaction(), st).SetListedFinanceSource(FinanceID == 0 ? Variant::null() : Variant(FinanceID));
    }
    work.Commit();
    return changed;
}
