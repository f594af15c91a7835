#pragma once
// The frame of the windows that list documents straight from the service, nothing stored:
// the incoming and outgoing journals with the service's filters and the documents of one
// SGTIN. A listed document or its ticket is fetched on demand and shown in the XML viewer or
// written to a file. The listing fills the window's dataset (columns as the listing call makes
// them); a stopped or failed listing keeps what was read and says how many rows that is.
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class TzvDBGrid;

enum class TMDLPServerListKind { Income, Outcome, SGTIN };

class TMDLPServerListForm : public QWidget
{
    Q_OBJECT
public:
    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabFilters = nullptr, *TabGeneral = nullptr;
    QAction *ActionOpen = nullptr, *ActionLoad = nullptr, *ActionTicket = nullptr;
    QAction *NLoadViewXML = nullptr, *NLoadFile = nullptr, *NTicketViewXML = nullptr, *NTicketFile = nullptr;
    QComboBox *EditMainOrg = nullptr, *EditDocType = nullptr, *EditDocStatus = nullptr, *EditProcessingDocStatus = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QLineEdit *EditDocCount = nullptr, *EditSenderID = nullptr, *EditReceiverID = nullptr, *EditDocumentID = nullptr,
              *EditSGTIN = nullptr, *EditSaveDir = nullptr;
    QCheckBox *CheckAddArchive = nullptr;
    QList<QCheckBox *> FixBoxes;
    QLabel *LabelRecNo = nullptr;

    // "Открыть": the listing with the window's filters.
    void ActionOpenExecute();
    // "Скачать" (Ticket false) or "Тикет".
    void FetchExecute(bool Ticket);
    qint64 OrgID() const;

protected:
    TMDLPServerListForm(TMDLPServerListKind Kind, QWidget *parent);
    ~TMDLPServerListForm() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFilters();
    void restoreSettings();
    void storeSettings();
    void updateCount();
    QString section() const;
    TMDLPServerListKind FKind;
    DataSource *FDS = nullptr;
};

// The entry of other windows: the first visible window of the class (a new one when NewWindow
// or none), on the organisation (none chosen when not ours) and the document, no dates, listed.
void ShowMDLPServerListForm(bool Out, qint64 IdOrg, bool NewWindow, const QString &DocumentID);
