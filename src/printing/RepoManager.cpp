/*
 * Finds the variants of a group's report, lets the caller or a dialog choose one and an action,
 * and runs that action through the back end for the report's kind. Execute is the main path:
 * ListVariants merges the file store and the disk folder, the choices remembered in reports.ini
 * are applied, runBackend picks the route and fills one TReportRunRequest, and remember saves the
 * choice. Listing, running, deleting and copying build their names with GetReportFileName, so they
 * agree on them. Global switches and registries supply the rights, printers and dialog that
 * Execute reads at each call.
 */
#include "RepoManager.h"
#include "XLSDMUnit.h"

#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "ServiceRegistry.h"
#include "zvConfirmUnit.h"
#include "zvFiles.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvVariants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <map>
#include <mutex>

namespace {

// Printing and report editing count as allowed until the rights are applied; the layout editor
// counts as absent until it is announced.
std::atomic<bool> gPrintingEnabled{true};
std::atomic<bool> gReportEditingEnabled{true};
std::atomic<bool> gLayoutEditorAvailable{false};

// Guards the four registries declared below it. It is not recursive, so no foreign callback may
// run while it is held.
std::mutex gLock;
std::vector<std::function<void(const TCheckPolicyFunc &)>> gSwitchHooks;
std::shared_ptr<IPrinterCatalogue> gPrinters;
std::map<QString, TQRFormBuilder> gFormClasses; // keyed by the upper-cased class name
TPrintManagerDialogFactory gDialogFactory;

const QString SectionCurrent = QStringLiteral("current");

// The variant name taken when none is remembered.
QString DefaultVariantName() { return QStringLiteral("По умолчанию"); }

QString textNoVariants() { return QStringLiteral("Нет вариантов печатных форм"); }

// Raises with the message of the failed store or disk operation.
[[noreturn]] void fail(const QString &text) { throw Exception(text); }

// A range test: the create codes must stay adjacent, with rmCreateQR first and rmCreateFR last.
bool isCreateCode(int code) { return code >= rmCreateQR && code <= rmCreateFR; }

// The name after the last "\" or "/".
QString withoutFolder(const QString &name)
{
    // Both separators count, whatever the platform: "a\b/c.fr3" gives "c.fr3". With neither, p is
    // -1 and mid(0) keeps the whole name.
    const int p = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return name.mid(p + 1);
}

QString extensionOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString unsupportedText(TReportTypes kind)
{
    switch (kind) {
    case rtFR: return QStringLiteral("Не поддерживается в этой версии: отчеты FastReport (.FR3)");
    case rtXLS: return QStringLiteral("Не поддерживается в этой версии: шаблоны XLS");
    default: return QStringLiteral("Не поддерживается в этой версии: отчеты QuickReport (.qrsa)");
    }
}

} // namespace

// ---- Switches ----

bool PrintingEnabled() { return gPrintingEnabled; }
void SetPrintingEnabled(bool value) { gPrintingEnabled = value; }
bool ReportEditingEnabled() { return gReportEditingEnabled; }
void SetReportEditingEnabled(bool value) { gReportEditingEnabled = value; }
bool LayoutEditorAvailable() { return gLayoutEditorAvailable; }
void SetLayoutEditorAvailable(bool value) { gLayoutEditorAvailable = value; }

void SetPrintSwitchesFromPolicy(const TCheckPolicyFunc &checkPolicy)
{
    SetPrintingEnabled(checkPolicy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ")));
    SetReportEditingEnabled(checkPolicy(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ")));
    std::vector<std::function<void(const TCheckPolicyFunc &)>> hooks;
    {
        // The hooks are copied under the lock and run after it is released, so a hook may itself
        // call AddPrintSwitchesHook without deadlock; a hook added that way first runs at the next
        // call.
        std::lock_guard g(gLock);
        hooks = gSwitchHooks;
    }
    for (auto &h : hooks)
        h(checkPolicy);
}

void AddPrintSwitchesHook(std::function<void(const TCheckPolicyFunc &)> hook)
{
    std::lock_guard g(gLock);
    gSwitchHooks.push_back(std::move(hook));
}

// ---- Printers, built-in layouts, the dialog ----

void RegisterPrinterCatalogue(std::shared_ptr<IPrinterCatalogue> catalogue)
{
    std::lock_guard g(gLock);
    gPrinters = std::move(catalogue);
}

std::shared_ptr<IPrinterCatalogue> GetPrinterCatalogue()
{
    std::lock_guard g(gLock);
    return gPrinters;
}

namespace {
TAskXLSReportName &xlsNameAsker()
{
    static TAskXLSReportName asker;
    return asker;
}
} // namespace

void SetXLSReportNameAsker(TAskXLSReportName asker) { xlsNameAsker() = std::move(asker); }

// An empty builder withdraws the class. Names are upper-cased here and in FindQRFormClass, so
// lookup ignores case.
void RegisterQRFormClass(const QString &className, TQRFormBuilder builder)
{
    std::lock_guard g(gLock);
    if (builder)
        gFormClasses[className.toUpper()] = std::move(builder);
    else
        gFormClasses.erase(className.toUpper());
}

TQRFormBuilder FindQRFormClass(const QString &className)
{
    std::lock_guard g(gLock);
    auto it = gFormClasses.find(className.toUpper());
    return it == gFormClasses.end() ? TQRFormBuilder() : it->second;
}

void SetPrintManagerDialogFactory(TPrintManagerDialogFactory factory)
{
    std::lock_guard g(gLock);
    gDialogFactory = std::move(factory);
}

TPrintManagerDialogFactory GetPrintManagerDialogFactory()
{
    std::lock_guard g(gLock);
    return gDialogFactory;
}

QString ReportsIniFileName() { return GetAppLocalDataFolder() + QStringLiteral("reports.ini"); }

// Keeps Nodes sorted by text without regard to case; a node equal to existing ones goes behind
// them. A selection at or after the insertion point moves one on, so the same node stays selected:
// with Selected 2, inserting at 1 makes it 3.
int TPrintManagerState::InsertNode(const TRepoVariantNode &node)
{
    auto pos = Nodes.begin();
    while (pos != Nodes.end() && pos->Text.compare(node.Text, Qt::CaseInsensitive) <= 0)
        ++pos;
    const int index = int(pos - Nodes.begin());
    Nodes.insert(pos, node);
    if (Selected >= index)
        ++Selected;
    return index;
}

// ---- TRepoManager ----

TRepoManager::TRepoManager(QObject *owner) : QObject(owner) {}

TRepoManager::~TRepoManager()
{
    // One data set may fill several roles, so duplicates are dropped and each is unregistered
    // once; places emptied by DataSetEvent are null and skipped.
    std::vector<::DataSet *> all = FAdvDatasets;
    all.push_back(FDataSet);
    all.push_back(FSubDataSet);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (::DataSet *ds : all)
        if (ds)
            ds->RemoveObserver(this);
}

// Callers update their field first: the old data set is unregistered only if no role holds it any
// more, and that test reads the fields as they now stand.
void TRepoManager::watch(::DataSet *oldDs, ::DataSet *newDs)
{
    if (newDs)
        newDs->AddObserver(this);
    if (oldDs && oldDs != newDs && oldDs != FDataSet && oldDs != FSubDataSet
        && std::find(FAdvDatasets.begin(), FAdvDatasets.end(), oldDs) == FAdvDatasets.end())
        oldDs->RemoveObserver(this);
}

void TRepoManager::SetDataSet(::DataSet *ds)
{
    ::DataSet *old = FDataSet;
    FDataSet = ds;
    watch(old, ds);
}

void TRepoManager::SetSubDataSet(::DataSet *ds)
{
    ::DataSet *old = FSubDataSet;
    FSubDataSet = ds;
    watch(old, ds);
}

int TRepoManager::AddDataset(::DataSet *ds)
{
    auto it = std::find(FAdvDatasets.begin(), FAdvDatasets.end(), ds);
    if (it != FAdvDatasets.end())
        return int(it - FAdvDatasets.begin());
    FAdvDatasets.push_back(ds);
    watch(nullptr, ds);
    return int(FAdvDatasets.size()) - 1;
}

// A destroyed data set is cleared from each role it fills, since runBackend would otherwise pass
// on a dangling pointer.
void TRepoManager::DataSetEvent(::DataSet &dataSet, DataEvent event, const Field *)
{
    if (event != DataEvent::Destroyed)
        return;
    if (FDataSet == &dataSet)
        FDataSet = nullptr;
    if (FSubDataSet == &dataSet)
        FSubDataSet = nullptr;
    // An extra data set that went away keeps its place (the indices stay) but is no longer offered.
    for (::DataSet *&ds : FAdvDatasets)
        if (ds == &dataSet)
            ds = nullptr;
}

// The text entry "name= " is there for lookup by name; the value itself is kept in the
// TVarListObject attached to it, and a second call with the same name replaces it in place.
void TRepoManager::SetVariable(const QString &name, const Variant &value)
{
    int i = FVarList.IndexOfName(name);
    if (i < 0)
        i = FVarList.Add(name + QStringLiteral("= "));
    auto obj = std::dynamic_pointer_cast<TVarListObject>(FVarList.Objects(i));
    if (!obj) {
        obj = std::make_shared<TVarListObject>();
        FVarList.SetObjects(i, obj);
    }
    obj->Value = value;
}

// Splits a name back into group, variant and kind: "C:\Reports\Act[Main].fr3" gives group "Act",
// variant "Main" and the kind for ".fr3". Without "[" the whole name becomes the group and the
// variant is cleared. If "]" is absent, everything after "[" is the variant.
void TRepoManager::SetReportFileName(const QString &fileName)
{
    const QString name = withoutFolder(fileName);
    CurrentReportType = GetReportTypeByExt(extensionOf(name));
    const int open = name.indexOf(QLatin1Char('['));
    if (open < 0) {
        GroupName = name;
        CurrentReportName.clear();
        return;
    }
    GroupName = name.left(open);
    QString rest = name.mid(open + 1);
    const int close = rest.indexOf(QLatin1Char(']'));
    if (close >= 0)
        rest.truncate(close);
    CurrentReportName = rest;
}

// A QuickReport form class gives its name to its variants; the other kinds, and QuickReport
// without a form class, use the group.
QString TRepoManager::reportBase(TReportTypes type) const
{
    if (type == rtQR && !QRFormClass.isEmpty())
        return QRFormClass;
    return GroupName;
}

// With group "Act", AdvancedName "_1" and variant "Main" the name is "Act_1[Main]" plus the
// extension; an empty currName stands for CurrentReportName, and rtQRTMPL has no variant part.
// dbFile matters just with withPaths, where it picks the store prefix or the report folder. Each
// part is checked before joining, and a disk path again as a whole. ListVariants passes "*" as the
// variant, so CheckReportNamePart has to accept it.
QString TRepoManager::GetReportFileName(TReportTypes reportType, const QString &currName, bool withPaths,
                                        bool dbFile) const
{
    const QString variant = currName.isEmpty() ? CurrentReportName : currName;
    const QString base = reportBase(reportType);
    CheckReportNamePart(base);
    CheckReportNamePart(AdvancedName);
    QString name = base + AdvancedName;
    if (reportType != rtQRTMPL) {
        CheckReportNamePart(variant);
        name += QLatin1Char('[') + variant + QLatin1Char(']');
    }
    name += GetReportTypeExt(reportType);
    if (!withPaths)
        return name;
    if (dbFile)
        return RepoEditStorePrefix() + name;
    const QString path = GetRepoEditDir() + name;
    CheckInRepoEditDir(path);
    return path;
}

// Looks up the file as it is really spelled in the folder, ignoring case, because a case-sensitive
// file system would miss "act[main].fr3" for "Act[Main].fr3". Without a match the built name is
// returned, so the result need not exist.
QString TRepoManager::diskVariantFile(TReportTypes type, const QString &variant) const
{
    const QString wanted = GetReportFileName(type, variant, true, false);
    const QString dir = GetRepoEditDir();
    const QString name = wanted.mid(dir.length());
    for (const QString &f : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir + f;
    return wanted;
}

// Collects names from the store, then from the disk, and sorts them through InsertNode. As equal
// texts keep their order of insertion, a variant present in both places has its store copy first.
// The built-in form has an empty file name and goes in last, behind variants with the same text.
std::vector<TRepoVariantNode> TRepoManager::ListVariants() const
{
    // mark becomes the node's Mark: 1 for the store, 0 for the disk.
    struct Entry { QString name; int mark; };
    std::vector<Entry> entries;
    const TReportTypes kinds[] = {rtFR, rtXLS, rtQR};
    if (auto store = GetDBFilesInterface()) {
        for (TReportTypes k : kinds) {
            StringList found;
            store->DBFileList(RepoEditStorePrefix() + GetReportFileName(k, QStringLiteral("*"), false, false), found);
            for (int i = 0; i < found.Count(); ++i)
                entries.push_back({withoutFolder(found[i]), 1});
        }
    }
    QStringList masks;
    for (TReportTypes k : kinds)
        masks << GetReportFileName(k, QStringLiteral("*"), false, false);
    StringList files;
    GetFileList(GetRepoEditDir(), &files, masks.join(QLatin1Char(';')), false, false);
    for (int i = 0; i < files.Count(); ++i)
        entries.push_back({files[i], 0});

    TPrintManagerState sorted;
    for (const Entry &e : entries) {
        const QString ext = extensionOf(e.name);
        // The extension is cut off before the brackets are read; a name that yields no variant
        // text is left out.
        const QString variant = ExtractBracketedName(e.name.left(e.name.length() - ext.length()));
        if (variant.isEmpty())
            continue;
        sorted.InsertNode({variant, ReportTypeToImageIndex(GetReportTypeByExt(ext.toUpper())), e.mark, e.name});
    }
    if (!QRFormClass.isEmpty())
        sorted.InsertNode({DefaultVariantText(), ReportTypeToImageIndex(rtQR), 0, QString()});
    return sorted.Nodes;
}

// Modes 1 to 5 run one action without a dialog; any other mode shows the dialog and shows it again
// after a warning. Faults of the steps inside the try come back in the result: EAbort as
// Cancelled, Exception as Failed after its message box.
TRepoExecuteResult TRepoManager::Execute(int mode)
{
    // 1, 2: the switch and the group.
    if (!PrintingEnabled()) {
        const QString text = QStringLiteral("Модули печати отключены!");
        CreateHintE(text);
        return {TRepoExecuteResult::Refused, text};
    }
    if (GroupName.trimmed().isEmpty() && parent())
        GroupName = QString::fromLatin1(parent()->metaObject()->className());
    if (GroupName.trimmed().isEmpty()) {
        const QString text = QStringLiteral("Не указано имя отчета");
        CreateHintE(text);
        return {TRepoExecuteResult::Failed, text};
    }

    std::unique_ptr<IPrintManagerDialog> dialog;
    struct FormGuard
    {
        // Declared after dialog and so destroyed before it: FManagerForm is cleared while the
        // dialog still exists, on return and on an exception alike.
        TRepoManager *m;
        ~FormGuard() { m->FManagerForm = nullptr; }
    } formGuard{this};

    try {
        // 3. The dialog (only shown in the dialog mode).
        const bool dialogMode = mode < 1 || mode > 5;
        if (dialogMode) {
            auto factory = GetPrintManagerDialogFactory();
            if (!factory)
                fail(QStringLiteral("Диалог печати недоступен"));
            dialog = factory(*this);
            FManagerForm = dialog.get();
        }
        TPrintManagerState state;
        state.Caption = GroupName;

        // 4, 5. The variants in tree order.
        state.Nodes = ListVariants();

        // 6. The requested variant, else the first node.
        auto selectByText = [&](const QString &text, int image) {
            // An image of -2 accepts any kind. Without a match Selected stays as it was, so the
            // calls can follow one another and a later match wins.
            for (size_t i = 0; i < state.Nodes.size(); ++i)
                if (state.Nodes[i].Text == text && (image == -2 || state.Nodes[i].ImageIndex == image)) {
                    state.Selected = int(i);
                    return true;
                }
            return false;
        };
        if (!CurrentReportName.isEmpty())
            selectByText(CurrentReportName, -2);
        if (state.Selected < 0 && !state.Nodes.empty())
            state.Selected = 0;

        // 7. What was remembered for the group.
        IniFile ini(ReportsIniFileName());
        // Values set by the caller win over remembered ones. The keys of group "Act" are "Act",
        // "Act.ext", "Act_count" and "Act_printer".
        if (CurrentReportName.isEmpty())
            CurrentReportName = ini.ReadString(SectionCurrent, GroupName, DefaultVariantName());
        if (CurrentReportType == rtNone)
            CurrentReportType = GetReportTypeByExt(ini.ReadString(SectionCurrent, GroupName + QStringLiteral(".ext"), QString()));
        // A stored 0 becomes 1 copy and 5000 becomes 1000.
        state.Count = std::clamp(ini.ReadInteger(SectionCurrent, GroupName + QStringLiteral("_count"), 1), 1, 1000);
        // A stricter second choice: if "Main" exists both as a FastReport and as an XLS variant,
        // the choice above went by name or position, and now the kind decides between them.
        selectByText(CurrentReportName, ReportTypeToImageIndex(CurrentReportType));
        state.Printers = QStringList{DefaultPrinterText()};
        if (auto printers = GetPrinterCatalogue())
            state.Printers << printers->PrinterNames();
        const QString printer = !Printername.isEmpty()
                                    ? Printername
                                    : ini.ReadString(SectionCurrent, GroupName + QStringLiteral("_printer"), DefaultPrinterText());
        // A printer that is no longer listed gives -1 and falls back to 0, the default printer
        // entry.
        state.PrinterIndex = std::max(0, int(state.Printers.indexOf(printer)));

        TRepoExecuteResult result{TRepoExecuteResult::Cancelled, QString()};
        for (;;) {
            // 8. The action code.
            int code;
            switch (mode) {
            case 1: code = rmPrint; break;
            case 2: code = rmPreview; break;
            case 3: code = rmEditor; break;
            case 4: code = rmCancel; break;
            case 5: code = rmExport; break;
            default: code = dialog->ShowModal(state); break;
            }
            // Reset on each round, or a cancel after a warning would return the earlier refusal.
            result = {TRepoExecuteResult::Cancelled, QString()};
            // rmEditor to rmExport is tested as a range, so a code numbered between them is
            // accepted automatically. A code that is not accepted still leads to remember, so a
            // cancel saves the variant, copies and printer as they stand in state; only an
            // exception skips that.
            const bool accepted = (code >= rmEditor && code <= rmExport) || code == rmConvertQR2FR || isCreateCode(code);
            if (!accepted)
                break;

            // 9. Acceptance.
            const TRepoVariantNode *node = state.SelectedNode();
            // Create codes leave CurrentReportName as it was; the other codes take name and kind
            // from the node, and runBackend builds the file name from that name.
            if (!isCreateCode(code) && node) {
                CurrentReportName = node->Text;
                CurrentReportType = node->Kind();
            }
            if (CurrentReportName.isEmpty() && (isCreateCode(code) || (code == rmEditor && state.Nodes.empty()))) {
                // a new spreadsheet variant asks its name; the other codes take the default
                if (code != rmCreateXLS)
                    CurrentReportName = DefaultVariantName();
                else if (xlsNameAsker())
                    CurrentReportName = xlsNameAsker()();
            }
            QString warning;
            if (CurrentReportName.isEmpty())
                warning = QStringLiteral("Не выбран вариант отчета");
            else if (code != rmCreateFR && code != rmCreateQR && state.Nodes.empty())
                warning = textNoVariants();
            if (!warning.isEmpty()) {
                CreateHintW(warning);
                result = {TRepoExecuteResult::Refused, warning};
                if (dialogMode)
                    continue;
                break;
            }
            // A refusal inside runBackend ends the loop even in dialog mode, unlike the warnings
            // above.
            result = runBackend(code, state, ini);
            break;
        }

        // 12. Remember.
        remember(state, ini);
        return result;
    } catch (const EAbort &) {
        // A cancellation inside a back end (the user closed its question): silent.
        return {TRepoExecuteResult::Cancelled, QString()};
    } catch (const Exception &e) {
        // 13. The error box; nothing remembered.
        zvMessageError(QStringLiteral("Ошибка: ") + e.message());
        return {TRepoExecuteResult::Failed, e.message()};
    }
}

void TRepoManager::remember(const TPrintManagerState &state, CustomIniFile &ini)
{
    // Each write rewrites the settings file; a value already stored is not written again (a
    // packet run prints the same forms invoice after invoice).
    StringList stored;
    ini.ReadSectionValues(SectionCurrent, stored);
    const auto put = [&](const QString &key, const QString &value) {
        const int at = stored.IndexOfName(key);
        if (at < 0 || stored.ValueFromIndex(at) != value)
            ini.WriteString(SectionCurrent, key, value);
    };
    // The name and kind of one node, so that the two keys never disagree after a cancel.
    if (const TRepoVariantNode *node = state.SelectedNode()) {
        put(GroupName, node->Text);
        put(GroupName + QStringLiteral(".ext"), GetReportTypeExt(node->Kind()));
    }
    put(GroupName + QStringLiteral("_count"), QString::number(state.Count));
    put(GroupName + QStringLiteral("_printer"), state.PrinterText());
}

// Chooses the route from the code and the selected node, fills the request and runs it. Raises
// when no back end is found for the route; Execute turns that into the error box.
TRepoExecuteResult TRepoManager::runBackend(int code, const TPrintManagerState &state, CustomIniFile &ini)
{
    const TRepoVariantNode *node = state.SelectedNode();
    const TReportTypes nodeKind = node ? node->Kind() : rtNone;
    const bool storeAvailable = GetDBFilesInterface() != nullptr;
    const bool designCode = code >= rmEditor && code <= rmExport;

    // 10. Routing.
    if (code == rmExport && node && nodeKind != rtFR && nodeKind != rtXLS) {
        const QString text = QStringLiteral("Экспорт доступен для отчетов-таблиц");
        CreateHintW(text);
        return {TRepoExecuteResult::Refused, text};
    }
    TReportTypes route = rtNone;
    // Order matters. A design code without a node goes to FastReport here, before the spreadsheet
    // refusal is tested. That refusal covers editing or creating while the selected XLS variant
    // lies in the store, and creating with no node, since outside editors need a disk file. An XLS
    // variant on the disk passes on to the spreadsheet route.
    if (code == rmCreateFR || (designCode && (!node || nodeKind == rtFR)))
        route = rtFR;
    else if (storeAvailable && (code == rmEditor || code == rmCreateXLS)
             && (!node || (nodeKind == rtXLS && node->Mark == 1))) {
        const QString text = QStringLiteral(
                                 "Предполагается редактирование XLS-файла в базе данных, но это невозможно, так как "
                                 "редактирование производится внешними редакторами, ассоциированными с XLS-файлами "
                                 "(Excel,OpenOffice,LibreOffice и др.).")
                             + QLatin1Char('\r') + QStringLiteral("Необходимо извлечь файл из базы, отредактировать и поместить обратно");
        CreateHintW(text);
        return {TRepoExecuteResult::Refused, text};
    } else if (code == rmCreateXLS || (designCode && nodeKind == rtXLS))
        route = rtXLS;
    else if (code == rmCreateQR || ((code == rmEditor || code == rmPrint || code == rmPreview || code == rmConvertQR2FR) && nodeKind == rtQR))
        route = rtQR;
    // A code that fits no route ends quietly as Cancelled.
    if (route == rtNone)
        return {TRepoExecuteResult::Cancelled, QString()};

    // 11. The back end.
    auto backend = FindReportBackend(route);
    if (!backend)
        fail(unsupportedText(route));

    // The store is used for a variant that lies there, for a new FastReport form and when there is
    // no node; otherwise a disk variant stays on the disk.
    const bool inStore = storeAvailable && (!node || node->Mark == 1 || (route == rtFR && code == rmCreateFR));
    TReportRunRequest r;
    r.Kind = route;
    r.Code = code;
    switch (code) {
    case rmPrint: r.Action = TReportAction::Print; r.RepoButton = 1; break;
    case rmPreview: r.Action = TReportAction::Preview; r.RepoButton = 2; break;
    case rmExport: r.Action = TReportAction::Export; break;
    case rmConvertQR2FR: r.Action = TReportAction::Convert; r.RepoButton = 10; break;
    default: r.Action = TReportAction::Design; r.RepoButton = (code == rmEditor || code == rmCreateQR) ? 3 : 0; break;
    }
    // The empty name stands for CurrentReportName. The disk branch goes through diskVariantFile to
    // get the file's real spelling.
    r.VariantFileName = inStore ? GetReportFileName(route, QString(), true, true) : diskVariantFile(route, CurrentReportName);
    r.IsDBFile = inStore;
    r.VariantName = CurrentReportName;
    r.GroupName = GroupName;
    r.AdvancedName = AdvancedName;
    r.QRFormClassReplaceDataset = QRFormClassReplaceDataset;
    r.ExportFileName = ExportFileName;
    if (route == rtQR) {
        r.QRFormClass = QRFormClass;
        r.ReportName = reportBase(rtQR) + AdvancedName;
        r.IsDBFile = storeAvailable && (code == rmCreateQR || !node || node->Mark == 1);
        if (code == rmCreateQR)
            r.VariantName = DefaultVariantText();
        // Without a form class a template file goes with the request, taken from the same place,
        // store or disk, as the variant file.
        if (QRFormClass.isEmpty()) {
            const bool templateInStore = IsDBFileName(r.VariantFileName);
            r.TemplateFileName = GetReportFileName(rtQRTMPL, QString(), true, templateInStore);
        }
        if (code == rmConvertQR2FR && node) {
            // The first FastReport name not taken in the node's store.
            const bool nodeInStore = node->Mark == 1;
            auto store = GetDBFilesInterface();
            // Tests the same place the converted report will go to: the store by the built name,
            // the disk through diskVariantFile, which also catches a name differing just in case.
            auto exists = [&](const QString &t) {
                const QString f = GetReportFileName(rtFR, t, true, nodeInStore);
                return nodeInStore ? (store && store->DBFileExists(f)) : QFileInfo::exists(diskVariantFile(rtFR, t));
            };
            QString t = node->Text;
            while (exists(t))
                t = NextStr(t, 1, int(t.length()) + 3, int(t.length()) + 3, lpONlyDigits);
            r.ConvertToName = GetReportFileName(rtFR, t, true, nodeInStore);
        }
    }
    r.MasterDataSet = FDataSet;
    r.DetailDataSet = FSubDataSet;
    // Emptied places are skipped, so positions here can be lower than the indices from AddDataset:
    // of the places A, empty, B the request holds B at 1, not 2.
    for (::DataSet *ds : FAdvDatasets)
        if (ds)
            r.AdvDatasets.push_back(ds);
    r.VarList = &FVarList;
    // Points at a local of Execute, so a back end must not keep it past Run.
    r.Ini = &ini;
    r.PrinterName = state.PrinterText();
    r.PrinterIndex = state.PrinterIndex;
    // Copies set on the manager overrides the count from the dialog or the settings; 0 means not
    // set.
    r.Copies = Copies != 0 ? Copies : state.Count;
    r.InOnePaper = state.InOnePaper;
    r.PreviewFormStyle = int(PreviewFormStyle);
    r.Manager = this;
    r.OnNeedData = OnNeedData;
    r.AfterReport = AfterReport;
    r.AfterPrint = AfterPrint;

    // Scope objects: both are released when the function is left, also when Run raises.
    ControlsDisabler master(FDataSet);
    ControlsDisabler detail(FSubDataSet);
    backend->Run(r);
    return {TRepoExecuteResult::Done, QString()};
}

// ---- Variant maintenance ----

bool TRepoManager::DeleteVariant(TPrintManagerState &state)
{
    const TRepoVariantNode *node = state.SelectedNode();
    if (!node) {
        CreateHintW(QStringLiteral("Не выбран вариант, который нужно удалить"));
        return false;
    }
    if (node->IsBuiltIn()) {
        CreateHintW(QStringLiteral("Нельзя удалить вариант QuickReport по умолчанию"));
        return false;
    }
    if (GetConfirm(QStringLiteral("Удалить данный вариант?")) != 1)
        return false;
    // The node leaves the list only after the store or disk operation has succeeded; on an error
    // or abort the list stays as it was.
    try {
        const QString file = node->Mark == 1 ? GetReportFileName(node->Kind(), node->Text, true, true)
                                             : diskVariantFile(node->Kind(), node->Text);
        if (node->Mark == 1) {
            auto store = GetDBFilesInterface();
            if (!store)
                fail(QStringLiteral("Файловая база недоступна"));
            store->DBFileDelete(file);
        } else {
            QFile f(file);
            if (!f.remove())
                fail(QStringLiteral("Не удалось удалить файл ") + file + QStringLiteral(": ") + f.errorString());
        }
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
    // The selection passes to the next node, or to the new last one: with 3 nodes and the last
    // deleted, Selected goes from 2 to 1. Deleting the sole node leaves -1, no selection.
    state.Nodes.erase(state.Nodes.begin() + state.Selected);
    if (state.Selected >= int(state.Nodes.size()))
        state.Selected = int(state.Nodes.size()) - 1;
    return true;
}

bool TRepoManager::CanCopyVariant(const TPrintManagerState &state)
{
    if (!state.SelectedNode()) {
        CreateHintW(QStringLiteral("Не выбран вариант, который нужно клонировать"));
        return false;
    }
    return true;
}

// With a store the copy goes there, also from a disk variant; without one it is a disk copy. The
// name is checked before any file is touched, and the new node is inserted and selected only after
// the copy has succeeded.
bool TRepoManager::CopyVariant(TPrintManagerState &state, const QString &newName)
{
    const TRepoVariantNode *node = state.SelectedNode();
    if (!node)
        return CanCopyVariant(state);
    if (newName.isEmpty()) {
        CreateHintW(QStringLiteral("Не указано имя варианта"));
        return false;
    }
    if (CorrectFilename(withoutFolder(newName)).isEmpty() || !IsSafeReportNamePart(newName)) {
        CreateHintW(QStringLiteral("Недопустимые символы в имени файла"));
        return false;
    }
    const TReportTypes kind = node->Kind();
    // DefaultVariantText() names the built-in form in the list, so a QuickReport copy may not take
    // it.
    if (kind == rtQR && newName == DefaultVariantText()) {
        CreateHintW(QStringLiteral("Недопустимое имя отчета QR (по умолчанию)"));
        return false;
    }
    // A copy, because InsertNode changes the vector that node points into.
    const TRepoVariantNode source = *node;
    try {
        auto store = GetDBFilesInterface();
        const bool inStore = store && source.Mark == 1;
        const QString sourceName = inStore ? GetReportFileName(kind, source.Text, true, true) : diskVariantFile(kind, source.Text);
        const QString target = GetReportFileName(kind, newName, true, store != nullptr);
        if (store && store->DBFileExists(target)) {
            CreateHintW(QStringLiteral("Вариант с таким именем уже существует во внутренней файловой системе базы"));
            return false;
        }
        // diskVariantFile also finds a file whose name differs just in case.
        if (!store && QFileInfo::exists(diskVariantFile(kind, newName))) {
            CreateHintW(QStringLiteral("Вариант с таким именем существует"));
            return false;
        }
        if (!store) {
            QFile f(sourceName);
            if (!f.copy(target))
                fail(QStringLiteral("Не удалось скопировать файл ") + sourceName + QStringLiteral(": ") + f.errorString());
        } else if (inStore)
            store->DBFileCopy(sourceName, target, false);
        else
            store->DBFileFromFile(target, sourceName, ptZLib);
        state.Selected = state.InsertNode({newName, source.ImageIndex, store ? 1 : 0, withoutFolder(target)});
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
}
