#pragma once
// The frame of the three windows that read one register of the service live and list it: the
// suspended marks and the marks awaiting withdrawal after cash-register or withdrawal-registrar
// sales. Only "Открыть" queries; each query builds the table anew. The awaiting-withdrawal
// windows lead from a row to the register of our marks and to the public SGTIN look-up.
#include "MDLPSuspended.h"
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class TzvDBGrid;

// A grid's columns from (field, title) pairs; a title may carry "|" levels. Align: 'r' right,
// 'c' centred after the title (as "Цена (коп)\tr").
void MDLPSetGridColumns(TzvDBGrid *Grid, const std::vector<std::pair<const char *, const char *>> &Columns);

class TMDLPSuspendedForm : public QWidget
{
    Q_OBJECT
public:
    MemDataSet CDS;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionEnter = nullptr, *NSGTIN = nullptr, *NSGTINPublic = nullptr;
    QComboBox *EditMainOrg = nullptr;
    QLineEdit *EditSysID = nullptr, *EditINN = nullptr, *EditProd_Name = nullptr, *EditSell_Name = nullptr, *EditBatch = nullptr,
              *EditGTIN = nullptr, *EditSGTIN = nullptr, *EditSSCC = nullptr;
    DateEdit *EditLast_Tracing_op_date_from = nullptr, *EditEmission_operation_date_from = nullptr, *EditStartDate = nullptr,
             *EditLastDate = nullptr;
    QCheckBox *CheckFixSysID = nullptr, *CheckLast_Tracing_op_date_from = nullptr, *CheckEmission_operation_date_from = nullptr,
              *CheckFixStartDate = nullptr;
    QLabel *LabelRecNo = nullptr;
    TMDLPSuspendedKind Kind() const { return FKind; }

    // "Открыть": the register under the filters.
    void ActionOpenExecute();
    qint64 OrgID() const;
    // Seam of the query (a test presses Stop after a page).
    std::function<void(int Received)> AfterPage;

protected:
    TMDLPSuspendedForm(TMDLPSuspendedKind Kind, QWidget *parent);
    ~TMDLPSuspendedForm() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFilters(QWidget *Panel);
    void restoreSettings();
    void storeSettings();
    void defineGrid();
    void openOurMarks();
    void openPublic();
    bool rowChecks();
    TMDLPSuspendedKind FKind;
    DataSource *FDS = nullptr;
};
