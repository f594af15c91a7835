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
// - "Скрипты" (BtnScripts) runs the organisation scripts of the database section
//   "org_scripts" for the current organisation; the last one run is the default item, kept in
//   the settings ("defaultPMScriptsIndex"); disabled without scripts.
// - "Анкета" (BtnAnketa) shows the counterparty questionnaire; its "Редактировать"
//   (NEditAnketa) opens the layout or the script.
// - "Автомат." (pmAuto): the invoice import and export settings of the organisation, offered
//   while the exchange subsystem provides them, and "Параметры экспорта заявки данному
//   поставщику".
#include "OrgsListFilters.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefUnit.h"

#include <memory>

class QSplitter;
class QToolButton;
class TMyDBIniFile;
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
    // A script item: becomes the default and runs for the current organisation.
    void ScriptItemClick(QAction *Item);
    // The button itself: the default item, or the menu dropped down when none is default.
    void BtnScriptsClick();
    void BtnAnketaClick();
    void NEditAnketaClick();
    void NExportOutPreqParamsClick();

    TzvComboEdit *EditParentOrg = nullptr;
    TzvComboEdit *EditOrgGroups = nullptr;
    QLineEdit *EditINN = nullptr;
    TzvDBGrid *Grid_ACC = nullptr;
    QSplitter *Splitter = nullptr;
    QMenu *PopupACC = nullptr;
    QAction *ActionSetDefaultACC = nullptr;
    QToolButton *BtnScripts = nullptr;
    QMenu *PMScripts = nullptr;
    QToolButton *BtnAnketa = nullptr;
    QAction *NEditAnketa = nullptr;
    QToolButton *BtnAuto = nullptr;
    QMenu *pmAuto = nullptr;
    QAction *NImportInvoicesParams = nullptr;
    QAction *NExportInvoicesParams = nullptr;
    QAction *NExportOutPreqParams = nullptr;

private:
    bool FCreated = false;
    void formCreateOrgs();
    void formDestroyOrgs();
    qint64 currentOrgID() const;
    qint64 currentAccountID() const;
    bool accountsFocused() const;
    void restartSearch();
    void buildToolButtons();
    void fillScripts();
    std::unique_ptr<TMyDBIniFile> FOwnDBIni;
};
