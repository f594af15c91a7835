#pragma once
// The cumulative discount of the cash desk's discount-programme clients (orgs with
// is_cash_client = 1): each client's purchases (outgoing invoices plus the sales sums of
// discount_sum, within Disc_boundaries_days when set) are compared with the threshold ladder
// orgs_discount_bound, and the percents of the highest threshold not above the sum are stored in
// orgs_cash_discounts. Below the first threshold the current percents stay; clients with
// discount_manual keep theirs (their sum is still written).
//
// Sales sums of other sites and clients with their percents travel between databases as zip
// packages ("disc_org_summ.zip" holding the binary packet "disc_org_summ.cds", and
// "percents_org.zip" holding "orgs.cds" or a Paradox "agents.db"). A sales package replaces, for
// its storage, every discount_sum row between its first and last date (marker rows stretch it to
// the exported period). Every import and the recalculation is one unit of work: an error leaves
// nothing written. Archives unpack only inside a working folder of their own; an item that would
// leave it refuses the package. A client-package row whose organisation is not found here is
// skipped.
//
// All routines are script functions too (category "Peloria"); they check no right.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class MemDataSet;

// The client table: one row per client with the current and recalculated percents and the sums.
void GetDiscountPercentsTable(MemDataSet *CDS, const QStringList &AdvFields = {});
void RebuildDiscountPercents(const QStringList &AdvFields = {});
QString ExportDiscountPercentsOrgs(const QString &DirName);
void ImportDiscountPercentsOrgs(const QString &FileName, bool SearchByBarcodes = false, bool DoCheckPercents = true,
                                const QString &DefaultOrgName = QStringLiteral("?"));
int ImportDiscountPercentsOrgsFromDir(const QString &DirName, bool SearchByBarcodes = false, bool DoCheckPercents = true,
                                      const QString &DefaultOrgName = QStringLiteral("?"));
QString ExportDiscountPercentsSummary(const QString &DirName, DateTime DateFrom, qint64 Storage, qint64 SaveAsStorage = 0);
void ImportDiscountPercentsSummary(const QString &FileName, bool SearchByBarcodes = false);
int ImportDiscountPercentsSummaryFromDir(const QString &DirName, bool SearchByBarcodes = false);

// The client choice dialog's search (TSelectDiscountOrgForm): organisations (only the programme's
// clients with OnlyDiscount) whose barcode holds the text (ByField 0), whose ID is the number
// (1), or whose name holds the text in any case (2); the text is a bound parameter.
void FindDiscountOrgs(MemDataSet *Into, bool OnlyDiscount, int ByField, const QString &Text);

// The reader of a Paradox table ("agents.db" of a client package): the data layer's Paradox
// reader unless replaced; with none (an empty function) such a package raises "Чтение таблиц
// Paradox недоступно".
using TAgentsTableReader = std::function<void(const QString &FileName, MemDataSet *Into)>;
void SetAgentsTableReader(TAgentsTableReader Reader);

// The script module (Tcallmethodclass of this unit) and the rights "OPER:DISCOUNTPERCENTS" and
// "OPER:DISCOUNTPERCENTS:EDIT".
void RegisterDiscountPercentsEngine();
void RegisterDiscountPercentsRights();
namespace discountpercents {
inline const QString Right = QStringLiteral("OPER:DISCOUNTPERCENTS");
inline const QString RightEdit = QStringLiteral("OPER:DISCOUNTPERCENTS:EDIT");
} // namespace discountpercents
