#pragma once
// "Список полей": the fields of the report's data sets; the panel fills List and reads the
// selected item. A double click is "OK".
#include <QDialog>

class QListWidget;
class QPushButton;

class TreFieldsListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TreFieldsListForm(QWidget *parent = nullptr);
    QListWidget *List;
    QPushButton *BitBtnOk;
};
