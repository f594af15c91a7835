#pragma once
// "Формирование ответа по накладной в ЕГАИС": the four answers and a comment.
#include <QDialog>

class QLineEdit;
class QRadioButton;

class TEgaisAnswerDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEgaisAnswerDialogForm(QWidget *parent = nullptr);
    QRadioButton *Choices[4] = {};
    QLineEdit *EditComment = nullptr;
    int Choice() const;
};

// The dialog over the choice (0..3) and the prefilled comment; false when cancelled.
bool AskEgaisAnswerDialog(QWidget *parent, int &choice, QString &comment);
