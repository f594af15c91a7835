#pragma once
// "Выбор договора/спецификации": a client's contracts with their status colours and the service
// rows of the current contract with the units left; "Принять" takes a contract and a row that
// still has units (of the required service, when one is given), "Без выбора" takes none.
#include "ContractsOutJournal.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class TContractColorsPage;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;

class TSelectContractOutForm : public QDialog
{
    Q_OBJECT
public:
    // "Без выбора" closes with this result.
    static constexpr int ResultNo = 7;

    explicit TSelectContractOutForm(QWidget *owner = nullptr);
    ~TSelectContractOutForm() override;

    TContractChooser Chooser;
    qint64 ID_ORG() const { return Chooser.ID_ORG; }
    void SetID_ORG(qint64 Value);
    Currency Price() const { return Chooser.Price(); }

    // Loads the contracts on a query thread; the preset contract and row become current.
    void Open();
    bool IsRunning() const { return !FThread.isNull(); }
    void ButtonOkClick();
    void CDSAfterScroll();

    TzvComboEdit *EditOrg = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr, *EditOrderSpecSJ = nullptr;
    QTabWidget *PageControl = nullptr, *PageControlBottom = nullptr;
    TzvDBGrid *Grid = nullptr, *GridSpecSJ = nullptr;
    DataSource *DS = nullptr, *DSSpecSJ = nullptr;
    QWidget *PanelBottom = nullptr;
    // The page "Цвета" (never writes "contract_colors").
    TContractColorsPage *ColorsPage = nullptr;
    QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr, *ButtonNo = nullptr, *SpeedButtonRefresh = nullptr;

private:
    QPointer<TDBThread> FThread;
    bool FLoading = false;
    void openTerminate(TDBThread *Sender);
};

// Chooses a client contract and one of its service rows. True with the choice ("Принять") or
// with contract and row 0 ("Без выбора", the organisation kept); false when cancelled.
bool SelectContractOut(qint64 &ContractID, qint64 &SpecSJID, qint64 &OrgID, qint64 ServiceJobID, Currency &Price);
