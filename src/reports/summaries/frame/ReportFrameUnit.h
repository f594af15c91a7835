#pragma once
// What every report window does the same way apart from its widgets: display formats of the
// result's numeric fields by name masks, the texts of the goods flag columns, the VAT-rate and
// goods-group column families, the texts of the totals labels, the description of a report's
// right and the run of an export script over the shown result.
//
// Display formats by masks come in two modes: the table's order with the first matching mask
// winning, or the masks applied one after another as patterns so the last one wins. Zero
// shows as a blank in both.
// The export-script run never raises: a script that does not load or fails at run time is
// shown as an error alert "Ошибка при выполнении скрипта", a compile error as the script's own
// error alert; the script host is freed in every case.
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class TSummary;
namespace fb { class Database; }

enum class TMaskFormatMode { FirstMatch, Patterns };

// Formats of numeric fields whose upper-cased name holds PRICE/SUMMA, QUANTITY, PERCENT, COEFF.
void SetReportMaskFormats(DataSet *ds, TMaskFormatMode Mode);

// The flag texts (НАРКОТИЧ, ЖНВЛС, РЕЦЕПТ, V, ВЕС) on the numeric flag fields: the exact names
// flag + Suffix ("IsNarcotic" + "_GOODS"), or with an empty Suffix every field starting with the
// flag's name (the pattern "IsNarcotic%").
void SetReportFlagFormats(DataSet *ds, const QString &Suffix = QString());

struct TReportColumn
{
    QString FieldName;
    QString Title;
    int Width = 0;
};

// Seven currency columns per VAT rate of the "nds" enumeration, in the frame's order, width 80.
std::vector<TReportColumn> ReportVATColumns(const QStringList &Rates);

// One column per goods-group category: "goods_groups_" + id titled "Группы|" + name, in the
// order of the categories' IDs; Width is the width of the column they replace.
std::vector<TReportColumn> ReportGoodsGroupColumns(fb::Database *db, int Width);

struct TReportTotalsTexts
{
    QString SummaryOut, SummaryIn, SummarySup, Margin;
    QString Percent, Surcharge, SurchargePercent, Quantity;
};
// The totals of every VAT rate with the frame's formats.
TReportTotalsTexts ReportTotalsTexts(const TSummary &Summary);

class CustomIniFile;
// The database-wide settings of the program's data module (the export-script sections);
// nullptr without one.
CustomIniFile *ReportDatabaseIni();

// "Доступ к аналитической форме \"<title>\"".
QString ReportRightDescription(const QString &Title);

struct TReportScriptRun
{
    QString VariantName;        // the menu item's caption
    QString VariantFile;        // its hint: the script file
    DataSet *Data = nullptr;    // the shown result (nullptr: not shown)
    QList<QPair<QString, Variant>> Vars; // the window's "Var..." variables
    QStringList DataAliases;    // further script names of Data
    bool WithoutData = false;   // the script runs whether or not a result is shown
};
// The export-script step of a report window; false when nothing ran to its end.
bool RunReportExportScript(const TReportScriptRun &Run);
