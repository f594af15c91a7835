#pragma once
// "Подтвердите списание в МДЛП": the warning before marks are written off at the marking
// service (scheme 552) with the choice of the withdrawal type; and "Выбор варианта:", the
// reason for which marks left circulation.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TConfirmMDLPWithdrawalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmMDLPWithdrawalForm(QWidget *parent = nullptr);
    // The chosen item's code (its text up to the first ":"), "" when none.
    QString GetCurrWithdrawalType() const;
    // "Принять": without a choice the warning "Необходимо выбрать тип списания" and the dialog stays.
    void Button1Click();

    QLabel *Label1 = nullptr;
    QComboBox *EditWithdrawalType = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
};

class TMDLPQueryWithdrawalReasonForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMDLPQueryWithdrawalReasonForm(QWidget *parent = nullptr);

    QLabel *LabCap = nullptr;
    QComboBox *EditWithdrawalType = nullptr; // each item carries its code
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
};

// Asks the reason; true and its code ("1" to "10") on OK, false and "" otherwise. Caption
// replaces the default question when not empty.
bool QueryWithdrawalReason(QString &Code, const QString &Caption = QString());
