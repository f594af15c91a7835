#include "OrgsListScripts.h"

#include "DM.h"
#include "Exceptions.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "PriceScripts.h"
#include "RefListDataSet.h"
#include "RepoManager.h"
#include "ReportBackend.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"

namespace {

const QString kScriptRunHeader = QStringLiteral("Ошибка при выполнении скрипта");
const QString kNoFastReportText = QStringLiteral("Не поддерживается в этой версии: отчеты FastReport (.FR3)");
const QString kNoAnketaText = QStringLiteral("Необходимо указать имя скрипта или печатной формы в настройках программы");

QString checkedName(const QString &Setting)
{
    const QString name = PriceScriptNameFromSetting(Setting);
    CheckPriceScriptName(name);
    return name;
}

} // namespace

QString OrgScriptFileName(const QString &Hint)
{
    const int cut = Hint.indexOf(QStringLiteral(" // "));
    return checkedName(cut < 0 ? Hint : Hint.left(cut));
}

bool RunOrgScript(const QString &Hint, const QString &ItemCaption, qint64 IDOrg)
{
    TWaitCursor wait;
    try {
        auto script = std::make_unique<TMyFastScript>(nullptr);
        script->LoadFromFile(OrgScriptFileName(Hint));
        script->ScriptVarName = ItemCaption;
        // The variable is declared before compiling: the script's text refers to it.
        script->SetVariable(QStringLiteral("ID"), QStringLiteral("int64"), Variant(IDOrg));
        if (!script->Compile())
            script->HintErrorStr();
        script->Execute();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kScriptRunHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), kScriptRunHeader);
    }
    return false;
}

TMyDBIniFile *OrgsDBIni(std::unique_ptr<TMyDBIniFile> &Holder)
{
    if (TDM *dm = DM(); dm && dm->Ini())
        return dm->Ini();
    if (!Holder)
        Holder = std::make_unique<TMyDBIniFile>(RefListMainDatabase());
    return Holder.get();
}

void RunOrgsAnketa(TOrgsAnketaAction Action, qint64 IDOrg, QObject *Owner, const std::function<void(const QString &)> &OpenEditor)
{
    std::unique_ptr<TMyDBIniFile> own;
    const QString setting = OrgsDBIni(own)->OrgsAnketaScript();
    if (setting.trimmed().isEmpty()) {
        CreateHintW(kNoAnketaText);
        return;
    }
    const QString name = checkedName(setting);
    if (name.toUpper().endsWith(QStringLiteral(".FR3"))) {
        // This build has no FastReport engine: the report manager's own refusal, without
        // looking for the layout first.
        if (!FindReportBackend(rtFR)) {
            CreateHintW(kNoFastReportText);
            return;
        }
        TWaitCursor wait;
        auto *manager = Owner ? Owner->findChild<TRepoManager *>(QStringLiteral("RepoManagerAnketa"), Qt::FindDirectChildrenOnly) : nullptr;
        if (!manager) {
            manager = new TRepoManager(Owner);
            manager->setObjectName(QStringLiteral("RepoManagerAnketa"));
        }
        manager->SetReportFileName(name);
        manager->SetVariable(QStringLiteral("ID"), Variant(IDOrg));
        manager->Execute(Action == TOrgsAnketaAction::Show ? 2 : 3);
        return;
    }
    if (Action == TOrgsAnketaAction::Edit) {
        if (OpenEditor)
            OpenEditor(name);
        return;
    }
    TWaitCursor wait;
    auto script = std::make_unique<TMyFastScript>(nullptr);
    script->LoadFromFile(name);
    script->SetVariable(QStringLiteral("ID"), QStringLiteral("int64"), Variant(IDOrg));
    if (!script->Compile())
        script->RaiseErrorStr();
    script->Execute();
}
