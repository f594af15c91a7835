#pragma once
// Organisation lookups and purchasing helpers: the organisation picker, the named extra
// values of organisations (ORGS_ADV), partners' codes of our organisations (ORGS_CODES), the
// schedule of the automatic generation of incoming invoices, the assortment plan and the
// manual shortage list. Works on any attachment; the picker and the quantity dialog are ports
// that the reference-book and goods windows install.
#include "RefLookupBase.h"

enum TOrgType : int {
    atNone = 0,
    atAllAgents = 1,
    atStorage = 2,
    atInOrg = 3,
    atOutOrg = 4,
    atAgent = 5,
    atFinance = 6,
    atCashClient = 7,
    AtChL = 8
};

// What the organisation picker is asked to show.
struct TSelectOrgRequest
{
    TOrgType OrgType = atNone;
    QString DefaultSelectFilterAction; // "FilterIsStorage" …, empty for none
    QString Caption;                   // empty: the picker's own caption
    QString FilterLine1;               // the search text
    QString FilterLine6;               // the INN
    qint64 CurrentID = 0;
};
// The picker: true with the chosen ID, false when cancelled.
using TSelectOrgDialog = std::function<bool(const TSelectOrgRequest &, qint64 &chosenID)>;
// Installs the picker (an empty function: none; SelectOrg then answers 0). Returns the former.
TSelectOrgDialog SetSelectOrgDialog(TSelectOrgDialog dialog);

// The request quantity dialog "Заявки на товар:": shows the goods name, the storage and the
// quantity; the same values are shown again after each OK, as the user left them.
struct TEditGetNNKolRequest
{
    QString GoodsName;
    qint64 ID_Storage = 0; // 0: no storage
    int Quantity = 1;
};
// True for OK (the fields hold the user's entry), false for Cancel.
using TEditGetNNKolDialog = std::function<bool(TEditGetNNKolRequest &)>;
TEditGetNNKolDialog SetEditGetNNKolDialog(TEditGetNNKolDialog dialog);

class TOrgLookups : public TRefLookupBase
{
public:
    using TRefLookupBase::TRefLookupBase;

    // The ID chosen in the organisation picker, 0 when cancelled or when no picker is installed.
    qint64 SelectOrg(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID, const QString &pCurrentINN,
                     const QString &pCaption);
    // What SelectOrg hands to the picker.
    static TSelectOrgRequest SelectOrgRequest(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID,
                                              const QString &pCurrentINN, const QString &pCaption);

    // A column of ORGS (the name confirmed by the metadata), else the extra value of that
    // name (Null when empty). Raises "Не указано имя параметра", "Не указан код организации",
    // "Не найдена организация с кодом <ID>".
    Variant GetOrgParamValue(qint64 ID, const QString &ParamName);
    // The extra value (name upper-cased), DefaultVAlue when empty or missing.
    QString GetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &DefaultVAlue);
    // Writes the extra value; an empty value deletes it.
    void SetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &ParamValue);

    // The partner's code of our organisation (internal 0: the code for any of ours); the
    // default code first.
    QString GetExternalORGCode(qint64 ID_orgs_Internal, qint64 id_orgs_external);
    // Our organisation known to the partner by CODE, else by CODE1 (stored codes may be LIKE
    // patterns); 0 when none.
    qint64 GetIDInternalFromExternalORGCode(qint64 id_orgs_external, const QString &CODE, const QString &CODE1);

    // Whether invoices from the supplier to the storage are to be generated on DT (0 = today),
    // and the name template of the rule that says so.
    bool InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT, QString &NameTemplate);
    bool InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT);

    // -2: the goods item is in the storage's plan directly; another value: the assortment group
    // through which it is; 0: not in the plan.
    qint64 IdACC_Plan(qint64 ID_GOODS, qint64 id_storage);

    // Puts the goods item on the manual shortage list through the quantity dialog; refusals
    // are warning alerts, errors error alerts; never raises.
    void AddToManualDefect(qint64 ID_GOODS, qint64 ID_Storage);

    // Today for the schedule (the program's clock unless replaced).
    std::function<DateTime()> Today;
};
