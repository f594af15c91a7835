#pragma once
// "Переменные:": the value of a variable or expression of the paused or running script of its
// script editor.
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class TFastScriptEditorForm;

class TEvaluateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEvaluateForm(TFastScriptEditorForm *Editor);
    QLineEdit *EditExpression = nullptr;
    QLineEdit *EditResult = nullptr;
    QPushButton *BtnCalc = nullptr, *BtnClose = nullptr;
    // "Расчет": nothing without an expression or without a run.
    void Calculate();

private:
    QPointer<TFastScriptEditorForm> FEditor;
};
