#pragma once
// The calculator of the main window: the program named by "calcname" in section "common" of
// the application's ini file; when it cannot be started the user is asked for another one.
#include <QDialog>

class CustomIniFile;
class QLineEdit;
class QPushButton;

class TCalcFileNameForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCalcFileNameForm(QWidget *parent = nullptr);
    QLineEdit *FileNameEdit = nullptr;
    QPushButton *BtnBrowse = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
};

// ini nullptr: the application's ini file (DefaultIniFile). Keeps asking while the chosen
// program cannot be started; stops on Cancel. True when the calculator was started.
bool RunCalculator(CustomIniFile *ini = nullptr);
