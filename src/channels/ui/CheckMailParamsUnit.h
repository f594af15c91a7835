#pragma once
// The mail settings dialog "Укажите параметры эл.почты": a thin window over TMailParamsValues
// (CheckMailParams.h), one panel per group of settings, the panels of the other groups hidden.
// TQtMailParamsDialogPort shows it for EditMailParams.
#include "CheckMailParams.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

class TCheckMailParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCheckMailParamsForm(QWidget *parent = nullptr);

    // Shows the values and the panels of values.Flags; the window fits its panels.
    void LoadValues(const TMailParamsValues &values);
    // The edited values (the flags kept).
    TMailParamsValues Values() const;

    QWidget *PanelServer = nullptr;
    QLineEdit *EditSMTPServer = nullptr;
    QComboBox *EditSMTPConnectionType = nullptr;
    QSpinBox *EditSMTPPort = nullptr;
    QWidget *PanelAddress = nullptr;
    QLineEdit *EditMyMailAddress = nullptr;
    QLineEdit *EditMyMailAddressName = nullptr;
    QWidget *PanelUser = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLineEdit *EditPassword = nullptr;
    QWidget *PanelConnect = nullptr;
    QRadioButton *CheckSMTPCONNECTLOCAL = nullptr;
    QRadioButton *CHECKSMTPCONNECTRAS = nullptr;
    QComboBox *EditSMTPCONNECTNAME = nullptr;
    QWidget *PanelBtns = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    int FFlags = cmpAll;
};

class TQtMailParamsDialogPort : public IMailParamsDialogPort
{
public:
    bool Execute(TMailParamsValues &values) override;
};
// Installs TQtMailParamsDialogPort as the mail settings dialog.
void InstallCheckMailParamsDialog();
