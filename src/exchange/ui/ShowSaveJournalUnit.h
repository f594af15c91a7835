#pragma once
// "Журнал автоматической генерации накладных": the generation journal of one register entry,
// one window for the program (created by the first request, reused after, forgotten when
// closed), staying on top.
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class TzvDBGrid;

class TShowSaveJournalForm : public QWidget
{
    Q_OBJECT
public:
    explicit TShowSaveJournalForm(QWidget *parent = nullptr);
    ~TShowSaveJournalForm() override;

    qint64 ID() const { return FID; }
    // Reads the entry's journal and shows the window.
    void SetID(qint64 ID);

    MemDataSet List;
    TzvDBGrid *Grid = nullptr;

    // The one window, or null.
    static TShowSaveJournalForm *Instance();

private:
    DataSource *FDS = nullptr;
    qint64 FID = 0;
};

// Shows the journal of the entry in the one window.
TShowSaveJournalForm *ShowSaveJournal(qint64 ID);
