#pragma once
// The login dialog "Вход в систему": a thin window over the login model (FBLoginModel.h),
// which holds the rules; the window moves the typed values into the model and shows its
// results. TQtLoginDialogPort shows it for LoginUser.
#include "FBLoginModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TzvKeyboardLayoutLabel;

class TFBGetUserLocForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFBGetUserLocForm(QWidget *parent = nullptr);

    // Binds the window to a model and shows its values.
    void SetModel(TFBLoginModel *model);
    TFBLoginModel *Model() const { return FModel; }
    // The connection part is shown (the full designed height).
    bool Advanced() const;

    QComboBox *EditUserNameLOC = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditServerName = nullptr;
    QComboBox *EditDatabaseName = nullptr;
    QLineEdit *EditClientDLL = nullptr;
    QLineEdit *EditPort = nullptr;
    QCheckBox *CheckNotPing = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *BtnAdvanced = nullptr;
    QPushButton *BtnDatabaseName = nullptr;
    QPushButton *BtnClientDLL = nullptr;
    TzvKeyboardLayoutLabel *KeyboardLayoutLabel1 = nullptr;
    QTimer *ConnectTimer = nullptr;

public slots:
    // "Принять".
    void Button1Click();
    // The delayed connection test after an edit.
    void ConnectTimerTimer();
    // "Доп-но >>" / "<< Доп-но".
    void BtnAdvancedClick();

protected:
    void done(int r) override;

private:
    TFBLoginModel *FModel = nullptr;
    QWidget *FAdvancedPanel = nullptr;
    bool FLoading = false;

    void connectionEdited();
    void storeToModel();
    void showUsers();
    void showServerBold();
    void applyFocus();
};

// Shows TFBGetUserLocForm modally for LoginUser.
class TQtLoginDialogPort : public ILoginDialogPort
{
public:
    bool Execute(TFBLoginModel &model) override;
};
// Installs TQtLoginDialogPort as the login dialog.
void InstallLoginDialog();
