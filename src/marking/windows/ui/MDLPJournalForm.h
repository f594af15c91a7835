#pragma once
// The frame the stored journal windows share ("МДЛП - входящие документы" and "МДЛП -
// исходящие документы"): filters, the background load with decoding, colour rules, and the
// commands on the current entry (show or save the document or ticket, refresh it from the
// service, process it, mark it ignored). The two windows differ only in their table and in
// the few filters and columns of the outgoing journal.
#include "DBThread.h"
#include "MDLPJournalQuery.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ColorBox;
class DataSource;
class DateEdit;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class TzvDBGrid;

// The query thread of a journal window: the rows, then their codes decoded.
class TMDLPJournalThread : public TDBThread
{
public:
    explicit TMDLPJournalThread(bool Out) : TDBThread(true, enUIB), FOut(Out) { DirectRows = true; }

protected:
    void Execute() override;

private:
    bool FOut;
};

class TMDLPJournalForm : public QWidget
{
    Q_OBJECT
public:
    bool Out() const { return FOut; }
    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabGeneral = nullptr, *TabMisc = nullptr, *TabColors = nullptr;
    QAction *ActionOpen = nullptr, *BtnLoadNewDocs = nullptr, *ActionSave = nullptr, *BtnReloadDoc = nullptr,
            *BtnParseDoc = nullptr, *ActionTicket = nullptr, *NIgnore = nullptr;
    QAction *NSaveViewXML = nullptr, *NSaveFile = nullptr, *NTicketViewXML = nullptr, *NTicketFile = nullptr;
    QComboBox *EditMainOrg = nullptr, *EditProcessedStatus = nullptr, *EditProcessingDocStatus = nullptr,
              *EditTicketProcessed = nullptr, *EditDocStatus = nullptr, *EditDocType = nullptr, *EditOrder = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QLineEdit *EditDocumentID = nullptr, *EditDocText = nullptr, *EditSenderID = nullptr, *EditReceiverID = nullptr,
              *EditSaveDir = nullptr;
    QCheckBox *CheckFixMinDate = nullptr, *CheckFixMaxDate = nullptr, *CheckFixStatus = nullptr, *CheckFixDocStatus = nullptr,
              *CheckFixDocType = nullptr, *CheckFixTicket = nullptr;
    QLabel *LabelRecNo = nullptr;

    // The filters as the statement takes them.
    TMDLPJournalFilter Filter() const;
    void ActionOpenExecute();
    void ActionSaveExecute(bool Ticket);
    void ReloadDocExecute();
    void ParseDocExecute();
    void IgnoreExecute();
    void ApplyColorRules();
    // True while a load runs.
    bool Loading() const { return !FThread.isNull(); }

protected:
    TMDLPJournalForm(bool Out, QWidget *parent);
    ~TMDLPJournalForm() override;
    // The window's own query thread.
    virtual TDBThread *MakeThread() const = 0;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFilters();
    void buildColours();
    void journalLoaded(TDBThread *t, const QString &currID);
    bool checkTable(bool errors);
    qint64 currentID();
    void restoreSettings();
    void storeSettings();
    void updateCount();
    QString section() const;

    bool FOut;
    DataSource *FDS = nullptr;
    QPointer<TDBThread> FThread;
    struct ColourRule
    {
        QString Name;
        ColorBox *Font, *Background;
        QCheckBox *Bold;
        QLineEdit *Fields;
    };
    std::vector<ColourRule> FRules;
};

// The entry of other windows: the first visible journal window of the class (a new one when
// NewWindow or none), on the organisation (none when not ours), the document and no dates,
// loaded.
void ShowMDLPJournalForm(bool Out, qint64 IdOrg, bool NewWindow, const QString &DocumentID);
