#pragma once
// "Заполнение путевого листа": the candidate documents of a standard route's points (see
// FillWaybillFromStd.h) as a checked list, loaded in the background under "Сбор данных по
// реестру документов" (Stop allowed), with the filter panel on the right: dates, route,
// presence in route sheets, blank points, "Использовать сложение условий" and the filters of
// the additional fields of outgoing and incoming invoices. Rows not chosen are drawn on silver;
// "Итого:" sums all rows, "Выбрано:" the chosen ones. The filter values are kept in the local
// settings ("common_components"; the first date only while its fix box is on).
#include "FillWaybillFromStd.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TDBThread;
class TWayBillForm;
class TzvComboEdit;
class TzvDBGrid;

class TFillWaybillFromStdForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFillWaybillFromStdForm(QWidget *parent = nullptr);
    ~TFillWaybillFromStdForm() override;

    qint64 ID_StdWaybill() const { return FIDStdWaybill; }
    // Stores the route, shows its name and reloads.
    void SetID_StdWaybill(qint64 Value);
    // Builds the statement from the controls and starts the background load.
    void Open();
    bool IsRunning() const { return !FThread.isNull(); }
    // The filter value the controls hold.
    FillWaybillFilter Filter() const;
    // Creates the additional-field filters anew.
    void BuildAdvFilters();
    void ChangeSelection(TSelectionType t);
    void ToggleCurrent();

    TFillWaybillCandidates Candidates;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabRecNo = nullptr, *LabSummary = nullptr, *LabChecked = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixDate = nullptr, *CheckShowBlank = nullptr, *CheckUseOr = nullptr;
    TzvComboEdit *EditStdWaybill = nullptr;
    QComboBox *ComboPresence = nullptr;
    QLabel *LabAdvOut = nullptr, *LabAdvIn = nullptr;
    QPushButton *BtnRefresh = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;
    QAction *ActionToggle = nullptr, *ActionSelectAll = nullptr, *ActionSelectNone = nullptr, *ActionInvert = nullptr;

private:
    DataSource *FDS = nullptr;
    QWidget *FPanel = nullptr;
    QGridLayout *FAdvOutLayout = nullptr, *FAdvInLayout = nullptr;
    QList<QComboBox *> FAdvCombos;
    QPointer<TDBThread> FThread;
    qint64 FIDStdWaybill = 0;
    qint64 FLocateID = 0;

    void OpenDone(TDBThread *Sender);
    void showTotals();
    void setControlsEnabled(bool on);
    void restoreSettings();
    void storeSettings();
    QString settingKey(const QString &name) const;
};

// Fills the route sheet of the window from a standard route: the route is chosen (from the
// sheet's), the sheet takes it without being marked changed, the dialog lists the candidates
// with the sheet's date as its second date, and "Принять" adds the chosen documents.
void FillWayBillFromStd(TWayBillForm *sheet);
