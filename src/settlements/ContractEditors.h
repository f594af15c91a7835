#pragma once
// The client and supplier contract editors without widgets: the values of the form, the
// interactions between its fields, the checks of "Принять" and the save; and the reminders a
// saved client contract writes into the client's contacts.
//
// A client contract is saved with the copy of its typical contract's services in one
// transaction: a failure leaves neither, and the editor keeps no ID, so the next "Принять"
// saves one contract. The reminders run after the commit and never undo it.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The state-marking codes of a contract: the item index of the editors' lists (0 the empty
// item) is the code.
const QStringList &MDLPContractTypeNames(); // codes 1 … 8
const QStringList &MDLPSourceTypeNames();   // codes 1 … 5

// "Счет" text of an account: COMMENTS + " : " + ACCOUNT, or ACCOUNT alone; empty for 0.
QString OrgAccountText(qint64 accountId);

// What both editors share: the record's common fields and the two account choices.
class TContractEditorBase
{
public:
    // The contract being edited; 0 for a new one until it is saved.
    qint64 ContractID = 0;
    qint64 IdOrgs = 0;
    bool OrgEnabled = true;
    qint64 IdStorage = 0;
    DateTime DateDoc = 0; // today when the editor is made
    QString NumberDoc;
    std::optional<Currency> Discount; // empty field: none
    Currency Summary;
    DateTime PayDeadline = 0;
    QString Comments;
    DateTime DateStart = 0, DateEnd = 0;
    int DaysEnd = 0;
    QString IdPublic, IdPublic1;
    int MdlpContractType = 0, MdlpSourceType = 0; // item indexes
    bool OkEnabled = true;

    qint64 IDOrgAccount() const { return FIDOrgAccount; }
    qint64 IDOrgAccountStorage() const { return FIDOrgAccountStorage; }
    QString AccountText, AccountStorageText;
    void SetIDOrgAccount(qint64 id);
    void SetIDOrgAccountStorage(qint64 id);

protected:
    struct Row;
    // Reads the common columns of the contract's row from table with the extra columns given;
    // null when there is no row.
    std::unique_ptr<Row> LoadRow(const char *table, qint64 id, const QStringList &extra);
    qint64 FIDOrgAccount = 0, FIDOrgAccountStorage = 0;
};

class TContractOutEditor : public TContractEditorBase
{
public:
    TContractOutEditor();

    qint64 IdContractType = 0;
    qint64 IdManager = 0;
    int VisitorsCount = 0;
    bool TimeStartOn = false, TimeEndOn = false;
    DateTime TimeStart = 0, TimeEnd = 0; // fractions of a day

    // The caller's organisation: set without copying its manager; the field's Enabled then
    // follows orgEditable.
    void Preset(qint64 orgId, bool orgEditable);
    // Reads the contract; false when there is no such row (the editor stays empty).
    bool Load(qint64 id);

    // Field changes as the form makes them.
    void SetOrg(qint64 id);          // copies the organisation's manager
    void SetContractType(qint64 id); // copies the typical contract's defaults
    void SetDateDoc(DateTime d);     // sets the pay deadline by the database setting
    void SetTimeStart(DateTime t);   // a time other than 00:00 ticks its box
    void SetTimeEnd(DateTime t);
    // "=": the start is the contract date.
    void StartIsDateDoc() { DateStart = DateDoc; }
    // "+№": the next client-contract number for today.
    void AddNumber();

    // The three checks in order, each a warning alert; true when the contract may be saved.
    bool Check() const;
    // Writes the contract (and, for a new contract of a typical contract, its services) in one
    // transaction and returns the ID; raises on failure, leaving ContractID as it was.
    qint64 Save();
    // "Принять": the contract date's edit check, the checks, the save ("Ошибка" alert on a
    // failure) and the reminders. The saved ID, or 0 when the form must be shown again.
    qint64 Accept();

private:
    bool FDisableContractTypeSetID = false;
    bool FDisableOrgSetID = false;
};

// The reminders of one client contract in the contacts of its client, by the [AddContact]
// settings; "today" is dt::Date(). Errors are shown as an alert and stop the generation; what
// was written stays.
void CreateContractAutoContacts(qint64 ContractID);

// The supplier comes from the caller; a new contract starts with discount 0.
class TContractInEditor : public TContractEditorBase
{
public:
    TContractInEditor();

    Currency BonusPercent; // 0: none

    void Preset(qint64 orgId, bool orgEditable);
    bool Load(qint64 id);
    void AddNumber();
    bool Check() const;
    qint64 Save();
    qint64 Accept();
};
