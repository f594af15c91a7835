#pragma once
// "Обмен документами с МДЛП:": every exchange with the service recorded for one mark of an
// incoming or outgoing invoice, above the lines naming the mark and its invoice. A row's
// document opens in the stored journal or straight from the service. A load asked while one
// runs stops the running one; the window then loads the mark asked last.
#include "DBThread.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class QAction;
class QLabel;
class QToolBar;
class TzvDBGrid;

class TIOStatusThread : public TDBThread
{
public:
    TIOStatusThread() : TDBThread(true, enUIB) { DirectRows = true; }
    qint64 ID = 0;
    bool IsOut = false;
    // The mark and its invoice after the run.
    QString SGTIN, SSCC, NumberDoc, StorageName, OrgName;
    DateTime DateDoc = 0;

protected:
    void Execute() override;
};

// The name shown for a history row's document type: empty for none, "Регистратор выбытия"
// for "РВ", else the notice or document type's name (empty when unknown).
QString MDLPIODocTypeName(const QString &DocType);

class TShowIOStatusForm : public QWidget
{
    Q_OBJECT
public:
    explicit TShowIOStatusForm(QWidget *parent = nullptr);
    ~TShowIOStatusForm() override;

    bool IsOut = false;
    qint64 ID_MARK = 0;
    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabelInvoice = nullptr, *LabelMark = nullptr;
    QAction *NOpenDoc = nullptr, *NOpenDocOriginal = nullptr;

    void Open();
    bool Loading() const { return !FThread.isNull(); }
    // Both menu items: Original reads the document from the service.
    void OpenDocument(bool Original);

private:
    void historyLoaded(TIOStatusThread *t);
    DataSource *FDS = nullptr;
    QToolBar *FBar = nullptr;
    QPointer<TDBThread> FThread;
    bool FPending = false;
};

void ShowIOStatusForm(bool IsOut, bool NewWindow, qint64 IdMark);
