/*
 * Runs one search of the register in a worker thread: it requests the numbered list pages in turn,
 * parses each and appends the kept records to a memory table whose fields it defines itself. The
 * caller fills the public inputs before starting the thread and reads the results after it ends,
 * since apart from the atomic stop flag they are plain members without a lock. Execute leaves by
 * early returns that record the outcome in the result members, while run turns exceptions into
 * text.
 */
#include "GRLSSearchThread.h"

#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "GRLSFind.h"
#include "LogFileUnit.h"
#include "SynapseAdvUnit.h"
#include "zvWaitUnit1.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Paired by index with the texts array in Execute, whose loop bound is a fixed 5: a field added or
// moved here must be changed there too.
const char *const ResultFields[] = {"NAME", "MNN", "FORM", "NAME_OWNER", "NAME_COUNTRY"};

void SetDate(MemDataSet *t, const char *name, DateTime d)
{
    ::Field *f = t->FieldByName(QString::fromLatin1(name));
    // Zero means no date, so the field is left unset instead of showing day zero as a real date.
    if (d != 0)
        f->SetValue(Variant::fromDateTime(d));
}

} // namespace

void PrepareGRLSResultTable(MemDataSet *t)
{
    // The old fields and definitions go first, so preparing the same table for a second search
    // does not add them twice.
    t->Close();
    t->ClearFields();
    t->GetFieldDefs().Clear();
    t->GetFieldDefs().Add(QStringLiteral("ID"), ftString, 100);
    for (const char *f : ResultFields)
        t->GetFieldDefs().Add(QString::fromLatin1(f), ftString, 300);
    t->GetFieldDefs().Add(QStringLiteral("REG_NUMBER"), ftString, 100);
    t->GetFieldDefs().Add(QStringLiteral("DATE_REGISTRY"), ftDateTime);
    t->GetFieldDefs().Add(QStringLiteral("DATE_END"), ftDateTime);
    t->GetFieldDefs().Add(QStringLiteral("DATE_NEW"), ftDateTime);
    t->CreateDataSet();
}

QString GRLSLogFolder()
{
    // The flag is looked up on each call, so logging can be switched on between searches without a
    // restart. The empty result is what Execute takes as "no log".
    if (!QFile::exists(GetProgramDir() + QStringLiteral("grlsfind.flag")))
        return QString();
    const QString dir = GetLogFilesDir() + QStringLiteral("grlsfind/");
    QDir().mkpath(dir);
    return dir;
}

// The client exists from construction on, so Stop can call Abort even before run has begun.
TMyThread::TMyThread() : HTTP(std::make_unique<THTTPSend>()) {}
// Defined here because the header only forward-declares THTTPSend, and unique_ptr needs the
// complete type to delete it.
TMyThread::~TMyThread() = default;

void TMyThread::Stop()
{
    // The flag is set before the abort, so it is already up when the interrupted request returns
    // to the thread.
    IsStopped = true;
    HTTP->Abort();
}

bool TMyThread::Stopped()
{
    // An answer of 1 from the wait window is latched into IsStopped, where the caller finds it
    // after the thread ends. Without a link only Stop counts.
    if (WF && WF->StopAnswer() == 1)
        IsStopped = true;
    return IsStopped;
}

void TMyThread::run()
{
    // An exception leaving a QThread's run would end the whole program, so both kinds are kept as
    // text for the caller.
    try {
        Execute();
    } catch (const Exception &e) {
        RaisedError = e.message();
    } catch (const std::exception &e) {
        RaisedError = QString::fromLocal8Bit(e.what());
    }
}

void TMyThread::Execute()
{
    if (URL.isEmpty()) {
        ErrorResult = QStringLiteral("Не указан URL запроса");
        return;
    }
    if (!CDS) {
        ErrorResult = QStringLiteral("Не указан датасет результата");
        return;
    }
    // Closing here makes the Active test below true at the first page with records, so the table
    // is built once per search. An information or unrecognised first page leaves it closed.
    CDS->Close();
    const QString logDir = GRLSLogFolder();
    std::unique_ptr<TLogFile> log;
    if (!logDir.isEmpty())
        log = std::make_unique<TLogFile>(logDir + QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) +
                                             QStringLiteral(".log"),
                                         false, 10000000);
    // Taken once, so a search running past midnight judges every page by the same date.
    const DateTime today = Today != 0 ? Today : dt::Date();
    int found = 0, read = 0;
    for (int page = 1;; ++page) {
        // Each address is made from the untouched URL, which still holds the placeholder for the
        // next page.
        const QString address = GRLSListURLForPage(URL, page);
        if (log)
            log->AddStr(QStringLiteral("Старт поиска: ") + address);
        HTTP->Clear();
        // Rows of earlier pages stay in CDS when a later request fails.
        if (!HTTP->HTTPMethod(QStringLiteral("GET"), address) || HTTP->ResultCode != 200) {
            ErrorResult = QStringLiteral("Не могу получить данные с сайта!\r\nВозможно, нет доступа к интернету");
            return;
        }
        if (Stopped())
            return;
        LastPage = HTTP->Document;
        if (log) {
            FName = logDir + QStringLiteral("result_") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss")) + QStringLiteral(".html");
            QFile f(FName);
            if (f.open(QIODevice::WriteOnly))
                f.write(LastPage);
            log->AddStr(QStringLiteral("-получен результат: (см.файл: ") + FName + QLatin1Char(')'));
        }
        const TGRLSListPage r = ParseGRLSListPage(QString::fromUtf8(LastPage), page == 1, OnlyEnabled, today);
        if (r.Result == TGRLSListPage::Information) {
            InfoResult = r.InfoResult;
            InfoResultHeader = r.InfoResultHeader;
            return;
        }
        if (r.Result == TGRLSListPage::Unknown) {
            UnknownResult = true;
            InfoResult = r.InfoResult;
            InfoResultHeader = r.InfoResultHeader;
            WarningResult = r.WarningResult;
            return;
        }
        if (page == 1) {
            found = r.Found;
            if (WF)
                WF->Perform(WM_WAIT_MAX, found, 0);
        }
        if (!CDS->Active())
            PrepareGRLSResultTable(CDS);
        for (const TGRLSRecord &rec : r.Kept) {
            CDS->Append();
            CDS->FieldByName(QStringLiteral("ID"))->SetAsString(rec.ID);
            const QString *texts[] = {&rec.NAME, &rec.MNN, &rec.FORM, &rec.NAME_OWNER, &rec.NAME_COUNTRY};
            for (int i = 0; i < 5; ++i)
                CDS->FieldByName(QString::fromLatin1(ResultFields[i]))->SetAsString(*texts[i]);
            CDS->FieldByName(QStringLiteral("REG_NUMBER"))->SetAsString(rec.REG_NUMBER);
            SetDate(CDS, "DATE_REGISTRY", rec.DATE_REGISTRY);
            SetDate(CDS, "DATE_END", rec.DATE_END);
            SetDate(CDS, "DATE_NEW", rec.DATE_NEW);
            CDS->Post();
        }
        read += r.Read;
        if (WF)
            WF->Perform(WM_WAIT_POS, CDS->RecordCount(), 0);
        if (Stopped())
            return;
        // Read counts the records dropped by OnlyEnabled too, so the filter cannot delay the end.
        // With 45 found and 20 a page, read goes 20, 40, 45 and the search stops after page 3.
        if (read >= found)
            return;
        if (r.Read == 0) {
            WarningResult = QStringLiteral("Получено записей меньше, чем найдено на сайте: ") + QString::number(read) +
                            QStringLiteral(" из ") + QString::number(found);
            return;
        }
    }
}
