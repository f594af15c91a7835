#pragma once
// The vital-drug price monitoring report: the gathering of STAT_CURR, its pricing, the report
// statement with its computed columns, the filter and totals, the marks and the checks before
// the export.
//
// The gathering (TDBThreadMOLS) runs on its own attachment in one write transaction: the
// selection of every incoming row with a positive balance on the report date (goods not
// excluded; only the storages of checked points when the point list has rows), "delete from
// stat_curr", then one prepared insert per row, marked. Stop is checked before the clearing,
// before the saving and after every row; what was written before a stop stays (the base thread
// commits its transaction when freed). Every workstation shares the one STAT_CURR: a second
// gathering replaces it for everyone.
//
// Pricing per row (CalcMOLSPrices) is the lot picker's: the same routines with the same
// arguments, the mark-up type and the vital-drug formula taken from the storage, its parent,
// then the database settings. Texts longer than a STAT_CURR column are cut to its width.
//
// Outside values reach SQL only as parameters; the reason list of the mark by condition is
// written into the statement as parsed 64-bit numbers.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"

#include <QList>
#include <QString>
#include <functional>

class DataSet;
class TDM;

// The monitoring service's host, shown in the action, the right, a tab and the messages.
extern const char *const MOLSHostName;
// "Отчет в мониторинг ассортимента и цен на ЖНВЛП в Росздравнадзор (" + host + ")".
QString MOLSActionCaption();
extern const char *const MOLSPolicyKey; // "INTEGRATION:MOLS_ROSZDRAVNADZOR"
// The weekly stock monitoring: its host and caption ("Еженедельный мониторинг лекарственных
// средств в " + host + " (остатки)"); its report is not built yet.
extern const char *const MCLSHostName;
QString MCLSActionCaption();
extern const char *const MCLSPolicyKey; // "INTEGRATION:MCLS_ROSZDRAVNADZOR"
// The rights of both reports: default 0, checked, index 1, captioned as their actions, hinted
// "Доступ к отчету "<caption>"".
void RegisterMOLSPolicy();

// ---- pricing -----------------------------------------------------------------------------

struct TMOLSPriceInput
{
    int NdsOut = 0, NdsSup = 0;
    bool LiveNeed = false, Narcotic = false, Wholesale = false;
    int NacenType = 0, Formula = 0; // 0: take the database-wide default
    double GoodsMaxPercent = 0;
    Currency PriceRegistry, PriceRP, PriceFirst, Price, PriceOut;
};
struct TMOLSPrices
{
    double PercentFirst = 0; // rounded to hundredths
    double MaxPercent = 0;
    Currency MaxPriceOut, MaxPriceOutRegistry;
};
// The defaults are FirstNacenType and FirstPercentFormulaGNVLS of the database settings.
TMOLSPrices CalcMOLSPrices(const TMOLSPriceInput &in, int DefaultNacenType, int DefaultFormula);

// ---- gathering ---------------------------------------------------------------------------

// The selection (parameter :MAX_DATE) and the insert of one row.
QString MOLSSelectSQL();
QString MOLSInsertSQL();

class TDBThreadMOLS : public TDBThread
{
    Q_OBJECT
public:
    // Created suspended on the UIB engine with a write transaction. Parameter "max_date": the
    // report date. The defaults of the pricing are read here, on the main thread.
    TDBThreadMOLS();
    int RowsWritten() const { return FRowsWritten; }
    // Ended without an error and without a stop.
    bool Completed() const { return FCompleted; }

protected:
    void Execute() override;

private:
    int FDefaultNacenType = 2, FDefaultFormula = 0;
    int FRowsWritten = 0;
    bool FCompleted = false;
};

// The checks of the point list before gathering: true to go on. A list without a checked point
// or with a checked point without storage warns and stops; an empty list asks whether to go on
// over all storages.
bool MOLSCheckStorageList(TDM *dm);

// ---- the report --------------------------------------------------------------------------

// Every column of STAT_CURR with the computed ones, ordered by upper(NAME).
QString MOLSReportSQL();

// The filter menu: four radio pairs; each pair is off, its first item or its second item.
struct TMOLSFilterItems
{
    enum Pair { Off = 0, First = 1, Second = 2 };
    Pair Registered = First; // unregistered / registered
    Pair Selected = First;   // marked / not marked
    Pair MaxPrice = Off;     // above the maximum prices / not above
    Pair ProducerPrice = Off; // producer price above the register / not above
};
// The filter of the report, as the grid's filter line shows it ("" = no filter).
QString MOLSFilterText(const TMOLSFilterItems &items);
// Whether a row of the report (its values by column name) passes the same filter.
bool MOLSFilterAccepts(const TMOLSFilterItems &items, const std::function<Variant(const QString &)> &Value);
// Sets the report's filter to the items (on: filtered, else every row shows).
void MOLSApplyFilter(DataSet &report, const TMOLSFilterItems &items, bool on);
// The totals statement; the price pairs do not restrict it.
QString MOLSTotalsSQL(bool FilterDown, const TMOLSFilterItems &items);
struct TMOLSTotals
{
    double Summary = 0, SummaryOut = 0;
};
TMOLSTotals MOLSTotals(TDM *dm, bool FilterDown, const TMOLSFilterItems &items);

struct TMOLSCheckCounts
{
    int CntAll = 0, CntReg = 0, CntRegOrg = 0;
};
TMOLSCheckCounts CheckStatOrgs(TDM *dm);

enum class TMOLSMark { All, None, Invert };
void MOLSMarkAll(TDM *dm, TMOLSMark mode);
void MOLSToggleMark(TDM *dm, qint64 id);
// Marks (only adds marks) the rows of incoming documents in the dates (0 = open) with one of
// the reasons (empty = any).
void MOLSMarkByCondition(TDM *dm, DateTime DateFrom, DateTime DateTo, const QList<qint64> &ReasonIDs);
