#pragma once
// The readers that fill the preliminary table of the rejected-series import
// (PrepareBadSeriesImportTable) from the outside sources: the Farmnet and MedZakaz databases
// (Firebird, read only) and the regulator's web search downloaded as a spreadsheet.
//
// Promises:
// - Each reader rebuilds the whole preliminary table and appends one row per series.
// - The outside databases: the path from the workstation's settings (sections "Farmnet",
//   "MedZakaz": "Server", "Port", "Alias", "Library", "Password"); no alias raises the
//   setting's message before anything is opened. The password is a setting (default the
//   outside system's stock SYSDBA password) and is never logged. Stop raises
//   "Операция остановлена пользователем" after the current row; the rows so far stay.
// - The regulator: the request is built from URL-encoded values; the sheet is downloaded
//   into a fresh owner-only folder removed in every case. Stop ends the read quietly with the
//   rows read so far. A sheet without "Серия" or without both name columns raises an error.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class MemDataSet;
class TMyWait;
class TAppIniFile;

// "A/B/C" → ("A", "B/C"); "A/" → ("A", ""); "A" → ("A", "").
struct TProducerCountry
{
    QString Producer, Country;
};
TProducerCountry SplitProducerCountry(const QString &Text);

// The outside database settings of one section.
struct TOutsideDBSettings
{
    QString Server, Port, Alias, Library, Password;
};
extern const QString OutsideDBDefaultPassword;
TOutsideDBSettings ReadOutsideDBSettings(const QString &Section, TAppIniFile *Ini = nullptr);

// The readers (WF may be null: no progress and no Stop). Ini: the workstation's settings when null.
void LoadBadSeriesFileFromFN(MemDataSet *Table, TMyWait *WF = nullptr, TAppIniFile *Ini = nullptr);
void LoadBadSeriesFileFromMZ(MemDataSet *Table, TMyWait *WF = nullptr, TAppIniFile *Ini = nullptr);

// ---- the regulator's search
struct TRZNDParams
{
    QString Letter;
    DateTime DateFrom = 0, DateTo = 0;
    QString Seria, Name, Producer, Country;
};
// The regulator's search address ("…/services/lssearch?"); tests point it elsewhere.
QString RZNDSearchAddress();
void SetRZNDSearchAddress(const QString &Address);
// "DateTo" becomes Today when every value is empty.
TRZNDParams CompleteRZNDParams(TRZNDParams p, DateTime Today);
// The request: the address, then for each given value "&let_num=", "&let_from=", "&let_to=",
// "&series=", "&tn=" (name, producer, country) and at the end "&xls=1".
QString BuildRZNDRequest(const TRZNDParams &p);
// A series item of the sheet cleaned: upper-cased, "АН." or "АНАЛИЗ" prefix and " ОТ …",
// " ИЗГ.…", " ИЗГ …" tails removed, a leading "№" removed, trimmed.
QString CleanRZNDSeria(const QString &Item);
// "Информационное письмо" → number and date (0 when none).
struct TRZNDLetter
{
    QString Number;
    DateTime Date = 0;
};
TRZNDLetter SplitRZNDLetter(const QString &Text);
// The rows of a sheet read into Sheet (first row as titles) appended to Table (a preliminary
// table). Returns false when WF's Stop ended it.
bool AppendRZNDSheet(MemDataSet *Sheet, MemDataSet *Table, TMyWait *WF = nullptr);
// The whole reader: the request with GET into a temporary ".xls", read and appended.
void LoadBadSeriesFileFromRZND(MemDataSet *Table, const TRZNDParams &Params, TMyWait *WF = nullptr);

// The regulator's search dialog (installed by the windows; without it FromDialog cancels):
// fills Params from the user, false for cancel.
using TRZNDParamsDialog = std::function<bool(TRZNDParams &Params)>;
void SetRZNDParamsDialog(TRZNDParamsDialog Dialog);
// The script's and the import window's reader: with FromDialog the dialog is shown first
// ("Период с:" from the stored "importbadseriesfromrznd"/"date_from" when DateFrom is 0, and
// stored again); cancel raises "Отменено пользователем".
void LoadBadSeriesFileFromRZNDEx(MemDataSet *Table, bool FromDialog, TRZNDParams Params, TMyWait *WF = nullptr);

class ScriptScope;
// ImportBadSeries and the three readers for scripts (category "Peloria").
void AddBadSeriesImportScripts(ScriptScope &scope);
// The file reader's wizard for scripts, installed by the windows.
using TLoadBadSeriesFileFn = std::function<void(MemDataSet *Table)>;
void SetLoadBadSeriesFile(TLoadBadSeriesFileFn Fn);
