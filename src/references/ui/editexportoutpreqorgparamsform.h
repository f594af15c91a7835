#pragma once
// The dialog "Параметры экспорта заявки данному поставщику": where purchase requests to the
// organisation go — the mail address, the export script, the print-form variant and the folder
// the built-in export (no script) writes the request's file into. "OK" writes the four values
// (Null when empty) and updates the organisation.
#include <QDialog>

class QLineEdit;
class QPushButton;
class tp2RefElementOrgs;

class Teditexportoutpreqorgparamsform : public QDialog
{
    Q_OBJECT
public:
    // The element is the organisation's (its ID set); the dialog shows its values.
    explicit Teditexportoutpreqorgparamsform(tp2RefElementOrgs *Element, QWidget *parent = nullptr);
    // Writes the values into the element and updates the organisation.
    void Save();

    QLineEdit *EditEmail = nullptr;
    QLineEdit *EditFileName = nullptr;
    QPushButton *BtnBrowse = nullptr;
    QLineEdit *EditReportName = nullptr;
    QLineEdit *EditDir = nullptr;
    QPushButton *BtnBrowseDir = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    tp2RefElementOrgs *FElement;
};
