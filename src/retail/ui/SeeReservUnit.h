#pragma once
// "Просмотр резервного журнала" (TSeeReservForm): the days of the reserve journal, one day's lines
// and, on request, their comparison with the receipts stored in the database.
#include "ReserveJournalAnalysis.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSplitter;
class QTableWidget;

class TSeeReservForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSeeReservForm(QWidget *parent = nullptr);
    ~TSeeReservForm() override;

    QListWidget *ListFiles = nullptr;
    QCheckBox *CheckJoinWithJournal = nullptr;
    QComboBox *EditUser = nullptr, *EditReasons = nullptr;
    QTableWidget *Grid = nullptr;
    QLabel *LabInJournal = nullptr, *LabInBase = nullptr, *LabDiff = nullptr;
    QSplitter *Splitter = nullptr;

    const TReserveJournalAnalysis &Analysis() const { return FAnalysis; }
    // Reads the selected day again.
    void LoadDay();

private:
    TReserveJournalAnalysis FAnalysis;
    void showRows();
};

// The window (one per process), created when missing, shown and brought up.
TSeeReservForm *ShowSeeReservForm();
