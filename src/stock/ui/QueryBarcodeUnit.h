#pragma once
// "Введите штрихкод:": one field "Штрихкод:", "Принять" and "Отмена". "Принять" with an empty
// field warns "Не указан штрихкод" and keeps the dialog; a scan while it shows fills the field.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class ScannerReceiver;

class TQueryBarcodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryBarcodeForm(QWidget *parent = nullptr);

    QLineEdit *EditBarcode = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    ScannerReceiver *Scaner = nullptr;

    // How the dialog is run (tests answer it in place).
    static std::function<int(QDialog *)> &ExecDialog();
};

// The modal dialog; the text typed or scanned, empty on cancel. True when accepted.
bool QueryBarcode(QString &Barcode, QWidget *parent = nullptr);
