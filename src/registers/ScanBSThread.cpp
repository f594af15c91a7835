/*
 * Builds one server-side block that checks stock lots against the rejected-series register, and
 * runs it through the base thread's query mechanism. ScanBadSeries_full creates the thread, stores
 * the two scan settings as parameters and starts it. Execute reads them back, turns them into SQL
 * text with ScanSQLLines and lets the base class fetch the progress lines. A completed run is left
 * for the base class to commit, while a stopped or failed one is rolled back in Execute.
 */
#include "ScanBSThread.h"

#include "AppDataFolderUnit.h"
#include "zvWaitUnit1.h"

#include <memory>

namespace {

const QString WaitText = QStringLiteral("Идет сканирование базы на забраковки");

// The counters' line, as the block writes it.
const char *const CountsLine = "'ВСЕГО: ' || CNT || ' Найдено: ' || CNT_FND || ' Новых: ' || CNT_INS || "
                               "' Изменено: ' || CNT_UPD || ' Удалено: ' || CNT_DEL";

} // namespace

TScanBSThread::TScanBSThread(bool pShowWait, bool pShowResultHint) : TDBThread(true, enUIB)
{
    DirectRows = true;
    if (pShowWait) {
        // The window is made in the constructor, on the creating thread, because widgets must not
        // be created in the worker.
        SetWaitForm(new TMyWait(WaitText, nullptr, nullptr, true));
        FreeWaitForm = true;
    }
    SetIsUpdate(true);
    UseQueryAsLog = true;
    ShowReturnStringOnTerminate = pShowResultHint;
}

QStringList TScanBSThread::ScanSQLLines(qint64 IDStorage, bool OnlyPositiveBalances)
{
    // The storage filter is chosen when the text is built, but IDSTORAGE is declared as a block
    // input in both cases. Execute can therefore bind it without regard to the filter, with 0 when
    // there is none.
    const bool byStorage = IDStorage != 0;
    const QString line = QString::fromUtf8(CountsLine);
    QStringList s;
    s << QStringLiteral("execute block (IDSTORAGE TID = :IDSTORAGE)")
      << QStringLiteral("returns (RESULT_STRING varchar(1000))")
      << QStringLiteral("as")
      << QStringLiteral("declare variable ISBADSERIA smallint;")
      << QStringLiteral("declare variable ID_BAD_SERIES tid;")
      << QStringLiteral("declare variable BS_TYPENAME varchar(1000);")
      << QStringLiteral("declare variable SAVE_RESULT smallint;")
      << QStringLiteral("declare variable ID_CARDS tid;")
      << QStringLiteral("declare variable ID_CARDS_OLD tid;")
      << QStringLiteral("declare variable CNT integer = 0;")
      << QStringLiteral("declare variable CNT_FND integer = 0;")
      << QStringLiteral("declare variable CNT_INS integer = 0;")
      << QStringLiteral("declare variable CNT_UPD integer = 0;")
      << QStringLiteral("declare variable CNT_DEL integer = 0;")
      << QStringLiteral("begin")
      << QStringLiteral("  ID_CARDS_OLD = null;")
      << QStringLiteral("  for select FN.RESULT_ISBADSERIA,FN.RESULT_ID_BAD_SERIES,FN.RESULT_TYPENAME,CARDS.ID")
      << QStringLiteral("  from in_invoices_rows iir");
    if (byStorage)
        s << QStringLiteral("  join in_invoices ii on iir.id_in_invoices = ii.id");
    s << QStringLiteral("  join cards on iir.id_cards=cards.id");
    // This inner join also drops incoming rows that have no balance record at all. If it yields
    // several records for a row, the comparison of lot IDs in the loop absorbs the repeats.
    if (OnlyPositiveBalances)
        s << QStringLiteral("  join in_invoices_rows_reg bal on bal.id_in_invoices_rows = iir.id");
    // The left join keeps a lot for which the search finds nothing, with nulls in the FN columns.
    // Such a lot still reaches SAVE_CARDS_BS, with a null series and a 0 flag; an inner join would
    // skip it, and its older mark could not be updated. The procedure takes its arguments from
    // cards and goods, so it stands after them.
    s << QStringLiteral("  join goods on iir.id_goods=goods.id")
      << QStringLiteral("  left join FIND_IN_BAD_SERIES(iir.id_goods,cards.id_producers,cards.seria,goods.name,"
                        "cards.barcode,cards.gtin) FN on 1=1")
      << QStringLiteral("  where cards.seria is not null and iir.id_cards is not null");
    if (byStorage)
        s << QStringLiteral("  and ii.id_storage=:idStorage");
    if (OnlyPositiveBalances)
        s << QStringLiteral("  and bal.balance>0");
    // The order is required: a lot is compared just with the one before it, so lots 7, 7, 9 give
    // CNT = 2, and the first row of a lot decides its mark. ID_CARDS_OLD starts as null, and "is
    // distinct from" makes the first lot count as new. With 2500 lots and changes at lots 10, 20
    // and 1000, lines are returned at 10, 20, 1000 and 2000 and after the loop, five in total; lot
    // 1000 meets both conditions but gives one line.
    s << QStringLiteral("  order by cards.id")
      << QStringLiteral("  for update")
      << QStringLiteral("  into :ISBADSERIA,:ID_BAD_SERIES,:BS_TYPENAME,:ID_CARDS")
      << QStringLiteral("  do")
      << QStringLiteral("  begin")
      << QStringLiteral("    if (ID_CARDS is distinct from ID_CARDS_OLD) then")
      << QStringLiteral("    begin")
      << QStringLiteral("      ID_CARDS_OLD = ID_CARDS;")
      << QStringLiteral("      CNT = CNT + 1;")
      << QStringLiteral("      if (ID_BAD_SERIES is not null) then CNT_FND = CNT_FND + 1;")
      << QStringLiteral("      select RESULT from SAVE_CARDS_BS(:ID_CARDS, :ID_BAD_SERIES, "
                        "iif(:ID_BAD_SERIES is null, 0, :ISBADSERIA), :BS_TYPENAME) into :SAVE_RESULT;")
      << QStringLiteral("      if (SAVE_RESULT = -1) then CNT_DEL = CNT_DEL + 1;")
      << QStringLiteral("      if (SAVE_RESULT = 1) then CNT_INS = CNT_INS + 1;")
      << QStringLiteral("      if (SAVE_RESULT = 2) then CNT_UPD = CNT_UPD + 1;")
      << QStringLiteral("      if (SAVE_RESULT <> 0 or mod(CNT, 1000) = 0) then")
      << QStringLiteral("      begin")
      << QStringLiteral("        RESULT_STRING = ") + line + QStringLiteral(";")
      << QStringLiteral("        suspend;")
      << QStringLiteral("      end")
      << QStringLiteral("    end")
      << QStringLiteral("  end")
      << QStringLiteral("  RESULT_STRING = ") + line + QStringLiteral(";")
      << QStringLiteral("  suspend;")
      << QStringLiteral("end");
    return s;
}

void TScanBSThread::Execute()
{
    // A missing storage parameter is treated as 0, and the bound value below is then 0 instead of
    // null.
    const qint64 storage = GetParam(QStringLiteral("IDStorage")).isNullOrEmpty() ? 0 : GetParam(QStringLiteral("IDStorage")).toInt64();
    const Variant positive = GetParam(QStringLiteral("OnlyPositiveBalances"));
    // AddSQL appends, so any earlier text has to go first.
    SQLText.clear();
    for (const QString &l : ScanSQLLines(storage, !positive.isNullOrEmpty() && positive.toBool()))
        AddSQL(l);
    SetParam(QStringLiteral("IDStorage"), Variant(storage));
    if (FlagFileExists(QStringLiteral("DEBUG")))
        SaveSQLToFile(QStringLiteral("TScanBSThread"));
    // The base thread commits what is left active when it is freed: a stopped or failed scan
    // is rolled back here, so that CARDS_BS stays as it was.
    auto rollBack = [this] {
        // The data set is closed before the rollback. StayIn is set first so that closing leaves
        // the transaction to the explicit Rollback below.
        if (fb::FbDataSet *ds = Dataset(); ds && ds->Active()) {
            ds->OnClose = fb::EndAction::StayIn;
            ds->Close();
        }
        if (fb::Transaction *tr = Transaction(); tr && tr->Active())
            tr->Rollback();
    };
    try {
        TDBThread::Execute();
    } catch (...) {
        rollBack();
        throw;
    }
    // A stop lets the base Execute return without an exception, so it has to be tested separately
    // from the catch above.
    if (Terminated())
        rollBack();
}

void ScanBadSeries_full(bool OnlyPositiveBalances, qint64 IDStorage, bool pShowWait, bool pShowResultHint,
                        bool pWaitForFinish)
{
    auto *th = new TScanBSThread(pShowWait, pShowResultHint);
    th->SetParam(QStringLiteral("IDStorage"), Variant(IDStorage));
    th->SetParam(QStringLiteral("OnlyPositiveBalances"), Variant(OnlyPositiveBalances));
    // The end handler runs on this thread's event loop once the worker has finished.
    auto ended = std::make_shared<bool>(false);
    // The flag is shared by pointer because without waiting this function returns while the
    // handler is still to run. The handler is set before start so that a very short run cannot end
    // unnoticed.
    th->OnTerminate = [ended](TDBThread *) { *ended = true; };
    th->start();
    // The condition returns true while waiting must go on. Events have to be processed here, since
    // the handler that sets the flag is delivered through them.
    if (pWaitForFinish)
        WaitProcessingEvents([ended] { return !*ended; });
}

void ActionScanBadSeriesFULLExecute() { ScanBadSeries_full(true, 0, true, true, false); }
