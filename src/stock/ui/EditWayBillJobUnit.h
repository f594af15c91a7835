#pragma once
// "Доп.задание для путевых листов": one additional job — storage or sales point, text, package
// counts (empty allowed) and date. "Принять" (also Ctrl+Enter) saves through SaveWayBillJob; a
// refusal shows its warning and a database error its text, and the dialog stays open.
#include <QDialog>

class DateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

class TEditWayBillJobForm : public QDialog
{
    Q_OBJECT
public:
    // ID 0: a new job, with the storage preset when IDStorage is not 0. A job that is gone
    // opens empty and saves as a new one.
    TEditWayBillJobForm(qint64 ID, qint64 IDStorage, QWidget *parent = nullptr);

    qint64 SavedID() const { return FSavedID; }
    qint64 IDStorage() const;
    void SetIDStorage(qint64 id);

    TzvComboEdit *EditStorage = nullptr;
    QPlainTextEdit *EditContent = nullptr;
    QLineEdit *EditCntFullBoxes = nullptr, *EditCntFullBoxes1 = nullptr, *EditCntFullBoxes2 = nullptr, *EditCntFullBoxes3 = nullptr;
    DateEdit *EditDateDoc = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

private:
    qint64 FID = 0;
    qint64 FSavedID = 0;
    TzvRefElement *FStorage = nullptr;
    void save();
};

// Shows the dialog; the saved job's ID, or 0 when the user cancelled.
qint64 EditWayBillJob(qint64 ID, qint64 IDStorage, QWidget *parent = nullptr);
