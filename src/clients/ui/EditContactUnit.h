#pragma once
// The contact editor "Контакт" and the done-mark dialog "Отметка о выполнении контакта".
//
// Choosing a client sets the manager to the client's manager when it has one and shows the
// client's telephones. "Закрыть старый" is shown only when copying; its state is kept in the
// local settings ("closeold"). "Принять" closes with OK only when the data module's edit-date
// check allows the contact's date (the check warns otherwise).
#include "ContactsJournal.h"

#include <QDialog>

class DateEdit;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TzvComboEdit;

class TEditContactForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditContactForm(QWidget *parent = nullptr, bool Copying = false);
    ~TEditContactForm() override;

    void SetValues(const TContactValues &Values);
    TContactValues Values() const;
    void accept() override;

    DateEdit *EditDateDoc = nullptr;
    QTimeEdit *EditTimeDoc = nullptr;
    QCheckBox *CheckTimeDoc = nullptr, *CheckCloseOld = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditManager = nullptr, *EditContactType = nullptr;
    QPlainTextEdit *EditInfo = nullptr, *MemoPhones = nullptr;
    QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr;

private:
    bool FCopying = false;
    bool FShowing = false;
    void orgChanged();
};

class TEditContactCheckForm : public QDialog
{
    Q_OBJECT
public:
    // The dialog's result for "Удалить отметку".
    static constexpr int ResultRemoveMark = 2;
    explicit TEditContactCheckForm(QWidget *parent = nullptr);

    QPlainTextEdit *EditInfo = nullptr;
    QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr, *ButtonRemove = nullptr;
};
