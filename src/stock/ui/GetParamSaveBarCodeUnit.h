#pragma once
// "Параметры текстового файла:": the file, the field and fractional separators, the quantity
// mode and the import buffer, shared by the import and the export of barcode lists. The
// settings live in the local section "TGetParamSaveBarCodeForm" (read on creation, written on
// destruction); choosing a file that exists loads it into the buffer.
#include "InventoryBarcodes.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class TGetParamSaveBarCodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetParamSaveBarCodeForm(QWidget *parent = nullptr);
    ~TGetParamSaveBarCodeForm() override;

    // Loads the chosen file into the buffer; true when loaded (a missing file loads nothing, a
    // read error is an error alert "Ошибка при чтении файла").
    bool LoadFile();
    BarcodeListFormat Format() const;
    QString FileName() const;

    QLineEdit *EditFile = nullptr, *EditFieldsDelimiter = nullptr, *EditFloatDelimiter = nullptr;
    QCheckBox *CheckTab = nullptr, *CheckClear = nullptr;
    QRadioButton *RadioNoAmount = nullptr, *RadioAmount = nullptr;
    QPlainTextEdit *MemoBuffer = nullptr;
};
