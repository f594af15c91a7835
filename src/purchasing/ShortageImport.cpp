/*
 * Brings lines into the shortage list from a table file, a chosen or watched exchange file, or a
 * user script, and marks lines by goods group. Each import route holds an ImportFrame while lines
 * are posted; its flags and registrar are what TShortageList::BeforePost consults to fill names
 * and IDs. When the frame has ended, a successful route calls Open on the list, which saves it,
 * loads it again and recomputes the totals. The group filter uses no frame: it writes a mark into
 * each line it visits and then applies the list's filter.
 */
#include "ShortageImport.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "CopyTab2Tab.h"
#include "ReadTableUnit.h"
#include "StringList.h"
#include "DMQueries.h"
#include "CustomIniFile.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ShortageList.h"
#include "p2RegisterUnit.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kAccepted = QStringLiteral("Дефектура принята");

// The frame of every route: registrar, posting flags, controls off; all undone at the end.
class ImportFrame
{
public:
    // The frame owns the registrar and lends the list a bare pointer. With useExternalCodes the
    // posting rules look up goods and producers by the codes of the source.
    ImportFrame(TShortageList &l, bool useExternalCodes) : FList(l)
    {
        FReg = new TxpRegister();
        FList.FAutoRegExtDefect = FReg;
        FList.FCheckNormFieldsExtDefect = true;
        FList.FUseExternalCodes = useExternalCodes;
        FList.CDSExtDefect.DisableControls();
    }
    // Runs on exceptions too. The flags go back to fixed values, not to earlier ones, so frames
    // must not be nested. The list's pointer is cleared before the registrar is deleted, so no
    // post can reach a freed object.
    ~ImportFrame()
    {
        FList.CDSExtDefect.EnableControls();
        FList.FCheckNormFieldsExtDefect = false;
        FList.FUseExternalCodes = false;
        FList.FAutoRegExtDefect = nullptr;
        delete FReg;
    }

private:
    TShortageList &FList;
    TxpRegister *FReg;
};

// Removes one entry of the folder: a link or a file as itself, a sub-folder with its contents
// (whose links are removed as links too).
void removeEntry(const QFileInfo &fi)
{
    // The link test comes first because isDir follows a link: a link to a folder would otherwise
    // count as a folder.
    if (fi.isSymLink() || !fi.isDir()) {
        QFile::remove(fi.absoluteFilePath());
        return;
    }
    QDir(fi.absoluteFilePath()).removeRecursively();
}

// Each entry is a target field, "=" and its caption; entries such as "PREQ=" have no caption.
const char *const kImportTargets[] = {
    "CODE=Код товара в собственном справочнике", "NAME=Наименование товара", "NAME_PRODUCER=Наименование производителя",
    "NAME_COUNTRY=Наименование страны производителя", "barcode=Штрихкод", "Price=Цена", "DEMAND=Требуемое кол-во", "PREQ=",
    "Balance=Остаток", "sales_rate=Скорость продаж", "avg_price=Ср.Цена", "min_balance=Миним. кол-во", "ABC=ABC-группа",
    "NDS=НДС", "trade_days=Торговых дней", "trade_count=Будет продано", "trade_need=Дефектура расчет.",
    "trade_min_balance_need=Дефектура по мин. кол-ву", "ID=", "ID_GOODS=", "NAME_NORM=", "ID_PRODUCERS=",
    "NAME_NORM_PRODUCER=", "NAME_NORM_COUNTRY=", "ID_PRICES=", "CHECKED_DT=", "REGDT=",
};

} // namespace

QStringList TShortageImport::TargetLines()
{
    QStringList out;
    for (const char *l : kImportTargets)
        out << QString::fromUtf8(l);
    return out;
}

bool TShortageImport::ImportFromTableFile()
{
    MemDataSet table;
    QString wizardVariant;
    if (!ReadTableToMemTable(&table, QString(), QString(), QString(), QStringLiteral("Импорт дефектуры"), wizardVariant)
        || !table.Active())
        return false;
    StringList targets;
    for (const QString &l : TargetLines())
        targets.Add(l);
    CustomIniFile *ini = GetAppIniFile();
    QString variant = ini->ReadString(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("import_storedvar"), QString());
    bool ok = false;
    {
        // The inner block ends the frame before Open, so the list is reopened with the flags
        // cleared and the controls on.
        ImportFrame frame(FList, false);
        ok = CopyTab2Tab(&table, &FList.CDSExtDefect, &targets, false, variant);
    }
    if (!ok)
        return false;
    // Stored after a successful copy, so a failed or cancelled mapping keeps the variant saved
    // before.
    ini->WriteString(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("import_storedvar"), variant);
    FList.Open();
    CreateHintI(kAccepted);
    return true;
}

// The list is held by reference and must outlive this object.
TShortageImport::TShortageImport(TShortageList &List) : FList(List) {}

QString TShortageImport::PeloriaFolder() const
{
    return QDir(DataFolder.isEmpty() ? GetAppLocalDataFolder() : DataFolder).filePath(QStringLiteral("PELORIA_PREQ"));
}

bool TShortageImport::ImportPeloriaFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return false;
    // Remembered before the load, so the folder is kept even when the file turns out to be
    // unusable.
    GetAppIniFile()->WriteString(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("import_def_dir"),
                                 QFileInfo(FileName).absolutePath());
    bool ok = false;
    {
        ImportFrame frame(FList, true);
        ok = FList.LoadShortageFile(FileName);
    }
    if (ok) {
        CreateHintI(kAccepted);
        // LoadShortageFile replaces the lines in memory; it is the Close inside Open that writes
        // them to the list's file.
        FList.Open();
    }
    return ok;
}

QString TShortageImport::NewestFolderFile() const
{
    // QDir::Time puts the latest modification first, and the name filter ignores case, so "A.ZIP"
    // matches as well.
    const QFileInfoList files =
        QDir(PeloriaFolder()).entryInfoList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden, QDir::Time);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

bool TShortageImport::ImportFromPeloriaFolder(bool Ask)
{
    const QString file = NewestFolderFile();
    if (file.isEmpty())
        return false;
    // Any answer but 1 leaves the folder as it is, so the same file is found again at the next
    // call.
    if (Ask && GetConfirm(QStringLiteral("Обновился файл заявки:\r") + QDir::toNativeSeparators(file)
                          + QStringLiteral("\r\rПринять?"))
                   != 1)
        return false;
    // What the folder holds now is what goes after a successful load.
    const QFileInfoList held = QDir(PeloriaFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                                   | QDir::System);
    bool ok = false;
    {
        ImportFrame frame(FList, true);
        ok = FList.LoadShortageFile(file);
    }
    // A failed load returns before the deletion, so the file stays in the folder for another
    // attempt.
    if (!ok)
        return false;
    if (OnFolderImportLoaded)
        OnFolderImportLoaded();
    // Walks the list taken before the load. With A.zip and B.zip held and C.zip dropped meanwhile,
    // A and B go and C stays.
    for (const QFileInfo &fi : held)
        removeEntry(fi);
    FList.Open();
    FList.CDSExtDefect.First();
    CreateHintI(kAccepted);
    return true;
}

bool TShortageImport::ImportByScript(const QString &ScriptName)
{
    if (ScriptName.trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("Не определен скрипт импорта, процедура остановлена"),
                    QStringLiteral("Ошибка выполнения скрипта"));
        return false;
    }
    try {
        ImportFrame frame(FList, false);
        TMyFastScript script;
        script.LoadFromFile(ScriptName);
        // Set before Compile, so the script text can refer to DATASET when it is compiled.
        script.SetVariable(QStringLiteral("DATASET"), QStringLiteral("TDataSet"),
                           ScriptDataSetValue(&script, &FList.CDSExtDefect));
        if (!script.Compile())
            script.RaiseErrorStr();
        // Read before Execute, so the choice is in force when the script posts its first line. It
        // replaces the false given to the frame, whose end clears it again.
        FList.FUseExternalCodes = script.GetVariable(QStringLiteral("UseExternalCodes")).toBool();
        script.Execute();
    } catch (const EAbort &) {
        // Caught ahead of Exception so that an abort reaches the caller without an error hint. The
        // frame is already undone here, as it was a local of the try block.
        throw;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка скрипта"));
        return false;
    }
    FList.Open();
    return true;
}

std::vector<qint64> TShortageImport::ParseGroupIDs(const QString &List)
{
    std::vector<qint64> out;
    // "3, x,,15" gives 3 and 15: empty parts are skipped, blanks trimmed, and text or numbers
    // beyond 64 bits dropped.
    for (const QString &part : List.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            out.push_back(id);
    }
    return out;
}

bool TShortageImport::ToggleGoodsGroupsFilter(bool CurrentlyOn, QString &StoredList,
                                              const std::function<bool(QString &List)> &Choose)
{
    if (!FList.Active()) {
        CreateHintW(QStringLiteral("Дефектура не открыта"));
        return CurrentlyOn;
    }
    bool on = false;
    // Switching off skips this block and leaves StoredList alone, so the chosen groups are there
    // for the next time. Switching on overwrites it, with an empty text after a cancel.
    if (!CurrentlyOn) {
        QString list = StoredList;
        if (!Choose || !Choose(list))
            list.clear();
        const std::vector<qint64> ids = ParseGroupIDs(list);
        if (!ids.empty()) {
            QStringList idText;
            for (qint64 id : ids)
                idText << QString::number(id);
            MemDataSet inGroups;
            DMReadQuery(&inGroups, QStringLiteral("select distinct ggr.id_goods from goods_groups_ref ggr "
                                                      "where ggr.id_goods_groups in (")
                                           + idText.join(QLatin1Char(',')) + QLatin1Char(')'));
            // The goods of the chosen groups are read once into a set, so a line costs a hash
            // look-up and no query.
            QSet<qint64> goods;
            for (inGroups.First(); !inGroups.Eof(); inGroups.Next())
                goods.insert(inGroups.Fields(0)->AsLargeInt());
            ScopedWait wait(true, nullptr, QStringLiteral("Идет проверка групп для товаров"), true, true);
            wait.SetProgressMax(FList.CDSExtDefect.RecordCount());
            DataSet &ds = FList.CDSExtDefect;
            Field *fGoods = ds.FieldByName(QStringLiteral("ID_GOODS")), *fGroup = ds.FieldByName(QStringLiteral("FILTER_GROUP"));
            bool stopped = false;
            int line = 0;
            ds.DisableControls();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                ++line;
                // Called before CheckStop, so a stop requested from the callback ends the loop at
                // this same line, before it is marked.
                if (OnGroupLine)
                    OnGroupLine(line, [&] {
                        if (wait)
                            wait.get()->SetStopped(true);
                    });
                if (wait && wait.get()->CheckStop()) {
                    stopped = true;
                    break;
                }
                ds.Edit();
                // Writes 0 as well as 1, which wipes the mark of an earlier choice; a line without
                // a goods ID gets 0.
                fGroup->SetAsInteger(!fGoods->IsNull() && goods.contains(fGoods->AsLargeInt()) ? 1 : 0);
                ds.Post();
                wait.SetProgress(line);
            }
            ds.First();
            ds.EnableControls();
            // An empty list after a stop is what makes the filter end up off below.
            list = stopped ? QString() : idText.join(QLatin1Char(','));
        } else {
            list.clear();
        }
        StoredList = list;
        on = !list.isEmpty();
    }
    FList.FilterGroups = on;
    FList.ApplyFilter();
    return on;
}
