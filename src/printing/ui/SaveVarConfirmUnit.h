#pragma once
// The layout designer's small variant dialogs: controls and modal results only.
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Подтвердите сохранение отчета:": 1 save here, 4 a new variant, 2 cancel.
class TSaveVarConfirmForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveVarConfirmForm(QWidget *parent = nullptr);
    QPushButton *BitBtnOk, *BitBtnNew, *BitBtnCancel;
};
