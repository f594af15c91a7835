#pragma once
// "Запрос параметров:" of the code registration: from the first row or from the current one
// (remembered as CheckedFirst in the section of the class), and the run without questions.
#include <QDialog>
#include <functional>

class QCheckBox;
class QRadioButton;

class TCheckREGLiveneedParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCheckREGLiveneedParamsForm(QWidget *parent = nullptr);
    ~TCheckREGLiveneedParamsForm() override;
    QRadioButton *BtnFirst = nullptr, *BtnCurrent = nullptr;
    QCheckBox *CheckNODialog = nullptr;
    static std::function<int(TCheckREGLiveneedParamsForm *)> ExecHook;
    int Run() { return ExecHook ? ExecHook(this) : exec(); }
};
