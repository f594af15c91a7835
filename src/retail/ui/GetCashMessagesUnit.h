#pragma once
// "Обратите внимание:": the notifications of a receipt, one label each in display order, with
// the two buttons of the mode. Automatic mode (NeedModalResult): "Продолжить сохранение чека"
// (default, 1) and "Остановиться и добрать товары" (Esc, 2); on demand: "Пробить чек" (8) and
// "Продолжить" (default, Esc, 2). F3 answers 8 in both; closing the window answers 2.
//
// The label font (name, size, colour, four styles) is kept in the local settings under the
// form's class name; the font button changes it for the labels and lays the form out again.
#include "CashMessages.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

class TGetCashMessagesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetCashMessagesForm(QWidget *parent = nullptr);
    ~TGetCashMessagesForm() override;

    bool NeedModalResult = false;
    QLabel *Label1 = nullptr;
    QList<QLabel *> Labels; // every label, Label1 first
    QWidget *PanelBottom = nullptr;
    QPushButton *ButtonContinue = nullptr, *ButtonStop = nullptr;
    QToolButton *ButtonFont = nullptr;
    // The colour of the label font as the settings keep it (blue, green, red bytes).
    qint64 FontColor = 0;

    // One label per entry (the entries in display order), the buttons of the mode, CheckCoord.
    void SetMessages(const QList<TCashMessage> &Entries);
    void CheckCoord();
    // The font dialog's choice applied to the labels.
    void ApplyFont(const QFont &Font);

    void reject() override;

private:
    int FMinWidth = 0;
    void setButtons();
    void readFont();
    void writeFont();
};

// The prompt for ShowCashMessages: the form shown modally, its result.
int GetCashMessages(const QList<TCashMessage> &Entries, bool NeedModalResult);
