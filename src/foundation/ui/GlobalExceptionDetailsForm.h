#pragma once
// "Подробно об ошибке:" — the class and object that raised the error, its type, the form it
// happened in, and the moment and call stack.
#include <QDialog>

class QLabel;
class QPlainTextEdit;

class TGlobalExceptionDetailsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGlobalExceptionDetailsForm(QWidget *parent = nullptr);

    QLabel *LabClass = nullptr;
    QLabel *LabTypExcept = nullptr;
    QLabel *LabParent = nullptr;
    QLabel *LabNameForm = nullptr;
    QLabel *LabStack = nullptr;
    QPlainTextEdit *MemoComment = nullptr;
};
