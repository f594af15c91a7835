#pragma once
// What a file needs of the program's data module when it does not need the module's class
// (DM.h): the program's data module as a pointer, its connections and settings, the one-line SQL
// helpers on its default engine (a transaction of their own each, as TDM's members of the same
// names), and the exceptions, kinds and records the module's helpers use, with the small types
// around them (background queries, the database-wide settings, quantities, ID lists). Each
// helper is the member of the program's data module DM(), which must exist.
#include "DBThread.h"
#include "DataModule.h"
#include "Exceptions.h"
#include "IDArray.h"
#include "MyDBIniFile.h"
#include "Rational.h"
#include "UibHelpers.h"

#include <QPointer>

VEX_DECLARE_EXCEPTION(EDBEngineExcept, Exception)
// The HTTP JSON client: no complete answer in time; an answer with a status other than 200.
VEX_DECLARE_EXCEPTION(EHTTPNoConnect, Exception)
VEX_DECLARE_EXCEPTION(EHTTPCommon, Exception)

using VarArr = fb::VarArr;
using uib::TContextSpace;

enum class TSTIDTypes { stNone, stMain, stStorage };

// Kinds of notification rows (NOTIFY_LOGS.NOTIFY_LOG_TYPE holds the ordinal).
enum TNotifyLogTypes : int { atInformation, atError, atALERT, atAnnouncement, atOutput };

// Which pair of a package's exchange mark: the last sent or the last confirmed one (sttCustom
// reads and writes the confirmed pair).
enum TSyncTimeType : int { sttSended, sttConfirmed, sttCustom };

struct TEnumParams
{
    qint64 ID = 0;
    QString Value;
    QChar Delimiter = QChar(0);
};

struct TSubscriberProperties
{
    qint64 ID = -1;
    QString Name;
    bool Enabled = false;
    QString main_mail;
    DateTime regdt = 0;
    TSTIDTypes DBType = TSTIDTypes::stNone;
    QString TypeCode;
};

class TDM;

// The report layer's default main-connection database (set by the data module's creation,
// cleared when it is destroyed).
extern QPointer<fb::Database> ReportDefaultFibDB;

// Registers the rights keys of the data module's unit (the start-up calls it once; a second
// call replaces the same keys).
void registerDataModulePolicies();

// The program's data module (the first one made), null before it exists and after it is gone.
TDM *DM();

// The program data module's connections (DM()->GetDB(), DM()->GetFibDB()) and its database-wide
// settings (DM()->Ini()).
fb::Database *DMDB();
fb::Database *DMFibDB();
TMyDBIniFile *DMIni();

// DM()->QueryValue … DM()->ReadQuery: the one-line SQL helpers on the default engine.
Variant DMQueryValue(const QString &SQL, const VarArr &Params = {});
VarArr DMQueryValues(const QString &SQL, const VarArr &Params = {});
VarArr DMQueryValuesRows(const QString &SQL, const VarArr &Params = {});
Variant DMQueryValues2D(const QString &SQL, const VarArr &Params = {});
Variant DMExecSQL(const QString &SQL, const VarArr &Params = {});
void DMReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &Params = {});
