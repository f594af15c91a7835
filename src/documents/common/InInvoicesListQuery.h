#pragma once
// The incoming journal's query: the filters of the journal window as one value, turned into
// one grouped statement over the invoice rows (sums in accounting, purchase and sale prices,
// split by VAT rate) with its named parameters and the checked-ID lists of the trees; the
// query thread that runs it on its own attachment and adds every row into its own totals.
//
// Every typed name and cash-desk text reaches SQL as a parameter; element, user, tree and
// additional-field IDs are written from 64-bit integers. A user without the right to see other
// users' documents gets the condition on his own ID whatever the filter holds.
#include "DBThread.h"
#include "DateTime.h"
#include "IDArray.h"
#include "InvoicesListSQL.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DataSet;
class Field;
class TSummary;
namespace fb { class Database; }

// A filter edit bound to a reference book: the chosen element (ID not 0) or a typed name.
struct JournalRef
{
    qint64 ID = 0;
    QString Text;
};

// A check tree: its name (the TEMP_IDS tag), the checked IDs (0 for the empty node) and
// whether every node is checked (then it adds no condition).
struct JournalTree
{
    QString Name;
    TInt64DynArray Checked;
    bool All = false;
    bool Active() const { return !All && !Checked.isEmpty(); }
};

// A checkable hh:mm edit.
struct JournalTime
{
    bool Checked = false;
    QString Text;
};

// One yes/no additional field's two filter lists: 0 "Не выбрано", 1 on, 2 off.
struct JournalAdvChoice
{
    qint64 ID = 0;     // the field's ID from the definitions table
    int All = 0;       // "ComboBox_AdvInfo_" + ID: every such condition must hold; above 0 adds its value column
    int Any = 0;       // "ComboBox1_AdvInfo_" + ID: any of these conditions
};

struct JournalFilter
{
    DateTime MinDate = 0, MaxDate = 0;   // 0: no bound
    int DateKind = 0;                    // EditShippingParam: 0 "По дате документа", 1 "По дате отгрузки"
    JournalTime MinTime, MaxTime;        // "-точнее"
    JournalTime MinTimeInterval, MaxTimeInterval; // "-почасовой интервал"
    int ShippingStatus = 0;              // 0 all, 1 shipped only, 2 not shipped only
    JournalRef User, Manager;
    int WayBillFilter = 0;               // 0 all, 1 in route sheets, 2 not sent yet
    int Order = 0;                       // EditOrder
    QString CashSerial, CashSession;     // taken as they stand
    int Factura = 0;                     // 0 all, 1 with an invoice-factura, 2 without
    int InfoPreq = 0;                    // 0 all, 1 filled, 2 empty
    // The outgoing journal's customer and consignee travel as Supplier and Consignor.
    JournalRef Finance, Goods, Storage, Supplier, Consignor, Reason;
    JournalTree ParentOrgs, Storages, Suppliers, Consignors, Reasons;
    // The outgoing journal only: the header's fixed surcharge (EditFilterNacen 0..4), its
    // percent (0: none), legal or private buyers (EditUR 0..2), and the goods groups of
    // "Доп.выборка по группам" (the sets of TTreeViewHelperGoodsGroups.GenCheckedArrays) with
    // the range of their sum (0: no bound).
    int Surcharge = 0;
    int SurchargePercent = 0;
    int Legal = 0;
    TIDArray GoodsGroups;
    double MinGoodsGroupSum = 0, MaxGoodsGroupSum = 0;
    std::vector<JournalAdvChoice> Adv;
    qint64 CurrentUser = 0;
    bool OtherUsers = false;             // holds "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS"
    std::vector<int> NDSArr;             // the "nds" enumeration's rates
    QStringList HeaderColumns;           // the columns of in_invoices (InInvoiceHeaderColumns)
};

// The "EditOrder" captions and their order clauses (sixteen items).
const QStringList &InInvoicesListOrderCaptions();
QString InInvoicesListOrder(int Index);

// The columns of in_invoices (out_invoices) in their stored order, read from the system tables.
QStringList InvoiceHeaderColumns(fb::Database *db, TInvoiceKind Kind);
QStringList InInvoiceHeaderColumns(fb::Database *db);

// What the journal takes from the data module before a query: the start date clamped to the
// earliest date the user may see, the "nds" rates and the header's columns (the date as given,
// no rates and no columns without a data module).
struct JournalContext
{
    DateTime MinDate = 0;
    std::vector<int> NDSArr;
    QStringList HeaderColumns;
};
JournalContext JournalPrepare(DateTime MinDate, bool ReadColumns, TInvoiceKind Kind = TInvoiceKind::Incoming);
// The data module's main connection (nullptr without one).
fb::Database *JournalDatabase();

// Writes the statement, its parameters and the tree IDs into the thread. Raises EConvertError
// with the edit's prefix for a checked time edit that holds no valid time.
void BuildInInvoicesListSQL(const JournalFilter &F, TDBThread &Thread);

// The journals' query job: the rows land in the result, then "Пересчет сумм" adds them into
// the thread's own totals, which the window copies when the thread has ended.
class TDBInvoicesListThread : public TDBThread
{
public:
    TDBInvoicesListThread(TInvoiceKind Kind, bool CreateSuspended, TDBEngineType pEngineType);
    ~TDBInvoicesListThread() override;

    TSummary *thSummary() const { return FSummary.get(); }
    int QNTDocs = 0;
    std::vector<int> ndsarr;
    const TInvoiceKind Kind;

protected:
    void Execute() override;

private:
    std::unique_ptr<TSummary> FSummary;
};

class TDBInInvoicesListThread : public TDBInvoicesListThread
{
public:
    explicit TDBInInvoicesListThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB)
        : TDBInvoicesListThread(TInvoiceKind::Incoming, CreateSuspended, pEngineType)
    {
    }
};
