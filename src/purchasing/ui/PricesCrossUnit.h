#pragma once
// The window "Кросс-отчет по прайс-листам": the chosen supplier lists compared per goods (or per
// goods and producer), one price and one "%+" column per list, the best price highlighted and
// the rows coloured by the goods groups. The report is TPricesCross's (PricesCross.h).
#include "PricesCross.h"

#include <QWidget>
#include <memory>

class CheckTreeView;
class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TRepoManager;
class TTreeViewHelperGoodsGroups;
class TTreeViewHelperPricesHeaders;
class TzvColumn;
class TzvDBGrid;
class MemDataSet;

class TPricesCrossForm : public QWidget
{
    Q_OBJECT
public:
    explicit TPricesCrossForm(QWidget *parent = nullptr);
    ~TPricesCrossForm() override;

    // "Открыть": false when nothing was read (an alert was shown).
    bool ActionOpenExecute();
    void ActionPrintExecute();
    // The chosen lists in the tree's order; tests and scripts may set them.
    QList<qint64> CheckedHeaders() const;
    void SetCheckedHeaders(const QList<qint64> &IDs);
    // The style the grid gives a cell of the current row.
    TCrossCellStyle CellStyle(const QString &FieldName) const;

    QAction *ActionOpen = nullptr, *ActionPrint = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QComboBox *EditSort = nullptr;
    QCheckBox *EditDetailByProducer = nullptr, *CheckMinPriceBold = nullptr;
    QLineEdit *EditName = nullptr;
    QComboBox *EditMinPriceColor = nullptr, *EditMinPriceBackground = nullptr;
    CheckTreeView *TreeOrg = nullptr, *TreeCodeGroup = nullptr;
    TTreeViewHelperPricesHeaders *OrgHelper = nullptr;
    TTreeViewHelperGoodsGroups *GroupsHelper = nullptr;
    TzvDBGrid *Grid = nullptr;
    MemDataSet *CDS = nullptr;

private:
    void buildColumns();
    void readSettings();
    void writeSettings();
    TCrossStyleInput styleInput() const;
    DataSource *FSource = nullptr;
    // The designed "Цена" and "%+" columns the first list takes.
    TzvColumn *FPriceTemplate = nullptr, *FPercentTemplate = nullptr;
    TRepoManager *FRepo = nullptr;
    QList<qint64> FCategories;
    mutable std::vector<std::pair<QString, TCrossGroupNode>> FNodes;
};

void RegisterPricesCrossWindow();
