#pragma once
#include <QDialog>

class QComboBox;
class ScannerReceiver;

// "Ввод данных:" — a text, optionally refused when blank; a scanned code replaces it.
class TQueryStringForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryStringForm(QWidget *parent = nullptr);
    void accept() override;

    QComboBox *EditValue = nullptr;
    ScannerReceiver *BarCodeScanerReceiver = nullptr;
    bool FCheckNotEmptyVAlue = false;
};
