#pragma once
// The client search dialog "Поиск по параметрам карточки:": search by card barcode, number or
// name (the focused field decides), "Выбрать" (Enter) searches from a field and chooses from the
// grid; a scanned code searches by barcode at once. SelectDiscountOrg looks among the discount
// programme's clients only, SelectAnyOrg among all organisations; both answer 0 when nothing was
// chosen.
#include "MemDataSet.h"

#include <QDialog>

class DataSetModel;
class QAction;
class QLineEdit;
class QTableView;

class TSelectDiscountOrgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectDiscountOrgForm(QWidget *parent = nullptr);
    ~TSelectDiscountOrgForm() override;

    void SetOnlyDiscount(bool Value);
    qint64 SelectedID = 0;
    // A scanned code: into EditBarcode and searched.
    void ScanCode(const QString &Code);

    QLineEdit *EditBarcode = nullptr, *EditCode = nullptr, *EditName = nullptr;
    QTableView *Grid = nullptr;
    QAction *ActionENTER = nullptr, *ActionESC = nullptr;
    MemDataSet Query;

    void ActionENTERExecute();

private:
    bool FOnlyDiscount = false;
    bool FOpened = false;
    DataSetModel *FModel = nullptr;
};

qint64 SelectDiscountOrg();
qint64 SelectAnyOrg();
