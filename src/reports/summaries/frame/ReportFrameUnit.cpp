/*
 * Gives report forms a set of independent helpers: display masks for dataset fields, column lists
 * for VAT rates and goods groups, formatted totals, access to the database settings and the
 * running of export scripts. The functions keep no state between calls; they share only constant
 * rule tables and masks. The mask functions change the fields of the given dataset in place, while
 * the column and text functions return new values for the caller to use.
 */
#include "ReportFrameUnit.h"

#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "CustomIniFile.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "Rational.h"
#include "ScriptDataSets.h"
#include "TaxSummary.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"

#include <memory>

namespace {

// A rule fits when the field name contains at least one of Parts, which must be in upper case
// because names are raised before the comparison.
struct MaskRule
{
    QStringList Parts;
    QString Format;
};
// The third section of the mask is a space, so in the usual positive, negative, zero layout a zero
// shows as blank.
const QString PriceFormat = QStringLiteral(",0.00;; ;");
const QString QuantityFormat = QStringLiteral(",0.###;; ;");
const QString PercentFormat = QStringLiteral(",0.#;; ;");

// The order decides: SUMMARY_PERCENT contains SUMMA, so it takes the price mask and the PERCENT
// rule is not reached.
const std::vector<MaskRule> &firstMatchRules()
{
    static const std::vector<MaskRule> r = {
        {{QStringLiteral("PRICE"), QStringLiteral("SUMMA")}, PriceFormat},
        {{QStringLiteral("QUANTITY")}, QuantityFormat},
        {{QStringLiteral("PERCENT")}, PercentFormat},
        {{QStringLiteral("COEFF")}, QStringLiteral(",0.##;; ;")},
    };
    return r;
}
// These rules differ from the first-match ones: COEFF gets the percent mask with one decimal
// instead of two, and all patterns are handed over in turn with no stop at the first hit.
const std::vector<QPair<QString, QString>> &patternRules()
{
    static const std::vector<QPair<QString, QString>> r = {
        {QStringLiteral("%SUMMA%;%PRICE%"), PriceFormat},
        {QStringLiteral("%PERCENT%"), PercentFormat},
        {QStringLiteral("%QUANTITY%"), QuantityFormat},
        {QStringLiteral("%COEFF%"), PercentFormat},
    };
    return r;
}

// The mask prints a word in place of a positive flag and a blank for zero. No flag name is the
// beginning of another, so a field fits at most one rule.
const std::vector<QPair<QString, QString>> &flagRules()
{
    static const std::vector<QPair<QString, QString>> r = {
        {QStringLiteral("IsNarcotic"), QStringLiteral("НАРКОТИЧ; ; ;")},
        {QStringLiteral("IsLiveneed"), QStringLiteral("ЖНВЛС; ; ;")},
        {QStringLiteral("IsRecepted"), QStringLiteral("РЕЦЕПТ; ; ;")},
        {QStringLiteral("IsNeedRecept"), QStringLiteral("V; ; ;")},
        {QStringLiteral("IsFloatBarcode"), QStringLiteral("ВЕС; ; ;")},
    };
    return r;
}

// The field name is Prefix, rate, Suffix, and the caption is "НДС ", rate, Tail. Rate 20 in the
// first entry gives SUMMARY_NDS20_SUP with the caption "НДС 20%|Закупочный".
struct VatKind
{
    const char *Prefix;
    const char *Suffix;
    const char *Tail;
};
const VatKind VatKinds[] = {
    {"SUMMARY_NDS", "_SUP", "%|Закупочный"},
    {"SUMMARY_NDS", "_OUT", "%|Продажный"},
    {"SUMMARY_NDS", "_DIFF", "%|В бюджет"},
    {"SUMMARY_GOODS_NDS", "_SUP", "%|Стоимость итого|Закупочная"},
    {"SUMMARY_GOODS_NDS", "_OUT", "%|Стоимость итого|Продажная"},
    {"SUMMARY_GOODS_WO_NDS", "_SUP", "%|Стоимость без НДС|Закупочная"},
    {"SUMMARY_GOODS_WO_NDS", "_OUT", "%|Стоимость без НДС|Продажная"},
};
const int VatColumnWidth = 80;

const QString ScriptRunHeader = QStringLiteral("Ошибка при выполнении скрипта");

} // namespace

void SetReportMaskFormats(DataSet *ds, TMaskFormatMode Mode)
{
    if (!ds)
        return;
    if (Mode == TMaskFormatMode::Patterns) {
        for (const auto &p : patternRules())
            SetFieldsDisplayFormat(ds, p.second, p.first, true);
        return;
    }
    for (Field *f : ds->FieldList()) {
        // Text fields are left alone even when their names match.
        if (!f->IsNumericField())
            continue;
        const QString name = f->FieldName().toUpper();
        for (const MaskRule &r : firstMatchRules()) {
            bool hit = false;
            for (const QString &part : r.Parts)
                hit = hit || name.contains(part);
            if (hit) {
                f->DisplayFormat = r.Format;
                // Stopping here is what gives the earlier rules priority.
                break;
            }
        }
    }
}

void SetReportFlagFormats(DataSet *ds, const QString &Suffix)
{
    if (!ds)
        return;
    for (const auto &r : flagRules()) {
        const QString flag = r.first.toUpper();
        for (Field *f : ds->FieldList()) {
            if (!f->IsNumericField())
                continue;
            const QString name = f->FieldName().toUpper();
            // An empty suffix accepts whatever follows the flag's name, while a given suffix
            // demands the whole name: with "_OUT" only ISNARCOTIC_OUT fits, and plain ISNARCOTIC
            // does not.
            if (Suffix.isEmpty() ? name.startsWith(flag) : name == flag + Suffix.toUpper())
                f->DisplayFormat = r.second;
        }
    }
}

// Columns are grouped by rate in the order given, seven to a rate. Blank entries are skipped, so
// "20", " " and "10" give fourteen columns; a repeated rate would repeat its columns.
std::vector<TReportColumn> ReportVATColumns(const QStringList &Rates)
{
    std::vector<TReportColumn> cols;
    for (const QString &rate : Rates) {
        const QString r = rate.trimmed();
        if (r.isEmpty())
            continue;
        for (const VatKind &k : VatKinds)
            cols.push_back({QString::fromUtf8(k.Prefix) + r + QString::fromUtf8(k.Suffix),
                            QStringLiteral("НДС ") + r + QString::fromUtf8(k.Tail), VatColumnWidth});
    }
    return cols;
}

// Builds one column per goods group category. The field name carries the category's id, so id 5
// becomes goods_groups_5; ordering by id keeps the columns in the same order between runs. An
// empty table gives an empty list.
std::vector<TReportColumn> ReportGoodsGroupColumns(fb::Database *db, int Width)
{
    std::vector<TReportColumn> cols;
    MemDataSet cats;
    fib::FIBReadQueryDB(&cats, QStringLiteral("select id, name from goods_groups_cat order by id"), {}, db);
    for (cats.First(); !cats.Eof(); cats.Next())
        cols.push_back({QStringLiteral("goods_groups_") + QString::number(cats.Fields(0)->AsLargeInt()),
                        QStringLiteral("Группы|") + cats.Fields(1)->AsString(), Width});
    return cols;
}

TReportTotalsTexts ReportTotalsTexts(const TSummary &Summary)
{
    TReportTotalsTexts t;
    const Currency out = Summary.GetSummaryOut(-1, -1);
    const Currency sup = Summary.GetSummarySup(-1, -1);
    const QString money = QStringLiteral(",0.00");
    const QString percent = QStringLiteral("0.##%");
    t.SummaryOut = FormatCurr(money, out);
    t.SummaryIn = FormatCurr(money, Summary.GetSummaryIn(-1, -1));
    t.SummarySup = FormatCurr(money, sup);
    // The margin is the difference of the two amounts already read, so it agrees with the sums
    // shown beside it.
    t.Margin = FormatCurr(money, out - sup);
    t.Percent = FormatCurr(percent, Summary.GetSummaryPercent(-1, -1));
    t.Surcharge = FormatCurr(money, Summary.GetSummarySurcharge(-1, -1));
    t.SurchargePercent = FormatCurr(percent, Summary.GetSummarySurchargePercent(-1, -1));
    TRational q = Summary.GetQuantity();
    // The quantity stays an exact fraction until this point and becomes a double just for display:
    // 1/3 shows as 0.333333.
    t.Quantity = FormatFloat(QStringLiteral(",0.######"), RationalToDouble(q));
    return t;
}

// Returns nullptr when there is no data module, so the caller must check the result.
CustomIniFile *ReportDatabaseIni() { return DM() ? DMIni() : nullptr; }

QString ReportRightDescription(const QString &Title)
{
    return QStringLiteral("Доступ к аналитической форме \"") + Title + QLatin1Char('"');
}

// Returns true only when the script has run to its end. A refused start, a compile error, an abort
// or a caught exception gives false.
bool RunReportExportScript(const TReportScriptRun &Run)
{
    // Unless the run is marked as needing no data, the dataset must be present and open before the
    // script is even loaded.
    if (!Run.WithoutData && (!Run.Data || !Run.Data->Active())) {
        CreateHintE(QStringLiteral("Таблица не открыта, исполнение скрипта невозможно"));
        return false;
    }
    auto script = std::make_unique<TMyFastScript>(nullptr);
    try {
        script->LoadFromFile(Run.VariantFile);
        script->SetVariable(QStringLiteral("VariantName"), QStringLiteral("string"), Variant(Run.VariantName));
        script->SetVariable(QStringLiteral("VariantFile"), QStringLiteral("string"), Variant(Run.VariantFile));
        // The same dataset is registered as "Dataset" and under each alias. This and the other
        // variables come before Compile so that the script's text can refer to them.
        for (const QString &name : QStringList{QStringLiteral("Dataset")} + Run.DataAliases)
            script->SetVariable(name, QStringLiteral("TDataSet"), ScriptDataSetValue(script.get(), Run.Data));
        for (const auto &v : Run.Vars)
            script->SetVariable(v.first, QStringLiteral("Variant"), v.second);
        if (!script->Compile()) {
            script->HintErrorStr();
            return false;
        }
        script->Execute();
        return true;
    } catch (const EAbort &) {
        // An abort is caught ahead of the other exceptions and ends the run quietly, with no
        // message.
        return false;
    } catch (const Exception &e) {
        CreateHintE(e.message(), ScriptRunHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), ScriptRunHeader);
    }
    return false;
}
