#pragma once
// "Стиль окна просмотра" of the variant dialog: a normal window or one inside the main window.
#include <QDialog>

class QRadioButton;

class TVarFormStyleForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVarFormStyleForm(QWidget *parent = nullptr);
    // The radio group EditStyle: item 0 "Обычное окно", 1 "Внутри главного окна".
    QRadioButton *EditStyle0, *EditStyle1;
    int ItemIndex() const;
    void SetItemIndex(int i);
};

// Shows the dialog over the preview style switch and sets it on OK.
void EditVarFormStyle(QWidget *parent);
