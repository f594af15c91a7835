#include "RepoEdit.h"

#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "DataSetLoading.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "LayoutFormat.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "StringList.h"
#include "zvCursorUnit.h"
#include "zvIniUnit.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

const QString NoPrinterText = QStringLiteral("Не найден ни один принтер");

bool LayoutPrintingEnabled = true;
bool LayoutEditingEnabled = true;
bool PreviewWindowStyle = false;

namespace {

CustomIniFile *gSettings = nullptr;
std::shared_ptr<IRepoEditOutput> gOutput;

void logLine(const QString &text)
{
    try {
        ForceUserDirectories(GetLogFilesDir());
        TLogFile(QStringLiteral("RepoEdit")).AddStr(text);
    } catch (const Exception &) {
    }
}

// Bytes of a store entry, as they were handed over.
QByteArray storeRead(IDBFilesInterface &store, const QString &name)
{
    if (auto *db = dynamic_cast<DbFilesStore *>(&store))
        return db->DBFileToBytes(name);
    QTemporaryDir dir;
    const QString tmp = dir.filePath(QStringLiteral("entry"));
    store.DBFileToFile(name, tmp);
    QFile f(tmp);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось прочитать %1").arg(name));
    return f.readAll();
}

// Stores bytes zlib-packed (pack type 2) with the current time as the file age.
void storeWrite(IDBFilesInterface &store, const QString &name, const QByteArray &bytes)
{
    if (auto *db = dynamic_cast<DbFilesStore *>(&store)) {
        db->DBFileFromBytes(name, bytes, dt::Now(), ptZLib);
        return;
    }
    QTemporaryDir dir;
    const QString tmp = dir.filePath(QStringLiteral("entry"));
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Не удалось записать %1").arg(tmp));
    f.close();
    store.DBFileFromFile(name, tmp, ptZLib);
}

QString storeName(const QString &fileName)
{
    return RepoEditStorePrefix() + fileName;
}

} // namespace

void RegisterLayoutPrintSwitches()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AddPrintSwitchesHook([](const TCheckPolicyFunc &checkPolicy) { SetLayoutSwitchesFromPolicy(checkPolicy); });
}

void SetLayoutSwitchesFromPolicy(const std::function<bool(const QString &key)> &checkPolicy)
{
    LayoutPrintingEnabled = checkPolicy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ"));
    LayoutEditingEnabled = checkPolicy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ"));
}

void SetRepoEditSettings(CustomIniFile *ini)
{
    gSettings = ini;
}

CustomIniFile &RepoEditSettings()
{
    if (gSettings)
        return *gSettings;
    // Opened once for the process.
    static std::unique_ptr<TzvIniFile> qr;
    if (!qr) {
        QDir().mkpath(GetAppLocalDataFolder());
        qr = std::make_unique<TzvIniFile>(GetAppLocalDataFolder() + QStringLiteral("qr.ini"));
    }
    return *qr;
}

void SetRepoEditOutput(std::shared_ptr<IRepoEditOutput> output)
{
    gOutput = std::move(output);
}

std::shared_ptr<IRepoEditOutput> GetRepoEditOutput()
{
    return gOutput;
}

QString CleanVariantName(const QString &variant)
{
    static const QString allowed = QStringLiteral(" `~@#№;$%^&()-_+=,.");
    QString out = variant;
    for (QChar &c : out)
        if (!IsAlphaDigit(c) && !allowed.contains(c))
            c = QLatin1Char('_');
    return out;
}

std::optional<QByteArray> LoadLayoutFile(const QString &name, bool fromStore)
{
    if (!IsSafeLayoutFileName(name)) {
        logLine(QStringLiteral("Файл макета отклонен (допустимы только относительные имена в папке макетов): %1").arg(name));
        return std::nullopt;
    }
    try {
        if (fromStore) {
            std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
            QString n = name;
            n.replace(QLatin1Char('/'), QLatin1Char('\\'));
            n = storeName(n);
            if (!store || !store->DBFileExists(n))
                return std::nullopt;
            return storeRead(*store, n);
        }
        const QString dir = GetRepoEditDir();
        QString rel = name;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QFileInfo fi(dir + rel);
        if (!fi.exists() || !fi.isFile())
            return std::nullopt;
        // The resolved file (links followed) must lie inside the layout folder.
        const QString root = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
        if (!fi.canonicalFilePath().startsWith(root)) {
            logLine(QStringLiteral("Файл макета вне папки макетов отклонен: %1").arg(name));
            return std::nullopt;
        }
        QFile f(fi.canonicalFilePath());
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(f.errorString());
        return f.readAll();
    } catch (const Exception &e) {
        zvMessageError(QStringLiteral("Не могу открыть файл\rСообщение") + e.message());
        return std::nullopt;
    }
}

TRepoEdit::TRepoEdit() : FReport(std::make_unique<TQuickRep>()) {}
TRepoEdit::~TRepoEdit() = default;

void TRepoEdit::SetReport(std::unique_ptr<TQuickRep> report)
{
    FReport = report ? std::move(report) : std::make_unique<TQuickRep>();
}

bool TRepoEdit::useStore() const
{
    return IsDBFile && GetDBFilesInterface() != nullptr;
}

QString TRepoEdit::FileName() const
{
    CheckReportNamePart(ReportName);
    const QString name = ReportName + QLatin1Char('[') + CleanVariantName(VariantName) + QStringLiteral("].qrsa");
    if (useStore())
        return storeName(name);
    const QString path = GetRepoEditDir() + name;
    CheckInRepoEditDir(path);
    return path;
}

void TRepoEdit::ensureLayoutFolder() const
{
    GetRepoEditDir(); // creates the folder
}

void TRepoEdit::SaveReport()
{
    ensureLayoutFolder();
    const QString text = LayoutToText(*FReport, Enabled);
    TMyWait wait(QStringLiteral("Идет сохранение отчета"));
    wait.ShowProgress();
    wait.SetProgressBarPos(0);
    wait.SHOW();
    const QByteArray packed = PackLayoutText(text);
    wait.SetProgressBarPos(100);
    const QString fn = FileName();
    if (useStore()) {
        storeWrite(*GetDBFilesInterface(), fn, packed);
        return;
    }
    QFile f(fn);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(packed) != packed.size())
        throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(fn, f.errorString()));
}

void TRepoEdit::RestoreReport()
{
    ensureLayoutFolder();
    FReport->Left = 0;
    FReport->Top = 0;
    FReport->Enabled = true;
    const QString fn = FileName();
    QByteArray packed;
    bool fromStore = false;
    if (useStore()) {
        std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
        if (store->DBFileExists(fn)) {
            packed = storeRead(*store, fn);
            fromStore = true;
        }
    }
    if (!fromStore) {
        // A layout named in the store that is not there is looked for on disk no further.
        if (useStore())
            return;
        QFile f(fn);
        if (!f.exists())
            return;
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fn, f.errorString()));
        packed = f.readAll();
    }
    const QString text = UnpackLayoutBytes(packed);
    TMyWait wait(QStringLiteral("Идет просмотр настроек данной формы"));
    wait.ShowProgress();
    wait.SHOW();
    if (!Enabled)
        return;
    LayoutFiles files;
    files.Load = [fromStore](const QString &name) { return LoadLayoutFile(name, fromStore); };
    ApplyLayoutText(*FReport, text, files, [&wait](int p) { wait.SetProgressBarPos(p); });
}

bool TRepoEdit::DeleteSavedReport(bool)
{
    try {
        const QString fn = FileName();
        if (useStore()) {
            std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
            if (store->DBFileExists(fn)) {
                store->DBFileDelete(fn);
                return true;
            }
        }
        const QString disk = useStore() ? QString() : fn;
        if (!disk.isEmpty() && QFile::exists(disk))
            QFile::remove(disk);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TRepoEdit::CheckData()
{
    // The data step first, then the variables (always published, also when only SetVariable
    // filled them), so the first print already shows what the step prepared.
    if (OnNeedData) {
        try {
            TMyWait wait(QStringLiteral("Загрузка данных!"));
            wait.SHOW();
            OnNeedData(*this);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            zvMessage(QStringLiteral("Ошибка: ") + e.message(), QStringLiteral("!"));
        }
    }
    FConstants = TQREvEnvironment();
    if (VarList) {
        const FormatSettings &fs = GetFormatSettings();
        for (int i = 0; i < VarList->Count(); ++i) {
            const QString line = VarList->Strings(i);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
            if (name.isEmpty())
                continue;
            QString value = eq < 0 ? QString() : line.mid(eq + 1);
            if (auto obj = std::dynamic_pointer_cast<TVarListObject>(VarList->Objects(i))) {
                const Variant &v = obj->Value;
                if (v.type() == Variant::DateTimeT) {
                    value = QuoteString(FormatDateTime(QStringLiteral("dd/mm/yyyy"), v.toDateTime(), fs));
                } else if (v.type() == Variant::String) {
                    value = v.toString();
                    if (!IsEnclosedText(value))
                        value = QuoteString(value);
                } else {
                    value = v.toString();
                }
            }
            FConstants.SetConstant(name, value);
        }
    }
    // The copy of the data the detail band runs over, made after the data step.
    FFrds = std::make_unique<MemDataSet>();
    if (DataSet_ && DataSet_->Active())
        ReadDataSet(FFrds.get(), DataSet_);
}

void TRepoEdit::AFterREportProc()
{
    QCoreApplication::processEvents();
    if (!AfterReport)
        return;
    try {
        AfterReport(*this);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении процедуры печати"));
    }
}

QString TRepoEdit::GetVariantProc(const QString &DefaultVar)
{
    QString v = DefaultVar;
    if (OnGetVariant) {
        try {
            OnGetVariant(*this, DefaultVar, v);
        } catch (...) {
            v = DefaultVar;
        }
    }
    return v;
}

bool TRepoEdit::SetQRLabelCaption(const QString &LabName, const QString &Caption)
{
    auto *l = dynamic_cast<TQRLabel *>(FReport->FindComponent(LabName));
    if (!l)
        return false;
    l->Caption = Caption;
    return true;
}

PreparedReport TRepoEdit::Prepare()
{
    BandEngineInput in;
    in.Report = FReport.get();
    in.Data = FFrds && FFrds->Active() ? FFrds.get() : nullptr;
    in.Constants = FConstants;
    in.Title = FReport->ReportTitle.isEmpty() ? ReportName : FReport->ReportTitle;
    in.Copies = FReport->Copies;
    return PrepareReport(in);
}

QString TRepoEdit::resolvePrinter()
{
    std::shared_ptr<IRepoEditOutput> out = gOutput;
    const QStringList names = out ? out->PrinterNames() : QStringList();
    const QString def = out ? out->DefaultPrinterName() : QString();
    if (names.isEmpty() && def.isEmpty()) {
        // The preview and a PDF are drawn on the layout's own page: only printing needs a printer.
        if (RepoButton != 1)
            return QString();
        throw Exception(NoPrinterText);
    }
    const QString fallback = def.isEmpty() ? names.first() : def;
    if (CurrPrinterName.isEmpty() || CurrPrinterName == QLatin1String("По умолчанию"))
        return fallback;
    if (names.contains(CurrPrinterName))
        return CurrPrinterName;
    logLine(QStringLiteral("Принтер \"%1\" не найден, печать на принтер по умолчанию \"%2\"").arg(CurrPrinterName, fallback));
    return fallback;
}

void TRepoEdit::printOrPreview(int mode)
{
    const PreparedReport prepared = Prepare();
    std::shared_ptr<IRepoEditOutput> out = gOutput;
    if (!out)
        throw Exception(NoPrinterText);
    if (mode == 1) {
        out->PrintReport(*this, prepared, FPrinterName);
        if (AfterPrint)
            AfterPrint(*this);
    } else {
        out->PreviewReport(*this, prepared, FPrinterName);
    }
}

int TRepoEdit::DoReportWTDialog(bool NeedFree)
{
    TWaitCursor cursor;
    struct Cleanup
    {
        TRepoEdit &e;
        bool needFree;
        ~Cleanup()
        {
            QCoreApplication::processEvents();
            if (needFree)
                e.SetReport(nullptr);
        }
    } cleanup{*this, NeedFree};

    CustomIniFile &ini = RepoEditSettings();
    const int style = ini.ReadInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), 0);
    if (style != -1)
        PreviewWindowStyle = style != 0;
    ini.WriteInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), PreviewWindowStyle ? 1 : 0);
    ini.UpdateFile();

    if (RepoButton != 1 && RepoButton != 2 && RepoButton != 3 && RepoButton != 10)
        return RepoButton;
    if (RepoButton == 3)
        throw Exception(QStringLiteral("Не поддерживается в этой версии: редактор печатных форм"));
    if (RepoButton == 10)
        throw Exception(QStringLiteral("Не поддерживается в этой версии: преобразование в FastReport"));

    VariantName = CurrVariant;
    if (Enabled)
        RestoreReport();
    if (OnNeedCount)
        OnNeedCount(*this);
    else
        FReport->Copies = CurrCount;
    FPrinterName = resolvePrinter();

    if (OnNewRepetition)
        CheckData();
    for (int r = 1; r <= RepetitionCount; ++r) {
        Repetition = r;
        if (OnNewRepetition)
            OnNewRepetition(*this, r);
        else
            CheckData();
        printOrPreview(RepoButton);
        if (!OnNewRepetition)
            AFterREportProc();
    }
    if (RepetitionCount == 0 && OnNewRepetition)
        AFterREportProc();
    return RepoButton;
}
