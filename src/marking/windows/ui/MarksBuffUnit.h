#pragma once
// "Буфер марок, принятых со сканера": while the window is open every code the scanner reads is
// written to the buffer of scanned marks (MarksBufferScan); the list shows the buffer with the
// incoming invoice each row was taken into, and "Удалить" switches a row's deletion mark.
#include "MarksBuffer.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QToolBar;
class ScannerReceiver;
class TDBThread;
class TzvDBGrid;

class TMarksBuffForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMarksBuffForm(QWidget *parent = nullptr);
    ~TMarksBuffForm() override;

    MemDataSet Table;
    MarksBufferScan Buffer;
    bool IsRunning() const { return !FThread.isNull(); }

    void ActionOpenExecute();
    void ActionDelExecute();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionDel = nullptr;
    QComboBox *FilterInInvoices = nullptr;
    QLabel *LabCount = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    ScannerReceiver *Scanner = nullptr;
    QTimer *Timer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void scanned(QString &code);
    void endLoad(TDBThread *t, const QString &currID);
    void updateCount();
    QPointer<TDBThread> FThread;
};
