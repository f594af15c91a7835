#pragma once
// The window "Коммерческое предложение": one offer at a time over TCommercialOffer. The header
// fields and the line grid (the in-memory table TaThis, typed into directly) are bound to the
// model; every stored line passes the model's register lookup and the total follows. It takes an
// offer ID (IInterfaceID, IInterfaceOpen) and rows from the state drug register and the producer
// price register windows.
#include "CommercialOffer.h"
#include "InterfaceGRLSRowDestinationUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfaceProducerReestrRowDestinationUnit.h"

#include <QWidget>
#include <memory>

class DataSet;
class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolBar;
class TRepoManager;
class Tp2RefForm;
class TzvComboEdit;
class TzvDBGrid;

class TCommercialOfferForm : public QWidget,
                             public IInterfaceID,
                             public IInterfaceOpen,
                             public IInterfaceGRLSRowDestination,
                             public IInterfaceProducerReestrRowDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCommercialOfferForm(QWidget *parent = nullptr);
    ~TCommercialOfferForm() override;
    // The size it opens at: the header, the tool bar and a screenful of rows.
    QSize sizeHint() const override;

    TCommercialOffer &Offer() { return *FOffer; }
    MemDataSet *TaThis() const { return FTaThis.get(); }

    // IInterfaceID
    void SetID(qint64 Value) override;
    qint64 GetID() override { return FOffer->FActiveID; }
    // IInterfaceOpen
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return FOffer->IsOpened(); }
    bool IsOpening() override { return false; }
    // Rows handed over
    void AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow, const QString &pNameProducer,
                        const QString &pNameCountry, const QString &pAddressProducer, const QString &pMNN,
                        const QString &pRegNumber) override;
    void SetRowFromProducerReestr(bool NewRow, const QString &pBarcode) override;

    // "Реестр": the producer price register window (an open one, else a new one), its search
    // lines filled from the current line by the ticked search items; null when not registered.
    QWidget *ShowReestr();
    void FillReestrSearch(Tp2RefForm *Reestr);

    bool SaveDoc();
    bool CloseDoc(bool WithoutSave);
    void ShowSummary();
    // The percentage dialog's answer, replaceable by tests: false when cancelled.
    std::function<bool(double &Percent, int &Rounding, int &Scope)> AskReprice;

    QCheckBox *CheckActive = nullptr;
    DateEdit *EditDateDoc = nullptr, *EditDateEnd = nullptr;
    QLineEdit *EditDaysEnd = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditORG = nullptr, *EditManager = nullptr;
    QLabel *LabelSummary = nullptr;
    TzvDBGrid *Grid = nullptr;
    QWidget *ControlBar = nullptr; // the control bar; ToolBar is its band
    QToolBar *ToolBar = nullptr;
    QAction *ActionSave = nullptr, *ActionCancel = nullptr, *ActionNew = nullptr, *ActionOpen = nullptr,
            *ActionClose = nullptr, *ActionPrint = nullptr, *ActionReprice = nullptr, *ActionExport = nullptr,
            *ActionGRLS = nullptr, *ActionReestr = nullptr, *ActionCopy = nullptr;
    QAction *ActionSelectAll = nullptr, *ActionMark = nullptr, *ActionClearMarks = nullptr, *ActionInvert = nullptr,
            *ActionFilter = nullptr;
    QAction *SearchByName = nullptr, *SearchByMNN = nullptr, *SearchByProducer = nullptr, *SearchByRegNumber = nullptr;
    TRepoManager *RepoManager = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    std::unique_ptr<TCommercialOffer> FOffer;
    std::unique_ptr<MemDataSet> FTaThis;
    DataSource *FSource = nullptr;
    bool FFilling = false;

    void buildHeader(class QVBoxLayout *root);
    void buildActions();
    void headerToModel();
    void modelToHeader();
    void fillTable();
    void linePosted(DataSet &ds);
    void reprice();
    void copy();
    void print();
    void newDoc();
    int currentLine() const;
};
