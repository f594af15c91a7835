#pragma once
// Registration of supplier price rows from the price-list workplace. The rules themselves are the
// row trigger's: every way here only decides which rows are written again and what the user is
// asked.
//
// - ReRegisterRow: the row is written again ("update prices_rows set id = id").
// - DelQTAndRegister: a row registered by our own rules is left alone (warning); a row registered
//   through the outside catalogue loses that link for every row of the same outside code; the
//   row is then registered by our own rules, and by hand when they find nothing.
// - RegisterByHand: from the current row of the open rows to the last, every row lacking the
//   registration in question is offered to the registrar (lookup first, then its search
//   dialog); a cancelled dialog ends the run after that row. A code reaches the row only when
//   the registrar saved it in the glossary, since the row trigger is what registers.
// - StartAutoRegisterPriceRows: AUTO_REGISTER_CODES_IN_PRICES1 in a background thread with its
//   own attachment and wait window; the ID list goes into TEMP_IDS under its tag in the thread's
//   transaction, which commits retaining every 50 rows so that the list lives through the whole
//   run. The caller does not wait.
//
// Every refusal is a desktop alert with the texts below; nothing is written then.
#include "p2RegisterConstUnit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class DataSet;
class TDBThread;
class TMyWait;
class TxpRegister;
namespace fb {
class Database;
}

extern const QString PriceRowReRegisteredText;   // "Строка перерегистрирована"
extern const QString PriceGoodsAlreadyRegisteredText;
extern const QString PriceRowsIDListName;        // "IDPRICESROWS"
extern const QString PriceAutoRegisterWaitText;  // "Идет регистрация строк в прайс-листах"

// The registration columns of one row as the window shows them.
struct TPriceRowRegistration
{
    qint64 ID = 0;
    qint64 ID_GOODS = 0, ID_GOODS_QT = 0;
    int ID_GOODS_QT_TAG = 0; // empty counts as 0
    QString NAME_ORIGINAL, NDS, PLACE_CAP, PRICE, BARCODE;
};

enum class TDelQTResult { AlreadyRegistered, Registered, RegisteredByHand, NotRegistered };

// The three items of registration by hand.
enum class TPriceHandRegKind { Goods, Producers, Pair };

struct TPriceHandRegResult
{
    int Offered = 0; // rows lacking the registration
    int Written = 0; // rows written back after a code was obtained
    bool Stopped = false;
};

class TPriceRowsRegistration
{
public:
    TPriceRowsRegistration(fb::Database *DB, TxpRegister *Registrar);

    void ReRegisterRow(qint64 RowID);
    TDelQTResult DelQTAndRegister(const TPriceRowRegistration &Row);
    // Rows: the open rows (current row first). Stopped: polled after every row (the window's
    // stop action). Wait: progress (may be null).
    TPriceHandRegResult RegisterByHand(TPriceHandRegKind Kind, DataSet &Rows, TMyWait *Wait,
                                       const std::function<bool()> &Stopped = {});

private:
    fb::Database *FDB;
    TxpRegister *FReg;
};

// The six automatic items: RegisterTotal (1 registers every chosen row again, 0 only the
// unregistered), an optional ID list (rows of the open set), the step, the supplier and the
// header (0: all). Returns the started thread (it frees its wait window), or null when it could
// not start (the alert "Ошибка при регистрации строк в прайс-листах" was shown). WaitParent owns
// the wait window (may be null).
TDBThread *StartAutoRegisterPriceRows(int RegisterTotal, const QList<qint64> *IDs, int Step, qint64 IdOrg,
                                      qint64 IdHeader, QObject *WaitParent = nullptr);
// The statement the thread runs.
extern const QString AutoRegisterPriceRowsSQL;

// The script procedure StartAutoRegisterPriceRows (category "Peloria").
void RegisterPriceRowsScripts();
