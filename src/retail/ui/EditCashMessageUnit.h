#pragma once
// "Уведомление:": the text, the show order (may stay empty) and the period of a notification.
// "Принять" refuses an empty text (after trimming) with the warning "Не указан текст сообщения".
#include "CashMessagesBook.h"

#include <QDialog>

class DateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditCashMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCashMessageForm(QWidget *parent = nullptr);

    QPlainTextEdit *EditMsgText = nullptr;
    QLineEdit *EditShowOrder = nullptr;
    DateEdit *EditDateStart = nullptr, *EditDateEnd = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    void SetMessage(const TCashMessageRec &Rec);
    TCashMessageRec Message() const;
    // The checks of "Принять"; true: the dialog may close.
    bool Check();
};
