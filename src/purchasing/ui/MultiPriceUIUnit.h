#pragma once
// The summary price list window "Сводный прайс-лист": one per process (it registers itself as
// the program's multiprice window and unregisters when destroyed), a thin shell over
// TMultiPrice. Page "Данные" shows the merged rows with their order columns and the order's
// total; the tool bar starts a new order, goes on with the saved one, shows the totals and
// makes the purchase requests (with both "REPORTS:PREQLIST" and
// "PRICESIN:MULTIPRICE:Генерация заявок").
#include "MultiPrice.h"

#include <QWidget>
#include <memory>

class DataSource;
class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class CheckTreeView;
class TTreeViewHelper;
class QComboBox;
class QSpinBox;
class TzvDBGrid;

class TMultiPriceUIForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMultiPriceUIForm(QWidget *parent = nullptr);
    ~TMultiPriceUIForm() override;

    TMultiPrice *Model() { return FModel.get(); }
    void OpenMultiPrice(bool CheckPrevious, bool Confirm);
    // The order of the grid's current row for a branch (Enter on the order column).
    void SetCurrentOrder(int qty, qint64 idBranch = 0);
    void SetSumLblCaption();
    // "Суммы": the totals dialog for looking only; its ticks, ready marks and comments are
    // kept for the next run. Returns the kept totals.
    std::vector<TPreqTotal> ShowSummary();
    // "Оформить": the totals dialog, then on "Принять" one request per ticked total; returns
    // how many requests were written.
    int MakePreqs();
    // "Филиалы": the branch list through "Список филиалов:"; on "Принять" the list is collected
    // again with the saved order.
    bool EditBranches();
    // The name filter with EditSubText's text in the chosen mode.
    void ApplyNameFilter();
    // The quantity box over the order cell of the current row: Key is the starting text,
    // ReplaceTxt selects it. On OK the quantity replaces the row's order for the branch of
    // OldPREQField; leaving the box with Up or Down moves the grid one row.
    void EditPreq(const QString &Key, bool ReplaceTxt);
    // The grid's keys: Enter opens the quantity box (with the current quantity of an order
    // column), a digit on an order column opens it with the digit when StyleChoicePreq is 1,
    // Delete clears the row's order for the selected column's branch. Used keys become 0.
    void GridKey(int &Key);
    // The last order field entered through the grid; "stylechoicepreq".
    QString OldPREQField;
    int StyleChoicePreq = 1;
    // A setting that changes the collection was altered on "Настройки"; leaving the tab
    // collects the list again.
    bool FCheckedChanged = false;
    // Collects the list again with the current order.
    void ReOpenMultiPrice() { OpenMultiPrice(false, false); }
    // Page "Прайс-листы": the ready lists to collect; all checked collects every ready list.
    QWidget *TabOrgs = nullptr;
    CheckTreeView *TreeOrg = nullptr;
    TTreeViewHelper *TreeOrgHelper = nullptr;
    QAction *ActionRefreshOrgs = nullptr;
    // The checked lists of TreeOrg for the query (empty when all are checked).
    std::vector<qint64> CheckedHeaders() const;
    // Checks or unchecks one list on the page.
    void SetHeaderChecked(qint64 id, bool on);
    QComboBox *EditDefaultSort = nullptr;
    QSpinBox *EditMaxPercent = nullptr;
    QComboBox *CheckStyleChoicePREQ = nullptr;

    QAction *ActionCreateNew = nullptr;
    QAction *ActionOpen = nullptr;
    QAction *ActionShowSummary = nullptr;
    QAction *ActionMakePreqs = nullptr;
    QAction *ActionFilterPreq = nullptr;
    QAction *ActionDiscount = nullptr;
    QAction *ActionShowPreqs = nullptr;
    QAction *ActionBranches = nullptr;
    QAction *ActionFilterMNN = nullptr;
    // The name filter's mode: on the server (btnFilter1) or in the list (btnFilter2).
    QAction *btnFilter1 = nullptr;
    QAction *btnFilter2 = nullptr;
    QTimer *SearchTimer = nullptr;
    QAction *ActionDispatchMail = nullptr;
    QLineEdit *EditSubText = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr;
    QWidget *TabSettings = nullptr;
    TzvDBGrid *GridMain3 = nullptr;
    QLabel *LabSumma = nullptr;
    // The current row's MNN values (what the MNN filter reads).
    QLabel *LabMNN = nullptr;

private:
    std::unique_ptr<TMultiPrice> FModel;
    DataSource *FDS = nullptr;
    int FPreqWidth = 50;
    int FLastPage = 0;
    void Rebind();
    // Runs "Итого заказов:" over the order; true on "Принять".
    bool RunTotalsDialog();
};

// The program's multiprice window, null when none is open.
TMultiPriceUIForm *MultiPriceUIForm();
// The main window's "Сводный прайс-лист поставщиков": the open window shown, else a new one
// opened with the saved order (asking whether to go on with it).
TMultiPriceUIForm *ShowMultiPrice();
