#pragma once
// "Выбор варианта:": a label and three choices (for the current record, the selected records,
// all records in the list) with "Принять" and "Отмена".
#include <QDialog>

class QLabel;
class QRadioButton;

class TSelectRowsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectRowsForm(QWidget *parent = nullptr);
    QLabel *Label = nullptr;
    QRadioButton *Choices[3] = {};
    // 1..3, 0 when none is chosen.
    int Choice() const;
};

// The storage check's question: 1..3, 0 without a choice, -1 when cancelled.
int SelectRows(QWidget *parent);
