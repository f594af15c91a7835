#pragma once
// "Регистратор выбытия:": asks the withdrawal registrar its settings, state and device
// information on "Выполнить" and writes each request and raw answer into a coloured log. At
// most one window is open; closing frees it.
#include <QWidget>

class QAction;
class QTextEdit;

class TMDLPRRStatusForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPRRStatusForm(QWidget *parent = nullptr);

    QAction *BtnOpen = nullptr;
    QTextEdit *EditLog = nullptr;

    void Execute();
};

// Creates the window when none is open, then shows it.
TMDLPRRStatusForm *ShowMDLPRRStatusForm();
