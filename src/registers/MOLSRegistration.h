#pragma once
// The registration of report rows to the service's goods codes, and the supplier links.
//
// Codes: each unregistered row of the report (goods not 0; a producer too when the producer
// option is on) takes the code remembered for its goods and producer (STAT_GLOSSARY); otherwise,
// unless the run asks nothing, the search dialog is asked through a port: OK with a code writes
// the code and remembers the link, Ignore leaves the row, Cancel ends the run at once without the
// summary. Every statement commits on its own, so rows registered before an error or a cancel
// stay registered. The barcode pass gives each unregistered row with a barcode the first
// goods-list row of that barcode (lowest ID), in one transaction, remembering nothing.
//
// Suppliers: our organisation and a row of the service's supplier list are made to share one
// INN: the service's INN copied to our organisation, ours copied to the service's row, or, when
// neither has one, our organisation's ID as a temporary INN for both.
#include <QString>
#include <functional>

class DataSet;
class MemDataSet;
class TDM;

// The first search pattern of a goods name: its first word (ended by blank, tab, CR, LF, ".",
// ";", "-", "+" or "="), without a leading and then a trailing character that is not a letter
// or digit, cut by its last two characters when longer than five.
QString FindCodeStem(const QString &TovName);

struct TMOLSFindCodeRequest
{
    QString TovName, ProducerName, Countryname, TovarCena;
};
struct TMOLSFindCodeAnswer
{
    int Result = 2; // 1 OK with Code, 5 Ignore, 2 Cancel
    qint64 Code = 0;
};
using TMOLSFindCode = std::function<TMOLSFindCodeAnswer(const TMOLSFindCodeRequest &)>;

struct TMOLSRegisterParams
{
    bool FromFirst = true;     // else from the report's current row
    bool NoDialog = false;     // only remembered links
    bool OnlyWithProducers = true;
};
struct TMOLSRegisterResult
{
    int Registered = 0, Total = 0;
    bool Cancelled = false; // the dialog's "СТОП": no summary
};
// The run over the report dataset (its filter off, all rows); the written code is also set in
// the dataset's row. Stopped is asked after each row. Shows the summary unless cancelled.
TMOLSRegisterResult MOLSRegisterCodes(TDM *dm, DataSet &Report, const TMOLSRegisterParams &Params,
                                      const TMOLSFindCode &Ask, const std::function<bool()> &Stopped = {});
// The barcode pass; shows its summary and returns the number registered.
int MOLSRegisterBarcodes(TDM *dm, DataSet &Report);

// ---- suppliers ---------------------------------------------------------------------------

// The suppliers of the report with their first (lowest ID) service row of the same INN.
QString MOLSSuppliersSQL();
enum class TStatOrgLink { CopyServiceINN, CopyOurINN, TemporaryINN };
TStatOrgLink StatOrgLinkCase(const QString &StatINN, const QString &OurINN);
QString StatOrgLinkCaption(TStatOrgLink c);
// Links our organisation ORGID to the service's row; returns the shared INN, or an empty text
// after the warning "Не указан ID нашей организации" (the service's row has an INN, ORGID 0).
QString LinkStatOrg(TDM *dm, qint64 ORGID, const QString &OurINN, qint64 StatID, const QString &StatINN);
// The search over the service's supplier list by the three fields (empty: not restricted).
void FindStatOrgs(TDM *dm, MemDataSet *Into, const QString &Name, const QString &Address, const QString &INN);
