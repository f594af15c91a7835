#pragma once
// The window "Прайс-листы": supplier price-list headers above, the rows of the chosen list (or
// of all lists) below with the registration filters and the status counters; headers are
// created, changed, cleared, deleted and loaded; rows are added by hand, deleted and registered
// again (PriceRowsRegistration.h). The rules are TPricesList's (PricesList.h); the window moves
// values in and shows results.
//
// The rows are read as the grid needs them; with the local setting AutoFetch on, each idle
// moment fetches up to the next multiple of 1000 rows.
#include "PricesList.h"
#include "zvRefElementUnit.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class TElementPrices;
class TMyWait;
class TPriceLoader;
class TzvDBGrid;
namespace fb {
class FbDataSet;
class Transaction;
} // namespace fb

class TPricesForm : public QWidget, public IzvRefControlInterface, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    explicit TPricesForm(QWidget *parent = nullptr);
    ~TPricesForm() override;

    // ---- the master interface (current header)
    QString GetID() override;
    void SetID(const QString &Value) override;
    qint64 GetIDInt() override;
    void SetIDInt(qint64 Value) override;
    void Open() override;
    bool FindRec(const QString &ID) override;
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override;
    qint64 GetMultiSelectIDCount() override { return 1; }
    QString GetMultiSelectID(qint64 Index) override;
    QString GetFilterString() override { return QString(); }
    void SetFilterString(const QString &) override {}
    // ---- the detail interface (current row)
    QString GetIDdetail() override;
    void SetIDdetail(const QString &Value) override;
    qint64 GetIDIntDetail() override;
    void SetIDIntDetail(qint64 Value) override;
    void OpenDetail() override;
    bool FindRecdetail(const QString &ID) override;
    void CheckSetIDEventDetail() override {}

    // Opens or reopens everything ("Открыть").
    void OpenDoc();
    void CheckButtons();
    // The header and row ID under the cursor (0: none).
    qint64 CurrentHeaderID() const;
    qint64 CurrentRowID() const;
    TPricesCounters Counters() const { return FCounters; }
    bool InFunction() const { return FInFunction; }

    // ---- commands (also behind the actions of the same names)
    void NewHeader();
    void ChangeHeader();
    void ClearHeader();
    void DeleteHeader();
    void ImportManual();
    void ImportAuto();
    void NewRow();
    void DeleteRow();
    void ChangeRow();
    void RefreshRow();
    void ShowGlossaries();
    void ShowProducerBarcodes();
    // Registration (PricesUnitMenus.cpp).
    void ReRegisterCurrentRow();
    void DelQTAndRegOneGoods();
    void RegisterByHand(int Kind);
    void AutoRegister(bool Total, int Scope); // Scope: 0 open rows, 1 current list, 2 all lists
    void StopInFunction();
    // Fetches up to the next multiple of 1000 rows; false once everything is fetched.
    bool FetchNextPage();

    // Controls by the names the rest of the program and the tests use.
    QToolBar *ToolBar1 = nullptr;
    QAction *actionRefresh = nullptr, *actionSTopInFunction = nullptr;
    QAction *BtnAppendReestr = nullptr, *btnChangeReestr = nullptr, *BtnDeleteReestr = nullptr, *BtnClearPrice = nullptr;
    QAction *SpButtonPlus = nullptr, *SpButtonChange = nullptr, *SpButtonDel = nullptr, *BtnImport = nullptr, *BtnReg = nullptr;
    QAction *ActionImportManual = nullptr, *ActionImportAuto = nullptr;
    QAction *ActionAutoReReg = nullptr, *ActionDelQTAndRegOneGoods = nullptr;
    QAction *NRegGoods = nullptr, *NRegProducers = nullptr, *NRegPair = nullptr;
    QAction *NRegCurrDS = nullptr, *NReRegGurrDS = nullptr, *NRegCurrHeader = nullptr, *NReRegCurrHeader = nullptr,
            *NRegAll = nullptr, *NReRegAll = nullptr;
    QAction *NGlossaries = nullptr, *N10 = nullptr, *NEditRow = nullptr, *NAddRow = nullptr, *NDelRow = nullptr,
            *NRefreshRow = nullptr;
    QAction *NEditHeader = nullptr, *NAddHeader = nullptr, *NDelHeader = nullptr;
    QMenu *pmPMReg = nullptr, *pmDetail = nullptr, *pmMaster = nullptr, *pmImport = nullptr;
    QComboBox *EditSort = nullptr, *EditFilterDetail = nullptr, *EditFilterRegistered = nullptr;
    TzvDBGrid *GridR1 = nullptr, *GridDetail1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QLabel *LabAllRecords = nullptr, *LabGoodsReg = nullptr, *LabGoodsNoReg = nullptr, *LabProducersReg = nullptr,
           *LabProducersNoReg = nullptr, *LabAllReg = nullptr, *LabAllNoReg = nullptr;
    QLabel *LabGoodsRegP = nullptr, *LabGoodsNoRegP = nullptr, *LabProducersRegP = nullptr, *LabProducersNoRegP = nullptr,
           *LabAllRegP = nullptr, *LabAllNoRegP = nullptr;
    QLabel *BufferText = nullptr, *LabFetched = nullptr;
    QTimer *ClearSearchTimer = nullptr;
    fb::FbDataSet *QueryHeaders = nullptr, *QueryPRices = nullptr;
    TElementPrices *Element = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();      // PricesUnitMenus.cpp
    void openRows();
    void closeRows();
    void headerScrolled();
    void showCounters();
    void readSettings();
    void writeSettings();
    bool locateRow(qint64 ID);
    bool searchKey(const QString &text);
    void autoFetchIdle();
    // Checks of the import commands; the current header or 0 (an alert was shown).
    qint64 importHeader();
    // Loads the current header by the given entry point; errors become the import alert.
    void importWith(const std::function<void(TPriceLoader &)> &load);

    DataSource *dsheaders = nullptr, *ds = nullptr;
    fb::Transaction *FRead = nullptr;
    TPricesCounters FCounters;
    bool FInFunction = false;
    bool FOpening = false;
    QTimer *FAutoFetchTimer = nullptr;
};

// The main window's handler "ActionAutoRegisterPricesIn": the background registration of all lists.
void ActionAutoRegisterPricesIn();
void RegisterPricesWindows();
