#pragma once
// The name of a new spreadsheet variant: the dialog "Выбор имени отчета" with an edit, "Ok"
// (result 1) and "Отмена" (2). "Ok" with an empty edit keeps the dialog open.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TGetXLSRepoNameDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetXLSRepoNameDialogForm(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtnOk, *BitBtnCancel;
};

// The typed name, or empty when cancelled.
QString AskXLSReportName();
// Makes AskXLSReportName the report manager's way to name a new spreadsheet variant, and the
// spreadsheet template back end the manager's route for spreadsheet variants.
void InstallXLSReportUi();
