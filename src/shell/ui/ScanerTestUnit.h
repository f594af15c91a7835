#pragma once
// The scanner test window "Проверка работы сканера": what the scanner sends, as received, in
// hexadecimal and as recognised codes. While it is open, scanned codes reach no other window.
#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class ScannerReceiver;

class TScanerTestForm : public QDialog
{
    Q_OBJECT
public:
    explicit TScanerTestForm(QWidget *parent = nullptr);

    QPlainTextEdit *Memo = nullptr;
    QPlainTextEdit *MemoHEX = nullptr;
    QPlainTextEdit *MemoCODE = nullptr;
    QComboBox *EditNonPrintable = nullptr;
    ScannerReceiver *BarCodeScanerReceiver = nullptr;

    // The display text of received characters in a display mode: 0 as is, 1 "<HEX-код>",
    // 2 "<10-чный код>" for characters below 32.
    static QString DisplayText(const QString &Text, int Mode);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void scannerEvent(QString &ScanCode);
    void scannerRawData(const QString &Data);
    void switchRawData(bool on, const QString &errorHeader);
};
