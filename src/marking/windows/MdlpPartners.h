#pragma once
// The MDLP register of participants and our trusted partners, free of widgets: the search
// filter, the page loop over "reestr_partners/filter" into the lists of organisations and
// their places, the bindings of a found organisation or place to our organisations book
// (ORGS.MDLP_SYS_ID, ORGS.MDLP_STORAGE_ID) and the bodies of the trusted partners' requests.
//
// Every filter value is JSON-escaped, so a quote in a typed name cannot change the request.
// Every statement binds its values; each update runs in a transaction of its own. Errors are
// raised with the texts of the service's answers appended; the rows read before stay.
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <functional>

class TMyWait;

// The items of "-тип организации"; an item sends the code it begins with, "0 – не указано" none.
extern const char *const MdlpRegEntityTypeItems[5];

struct MdlpPartnersFilter
{
    QString SysID, INN, OrgName, KPP, OGRN, FederalSubjectCode, Country;
    int RegEntityType = 0; // index of MdlpRegEntityTypeItems
};

// A JSON string literal of the text (quotes included).
QString MdlpJsonString(const QString &Text);
// The filter members joined with ","; TextMembers tells whether a text field gave one.
QString MdlpPartnersFilterMembers(const MdlpPartnersFilter &F, bool *TextMembers = nullptr);
// "Вы запрашиваете полный список контрагентов в МДЛП!…" (no text filter given).
extern const char *const MdlpFullListQuestion;

// The search of the participants' register.
class MdlpPartnersSearch
{
public:
    qint64 OrgID = 0;        // our organisation whose account asks
    TMyWait *Wait = nullptr; // its Stop ends the loop through the client
    MemDataSet Orgs;         // SYSTEM_SUBJ_ID … NAME_ORGS
    MemDataSet Places;       // ID, houseguid, address, status, system_subj_id, code, id_orgs, name_orgs
    int Received = 0, Count = 0;

    MdlpPartnersSearch();
    // Empties both lists and reads every page of the members' filter (10 per page). A page
    // without elements below the count ends the loop with what was read.
    void Run(const QString &Members);
    // "Выведено позиций: <received> из <count>".
    QString ShownText() const;
};

// The binding checks of a counterparty picked for a found organisation (row's SYSTEM_SUBJ_ID
// and INN) or a place (the place's organisation sys_id): the questions to ask, in order; any
// refusal means pick again.
QStringList MdlpOrgJoinQuestions(qint64 PickedID, const QString &RowSysID, const QString &RowINN);
QStringList MdlpPlaceJoinQuestions(qint64 PickedID, const QString &PlaceSysID);
// "Данная организация уже связана с нашей:…" for a row already bound to NameOrgs.
QString MdlpAlreadyBoundQuestion(const QString &NameOrgs);
// The updates, each committed on its own; the organisation's name.
QString MdlpJoinOrg(qint64 ID, const QString &SysID);
QString MdlpJoinPlace(qint64 ID, const QString &PlaceID);
void MdlpCancelJoinOrg(qint64 ID);
void MdlpCancelJoinPlace(qint64 ID);

// The trusted partners of our organisation and the places of the current one.
class MdlpTrustedPartners
{
public:
    qint64 OrgID = 0;
    TMyWait *Wait = nullptr;
    MemDataSet Partners; // SYS_ID, INN, KPP, ORG_NAME, ID_ORGS, NAME_ORGS
    MemDataSet Places;   // as MdlpPartnersSearch::Places
    int Received = 0, Total = 0;

    MdlpTrustedPartners();
    // Every page (50 a page); a page without entries below "total" ends the loop with what was
    // read. Positions on GoTo when listed, else the first row.
    void Load(const QString &GoTo = QString());
    // The places of one partner from the participants' register (filter by its sys_id, type
    // 1, 100 places); the list is emptied first and stays empty on an error.
    void LoadPlaces(const QString &SysID);
    // The questions before adding a partner handed over (name, number, the sender's organisation).
    QStringList AddQuestions(const QString &RegNumber, const QString &Name, qint64 SenderOrgID);
    // POST "reestr/trusted_partners/add", then the list reloaded on that partner.
    void Add(const QString &RegNumber);
    // POST "reestr/trusted_partners/delete"; the current row removed without a reload.
    void DeleteCurrent();
};

// The bodies of "reestr/trusted_partners/add" and "…/delete": {"trusted_partners":["<number>"]}.
QString MdlpTrustedPartnersBody(const QString &SysID);
