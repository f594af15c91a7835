#pragma once
// The document list for picking a document ("Список расходных накладных" for outgoing invoices):
// both dates today at first, the storage filter ("Выбранный склад/торговая точка" or "Все
// склады/торговые точки", fixed under UseOnlyCurrentStorage), reread when a date or the filter
// changes; "Выбрать" or a double click closes the list with the current document. The list is
// read in the background on an attachment of its own, under a wait window with Stop.
#include "DocNumbering.h"
#include "MemDataSet.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QComboBox;
class TDBThread;
class TzvDBGrid;

class TGetDocForm : public QDialog
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGetDocForm(QWidget *parent = nullptr);
    ~TGetDocForm() override;

    TDocumentType DocType = dtOutInvoice;
    qint64 Storage = 0;
    // Reads the list again in the background; with WaitFor, returns when the read has ended.
    void Open(bool WaitFor = false);
    bool IsRunning() const { return !FThread.isNull(); }
    // The current document (0 without one or while the list is read).
    qint64 CurrentID() const;

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QComboBox *RGFilter = nullptr;
    TzvDBGrid *Grid = nullptr;
    MemDataSet List;

private:
    DataSource *FSource = nullptr;
    QPointer<TDBThread> FThread;
    void openTerminate(TDBThread *Sender);
};

// Shows the list modally; the chosen document's ID, 0 when cancelled or empty.
qint64 GetDocID(TDocumentType DocType, qint64 Storage);
