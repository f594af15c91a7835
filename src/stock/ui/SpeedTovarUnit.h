#pragma once
// The window "Скорость продаж товара по номенклатуре": the database-wide settings of the
// sales-speed calculation, one storage's speed file in a grid with its filter, sorts, totals
// and ABC colours, and the grid menu's filter and goods movement. The calculation itself and
// the four tool buttons' work are not here (the buttons stay disabled); the save runs through
// the script function SaveSpeedInfo. The rules are in SpeedTovar.h.
#include "MemDataSet.h"
#include "SpeedTovar.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class CheckTreeView;
class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TRepoManager;
class TTreeViewHelperDocReasons;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

// "Условия отображения списка": the goods, the name mask and the checked bounds.
class TConfirmFilterSpeedForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmFilterSpeedForm(QWidget *parent = nullptr);
    void SetFilter(const TSpeedFilter &F);
    TSpeedFilter Filter() const;

    TzvComboEdit *EditFilterNN = nullptr;
    QAction *ActionApply = nullptr;

private:
    TzvRefElement *FGoods = nullptr;
    struct Bound
    {
        QCheckBox *Check;
        QDoubleSpinBox *Min, *Max;
    };
    std::vector<Bound> FBounds;
};

class TSpeedTovarForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSpeedTovarForm(QWidget *parent = nullptr);
    ~TSpeedTovarForm() override;

    MemDataSet Table;
    TzvDBGrid *GridV2 = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QAction *SpButtonNew = nullptr, *SpButtonFilter = nullptr, *NDvigNN = nullptr, *BtnSave = nullptr, *SpButtonPrint = nullptr,
            *NFilter = nullptr, *NDvig = nullptr;
    QSpinBox *EditPeriodDays = nullptr, *EditMaxDateInterval = nullptr, *EditMinDays = nullptr, *EditMinRetailCount = nullptr,
             *EditDays = nullptr;
    QDoubleSpinBox *EditMinOstat = nullptr;
    QComboBox *EditSpeedFormula = nullptr, *EditCheckPost = nullptr, *EditOrder = nullptr;
    QLineEdit *EditMaxPercentChange = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    CheckTreeView *ListDocReasons = nullptr;
    TTreeViewHelperDocReasons *DocReasons = nullptr;
    QLabel *LabBad = nullptr, *LabBadPlus = nullptr, *LabBadMinus = nullptr, *LabBadSum = nullptr, *LabBadPlusSum = nullptr,
           *LabBadMinusSum = nullptr, *LabAll = nullptr, *LabVisible = nullptr;
    TRepoManager *RepoManager = nullptr;
    TSpeedFilter FilterState;
    bool NeedConfirmForRebuild = true;

    qint64 StorageID() const;
    void SetStorageID(qint64 ID);
    // Reloads the storage's speed file (step "OpenData").
    void OpenData();
    void ShowSumma();
    // The filter dialog; Apply set when the dialog is answered with "Применить" in tests.
    void EditFilter();
    void SaveParams();

private:
    void Recalc();
    void Dvig();

    TzvRefElement *FStorage = nullptr;
    std::shared_ptr<TSpeedCalcParams> FCalc;
};
