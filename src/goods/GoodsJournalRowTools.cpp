/*
 * Turns the checked rejected-series types into a record filter, as text or as a per-row test, and
 * runs an export script over an open journal result. Both filter forms let every row through when
 * no type is checked, so a change to one needs the same change in the other. A script run keeps a
 * fixed order: load, set variables, compile, execute.
 */
#include "GoodsJournalRowTools.h"

#include "DataSet.h"
#include "MyFastScript.h"
#include "OrgsListScripts.h"
#include "ScriptDataSets.h"
#include "zvShowHintUnit.h"

#include <memory>

QString BadSeriesTypeFilterText(const QList<int> &CheckedTypes)
{
    QStringList parts;
    for (int t : CheckedTypes)
        parts << QStringLiteral(" type_bs=") + QString::number(t);
    // The empty case is split off because joining no parts would leave a bare "()", which is no
    // condition.
    return parts.isEmpty() ? QString() : QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

bool BadSeriesTypePasses(const QList<int> &CheckedTypes, int Type) { return CheckedTypes.isEmpty() || CheckedTypes.contains(Type); }

bool RunGoodsJournalScript(const TGoodsJournalScriptRun &Run)
{
    if (!Run.Dataset || !Run.Dataset->Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта, исполнение скрипта невозможно"));
        return false;
    }
    // The file name is resolved inside the try, so an exception raised for it becomes an alert and
    // false. EAbort is caught first and ends the run without an alert.
    try {
        auto script = std::make_unique<TMyFastScript>(nullptr);
        const QString file = OrgScriptFileName(Run.Hint);
        script->LoadFromFile(file);
        script->ScriptVarName = Run.Caption;
        // Declared before compiling: the script's text refers to them.
        script->SetVariable(QStringLiteral("VariantName"), QStringLiteral("string"), Variant(Run.Caption));
        script->SetVariable(QStringLiteral("VariantFile"), QStringLiteral("string"), Variant(file));
        script->SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataset"), ScriptDataSetValue(script.get(), Run.Dataset));
        for (const auto &[name, type, value] : Run.Variables)
            script->SetVariable(name, type, value);
        if (!script->Compile()) {
            script->HintErrorStr();
            return false;
        }
        script->Execute();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка при выполнении скрипта"));
    }
    return false;
}
