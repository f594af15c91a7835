#pragma once
// "МДЛП - реестр наших КИЗ": the service's register of the marks one of our organisations owns,
// under the window's filters and, when asked, joined with our incoming and outgoing marks.
// From the list: disaggregation of boxes (912), write-off (552), the notice of marks not on our
// balance (705), the selection of rows by rules and the look-ups of the current row.
#include "DateTime.h"
#include "MemDataSet.h"

#include <QWidget>
#include <functional>
#include <vector>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TSelectionRowsHelper;
class TzvDBGrid;
struct TMDLPMarkRow;

class TMDLPSGTINSForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPSGTINSForm(QWidget *parent = nullptr);
    ~TMDLPSGTINSForm() override;

    MemDataSet CDS;
    TzvDBGrid *Grid3 = nullptr;
    QToolBar *ToolBar = nullptr;
    QTabWidget *Pager = nullptr;
    QWidget *TabData = nullptr, *TabGeneral = nullptr, *TabOur = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QAction *ActionOpen = nullptr, *ActionUNPACKSSCC = nullptr, *ActionUNPACKSSCCDT = nullptr, *Btn552 = nullptr, *Btn705 = nullptr,
            *ActionMDLPSSCCPublic = nullptr, *ActionMDLPSGTINPublic = nullptr, *ActionMDLPSSCC = nullptr,
            *ActionMDLPDocListForSgtin = nullptr, *ActionCheckMarksInStorages = nullptr, *ActionCheckMarksOutStorages = nullptr,
            *NSelectOne = nullptr, *NSelAllPos = nullptr, *NSelNonePos = nullptr, *NSelInvertPos = nullptr,
            *NSelectOutDocReasonsTZ = nullptr, *NSelectExpiredDate = nullptr, *NSelectSSCC = nullptr, *NSelectSSCCFirst = nullptr,
            *ActionEnter = nullptr;
    QMenu *PopupMenuMain = nullptr;
    QComboBox *EditMainOrg = nullptr, *EditStatus = nullptr, *EditWithdrawalType = nullptr, *EditSource = nullptr,
              *EditOurStatus = nullptr;
    QLineEdit *EditSell_Name = nullptr, *EditProd_Name = nullptr, *EditBatch = nullptr, *EditGTIN = nullptr, *EditSGTIN = nullptr,
              *EditSSCC = nullptr, *EditSysID = nullptr, *EditINN = nullptr;
    DateEdit *EditLast_Tracing_op_date_from = nullptr, *EditLast_Tracing_op_date_to = nullptr,
             *EditEmission_operation_date_from = nullptr, *EditEmission_operation_date_to = nullptr;
    QCheckBox *CheckLast_Tracing_op_date_from = nullptr, *CheckEmission_operation_date_from = nullptr, *CheckFixSysID = nullptr,
              *CheckFixStatus = nullptr, *CheckFixWithdrawalType = nullptr, *CheckFixSource = nullptr, *CheckFixOurStatus = nullptr,
              *CheckAddOurInfo = nullptr;
    QLabel *LabelRecNo = nullptr;
    TSelectionRowsHelper *Selection = nullptr;

    void ActionOpenExecute();
    qint64 OrgID() const;
    void SetOrgID(qint64 Id);
    // The selection's record numbers in order.
    std::vector<int> SelectedRows() const;
    void SelectByRule(int Rule);
    // "Today" of the expiry rule.
    std::function<DateTime()> Today = [] { return dt::Date(); };

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGeneral();
    void buildOur();
    void buildActions();
    void restoreSettings();
    void storeSettings();
    void unpack(bool AskDate);
    void send(bool Notice);
    void lookup(QAction *Which);
    std::vector<TMDLPMarkRow> rowsToSend();
    QString section() const;
    DataSource *FDS = nullptr;
};

// Opens a new register on the SGTIN with the organisation chosen and queries it.
TMDLPSGTINSForm *ShowOurMarksRegister(qint64 IdOrg, const QString &SGTIN);
