#pragma once
// "Список марок:": the marks of one imported row (TImpInvMarks) with refusals set by hand or
// found by scanning; "Принять" writes them and updates the import window's row, and stays open
// when the write fails.
#include "ImpInvMarks.h"

#include <QDialog>

class DataSource;
class QAction;
class QLabel;
class ScannerReceiver;
class TImportInvoice;
class TzvDBGrid;

class TEditImpInvMarksForm : public QDialog
{
    Q_OBJECT
public:
    // owner: the import window's model whose row is updated (may be null).
    TEditImpInvMarksForm(TImportInvoice *owner, QWidget *parent = nullptr);
    ~TEditImpInvMarksForm() override;

    TImpInvMarks &Marks() { return FMarks; }
    void SetIDInvoiceROW(qint64 ID);
    int ChangeCNT() const { return FMarks.ChangeCNT(); }
    void BtnOKClick();
    void ScannerEvent(QString &code);

    TzvDBGrid *zvDBGrid1 = nullptr;
    QLabel *LabelRecNo = nullptr;
    QAction *NToggle = nullptr, *NRefuseAll = nullptr, *NRefuseNone = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;

private:
    TImpInvMarks FMarks;
    TImportInvoice *FOwner;
    DataSource *FDS = nullptr;
    void showRecNo();
};
