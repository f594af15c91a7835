#pragma once
// The dialog "Укажите параметры вставки данных в отчет": the date and comment of the rows
// placed into the register of detected rejected series and which rows to take (1 the current
// row, 2 the selected rows, 3 every row).
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class TQueryBadSRepForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryBadSRepForm(QWidget *parent = nullptr);

    DateEdit *EditDate = nullptr;
    QLineEdit *EditComment = nullptr;
    QRadioButton *rb1rec = nullptr, *rbselrec = nullptr, *rballrec = nullptr;
    QCheckBox *CheckUseOutInvoice = nullptr;

    // 1, 2 or 3; 0 when no choice is selected.
    int Choice() const;
    void SetChoice(int CheckRec);
};

// Shows the dialog with the given values (CheckRec 2 or 3 selects that choice, anything else the
// first); OK without a choice warns "Необходимо указать тип выбора записей" and shows it again.
// On OK the values come back and the answer is true; anything else changes nothing.
bool AskBadSeriesReportParams(DateTime &DateDoc, QString &Comment, int &CheckRec);
