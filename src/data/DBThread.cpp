#include "DBThread.h"

#include "Codepage.h"
#include "DataModule.h"
#include "DesktopTable.h"
#include "FibHelpers.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "TickStamp.h"
#include "UibHelpers.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>
#include <typeinfo>

namespace {
std::function<void(const QString &, const QStringList &)> &showLogWindow()
{
    static std::function<void(const QString &, const QStringList &)> f;
    return f;
}

const QString UnknownResultMsg = QStringLiteral("Ошибка выполнения запроса: \r\nДанный тип результирующего датасета не определен");
const QString NoSQLMsg = QStringLiteral("Ошибка выполнения запроса: \r\nНе указан текст запроса");

QString FirstNonEmpty(std::initializer_list<QString> l)
{
    for (const QString &s : l)
        if (!s.isEmpty())
            return s;
    return QString();
}
} // namespace

void WaitProcessingEvents(const std::function<bool()> &Running)
{
    QEventLoop loop;
    QTimer look;
    look.start(50);
    while (Running())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TDBThread::SetShowLogWindow(std::function<void(const QString &, const QStringList &)> f) { showLogWindow() = std::move(f); }

TDBThread::TDBThread(bool CreateSuspended, TDBEngineType pEngineType) : FEngineType(pEngineType)
{
    FOwnerDM = FindDMInterface();
    if (!FOwnerDM)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    buildComponents();
    // The end handler runs on the main thread, where the thread object lives.
    connect(this, &QThread::finished, this, &TDBThread::ThreadTerminated, Qt::QueuedConnection);
    if (!CreateSuspended)
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

TDBThread::~TDBThread()
{
    if (isRunning()) {
        Terminate();
        wait();
    }
    if (WF) {
        WF->SetThreadID(0);
        WF->SetAttachmentID(0);
        WF->OnFree = nullptr;
        if (FreeWaitForm)
            delete WF.data();
    }
    freeComponents();
}

void TDBThread::buildComponents()
{
    FDB = std::make_unique<fb::Database>();
    FOwnerDM->SetLoginParams(FDB.get());
    FDB->Dialect = 3;
    FDB->OnConnectionLost = [this](fb::Database *) { FConnectionLost = true; };
    FTR = std::make_unique<fb::Transaction>(nullptr, FDB.get());
    switch (FEngineType) {
    case enFibPlus: fib::SetFibTransactionParams(FTR.get(), false, false); break;
    case enUIB: uib::SetUIBTransactionParams(FTR.get(), false, false); break;
    case enIB: ibx::SetIBTransactionParams(FTR.get(), false, false); break;
    }
    FDS = std::make_unique<fb::FbDataSet>(nullptr, FTR.get());
    FQuery = std::make_unique<fb::Statement>(nullptr, FTR.get());
    FQuery1 = std::make_unique<fb::Statement>(nullptr, FTR.get());
    if (FIsUpdate)
        SetIsUpdate(true);
}

void TDBThread::freeComponents()
{
    if (FQuery)
        FQuery->closeCursor();
    if (FQuery1)
        FQuery1->closeCursor();
    FQuery.reset();
    FQuery1.reset();
    if (FDS && FDS->Active()) {
        FDS->OnClose = fb::EndAction::StayIn;
        if (FConnectionLost)
            FDS->Query().closeCursor();
        else
            FDS->Close();
    }
    FDS.reset();
    if (FTR && FTR->Active()) {
        if (FConnectionLost)
            FTR->Abandon();
        else {
            try {
                FTR->Commit();
            } catch (...) {
                FTR->Abandon();
            }
        }
    }
    FTR.reset();
    if (FDB && FDB->Connected()) {
        try {
            FDB->Detach();
        } catch (...) {
        }
    }
    FDB.reset();
}

void TDBThread::SetEngineType(TDBEngineType e)
{
    freeComponents();
    FEngineType = e;
    buildComponents();
}

fb::FbDataSet *TDBThread::CurrDS() const
{
    if (auto *f = dynamic_cast<fb::FbDataSet *>(FReturnData))
        return f;
    return FDS.get();
}

fb::Transaction *TDBThread::CurrTransaction() const { return CurrDS() ? CurrDS()->GetTransaction() : nullptr; }
fb::Database *TDBThread::CurrDatabase() const { return CurrDS() ? CurrDS()->GetDatabase() : nullptr; }

void TDBThread::SetIsUpdate(bool v)
{
    FIsUpdate = v;
    fb::Transaction *tr = CurrTransaction();
    if (!tr)
        return;
    const QString from = v ? QStringLiteral("read") : QStringLiteral("write");
    const QString to = v ? QStringLiteral("write") : QStringLiteral("read");
    for (QString &line : tr->Params)
        if (line.compare(from, Qt::CaseInsensitive) == 0)
            line = to;
}

void TDBThread::SetReturnData(DataSet *ds)
{
    FReturnData = ds;
    // A dataset over the database gets its transaction and database here, on the thread that
    // owns it: objects it owns cannot be made on the worker.
    auto *fbResult = dynamic_cast<fb::FbDataSet *>(ds);
    if (!fbResult)
        return;
    if (!fbResult->GetTransaction()) {
        auto *tr = new fb::Transaction(fbResult);
        fib::SetFibTransactionParams(tr, FIsUpdate, false);
        fbResult->SetTransaction(tr);
    }
    fb::Transaction *tr = fbResult->GetTransaction();
    if (!tr->DefaultDatabase() && !fbResult->GetDatabase()) {
        auto *db = new fb::Database(tr);
        FOwnerDM->SetLoginParams(db);
        db->Dialect = 3;
        tr->SetDefaultDatabase(db);
    }
}

TMyWait *TDBThread::WaitForm() const { return WF.data(); }

void TDBThread::SetWaitForm(TMyWait *wait)
{
    WF = wait;
    FAssignedProgress = wait != nullptr;
    FLink.reset();
    if (!wait)
        return;
    FLink = wait->Link();
    wait->OnFree = [this](TMyWait *w) { WaitFormFreed(w); };
    wait->SetThreadID(qint64(quintptr(this)));
    wait->SetAttachmentID(GetAttachmentID());
}

void TDBThread::WaitFormFreed(TMyWait *wait)
{
    // The link tells the worker that the window is gone; FAssignedProgress stays set.
    if (wait == WF.data())
        WF = nullptr;
}

void TDBThread::AddSQL(const QString &Value)
{
    const QString line = Value.isEmpty() ? QStringLiteral(" ") : Value;
    SQLText = SQLText.isEmpty() ? line : SQLText + QStringLiteral("\r\n") + line;
}

void TDBThread::AddParamValue(const QString &FName, const Variant &FValueAdd)
{
    const QString key = FName.toUpper();
    if (FParams.contains(key))
        FParams[key] = FParams.value(key) + FValueAdd;
    else
        FParams.insert(key, FValueAdd);
}

void TDBThread::AddField(const QString &FieldName, ::DataType FieldType, int FieldSize, FieldKind FieldKind)
{
    FAddFields.push_back(TAddFieldRec{FieldName, FieldType, FieldSize, FieldKind});
}

void TDBThread::StartTransaction()
{
    if (fb::Transaction *tr = CurrTransaction(); tr && !tr->Active())
        tr->StartTransaction();
}

void TDBThread::Commit()
{
    if (fb::Transaction *tr = CurrTransaction(); tr && tr->Active())
        tr->Commit();
}

void TDBThread::ConnectDB()
{
    fb::Database *db = CurrDatabase();
    if (db && !db->Connected()) {
        db->Attach();
        FOwnerDM->SetContextParams(db);
    }
    SendAttachmentID();
}

void TDBThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    CanAdd = true;
    if (OnGetRecord)
        OnGetRecord(this, Sender, CanAdd);
}

void TDBThread::DoPostRecord(DataSet *Sender)
{
    if (OnPostRecord)
        OnPostRecord(this, Sender);
}

// ---- the stop protocol ----------------------------------------------------------------

qint64 TDBThread::GetAttachmentID()
{
    fb::Database *db = CurrDatabase();
    return db && db->Connected() ? db->AttachmentID() : 0;
}

bool TDBThread::IntervalElapsed()
{
    const quint32 now = GetTickCount();
    // A counter below the last stamp (wrap-around) counts as not elapsed.
    if (now >= LastStoppingTC && now - LastStoppingTC > quint32(qMax(AutoInterval, 0))) {
        LastStoppingTC = now;
        return true;
    }
    return false;
}

bool TDBThread::progressLinked()
{
    if (!FAssignedProgress)
        return false;
    if (!FLink || FLink->Gone()) {
        Terminate(); // the window is gone
        return false;
    }
    return true;
}

void TDBThread::SendAttachmentID()
{
    if (!progressLinked())
        return;
    const qint64 id = GetAttachmentID();
    const qint64 hi = qint64(quint64(id) >> 32), lo = qint64(quint64(id) & 0xFFFFFFFFu);
    const bool send = CheckStopping == csvActive || (CheckStopping == csvAutoInterval && IntervalElapsed());
    const int answer = FLink->Perform(WM_WAIT_ATTACHMENT, hi, lo);
    if (send && CheckStopping == csvAutoInterval && answer == 1)
        Terminate();
}

bool TDBThread::CheckProgressStopping()
{
    if (Terminated())
        return true;
    if (FAssignedProgress && (!FLink || FLink->Gone())) {
        Terminate();
        return true;
    }
    if (FLink && CheckStopping == csvActive) {
        if (FLink->Perform(WM_WAIT_STOPQUERY, 0, 0) == 1)
            Terminate();
    } else if (FLink && CheckStopping == csvAutoInterval) {
        if (IntervalElapsed() && FLink->Perform(WM_WAIT_STOPQUERY, 0, 0) == 1)
            Terminate();
    } else if (FLink) {
        // A Stop press is the notice itself; it is read here without waiting for anyone.
        if (FLink->StopNotices() > 0)
            Terminate();
    }
    return Terminated();
}

void TDBThread::SetProgressText(const QString &text)
{
    if (!progressLinked())
        return;
    const bool send = CheckStopping == csvActive || (CheckStopping == csvAutoInterval && IntervalElapsed());
    if (send) {
        if (FLink->PerformText(WM_WAIT_SENDTEXT, QString(), text) == 1)
            Terminate();
    } else {
        FLink->PerformText(WM_WAIT_POSTTEXT, QString(), text);
    }
}

void TDBThread::SetProgressMax(int m) { sendProgress(WM_WAIT_MAX, 0, m); }
void TDBThread::SetProgressPosition(int p) { sendProgress(WM_WAIT_POS, p, 0); }

void TDBThread::sendProgress(int msg, qint64 wParam, qint64 lParam)
{
    if (!progressLinked())
        return;
    const bool send = CheckStopping == csvActive || (CheckStopping == csvAutoInterval && IntervalElapsed());
    if (FLink->Perform(msg, wParam, lParam) == 1 && send)
        Terminate();
}

// ---- the job --------------------------------------------------------------------------

void TDBThread::run()
{
    try {
        Execute();
    } catch (const Exception &e) {
        FExceptionMessage = e.message();
    } catch (const std::exception &e) {
        FExceptionMessage = QString::fromLocal8Bit(e.what());
    } catch (...) {
        FExceptionMessage = QStringLiteral("Неизвестная ошибка");
    }
    if (FExceptionMessage.isEmpty() && FConnectionLost)
        FExceptionMessage = QStringLiteral("connection shutdown");
}

void TDBThread::applyParams(fb::Statement &q)
{
    for (int i = 0; i < q.ParamCount(); ++i) {
        const QString name = q.ParamName(i).toUpper();
        if (FParams.contains(name))
            q.SetParam(i, FParams.value(name));
    }
}

void TDBThread::copyResultFields(MemDataSet *mem, fb::FbDataSet *src)
{
    mem->Close();
    mem->ClearFields();
    mem->GetFieldDefs().Clear();
    // Auto-increment as 64-bit integer, time as date-time, wide string as string, wide memo
    // as memo. Money stays exact (BCD), never a double.
    SyncDataSetFields(mem, src, 0, 1 | 8 | 16 | 32);
    mem->Close();
    for (const TAddFieldRec &f : FAddFields)
        if (!mem->FindField(f.FName))
            mem->CreateField(f.FName, f.FType, f.FSize, f.FKind);
    mem->SetIndexFieldNames(QString());
    mem->SetFiltered(false);
    mem->CreateDataSet();
    mem->SetLogChanges(false);
}

void TDBThread::prepareDbfResult(TDbf *dbf, fb::FbDataSet *src)
{
    // The files of the previous result go first (their name too, when the table had none).
    DeleteDbfTableFiles(dbf);
    if (dbf->TableName.trimmed().isEmpty()) {
        dbf->FilePathProperty = QDir::tempPath();
        dbf->TableName = QStringLiteral("PELTEMP") + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() +
                         QStringLiteral(".DBF");
    }
    // The fields a client dataset would get (money exact), then the table file from them.
    SyncDataSetFields(dbf, src, 0, 1 | 8 | 16 | 32);
    for (const TAddFieldRec &f : FAddFields)
        if (!dbf->FindField(f.FName) && f.FKind == fkData)
            dbf->CreateField(f.FName, f.FType, f.FSize, f.FKind);
    FieldDefs &defs = dbf->GetFieldDefs();
    defs.Clear();
    for (int i = 0; i < dbf->FieldCount(); ++i) {
        const Field *f = dbf->Fields(i);
        if (f->Kind() != fkData)
            continue;
        FieldDef &d = defs.Add(f->FieldName(), f->DataType(), f->Size());
        d.Precision = f->Precision;
    }
    dbf->CreateTable();
    // A result table is the user's own: readable by its owner only.
    const QString path = dbf->FilePath();
    for (const QString &file : {path, QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".DBT")})
        if (QFileInfo::exists(file))
            ::chmod(QFile::encodeName(file).constData(), 0600);
    dbf->ClearFields();
    dbf->Open();
    // Held exclusively while the rows go in, the table is written through one open descriptor.
    FDbfLocked = dbf->TryLockTable();
}

void TDBThread::Execute()
{
    LastStoppingTC = 0;
    int recordCount = 0;
    if (CheckProgressStopping())
        return;
    Log.clear();
    ReturnStringValue.clear();
    ReturnDblValue = 0;
    ReturnIntValue = 0;

    auto *mem = dynamic_cast<MemDataSet *>(FReturnData);
    auto *fbResult = dynamic_cast<fb::FbDataSet *>(FReturnData);
    // A dBase result is a table file filled record by record (each through DoPostRecord).
    auto *dbf = dynamic_cast<TDbf *>(FReturnData);
    if (dbf)
        mem = nullptr;
    if (FReturnData && !mem && !fbResult && !dbf)
        throw Exception(UnknownResultMsg);
    // The exclusive hold of a dBase result ends with the job, however it ends.
    struct DbfRelease
    {
        TDBThread *t;
        TDbf *dbf;
        ~DbfRelease()
        {
            if (dbf && t->FDbfLocked) {
                t->FDbfLocked = false;
                dbf->UnlockTable();
            }
        }
    } dbfRelease{this, dbf};

    if (fbResult && FEngineType == enIB)
        FEngineType = enFibPlus;
    fb::FbDataSet *ds = CurrDS();
    if (!SQLText.isEmpty())
        ds->SetSQL(SQLText);
    if (ds->SQL().trimmed().isEmpty())
        throw Exception(NoSQLMsg);

    SetProgressText(QStringLiteral("Подключение"));
    if (CheckProgressStopping())
        return;
    ConnectDB();
    StartTransaction();
    fb::Transaction *tr = CurrTransaction();

    if (FIDArr.Count() > 0) {
        SetProgressText(QStringLiteral("Заполнение массива кодов справочников"));
        if (CheckProgressStopping())
            return;
        FIDArr.Save(tr);
    }

    if (!FPrefixSQLS.isEmpty()) {
        fb::Statement q(nullptr, tr);
        q.SetDatabase(CurrDatabase());
        for (int i = 0; i < FPrefixSQLS.size(); ++i) {
            SetProgressText(QStringLiteral("Предварительные SQL (") + QString::number(i) + QLatin1Char(')'));
            q.SetSQL(FPrefixSQLS.at(i));
            applyParams(q);
            q.Execute();
            q.Close(fb::EndAction::StayIn);
        }
    }

    SetProgressText(IsQuery ? QStringLiteral("Открытие данных") : QStringLiteral("Выполнение запроса"));
    if (CheckProgressStopping())
        return;
    applyParams(ds->Query());

    if (IsQuery) {
        if (UseRecordCount || !RecordCountSQL.isEmpty()) {
            SetProgressText(QStringLiteral("Расчет размера данных"));
            if (CheckProgressStopping())
                return;
            QString countSQL = RecordCountSQL;
            if (countSQL.isEmpty() && FEngineType == enFibPlus)
                countSQL = QStringLiteral("select count(*) from (") + ds->SQL() + QStringLiteral(")");
            if (!countSQL.isEmpty() && FEngineType != enIB) {
                fb::Statement q(nullptr, tr);
                q.SetDatabase(CurrDatabase());
                q.SetSQL(countSQL);
                applyParams(q);
                q.Execute();
                if (q.HasRow())
                    recordCount = q.Value(0).toInt();
                q.Close(fb::EndAction::StayIn);
            }
            if (CheckProgressStopping())
                return;
        }
        if (fbResult && !FAddFields.empty() && !fbResult->Active())
            for (const TAddFieldRec &f : FAddFields)
                if (!fbResult->FindField(f.FName))
                    fbResult->CreateField(f.FName, f.FType, f.FSize, fkCalculated);

        ds->OnClose = fb::EndAction::StayIn;
        ds->Open();
        if (mem || dbf) {
            // Nothing of the fill reaches the result's observers before the end handler.
            FReturnData->DisableControls();
            FControlsDisabled = true;
            if (mem)
                copyResultFields(mem, ds);
            else
                prepareDbfResult(dbf, ds);
        }
        auto firstColumn = [ds]() { return ds->FieldCount() > 0 && !ds->Eof() ? ds->Fields(0)->AsString() : QString(); };
        if (UseQueryAsLog) {
            ReturnStringValue = firstColumn();
            SetProgressText(ReturnStringValue);
        } else {
            SetProgressText(QStringLiteral("Чтение данных"));
        }
        if (CheckProgressStopping())
            return;
        SetProgressMax(100);

        // Without a handler that edits the new record, rows go straight into the result's
        // store; the source keeps only its current row, so no row is held twice.
        // Only where DoPostRecord is known not to be overridden: the plain thread, or a
        // descendant that says so (DirectRows).
        const bool direct = mem && !OnPostRecord && (DirectRows || typeid(*this) == typeid(TDBThread));
        MemDataSet *rowTarget = mem ? mem : dbf;
        const bool forget = ds != FReturnData;
        struct Slot
        {
            int target;
            Field *source;
            Field *field;
            bool sameType;
        };
        std::vector<Slot> copies;
        int targetCount = 0;
        if (direct) {
            targetCount = mem->GetFieldDefs().Count();
            for (int i = 0; i < ds->FieldCount(); ++i) {
                Field *s = ds->Fields(i);
                Field *t = mem->FindField(s->FieldName());
                if (!t || t->Kind() != fkData)
                    continue;
                const int target = mem->GetFieldDefs().IndexOf(t->FieldName());
                if (target >= 0)
                    copies.push_back({target, s, t, s->DataType() == t->DataType() && !t->IsStringField()});
            }
        }
        // Same fields in the same order and of the same types: each stored row is copied whole.
        bool wholeRows = direct && !OnRowValues && int(copies.size()) == targetCount && targetCount == ds->FieldCount();
        for (size_t k = 0; wholeRows && k < copies.size(); ++k)
            wholeRows = copies[k].target == int(k) && copies[k].source->DataType() == copies[k].field->DataType()
                        && ds->GetFieldDefs().IndexOf(copies[k].source->FieldName()) == int(k);
        // A row the source forgets once passed, and that nothing reads after it is handed over
        // (no progress text from its columns), moves into the result instead of being copied.
        const bool moveRows = wholeRows && forget && !UseQueryAsLog && !OnSetProgressTextAdvancedFunc;
        std::vector<Variant> values;
        int recNo = 0;
        while (!ds->Eof()) {
            ++recNo;
            bool canAdd = true;
            DoGetRecord(ds, canAdd);
            const PackedRow *stored = wholeRows ? ds->CurrentStoredRow() : nullptr;
            if (canAdd && stored && moveRows) {
                mem->AppendPackedRow(std::move(*const_cast<PackedRow *>(stored)));
            } else if (canAdd && stored) {
                mem->AppendPackedRow(*stored);
            } else if (canAdd && direct) {
                values.assign(size_t(targetCount), Variant::null());
                for (const Slot &sl : copies) {
                    Variant v = sl.source->Value();
                    values[size_t(sl.target)] = sl.sameType || v.isNullOrEmpty() ? std::move(v) : sl.field->Coerce(v);
                }
                if (OnRowValues)
                    OnRowValues(this, *mem, values);
                mem->AppendPackedRow(PackedRow(values));
            } else if (canAdd && rowTarget) {
                rowTarget->Append();
                for (int i = 0; i < ds->FieldCount(); ++i) {
                    Field *s = ds->Fields(i);
                    Field *t = nullptr;
                    if (i < rowTarget->FieldCount() && rowTarget->Fields(i)->FieldName().compare(s->FieldName(), Qt::CaseInsensitive) == 0)
                        t = rowTarget->Fields(i);
                    else
                        t = rowTarget->FindField(s->FieldName());
                    if (t)
                        t->SetValue(s->Value());
                }
                DoPostRecord(rowTarget);
                rowTarget->Post();
            }
            const quint32 now = GetTickCount();
            if (now >= LastStoppingTC && now - LastStoppingTC > quint32(qMax(AutoInterval, 0))) {
                LastStoppingTC = now;
                QString text;
                if (UseQueryAsLog)
                    text = firstColumn();
                else if (OnSetProgressTextAdvancedFunc)
                    text = OnSetProgressTextAdvancedFunc(this, ds);
                else
                    text = QStringLiteral("Чтение данных, записей: ") + QString::number(recNo);
                SetProgressText(text);
                if (recordCount > 0)
                    SetProgressPosition(int(qint64(recNo) * 100 / recordCount));
            }
            if (UseQueryAsLog) {
                ReturnStringValue = firstColumn();
                Log << ReturnStringValue;
            }
            if (FIsUpdate && UpdateStep > 0 && recNo % UpdateStep == 0)
                tr->CommitRetaining();
            if (CheckProgressStopping())
                return;
            ds->Next();
            if (forget)
                ds->ForgetPassedRows();
        }
        if (direct && !mem->IsEmpty())
            mem->Last();
        if (FReturnData && DoFirstRecord) {
            SetProgressText(QStringLiteral("Возврат к первой строке"));
            FReturnData->First();
        }
    } else {
        ds->Query().Execute();
        tr->Commit();
    }

    if (FIsUpdate) {
        SetProgressText(QStringLiteral("Сохранение"));
        if (!CheckProgressStopping() && tr->Active()) {
            if (fbResult)
                tr->CommitRetaining();
            else
                tr->Commit();
        }
    }
    CheckProgressStopping();
}

// ---- the end ---------------------------------------------------------------------------

void TDBThread::ThreadTerminated()
{
    if (FControlsDisabled && FReturnData) {
        FControlsDisabled = false;
        FReturnData->EnableControls();
    }
    if (OnTerminate)
        OnTerminate(this);
    DoAfterTerminate(this);
    if (!FExceptionMessage.isEmpty()) {
        if (FExceptionMessage.toUpper().contains(QStringLiteral("CONNECTION SHUTDOWN")) && WF && WF->StoppingCNT() > 1) {
            FConnectionLost = true;
            CreateHintW(QStringLiteral("Процедура прервана пользователем"));
        } else {
            CreateHintE(FExceptionMessage, QStringLiteral("Произошла ошибка"));
        }
    } else if (Terminated()) {
        CreateHintW(QStringLiteral("Процедура остановлена"));
    }
    if (FreeWaitForm && WF) {
        delete WF.data();
        WF = nullptr;
    }
    if (ShowReturnStringOnTerminate)
        ShowReturnString(QString(), -1);
    if (ShowLogOnTerminate)
        ShowLog(QString());
    deleteLater();
}

void TDBThread::ShowReturnString(const QString &pCaption, int WaitSec)
{
    const QString header = FirstNonEmpty({pCaption, ReturnCaptionOnTerminate, QStringLiteral("Процедура завершена")});
    auto show = [this, header, WaitSec] {
        CreateHint(ReturnStringValue, header, WaitSec == -1 ? ShowReturnStringWaitSec : WaitSec, mtCustom);
    };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void TDBThread::ShowLog(const QString &pCaption)
{
    if (showLogWindow())
        showLogWindow()(FirstNonEmpty({pCaption, ReturnCaptionOnTerminate}), Log);
}

void TDBThread::SaveSQLToFile(const QString &Filename)
{
    const QString path = GetSQLLogFileName(Filename);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + path);
    f.write(Codepage::toAnsi(SQLText));
}
