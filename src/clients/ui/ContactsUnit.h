#pragma once
// The journal "Контакты" over TContactsJournal: the filter panel (manager with its two boxes,
// curator, period with its fix boxes, status, contact type, client), the pages "Данные",
// "Настройки" (order, period of done marks) and "Цвета" (the rules "Active" and "NotActive"
// kept in the local section "contact_colors"), and the actions of the journal. A full load
// runs on a query thread behind the wait window "Просмотр новых контактов"; after a write only
// the changed row is refreshed. The editing actions need "OPER:CONTACTS:EDIT".
#include "ContactsJournal.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;

class TContactsForm : public QDialog, public IInterfaceIDOrg, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TContactsForm(QWidget *owner = nullptr);
    ~TContactsForm() override;

    TContactsJournal Journal;

    // A full reload on a query thread (RefreshFULL, ID 0 or the list closed), positioned on ID
    // afterwards, or the refresh of row ID at once.
    void Open(bool RefreshFULL, qint64 ID);
    bool IsRunning() const { return !FThread.isNull(); }

    // ---- IInterfaceIDOrg: the client filter, status "Все", no contact dates.
    void SetIDORG(qint64 Value) override;
    qint64 GetIDORG() override;
    // ---- IInterfaceOpen: runs "Открыть".
    void Open(qint64, qint64) override { ActionOpenExecute(); }
    bool IsOpened() override { return Journal.TaThis.Active(); }
    bool IsOpening() override { return IsRunning(); }

    void ActionOpenExecute() { Open(true, Journal.CurrentID()); }
    void ActionPrintExecute();
    void ActionAddExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionCheckExecute();
    void ActionCopyExecute();
    void ActionFilterExecute();
    void ActionFilter1Execute();
    // Enter on the grid: the one-line editor over INFO or INFO_RESULT.
    void EditCellInPlace();
    // "Принять" of the page "Цвета": writes "contact_colors" and applies the rules.
    void ApplyColors();
    // The filter controls as the journal's filter.
    void FiltersToModel();

    QToolBar *ToolBar = nullptr;
    QLabel *LabRecordCount = nullptr; // the record counter on the tool bar
    QAction *ActionOpen = nullptr, *ActionPrint = nullptr, *ActionAdd = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr,
            *ActionCheck = nullptr, *ActionCopy = nullptr, *ActionFilter = nullptr, *ActionFilter1 = nullptr;
    TzvComboEdit *EditManager = nullptr, *EditCurator = nullptr, *EditContactType = nullptr, *EditOrg = nullptr;
    QCheckBox *CheckManager = nullptr, *CheckManagerOrg = nullptr, *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr, *EditMinDateCC = nullptr, *EditMaxDateCC = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr;
    QTabWidget *PageControl = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    // The page "Цвета": colours as 0x00BBGGRR numbers, field lists, bold boxes.
    QLineEdit *EditActiveColor = nullptr, *EditActiveColorBG = nullptr, *EditActiveFields = nullptr;
    QLineEdit *EditNotActiveColor = nullptr, *EditNotActiveColorBG = nullptr, *EditNotActiveFields = nullptr;
    QCheckBox *CheckActiveBold = nullptr, *CheckNotActiveBold = nullptr;
    bool DefaultOrg = true;

private:
    QPointer<TDBThread> FThread;
    bool FClientFilterOn = false;
    void openTerminate(TDBThread *Sender, qint64 ID);
    void showRecordCount();
    bool needRow();
    bool canEdit();
    void readColors();
    void savePeriod();
    void restorePeriod();
    void setDefaultFilterItem(bool Org);
};

void RegisterContacts();
