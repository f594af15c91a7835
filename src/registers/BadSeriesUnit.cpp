#include "BadSeriesUnit.h"

#include "BadSeriesReaders.h"
#include "ScanBSThread.h"
#include <cmath>

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "RegistryImport.h"
#include "ScriptRegistry.h"

namespace {

bool ColorIsSet(quint32 color) { return color != 0 && color != kBadSeriaColorNone; }

TDM *RequireDM()
{
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return dm;
}

} // namespace

int BadSeriaColorFactor(int BadSeriaType)
{
    switch (BadSeriaType) {
    case 1: case 100: return 1;
    case 2: case 200: return 2;
    case 3: case 300: return 3;
    case 4: case 400: return 4;
    case 5: case 500: return 5;
    case 6: case 600: return 6;
    case 7: case 8: case 700: case 800: return 7;
    default: return 0;
    }
}

TBadSeriaColors GetBadSeriaColors(int BadSeriaType, TAppIniFile *ini)
{
    TBadSeriaColors result;
    const int factor = BadSeriaColorFactor(BadSeriaType);
    if (factor == 0)
        return result;
    if (!ini)
        ini = GetAppIniFile();
    const quint32 font = ini->ColorBadSeriaFactor(factor);
    if (ColorIsSet(font)) {
        result.HasFontColor = true;
        result.BoldSeria = true;
        result.FontColor = font;
    }
    const quint32 back = ini->ColorBadSeriaFactorBG(factor);
    if (ColorIsSet(back)) {
        result.HasBackColor = true;
        result.BackColor = back;
    }
    return result;
}

int GetBadSeriesTypeCount()
{
    return RequireDM()->QueryValue(QStringLiteral("select count(*) from GET_TYPENAME_BS")).toInt();
}

QString GetBadSeriesTypeName(int BadSeriaType)
{
    const Variant v = RequireDM()->QueryValue(QStringLiteral("select result_name from GET_TYPENAME_BS(:TYPE_BS)"),
                                              {Variant(qint32(BadSeriaType))});
    return v.isNullOrEmpty() ? QString() : v.toString();
}

namespace {

// The script's arguments, missing ones at their declared defaults; the storage, declared as a
// double, is read as a whole 64-bit number.
void ScanBadSeriesFromScript(const std::vector<Variant> &args)
{
    auto flag = [&args](size_t i, bool def) { return i < args.size() && !args[i].isNullOrEmpty() ? args[i].toBool() : def; };
    qint64 storage = 0;
    if (args.size() > 1 && !args[1].isNullOrEmpty())
        storage = args[1].type() == Variant::Double ? qint64(std::llround(args[1].toDouble())) : args[1].toInt64();
    ScanBadSeries_full(flag(0, true), storage, flag(2, true), flag(3, true), flag(4, false));
}

} // namespace

void RegisterBadSeriesScriptModule()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("TBadSeriesFunctions"),
        [](ScriptScope &scope) {
            ScriptRegistry registry;
            auto dispatch = [](ScriptInstance &, const QString &className, const QString &method,
                               std::vector<Variant> &args, Variant &result) {
                if (!className.isEmpty())
                    return;
                if (method == QLatin1String("GETBADSERIESTYPECOUNT"))
                    result = Variant(qint32(GetBadSeriesTypeCount()));
                else if (method == QLatin1String("GETBADSERIESTYPENAME"))
                    result = GetBadSeriesTypeName(args.empty() ? 0 : args[0].toInt());
                else if (method == QLatin1String("SCANBADSERIES_FULL"))
                    ScanBadSeriesFromScript(args);
            };
            ScriptBinding &b = registry.AddBinding(QStringLiteral("TBadSeriesFunctions"), dispatch);
            const QString cat = QStringLiteral("Peloria");
            b.AddFunction(QStringLiteral("function GetBadSeriesTypeCount :integer"), cat,
                          QStringLiteral("Вернуть количество типов поиска в браке"));
            b.AddFunction(QStringLiteral("function GetBadSeriesTypeName(BadSeriaType :integer) :string"), cat,
                          QStringLiteral("Вернуть название типа поиска в браке для варианта = BadSeriaType"));
            b.AddFunction(QStringLiteral("procedure ScanBadSeries_full(OnlyPositiveBalances :boolean = true; IDStorage "
                                         ":double = 0; pShowWait :boolean = true; pShowResultHint :boolean = true; "
                                         "pWaitForFinish :boolean = false)"),
                          cat, QStringLiteral("Полное сканирование базы на брак с сохранением информации"));
            for (const ScriptBinding &bb : registry.Bindings())
                scope.AddBinding(bb);
            AddBadSeriesImportScripts(scope);
            AddRegistryImportScripts(scope);
        },
        true);
}
