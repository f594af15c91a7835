#pragma once
// Sales speed per goods: the storage's speed file, its table with the calculated columns, the
// display filter and sorts, the totals, both settings tables of the window "Скорость продаж
// товара по номенклатуре", and the save of the speeds and ABC classes into GOODS_REGISTRIES.
//
// The speed file is GetAppLocalDataFolder() + "speedtov" + storage ID + ".cds", the in-memory
// dataset's binary packet, written atomically (the old file or the new one, never a short one).
// The calculation that produces the file is not part of the program; scripts write it.
//
// SaveSpeedInfo is one unit of work: every register row of the file is inserted or updated in
// one write transaction on its own attachment's transaction; any failure rolls every row back,
// the file is not rewritten and no completion alert is shown. A new speed is limited to the
// stored speed ± p % (p = "maxpercentchange" of "SPEEDINFO", 0 when blank or no number) when
// the stored speed is not 0 and differs. Storage 0 saves into the row whose ID_STORAGE is Null.
// The storage of the local setting "Sklad" is read and written as a 64-bit number.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <memory>

class CustomIniFile;
class MemDataSet;
class TMyWait;
namespace fb { class Database; }

QString GetSpeedTableName(qint64 Storage);

// What the calculated columns read from the window.
struct TSpeedCalcParams
{
    int NeedDays = 5;            // EditDays
    int PeriodDays = 90;         // EditPeriodDays
    double MaxPercentChange = 0; // EditMaxPercentChange read as a number
};

// Defines the persistent and calculated columns (the calculated ones read Params) and display
// formats; the table stays closed.
void DefineSpeedFields(MemDataSet &Table, std::shared_ptr<const TSpeedCalcParams> Params);
// Loads the file (the defined columns stay) or, when it does not exist, creates the table empty.
void OpenSpeedTable(MemDataSet &Table, const QString &FileName);
// The speed that saving stores for a new speed s over a stored one, limited by p %.
double LimitSpeed(double NewSpeed, double OldSpeed, double P);

// The display filter of the window (a maximum of -1 or below: no upper bound).
struct TSpeedFilter
{
    qint64 ID_GOODS = 0;
    QString Name;
    bool CheckOstat = false, CheckDays = false, CheckSpeed = false, CheckCurrentSpeed = false, CheckKol = false,
         CheckSumma = false, CheckCena = false, CheckBadSumma = false, CheckBadKol = false;
    int MinOstat = 0, MaxOstat = -1, MinDays = 0, MaxDays = -1, MinSpeed = 0, MaxSpeed = -1, MinCurrentSpeed = 0,
        MaxCurrentSpeed = -1, MinKol = 0, MaxKol = -1, MinBadKol = 0, MaxBadKol = -1;
    double MinSumma = 0, MaxSumma = -1, MinCena = 0, MaxCena = -1, MinBadSumma = 0, MaxBadSumma = -1;

    bool Active() const;
    // Whether the current record of Table passes.
    bool Pass(const MemDataSet &Table) const;
    // The same over a reader of the row's values by column name.
    bool PassValues(const std::function<Variant(const char *)> &Value) const;
    void Read(CustomIniFile &Ini);
    void Write(CustomIniFile &Ini) const;
};
// Filters the table by F while F is active.
void ApplySpeedFilter(MemDataSet &Table, const TSpeedFilter &F);

// The sort list EditOrder.
extern const char *const SpeedOrderItems[21];
void ApplySpeedOrder(MemDataSet &Table, int Item);

struct TSpeedTotals
{
    double Bad = 0, BadPlus = 0, BadMinus = 0;
    Currency BadSum, BadPlusSum, BadMinusSum;
    int All = 0, Visible = 0;
};
TSpeedTotals SpeedTotals(MemDataSet &Table);

// The database-wide section "SPEEDINFO" and the window's own local keys.
struct TSpeedSettings
{
    int PeriodDays = 90, MaxDateInterval = 1, SpeedFormula = 0, CheckPost = 0, MinDaysCnt = 0, MinRetailCnt = 0;
    double MinOstat = 0;
    QString MaxPercentChange;
    QString DocReasonsOut; // comma-separated reason IDs
    qint64 Sklad = 0;
    int Order = 1;
    int NeedDays = 5;

    void ReadDB(CustomIniFile &DBIni);
    void WriteDB(CustomIniFile &DBIni) const;
    void ReadLocal(CustomIniFile &Ini);
    void WriteLocal(CustomIniFile &Ini) const;
};

// SaveSpeedInfo's inputs. Confirm asks the question (GetConfirm); Wait shows the progress.
struct TSpeedSaveInput
{
    qint64 Storage = 0;
    bool NeedConfirm = false;
    TMyWait *Wait = nullptr;
    QString FileName; // empty: GetSpeedTableName(Storage)
};
// The confirmation question for p.
QString SpeedSaveQuestion(double P);
// Step by step as described above; false when nothing was saved (no file, not confirmed).
bool SaveSpeedInfo(fb::Database *DB, CustomIniFile &DBIni, const TSpeedSaveInput &In, DateTime Today);

// The sales-speed script functions (category "Peloria"): GetSpeedTableName, CheckSpeedInfo
// (accepts its parameters and does nothing: the calculation is outside the program) and
// SaveSpeedInfo over the data module's attachment and its database-wide settings.
void RegisterSpeedTovarScriptModule();
