#pragma once
// "Ввод текста:": a text of several lines; 1 OK, 2 cancel.
#include <QDialog>

class QPlainTextEdit;

class TGetMemoTextForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetMemoTextForm(QWidget *parent = nullptr);
    QPlainTextEdit *Memo;
};
