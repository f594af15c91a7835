#include "RepoEdit.h"

#include "DocDates.h"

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
#include <QSaveFile>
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

std::function<std::unique_ptr<IVarConfirmDialog>()> &varDialogFactory()
{
    static std::function<std::unique_ptr<IVarConfirmDialog>()> f;
    return f;
}

bool safeReportName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}

const QString kDefaultVariantNode = QStringLiteral("- Вариант по умолчанию -");

TLayoutDesigner &layoutDesigner()
{
    static TLayoutDesigner d;
    return d;
}

} // namespace

void SetLayoutDesigner(TLayoutDesigner designer)
{
    layoutDesigner() = std::move(designer);
    SetLayoutEditorAvailable(bool(layoutDesigner()));
}

void TRepoEdit::Edit()
{
    if (!layoutDesigner())
        throw Exception(QStringLiteral("Не поддерживается в этой версии: редактор печатных форм"));
    ensureLayoutFolder();
    layoutDesigner()(*this);
}

bool TRepoEdit::VariantExists(const QString &variant) const
{
    TRepoEdit probe;
    probe.ReportName = ReportName;
    probe.IsDBFile = IsDBFile;
    probe.VariantName = variant;
    const QString fn = probe.FileName();
    if (useStore())
        return GetDBFilesInterface()->DBFileExists(fn);
    return QFile::exists(fn);
}

void TRepoEdit::RenameVariant(const QString &newName)
{
    const QString from = FileName();
    TRepoEdit probe;
    probe.ReportName = ReportName;
    probe.IsDBFile = IsDBFile;
    probe.VariantName = newName;
    const QString to = probe.FileName();
    if (from == to)
        return;
    if (VariantExists(newName))
        throw Exception(QStringLiteral("Файл с указанным именем уже существует!\nПоменяйте наименование"));
    if (useStore()) {
        std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
        if (store->DBFileExists(from))
            store->DBFileRename(from, to);
    } else if (QFile::exists(from) && !QFile::rename(from, to)) {
        throw EInOutError(QStringLiteral("Не удалось переименовать файл %1").arg(from));
    }
    VariantName = newName;
    CurrVariant = newName;
}

void SetVarConfirmDialogFactory(std::function<std::unique_ptr<IVarConfirmDialog>()> factory)
{
    varDialogFactory() = std::move(factory);
}

QString VarDialogSettingsFile(const QString &reportName)
{
    if (!safeReportName(reportName))
        return QString();
    return GetAppLocalDataFolder() + QStringLiteral("RepoEdit/") + reportName + QStringLiteral(".ini");
}

namespace {

// The copy of the variant-dialog settings: in the store, or in the layout folder's "ini".
QString varSettingsCopyName(const QString &reportName) { return QStringLiteral("ini\\") + reportName + QStringLiteral(".ini"); }

} // namespace

int TRepoEdit::DoReport(bool NeedFree)
{
    if (!LayoutPrintingEnabled) {
        CreateHintE(QStringLiteral("Модули печати отключены!"));
        return 0;
    }
    {
        TWaitCursor cursor;
        CustomIniFile &ini = RepoEditSettings();
        const int style = ini.ReadInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), 0);
        if (style != -1)
            PreviewWindowStyle = style != 0;
    }
    // The stored choice of the dialog.
    StringList stored;
    const QString settingsFile = VarDialogSettingsFile(ReportName);
    try {
        if (!settingsFile.isEmpty() && QFile::exists(settingsFile)) {
            stored.LoadFromFile(settingsFile);
        } else if (!settingsFile.isEmpty() && useStore()) {
            std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
            const QString entry = storeName(varSettingsCopyName(ReportName));
            if (store && store->DBFileExists(entry))
                store->DBFileToStrings(entry, stored);
        } else if (!settingsFile.isEmpty()) {
            const QString copy = GetRepoEditDir() + QStringLiteral("ini/") + ReportName + QStringLiteral(".ini");
            if (QFile::exists(copy))
                stored.LoadFromFile(copy);
        }
    } catch (const Exception &e) {
        logLine(QStringLiteral("Настройки диалога печати не прочитаны: ") + e.message());
    }

    TVarConfirmState st;
    st.EditEnabled = LayoutEditingEnabled;
    st.Printers << QStringLiteral("По умолчанию");
    if (gOutput)
        st.Printers << gOutput->PrinterNames();
    QString variant = CurrVariant;
    if (variant.isEmpty() && stored.IndexOfName(QStringLiteral("LastVARName")) >= 0)
        variant = GetVariantProc(stored.Values(QStringLiteral("LastVARName")));
    st.InOnePaper = CurrInOnePaper >= 0 ? CurrInOnePaper == 1 : stored.Values(QStringLiteral("InOnePaper")) == QLatin1String("1");
    QString printer = CurrPrinterName;
    if (printer.isEmpty() && CurrPrinterIndex >= 0 && CurrPrinterIndex < st.Printers.size())
        printer = st.Printers.at(CurrPrinterIndex);
    if (printer.isEmpty())
        printer = stored.Values(QStringLiteral("printername"));
    if (printer.isEmpty() || !st.Printers.contains(printer))
        printer = st.Printers.first();
    st.Printer = printer;
    bool countOk = false;
    const int storedCount = stored.Values(QStringLiteral("Copyes")).toInt(&countOk);
    st.Count = CurrCount >= 1 ? CurrCount : countOk && storedCount >= 1 ? storedCount : 1;
    // The variants of the layout folder: the text between "[" and "]" of each file name.
    st.Variants << kDefaultVariantNode;
    if (safeReportName(ReportName)) {
        // Listed by "*.qrsa" and matched here: "[" would open a character class of the pattern.
        const QStringList files = QDir(GetRepoEditDir()).entryList({QStringLiteral("*.qrsa")}, QDir::Files, QDir::Name);
        for (const QString &f : files) {
            if (!f.startsWith(ReportName + QLatin1Char('['), Qt::CaseInsensitive))
                continue;
            const qsizetype open = f.indexOf(QLatin1Char('[')), close = f.indexOf(QLatin1Char(']'), open + 1);
            if (open < 0 || close < 0)
                continue;
            const QString name = f.mid(open + 1, close - open - 1);
            st.Variants << (name.isEmpty() ? QStringLiteral("-") : name);
        }
    }
    st.Selected = std::max<qsizetype>(0, st.Variants.indexOf(variant));

    int result = 4;
    switch (RepoButton) {
    case 1: result = 1; break;
    case 2: result = 2; break;
    case 3: result = 3; break;
    case 4: result = 4; break;
    default: {
        std::unique_ptr<IVarConfirmDialog> dlg = varDialogFactory() ? varDialogFactory()() : nullptr;
        const int modal = dlg ? dlg->ShowModal(*this, st) : 2;
        result = modal == 1 ? 1 : modal == 6 ? 2 : modal == 4 ? 3 : 4;
        break;
    }
    }
    {
        CustomIniFile &ini = RepoEditSettings();
        ini.WriteInteger(QStringLiteral("Preview"), QStringLiteral("PreviewStyle"), PreviewWindowStyle ? 1 : 0);
        ini.UpdateFile();
    }
    if (result == 4)
        return 4;

    const QString chosen = st.Selected >= 0 && st.Selected < st.Variants.size() ? st.Variants.at(st.Selected) : st.Variants.first();
    StringList save;
    save.Add(QStringLiteral("Copyes=") + QString::number(st.Count));
    save.Add(QStringLiteral("LastVARName=") + chosen);
    save.Add(QStringLiteral("InOnePaper=") + (st.InOnePaper ? QStringLiteral("1") : QStringLiteral("0")));
    save.Add(QStringLiteral("printername=") + st.Printer);
    if (!settingsFile.isEmpty()) {
        try {
            QDir().mkpath(QFileInfo(settingsFile).path());
            save.SaveToFile(settingsFile);
        } catch (const Exception &e) {
            logLine(QStringLiteral("Настройки диалога печати не сохранены: ") + e.message());
        }
        try {
            if (useStore()) {
                if (std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface())
                    store->DBFileFromStrings(storeName(varSettingsCopyName(ReportName)), save, ptZLib, dt::Now());
            } else {
                const QString dir = GetRepoEditDir() + QStringLiteral("ini/");
                QDir().mkpath(dir);
                save.SaveToFile(dir + ReportName + QStringLiteral(".ini"));
            }
        } catch (const Exception &) {
            // the copy is a convenience; its failure is ignored
        }
    }
    // The run itself goes as the run without the dialog, with the dialog's choice.
    CurrVariant = chosen;
    CurrPrinterName = st.Printer;
    CurrCount = st.Count;
    CurrInOnePaper = st.InOnePaper ? 1 : 0;
    RepoButton = result;
    DoReportWTDialog(NeedFree);
    return result;
}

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
    // written beside and renamed over the old layout, so a failure midway leaves the old one
    QSaveFile f(fn);
    if (!f.open(QIODevice::WriteOnly) || f.write(packed) != packed.size() || !f.commit())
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
                    // a document's date, dd.mm.yyyy; no date (an empty period end) prints empty
                    value = QuoteString(DocDateText(v.toDateTime()));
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
    if (DataSet_ && DataSet_->Active()) {
        // (the window's own row stays current: a print never moves its cursor)
        const Bookmark at = DataSet_->GetBookmark();
        ReadDataSet(FFrds.get(), DataSet_);
        if (DataSet_->BookmarkValid(at))
            DataSet_->GotoBookmark(at);
    }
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
    in.SubData = SubDataSet_ && SubDataSet_->Active() ? SubDataSet_ : nullptr;
    in.Constants = FConstants;
    in.Title = FReport->ReportTitle.isEmpty() ? ReportName : FReport->ReportTitle;
    in.Copies = FStreamRuns > 1 ? 1 : FReport->Copies;
    in.StreamRuns = FStreamRuns;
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
    PreparedReport prepared = Prepare();
    std::shared_ptr<IRepoEditOutput> out = gOutput;
    if (!out)
        throw Exception(NoPrinterText);
    if (mode == 1) {
        out->PrintReport(*this, prepared, FPrinterName);
        if (AfterPrint)
            AfterPrint(*this);
    } else {
        out->PreviewReport(*this, std::move(prepared), FPrinterName);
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
    if (RepoButton == 3 && !layoutDesigner())
        throw Exception(QStringLiteral("Не поддерживается в этой версии: редактор печатных форм"));
    if (RepoButton == 10)
        throw Exception(QStringLiteral("Не поддерживается в этой версии: преобразование в FastReport"));

    VariantName = CurrVariant;
    if (Enabled)
        RestoreReport();
    if (RepoButton == 3) {
        CheckData();
        Edit();
        return RepoButton;
    }
    if (OnNeedCount)
        OnNeedCount(*this);
    else
        FReport->Copies = CurrCount;
    FPrinterName = resolvePrinter();

    // The copies as one continuous stream: the report run CurrCount times into one flow of
    // pages (several columns cannot share a page with the next copy).
    FStreamRuns = 1;
    if (CurrInOnePaper == 1 && CurrCount > 1) {
        if (FReport->Columns > 1) {
            zvMessageWarning(QStringLiteral("К сожалению, невозможно указать несколько отчетов\nНа странице, если число колонок <>1. :("),
                             QStringLiteral("!"));
            FReport->Columns = 1;
        }
        FStreamRuns = CurrCount;
    }
    struct StreamReset
    {
        int &runs;
        ~StreamReset() { runs = 1; }
    } streamReset{FStreamRuns};
    const bool stream = FStreamRuns > 1;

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
    if ((RepetitionCount == 0 || stream) && OnNewRepetition)
        AFterREportProc();
    return RepoButton;
}
