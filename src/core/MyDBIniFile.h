#pragma once
// The database-wide settings: one typed property per key of DBIniKeys.h (getter named as the
// property, setter Set + the property name), the keyed settings whose key is built from
// arguments, and the helpers built on particular settings. Every value goes through the
// store of TMyDBIniFileBase: read on first use and cached until the object writes, deletes or
// UpdateFile is called, or the data module hears that another workstation changed the table.
//
// The data module keeps one instance over its main connection; code that works on another
// attachment creates an instance over that attachment and frees it (instances share nothing).
#include "DBIniFile.h"
#include "DBIniKeys.h"

#include <memory>
#include <vector>

enum TP2PType : int { p2pNone = 0, p2pConfirm = 1, p2pAUTO = 2 };
// The restart period of a document numbering.
enum RefrNomerTypes : int { rnDay = 0, rnMonth = 1, rnKvart = 2, rnYear = 3 };

// C++ types of the key table's value types.
using DBIniBool = bool;
using DBIniInt = int;
using DBIniI16 = qint16;
using DBIniCard = quint32;
using DBIniI64 = qint64;
using DBIniFlt = double;
using DBIniTime = DateTime;
using DBIniDate = DateTime;
using DBIniStr = QString;
using DBIniP2P = TP2PType;
using DBIniRefr = RefrNomerTypes;

// One row of the key table, for lists of the keys.
struct DBIniKeyInfo
{
    const char *Property;
    const char *Section;
    const char *Key;
    const char *Type;
};
const std::vector<DBIniKeyInfo> &DBIniKeyTable();

class TMyDBIniFile : public TMyDBIniFileBase
{
public:
    // DB: a database attachment of the layer (see TMyDBIniFileBase); anything else raises
    // "Неверно определен параметр DB в конструкторе TMyDBINi".
    explicit TMyDBIniFile(QObject *DB, Pack pack = Pack::Fib);
    ~TMyDBIniFile() override;

    // Empties the store's cache and frees the minus-groups list: everything is read again.
    void UpdateFile() override;

#define VEX_DBI_DECL(how, type, name, section, key, def)                                            \
    DBIni##type name();                                                                             \
    void Set##name(const DBIni##type &value);
    VEX_DB_INI_KEYS(VEX_DBI_DECL)
#undef VEX_DBI_DECL

    // Keyed settings; the key is built from the arguments, numbers in decimal.
    QString WayBillsGr(int N);
    void SetWayBillsGr(int N, const QString &value);
    bool WayBillsUseCnt(int N);
    void SetWayBillsUseCnt(int N, bool value);
    QString WayBillsUseCntFromAdvField(int N);
    void SetWayBillsUseCntFromAdvField(int N, const QString &value);
    bool FixedDiscountsDays(quint8 D);
    void SetFixedDiscountsDays(quint8 D, bool value);
    bool SkidkiDays(quint8 D);
    void SetSkidkiDays(quint8 D, bool value);
    QString CashBarcode(const QString &A, const QString &B);
    void SetCashBarcode(const QString &A, const QString &B, const QString &value);
    QString MDLPThumbprint(qint64 ID);
    void SetMDLPThumbprint(qint64 ID, const QString &value);
    // The text read as a 64-bit number, 0 when it is none.
    qint64 DefaultOsnov(const QString &A, const QString &B);
    void SetDefaultOsnov(const QString &A, const QString &B, qint64 value);
    qint64 DefaultOsnovReturn(const QString &A);
    void SetDefaultOsnovReturn(const QString &A, qint64 value);
    // Absolute values; "." or "," read as the decimal separator, 0 from text that is no number.
    double ProcentByKey(const QString &A, const QString &B);
    void SetProcentByKey(const QString &A, const QString &B, double value);
    double ProcentByKeyIsLiveneed(const QString &A, const QString &B);
    void SetProcentByKeyIsLiveneed(const QString &A, const QString &B, double value);
    // Fractions of a day; 0 when the text cannot be read.
    DateTime DiscountTimeMin(const QString &S);
    void SetDiscountTimeMin(const QString &S, DateTime value);
    DateTime DiscountTimeMax(const QString &S);
    void SetDiscountTimeMax(const QString &S, DateTime value);
    bool DisableFixOsn(const QString &A, const QString &B);
    void SetDisableFixOsn(const QString &A, const QString &B, bool value);
    void SetLastSpeedDate(qint64 N, DateTime value);
    // The default rounding mode: the setter also writes the database variable
    // DB_VARS.DEFAULTROUNDPARAM, which the program's rounding and ZVROUNDTO read.
    qint8 DefaultRoundParam();
    void SetDefaultRoundParam(qint8 value);

    // Hands the twelve pricing settings to the pricing snapshot of the VAT rules.
    void CheckTaxSummaryParams();
    // Points the grid layout saver at the location GridSaverParams chooses.
    void SetGridSaver();

    // The keys of section "minusgroups", read anew on every call; the list stays owned here.
    StringList *MinusGroups();
    // True when Code begins with one of the minus-group keys.
    bool CodeInMinusGroups(const QString &Code);
    // Writes the list back: the section is erased, then one row per entry (key = value = entry).
    void SaveMinusGroups();

private:
    std::unique_ptr<StringList> FMinusGroups;

    int carryOverOlderKey(const QString &olderKey);
    double readAbsFloat(const QString &section, const QString &key, const QString &def);
    DateTime readTime(const QString &section, const QString &key, const QString &def, bool zeroOnFailure);
};
