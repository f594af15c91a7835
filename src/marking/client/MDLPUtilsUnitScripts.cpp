/*
 * Makes the marking client callable from scripts and holds one job of its own, the check of mark
 * states in secondary receipts. Registration hands the engine the declaration texts together with
 * one dispatcher; at run time the engine passes a method name and an argument vector, and the
 * dispatcher picks the C++ call by the upper-cased name. Arguments are read by position through a
 * small wrapper over that same vector, so var parameters are returned by writing into it. A
 * declaration, its branch in the dispatcher and the positions used there therefore have to be
 * changed together.
 */
#include "MDLPUtilsUnitScripts.h"

#include "FbOneCall.h"
#include "InInvoiceWriter.h"
#include "LogFileUnit.h"
#include "MDLPDocuments.h"
#include "MDLPExchangeRun.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPJournalLoad.h"
#include "MDLPMarkCodes.h"
#include "MDLPOutcome.h"
#include "MDLPOutcomeAccept.h"
#include "MDLPOutcomeMoves.h"
#include "MDLPOutcomeRefusal.h"
#include "MarkingJobs.h"
#include "ScriptRegistry.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <QIODevice>

namespace {

// The declarations as the engine shows them, with their descriptions.
const std::pair<const char *, const char *> kDeclarations[] = {
    {"function MDLPDecodeMarkMed(MARK :string; var GTIN01 :string; var SERIAL21 :string; var BATCH10 :string; var EXPDATE17 :string) :boolean",
     "Расшифровать марку МДЛП (медикаменты)"},
    {"function MDLPExtractSSCC(Mark :string) :string", "Расшифровать марку МДЛП (медикаменты) и вернуть SSCC, если это он"},
    {"procedure MDLPLoadAndParseDocs", "Загрузка и обработка всех входящих и исходящих документов известного типа"},
    {"procedure MDLPOutcome416(ID :int64; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; OPER_DT :TDateTime = 0; WF :TMyWait = nil)",
     "Послать запрос на обратный акцепт поставщику (схема 416)"},
    {"procedure MDLPOutcome701In(ID :int64; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; OPER_DT :TDATETIME =0; WF :TMyWait = nil)",
     "Послать подтверждение прямого акцепта поставщику (схема 701)"},
    {"procedure MDLPOutcome701Out(ID :int64; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; CheckSGTINStatus :boolean; OPER_DT :TDATETIME=0; WF :TMyWait = nil)",
     "Послать подтверждение обратного акцепта (схема 701)"},
    {"procedure MDLPOutcome252(ID :int64; Reason :string; {IsInvoiceID :boolean;} OPER_DT :tdatetime = 0 ; WF :TMyWait = nil)",
     "Послать отказ от приема SGTIN от поставщика (схема 252)"},
    {"procedure MDLPOutcome431(ID :int64; IsInInvoice :boolean; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; OPER_DT :tdatetime=0; WF :TMyWait = nil)",
     "Послать запрос на переброс внутри предприятия (схема 431)"},
    {"procedure MDLPOutcome415(ID :int64; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; OPER_DT :tdatetime =0; WF :TMyWait = nil)",
     "Послать запрос прямой акцепт покупателю (схема 415)"},
    {"procedure MDLPOutcome417(ID :int64; IsInvoiceID :boolean; OnlyIsMarked :boolean; OnlyNew :boolean; OnlyGoodSGTIN :boolean; OPER_DT :tdatetime =0; WF :TMyWait = nil)",
     "Послать запрос возврат поставщику (схема 417)"},
    {"procedure MDLPOutcome416Auto(ID_ORG :int64; var Cnt :integer; var CntTotal :integer; var CntErr :integer; var CntMiss :integer; WF :tMyWait = nil)",
     "Послать автоматические запросы обратной схемы поставщикам (схема 416)"},
    {"procedure MDLPOutcome431Auto(ID_ORG :int64; var Cnt :integer; var CntTotal :integer; var CntErr :integer;  var CntMiss :integer;  IsInInvoices :boolean = true; WF :tMyWait = nil)",
     "Послать автоматические запросы перебросов (схема 431)"},
    {"procedure MDLPOutcome701OutAuto(ID_ORG :int64; LoadSGTINSBefore :boolean; var Cnt :integer; var CntTotal :integer; var CntErr :integer; var CntMiss :integer; WF :tMyWait = nil)",
     "Послать автоматические подтверждения (схема 701) запросов обратного акцепта (416)"},
    {"procedure MDLPOutcome701InAuto(ID_ORG :int64; var Cnt :integer; var CntTotal :integer; var CntErr :integer; var CntMiss :integer; WF :tMyWait = nil)",
     "Послать автоматические подтверждения (схема 701) запросов прямого акцепта (415)"},
    {"procedure MDLPOutcome702Auto(ID_ORG :int64; LAST_DT :tdatetime; var Cnt :integer; var CntTotal :integer; var CntErr :integer; WF :tMyWait = nil)",
     "Послать автоматические запросы (схема 702) поставщикам"},
    {"procedure MDLPOutcomeDocs", "Послать новые документы в МДЛП (все типы)"},
    {"procedure MDLPOutcome251(ID :int64; Reason :string; OPER_DT :tdatetime = 0; WF :TMyWait = nil)",
     "Послать новые документы в МДЛП (все типы)"},
    {"procedure MDLPUnpack912(ID_ORG :int64; SSCC :string; WithoutDB: Boolean; OPER_DT :tdatetime = 0; WF :TMyWait = nil)",
     "Полное расформирование SSCC (912)"},
    {"procedure MDLPLoadIncomeJournal", "Обновить журнал входящих документов МДЛП"},
    {"procedure MDLPLoadOutcomeJournal(OutDocType :TOutDocType = odtAllExceptCash)", "Обновить журнал исходящих документов МДЛП"},
    {"procedure MDLPCheckRequestID", "?"},
    {"function MDLPGetDocument(ID_ORG :int64; const DocumentID :string; WaitForm :TMyWait = nil; Timeout :integer = 0) :string",
     "Получить документ из МДЛП"},
    {"procedure MDLPGetDocument1(ID_ORG :int64; const DocumentID :string; const ResultStream :TStream; WaitForm :TMyWait = nil; Timeout :integer = 0)",
     "Получить документ из МДЛП"},
    {"function MDLPGetTicket(ID_ORG :int64; const DocumentID :string; WaitForm :TMyWait = nil; Timeout :integer = 0; WaitFor404 :boolean = false) :string",
     "Получить тикет документа из МДЛП"},
    {"procedure MDLPGetTicket1(ID_ORG :int64; const DocumentID :string; const ResultStream :TStream; WaitForm :TMyWait = nil; Timeout :integer = 0; WaitFor404 :boolean = false)",
     "Получить тикет документа из МДЛП"},
    {"procedure MDLPCheckMarkStatusSecondary(var CheckedCNT,ChangedCNT: Integer)", "Проверить статусы марок во вторичных приходах"},
};

// The call's arguments by declared position; a missing one reads as Empty (its default).
struct Args
{
    // A reference to the engine's own vector, not a copy: that is how values stored by Set reach
    // the script's var parameters. The wrapper must not outlive the call it was made for.
    std::vector<Variant> &A;
    // The bounds check lets a script leave out trailing parameters: with two arguments passed,
    // At(5) yields an empty Variant, which the readers below turn into 0, false or null.
    Variant At(size_t i) const { return i < A.size() ? A[i] : Variant(); }
    qint64 Id(size_t i) const { return At(i).isNullOrEmpty() ? 0 : At(i).toInt64(); }
    // The value is read as 64 bits and then narrowed, so this suits timeouts and enumeration
    // numbers; identifiers go through Id, which keeps the full width.
    int Int(size_t i) const { return At(i).isNullOrEmpty() ? 0 : int(At(i).toInt64()); }
    // A default other than false has to be given here by the caller, because the default in the
    // declaration text is not read by this code. IsInInvoices of MDLPOutcome431Auto is the case:
    // Flag(5, true) mirrors its "= true".
    bool Flag(size_t i, bool def = false) const { return At(i).isNullOrEmpty() ? def : At(i).toBool(); }
    QString Text(size_t i) const { return At(i).toString(); }
    // An omitted date becomes 0, the same value the declarations give as the default of OPER_DT.
    DateTime Date(size_t i) const { return At(i).isNullOrEmpty() ? 0 : At(i).toDateTime(); }
    // An object of another class also gives null, since qobject_cast checks the type; the job then
    // runs as if no wait window had been passed.
    TMyWait *Wait(size_t i) const { return At(i).isNullOrEmpty() ? nullptr : qobject_cast<TMyWait *>(ScriptValueToObject(At(i))); }
    QIODevice *Stream(size_t i) const
    {
        return At(i).isNullOrEmpty() ? nullptr : qobject_cast<QIODevice *>(ScriptValueToObject(At(i)));
    }
    // Can be const because it changes the vector behind the reference, not the wrapper itself. A
    // position the script did not pass is skipped and the vector never grows, so the value is
    // simply dropped.
    void Set(size_t i, const Variant &v) const
    {
        if (i < A.size())
            A[i] = v;
    }
};

// A job's counters written back (CntMiss, when declared, is left as the script had it).
template <typename F>
void counters(const Args &a, size_t first, F &&job)
{
    // Declared before the guard below, so they are destroyed after it and its references are still
    // valid when it writes them back.
    int cnt = 0, total = 0, err = 0;
    // Writes the counters back from its destructor, so the script gets them also when the job
    // throws halfway: a job that ends with an exception after 7 of 10 documents still leaves the
    // numbers counted so far. The three var parameters must stand next to each other in the order
    // count, total, errors. With first = 2, as for MDLPOutcome702Auto, they go to positions 2, 3
    // and 4.
    struct Back
    {
        const Args &A;
        size_t First;
        int &C, &T, &E;
        ~Back()
        {
            A.Set(First, Variant(C));
            A.Set(First + 1, Variant(T));
            A.Set(First + 2, Variant(E));
        }
    } back{a, first, cnt, total, err};
    // The job works on the locals by reference; the script's variables change only when the guard
    // is destroyed.
    job(cnt, total, err);
}

// Positions follow the declaration text, not the C++ signature. The document and ticket calls take
// ID_ORG first in a script but last in C++, and MDLPGetTicket1 swaps the timeout (4) and the 404
// flag (5). In MDLPOutcome252 the parameter in braces is a comment and takes no position, so the
// date is argument 2 and the wait window 3. A name without a branch does nothing and leaves the
// result as it was.
void dispatch(ScriptInstance &, const QString &className, const QString &method, std::vector<Variant> &args, Variant &result)
{
    // The module offers plain functions only, so a call made on a class is not for it.
    if (!className.isEmpty())
        return;
    const Args a{args};
    // Script names are matched without regard to case; the literals below must be written in
    // capitals, or their branch is never reached.
    const QString m = method.toUpper();
    if (m == QLatin1String("MDLPDECODEMARKMED")) {
        // The four parts go back whatever the function returns, so on false the script's variables
        // are overwritten too, with whatever the decoder left in these strings.
        QString gtin, serial, batch, exp;
        result = Variant(MDLPDecodeMarkMed(a.Text(0), gtin, serial, batch, exp));
        a.Set(1, Variant(gtin));
        a.Set(2, Variant(serial));
        a.Set(3, Variant(batch));
        a.Set(4, Variant(exp));
    } else if (m == QLatin1String("MDLPEXTRACTSSCC"))
        result = Variant(MDLPExtractSSCC(a.Text(0)));
    else if (m == QLatin1String("MDLPLOADANDPARSEDOCS"))
        MDLPLoadAndParseDocs();
    else if (m == QLatin1String("MDLPOUTCOME416"))
        MDLPOutcome416(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Date(5), a.Wait(6));
    else if (m == QLatin1String("MDLPOUTCOME701IN"))
        MDLPOutcome701In(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Date(5), a.Wait(6));
    else if (m == QLatin1String("MDLPOUTCOME701OUT"))
        MDLPOutcome701Out(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Flag(5), a.Date(6), a.Wait(7));
    else if (m == QLatin1String("MDLPOUTCOME252"))
        MDLPOutcome252(a.Id(0), a.Text(1), a.Date(2), a.Wait(3));
    else if (m == QLatin1String("MDLPOUTCOME431"))
        MDLPOutcome431(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Flag(5), a.Date(6), a.Wait(7));
    else if (m == QLatin1String("MDLPOUTCOME415"))
        MDLPOutcome415(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Date(5), a.Wait(6));
    else if (m == QLatin1String("MDLPOUTCOME417"))
        MDLPOutcome417(a.Id(0), a.Flag(1), a.Flag(2), a.Flag(3), a.Flag(4), a.Date(5), a.Wait(6));
    else if (m == QLatin1String("MDLPOUTCOME416AUTO"))
        counters(a, 1, [&](int &c, int &t, int &e) { MDLPOutcome416Auto(a.Id(0), c, t, e, a.Wait(5)); });
    else if (m == QLatin1String("MDLPOUTCOME431AUTO"))
        counters(a, 1, [&](int &c, int &t, int &e) { MDLPOutcome431Auto(a.Id(0), c, t, e, a.Flag(5, true), a.Wait(6)); });
    else if (m == QLatin1String("MDLPOUTCOME701OUTAUTO"))
        counters(a, 2, [&](int &c, int &t, int &e) { MDLPOutcome701OutAuto(a.Id(0), a.Flag(1), c, t, e, a.Wait(6)); });
    else if (m == QLatin1String("MDLPOUTCOME701INAUTO"))
        counters(a, 1, [&](int &c, int &t, int &e) { MDLPOutcome701InAuto(a.Id(0), c, t, e, a.Wait(5)); });
    else if (m == QLatin1String("MDLPOUTCOME702AUTO"))
        counters(a, 2, [&](int &c, int &t, int &e) { MDLPOutcome702Auto(a.Id(0), a.Date(1), c, t, e, a.Wait(5)); });
    else if (m == QLatin1String("MDLPOUTCOMEDOCS"))
        MDLPOutcomeDocs();
    else if (m == QLatin1String("MDLPOUTCOME251"))
        MDLPOutcome251(a.Id(0), a.Text(1), a.Date(2), a.Wait(3));
    else if (m == QLatin1String("MDLPUNPACK912"))
        MDLPUnpack912(a.Id(0), a.Text(1), a.Flag(2), a.Date(3), a.Wait(4));
    else if (m == QLatin1String("MDLPLOADINCOMEJOURNAL"))
        MDLPLoadIncomeJournal();
    else if (m == QLatin1String("MDLPLOADOUTCOMEJOURNAL"))
        MDLPLoadOutcomeJournal(a.Int(0) == int(odtCash) ? odtCash : odtAllExceptCash);
    else if (m == QLatin1String("MDLPCHECKREQUESTID"))
        MDLPCheckRequestID();
    else if (m == QLatin1String("MDLPGETDOCUMENT"))
        result = Variant(MDLPGetDocument(a.Text(1), a.Wait(2), a.Int(3), a.Id(0)));
    else if (m == QLatin1String("MDLPGETDOCUMENT1"))
        MDLPGetDocument1(a.Text(1), a.Stream(2), a.Wait(3), a.Int(4), a.Id(0));
    else if (m == QLatin1String("MDLPGETTICKET"))
        result = Variant(MDLPGetTicket(a.Text(1), a.Wait(2), a.Int(3), a.Flag(4), a.Id(0)));
    else if (m == QLatin1String("MDLPGETTICKET1"))
        MDLPGetTicket1(a.Text(1), a.Stream(2), a.Wait(3), a.Flag(5), a.Int(4), a.Id(0));
    else if (m == QLatin1String("MDLPCHECKMARKSTATUSSECONDARY")) {
        // Plain locals are enough here, without the guard the automatic jobs use: the check
        // catches Exception itself and returns normally with both counts set.
        int checked = 0, changed = 0;
        MDLPCheckMarkStatusSecondary(checked, changed);
        a.Set(0, Variant(checked));
        a.Set(1, Variant(changed));
    }
}

} // namespace

void AddMDLPUtilsScriptBinding(ScriptRegistry &Registry)
{
    ScriptBinding &b = Registry.AddBinding(QStringLiteral("MDLPUtilsUnit"), dispatch);
    // The number a script passes for odtCash must equal int(odtCash) in C++, because the
    // dispatcher compares the two; any other number, or none, selects odtAllExceptCash.
    b.AddEnum(QStringLiteral("TOutDocType"), {QStringLiteral("odtAllExceptCash"), QStringLiteral("odtCash")});
    const QString cat = QStringLiteral("Peloria");
    // The table holds narrow literals with Cyrillic descriptions, hence the decoding as UTF-8. The
    // declarations carry the parameter names and defaults shown to script authors, so a changed
    // default must also be changed in the dispatcher.
    for (const auto &[declaration, description] : kDeclarations)
        b.AddFunction(QString::fromUtf8(declaration), cat, QString::fromUtf8(description));
}

void RegisterMDLPUtilsScriptModule()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("MDLPUtilsUnit"),
        [](ScriptScope &scope) {
            // A registry local to this call, filled by the same function that serves other
            // registries, so both ways of registering offer the same declarations. It ends with
            // the lambda, after its bindings were handed to the scope.
            ScriptRegistry registry;
            AddMDLPUtilsScriptBinding(registry);
            for (const ScriptBinding &b : registry.Bindings())
                scope.AddBinding(b);
        },
        true);
}

void MDLPCheckMarkStatusSecondary(int &CheckedCNT, int &ChangedCNT)
{
    // Zeroed before anything can throw, so the caller and the closing log line have defined
    // numbers even when the database cannot be opened.
    CheckedCNT = ChangedCNT = 0;
    // Stands outside the try block because the handler and the last line still write to it.
    TLogFile log(QStringLiteral("CheckMarksStatusSecondary"), false, 10000000);
    try {
        // Lives inside the try block, so on an error the wait window is already gone when the
        // handler shows its alert.
        TMyWait wait(QStringLiteral("Идет проверка статусов марок во вторичных приходах"), nullptr, nullptr, true);
        wait.SetAdvancedText(QStringLiteral("Идет запрос вторичных марок"));
        // An exception leaves the block before Commit is reached. The counts then tell how far the
        // walk came, not what was stored.
        fb::WorkScope scope(MDLPCallingThreadDatabase(), true);
        {
            // The inner block ends the statements before the transaction they ran in is committed.
            fb::StatementSet st;
            wait.SetAdvancedText(QStringLiteral("Проверка статусов"));
            TMDLPProgressClock clock;
            // The writer reports its running totals through this callback, and the answer decides
            // whether it goes on. A stop is no error: the callback returns false, the walk ends
            // and control goes on to the commit. Stopped at 500 checked and 20 changed, the run is
            // logged as 20 of 500.
            InInvoiceWriter(scope.transaction(), st).CopyMarkStatusesOfSecondaryReceipts([&](int checked, int changed) {
                // Taken over on each report, outside the clock's test, so the final counts are
                // exact even when the window last showed older ones.
                CheckedCNT = checked;
                ChangedCNT = changed;
                // Limits only how often the text is redrawn; the stop request below is looked at
                // on each report.
                if (clock.Due())
                    wait.SetAdvancedText(QStringLiteral("Изменено ") + QString::number(ChangedCNT) + QStringLiteral(" из ")
                                         + QString::number(CheckedCNT));
                return !wait.CheckStopHint();
            });
        }
        // What was changed so far stays changed, also after a stop.
        scope.Commit();
    } catch (const Exception &e) {
        // Only Exception and its descendants end here; anything else passes to the caller and
        // skips the closing log line.
        CreateHintE(e.message(), QStringLiteral("Ошибка проверки статусов марок во вторичных приходах"));
        log.AddStr(QStringLiteral("Ошибка: ") + e.message());
    }
    // Reached after a full run, a stop and a caught error alike, so in the log an error line is
    // followed by the counts reached.
    log.AddStr(QStringLiteral("Изменено: ") + QString::number(ChangedCNT) + QStringLiteral(" из ") + QString::number(CheckedCNT));
}
