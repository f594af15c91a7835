#pragma once
// "Выбор из приходной накладной" (TLoadCashDocFromInInvoiceForm): finds an incoming invoice of the
// storage by a typed or scanned text (search two seconds after the last change of the text) and
// transfers all its rows into the open receipt of the cash window of that storage.
// Invoices without balance are drawn in the ColorNullOstat colour and cannot be transferred;
// marked rows whose number of marks differs from their quantity show their mark columns red.
// Kept: the six search boxes, the precision, "daycount" and "splitterdetail_height".
#include "LoadCashDocFromInInvoice.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class TDBThread;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TzvDBGrid;

class TLoadCashDocFromInInvoiceForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLoadCashDocFromInInvoiceForm(QWidget *parent = nullptr);
    ~TLoadCashDocFromInInvoiceForm() override;

    void SetID_STORAGE(qint64 Storage);
    qint64 ID_STORAGE() const { return FID_Storage; }
    TLoadInInvoiceSearch Search() const;
    // The search in the background, on an attachment of its own under a wait window with Stop;
    // with WaitFor, returns when it has ended.
    void Open(bool WaitFor = false);
    bool IsRunning() const { return !FThread.isNull(); }
    void BtnEnterClick();
    // A code read by the scanner: into the search text, then the search.
    void ScanCode(const QString &Code);

    QLineEdit *EditSearchText = nullptr;
    QSpinBox *EditDayCount = nullptr;
    QToolButton *SpButtonNew = nullptr;
    QPushButton *BtnEnter = nullptr, *BtnCancel = nullptr;
    QCheckBox *CheckSearchID_DOC = nullptr, *CheckSearchNumber_doc = nullptr, *CheckSearchADV_FROM = nullptr,
              *CheckSearchADV_TO = nullptr, *CheckSearchADV_DOC_REASON = nullptr, *CheckSearchInfoPreq = nullptr;
    QComboBox *EditSearchTextType = nullptr;
    QTabWidget *Pager = nullptr;
    TzvDBGrid *GridMain = nullptr, *GridDetail = nullptr;
    QSplitter *SplitterDetail = nullptr;
    QTimer *Timer = nullptr;
    MemDataSet CDSMain, FibDSDetail;

private:
    qint64 FID_Storage = 0;
    QString FDefaultCaption;
    DataSource *FSourceMain = nullptr, *FSourceDetail = nullptr;
    QPointer<TDBThread> FThread;
    void mainScrolled();
    void openTerminate(TDBThread *Sender);
};
