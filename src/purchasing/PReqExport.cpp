#include "PReqExport.h"

#include "DM.h"
#include "NamedLocks.h"
#include "DateTime.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "PReqFileExport.h"
#include "RepoEdit.h"
#include "RepoManager.h"
#include "ReportPainter.h"
#include "ScriptDataSets.h"
#include "ScriptRegistry.h"
#include "p2RefElementPReqUnit.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("ExportOnePreq");
const QString kPrintGroup = QStringLiteral("Заявка");

// One value of the request's target: the price list's when set, else the supplier's.
const char *const kTargetSQL = "select coalesce(c.%1,b.%1)  from %2 a  join orgs b on a.id_orgs = b.id "
                               " left join prices_headers c on a.id_prices_headers = c.id  where a.id = :id";

// Ready, unsent requests that can go: with a script, to an address; without one (the built-in
// export), to an address or the supplier's folder. The setting's script is a parameter.
const char *const kNotSentSQL =
    "select a.id  from %1 a  join orgs b on a.id_orgs = b.id  left join prices_headers c on a.id_prices_headers = c.id "
    " where a.can_use = 1 and a.date_sent is null "
    " and (coalesce(c.export_out_preq_email,b.export_out_preq_email) is not null"
    "  or (b.export_out_preq_dir is not null"
    "   and coalesce(c.export_out_preq_filename,b.export_out_preq_filename,nullif(cast(:p_script as varchar(500)),'')) is null))"
    " order by a.id";

// Where the targets are filled in: the organisations list's export dialog and the price list's
// attributes (their own captions).
const QString kOrgPlace = QStringLiteral("«Организации» → поставщик «%1» → кнопка «Автомат.» → «Параметры экспорта заявки данному "
                                         "поставщику» → «Электронная почта для отправки заявок:»");
const QString kOrgFolder = QStringLiteral(" или «Папка для файлов заявок:»");
const QString kListPlace = QStringLiteral("; для заявок по одному прайс-листу — «Шапки прайс-листов» → «Атрибуты прайс-листа» → "
                                          "«Электронная почта (либо другой ключ) для отправки заявок:»");

struct Target
{
    // Script empty: the built-in export (PReqFileExport.h); Folder is the supplier's.
    QString EMail, Script, Report, Folder;
};

QString targetValue(TDM *dm, const tp2RefElementPReq &e, const char *column)
{
    const QString sql = QString::fromLatin1(kTargetSQL).arg(QString::fromLatin1(column), e.TableName());
    const Variant v = dm->QueryValue(sql, {Variant(e.IDInt())});
    return v.isNullOrEmpty() ? QString() : v.toString().trimmed();
}

Target readTarget(TDM *dm, const tp2RefElementPReq &e)
{
    Target t;
    t.EMail = targetValue(dm, e, "export_out_preq_email");
    t.Script = targetValue(dm, e, "export_out_preq_filename");
    if (t.Script.isEmpty())
        t.Script = dm->Ini()->ExportOutPreqFilename().trimmed();
    const auto org = dm->QueryValues(QStringLiteral("select b.export_out_preq_dir, b.name from ") + e.TableName()
                                               + QStringLiteral(" a join orgs b on a.id_orgs = b.id where a.id = :id"),
                                           {Variant(e.IDInt())});
    if (org.size() == 2) {
        t.Folder = org[0].isNullOrEmpty() ? QString() : org[0].toString().trimmed();
        if (!t.Script.isEmpty())
            t.Folder.clear();
    }
    if (t.EMail.isEmpty() && t.Folder.isEmpty()) {
        const QString name = org.size() == 2 && !org[1].isNullOrEmpty() ? org[1].toString().trimmed() : QString();
        throw Exception(QStringLiteral("Не прописан адрес для экспорта заявки. Укажите его: ") + kOrgPlace.arg(name)
                        + (t.Script.isEmpty() ? kOrgFolder : QString()) + kListPlace);
    }
    t.Report = targetValue(dm, e, "export_out_preq_reportname");
    return t;
}

// The request's print form as a PDF through the layout engine, written to a temporary name in
// the private folder and renamed.
QString writePdf(const tp2RefElementPReq &e, const QString &variant, DataSet &lines)
{
    TRepoManager manager;
    manager.GroupName = kPrintGroup;
    manager.CurrentReportName = variant;
    manager.SetDataSet(&lines);
    for (int i = 0; i < e.GetValueCount(); ++i)
        manager.SetVariable(QStringLiteral("VAR") + e.GetValueName(i), e.GetValue(i));
    manager.ExportFileName = PReqPdfFolder() + QStringLiteral("Заявка ") + e.ID() + QStringLiteral(".PDF");

    TRepoEdit edit;
    edit.ReportName = manager.GroupName;
    edit.VariantName = variant;
    edit.IsDBFile = true;
    if (!edit.VariantExists(variant)) {
        edit.IsDBFile = false;
        if (!edit.VariantExists(variant))
            throw Exception(QStringLiteral("Не найден вариант печатной формы \"%1[%2]\"").arg(kPrintGroup, variant));
    }
    edit.VarList = &manager.VarList();
    edit.DataSet_ = &lines;
    edit.RestoreReport();
    edit.CheckData();
    const PreparedReport report = edit.Prepare();
    const QString temp = manager.ExportFileName + QStringLiteral(".tmp");
    QFile::remove(temp);
    WriteReportPdf(report, temp);
    QFile::remove(manager.ExportFileName);
    if (!QFile::rename(temp, manager.ExportFileName)) {
        QFile::remove(temp);
        throw EInOutError(QStringLiteral("Не удалось записать файл %1").arg(manager.ExportFileName));
    }
    lines.First();
    return manager.ExportFileName;
}

// The built-in export, where no script is set (PReqFileExport.h).
void deliverBuiltIn(TDM *dm, const tp2RefElementPReq &e, const Target &t)
{
    MemDataSet lines;
    dm->ReadQuery(&lines, e.SQLTextDetail(), {Variant(e.IDInt())});
    TPReqDelivery d;
    d.ID = e.IDInt();
    d.Number = e.AsString(QStringLiteral("NUMBER_DOC"));
    d.DateText = e.IsNull(QStringLiteral("DATE_DOC")) ? QString() : DateToStr(e.GetValue(QStringLiteral("DATE_DOC")).toDateTime());
    d.Info = e.AsString(QStringLiteral("INFO"));
    d.EMail = t.EMail;
    d.Folder = t.Folder;
    d.WorkFolder = PReqPdfFolder();
    d.Pdf = t.Report.isEmpty() || t.EMail.isEmpty() ? QString() : writePdf(e, t.Report, lines);
    DeliverPReq(d, lines);
}

// Steps 7 to 9 and the run of one script.
void runScript(TDM *dm, const tp2RefElementPReq &e, const Target &t, const QString &scriptName)
{
    auto lines = std::make_unique<MemDataSet>();
    auto script = std::make_unique<TMyFastScript>(nullptr);
    script->LoadFromFile(scriptName);
    script->SetVariable(QStringLiteral("VarExportEMail"), QStringLiteral("String"), Variant(t.EMail));
    script->SetVariable(QStringLiteral("VarExportOutPreqOriginalPrices"), QStringLiteral("Boolean"),
                        Variant(dm->Ini()->ExportOutPreqOriginalPrices()));
    for (const auto &[name, value] : PReqScriptHeaderVariables(e))
        script->SetVariable(name, QStringLiteral("Variant"), value);
    dm->ReadQuery(lines.get(), e.SQLTextDetail(), {Variant(e.IDInt())});
    script->SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataSet"), ScriptDataSetValue(script.get(), lines.get()));
    const QString pdf = t.Report.isEmpty() ? QString() : writePdf(e, t.Report, *lines);
    script->SetVariable(QStringLiteral("VarExportReport"), QStringLiteral("String"), Variant(pdf));
    // The variables are the host's before the compile, so a script uses them undeclared.
    if (!script->Compile())
        script->RaiseErrorStr();
    script->Execute();
}

} // namespace

std::vector<std::pair<QString, Variant>> PReqScriptHeaderVariables(const tp2RefElementPReq &Element)
{
    std::vector<std::pair<QString, Variant>> out;
    for (int i = 0; i < Element.GetValueCount(); ++i) {
        const Variant v = Element.GetValue(i);
        if (!v.isNull())
            out.emplace_back(QStringLiteral("VAR") + Element.GetValueName(i), v);
    }
    return out;
}

QString PReqPdfFolder()
{
    const QString path = GetTempDir() + QStringLiteral("vexlager-") + QString::number(getuid());
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFileInfo::exists(path))
        QDir().mkdir(path, ownerOnly);
    const QFileInfo info(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.isSymLink() || !info.isDir() || info.ownerId() != getuid() || (info.permissions() & others))
        throw Exception(QStringLiteral("Временная папка %1 не принадлежит текущему пользователю").arg(path));
    return path + QLatin1Char('/');
}

void ExportOnePreq(tp2RefElementPReq &Element)
{
    TDM *dm = DM();
    if (!dm->Locks().LockParam(kLockName))
        throw Exception(QStringLiteral("В данный момент уже идет отправка заявок"));
    struct Unlock
    {
        TDM *dm;
        ~Unlock() { dm->Locks().UnLockparam(kLockName, false); }
    } unlock{dm};

    if (Element.ID().isEmpty())
        throw Exception(QStringLiteral("Заявка не указана"));
    // The values as they stand in the database now; none when the request does not exist.
    Element.GetFieldValues();
    if (!Element.ValueExists(QStringLiteral("ID")))
        throw Exception(QStringLiteral("Заявка с кодом ") + Element.ID() + QStringLiteral("не найдена"));
    if (Element.IsNull(QStringLiteral("CAN_USE")) || !Element.AsBool(QStringLiteral("CAN_USE")))
        throw ExceptionCantUse(QStringLiteral("Заявка ") + Element.ID() + QStringLiteral(" отмечена как неоформленная"));

    const Target target = readTarget(dm, Element);
    if (target.Script.isEmpty())
        deliverBuiltIn(dm, Element, target);
    else
        runScript(dm, Element, target, target.Script);
    const QString adv = dm->Ini()->ExportOutPreqAdvFilename().trimmed();
    fb::Statement *inLock = adv.isEmpty() ? dm->Locks().LockStatement(kLockName) : nullptr;
    if (!inLock) {
        // Stored at once: the second script and other workstations see the request sent while
        // the second script runs, and a failure or a stop there keeps the stamp.
        Element.SetDateSent(dt::Now());
        if (!adv.isEmpty())
            runScript(dm, Element, target, adv);
        return;
    }
    // Nothing follows the stamp but the lock's release: the stamp is written in the lock's
    // transaction and becomes visible with the release, one commit instead of two. A failed
    // commit raises and leaves the request as it was (the lock released all the same); the
    // record is read again, and its list reloaded, once the stamp is committed.
    const Variant was = Element.GetValue(QStringLiteral("DATE_SENT"));
    Element.SetDateSentIn(inLock, dt::Now());
    try {
        dm->Locks().UnLockparamCommitting(kLockName);
    } catch (...) {
        Element.SetValue(QStringLiteral("DATE_SENT"), was);
        throw;
    }
    Element.UpdateCommitted();
}

int ExportAllNotSentOutPreqs(bool ShowWait)
{
    TDM *dm = DM();
    std::unique_ptr<TMyWait> wait;
    if (ShowWait) {
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет экспорт заявок"));
        wait->SetAdvancedText(QStringLiteral("Запрос списка"));
        wait->SHOW();
    }
    tp2RefElementPReq element;
    MemDataSet ids;
    dm->ReadQuery(&ids, QString::fromLatin1(kNotSentSQL).arg(element.TableName()),
                  {Variant(dm->Ini()->ExportOutPreqFilename().trimmed())});
    const int count = ids.RecordCount();
    if (wait) {
        wait->SetAdvancedText(wait->AdvancedText() + QStringLiteral(" ( ") + QString::number(count) + QStringLiteral(" записей )"));
        wait->SetProgressBounds(0, count);
        wait->ShowProgress();
    }
    for (ids.First(); !ids.Eof(); ids.Next()) {
        element.SetIDInt(ids.Fields(0)->AsLargeInt());
        element.ExportOnePreq();
        if (wait)
            wait->IncProgress();
    }
    wait.reset();
    CreateHintI(QStringLiteral("Отправлено ") + QString::number(count) + QStringLiteral(" заявок"));
    return count;
}

void RegisterPReqExportScripts()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("TcallmethodclassPReqs"),
        [](ScriptScope &scope) {
            scope.AddMethod(QStringLiteral("procedure ExportAllNotSentOutPreqs(ShowWait :boolean = true)"),
                            [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                                ExportAllNotSentOutPreqs(c.Count() == 0 || c.Arg(0).isEmpty() || c.ArgBoolean(0));
                                return Variant();
                            },
                            QStringLiteral("Peloria"), QStringLiteral("Экспорт всех неотправленных заявок"));
        },
        true);
}
