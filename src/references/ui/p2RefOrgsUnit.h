#pragma once
// The organisations list "Организации" and its picker: the reference list over the
// organisations element with filter fields of its own (head enterprise, group, INN), and the
// bank accounts of the current organisation in a second grid under a splitter.
//
// - With the accounts grid focused, "Добавить", "Изменить" and "Удалить" work on accounts: a
//   new account of the current organisation; the current account (a new one when there is
//   none); the current account deleted at once, without a question.
// - "Сделать счет используемым по-умолчанию" makes the current account the organisation's
//   default; the default account is shown in bold.
// - Rights: "Изменить" with "REF:ORGS:CARD" or "REF:ORGS:EDIT", "Добавить" with
//   "REF:ORGS:EDIT", "Удалить" with "REF:ORGS:DELETE".
// - The accounts grid's height is kept in the settings ("splitter"), never below 20.
#include "OrgsListFilters.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefUnit.h"

class QSplitter;
class TzvComboEdit;

class tP2RefOrgsForm : public Tp2RefForm, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOrgsForm(QObject *aOwner = nullptr);
    ~tP2RefOrgsForm() override;

    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOrgs>(); }
    void ApplyFilters() override;
    void TableBeforeOpen() override;
    void TableAfterOpen() override;
    void TableAfterScroll() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;
    QString GetElementClassName() override { return Tp2RefForm::GetElementClassName(); }

    // ---- IzvRefControlInterfaceDetail
    QString GetIDdetail() override;
    void SetIDdetail(const QString &Value) override;
    qint64 GetIDIntDetail() override;
    void SetIDIntDetail(qint64 Value) override { SetIDdetail(QString::number(Value)); }
    void OpenDetail() override { ActionRefreshExecute(); }
    bool FindRecdetail(const QString &ID) override;
    void CheckSetIDEventDetail() override {}

    // The filter fields as they stand.
    TOrgsListFilter Filter() const;

    void AddExecute();
    void UpdateExecute();
    void DeleteExecute();
    void ActionSetDefaultACCExecute();

    TzvComboEdit *EditParentOrg = nullptr;
    TzvComboEdit *EditOrgGroups = nullptr;
    QLineEdit *EditINN = nullptr;
    TzvDBGrid *Grid_ACC = nullptr;
    QSplitter *Splitter = nullptr;
    QMenu *PopupACC = nullptr;
    QAction *ActionSetDefaultACC = nullptr;

private:
    bool FCreated = false;
    void formCreateOrgs();
    void formDestroyOrgs();
    qint64 currentOrgID() const;
    qint64 currentAccountID() const;
    bool accountsFocused() const;
    void restartSearch();
};
