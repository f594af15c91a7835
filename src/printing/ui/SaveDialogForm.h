#pragma once
// The naming dialog of a copied layout variant, "Сохранение отчета".
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TSaveDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveDialogForm(QWidget *parent = nullptr);

    QLineEdit *EditName;
    QCheckBox *CheckUseCompression;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
};
