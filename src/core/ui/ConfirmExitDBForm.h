#pragma once
// "Подтверждение операции:": the window of the request to disconnect all users, a thin shell over
// TConfirmExitDB (ConfirmExitDBUnit.h). It shows the count of the other attachments, checks them
// when shown and every 3 seconds (each check while somebody remains broadcasts "Need shutdown")
// and closes itself with OK once nobody is left. "Отключить всех вручную!" cuts the others.
#include "ConfirmExitDBUnit.h"

#include <QDialog>

#include <exception>

class QLabel;
class QPushButton;
class QTimer;

class TConfirmExitDBForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmExitDBForm(QWidget *parent = nullptr);

    // The model the window checks through; set before showing.
    TConfirmExitDB *DM = nullptr;

    QLabel *LabCNT = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
    QTimer *Timer = nullptr;

    bool CheckConnections();
    // A database error of a check or of the forced disconnect closes the window; the request
    // raises it again once the window is closed.
    std::exception_ptr Error;

public slots:
    void TimerTimer();
    void Button1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Runs a check of a handler; a failure closes the window with the error kept.
    void guarded(const std::function<void()> &step);
};

// Installs the window as the request's dialog.
void InstallConfirmExitDBForm();
