#pragma once
// The window "Реестр коммерческих предложений": the offers with their totals, read in a
// background query under the filters of the tab "Общие"; opens, creates, deletes and prints
// offers. The statement is CommercialOfferList.h's.
#include "CommercialOfferList.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TDBThread;
class TRepoManager;
class TzvFormSaver;
class TzvComboEdit;
class TzvDBGrid;

class TCommercialOfferListForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCommercialOfferListForm(QWidget *parent = nullptr);
    ~TCommercialOfferListForm() override;

    TCommercialOfferListFilter Filter() const;
    MemDataSet *CDS() const { return FCDS.get(); }
    bool Loading() const { return !FThread.isNull(); }

    QTabWidget *Pager = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr;
    QComboBox *EditFilterActive = nullptr, *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabelSummary = nullptr;
    QAction *ActionOpen = nullptr, *ActionNew = nullptr, *ActionDoc = nullptr, *ActionDelete = nullptr,
            *ActionPrint = nullptr;
    TRepoManager *RepoManager = nullptr;
    TzvFormSaver *FormSaver = nullptr;

signals:
    void loaded();

private:
    std::unique_ptr<MemDataSet> FCDS;
    DataSource *FSource = nullptr;
    QPointer<TDBThread> FThread;
    void load();
    void loadEnded(TDBThread *thread);
    void openDoc(bool create);
    void deleteDoc();
    void print();
};

// The offer and bill windows as known forms, and their rights keys.
void RegisterCommercialOfferWindows();
