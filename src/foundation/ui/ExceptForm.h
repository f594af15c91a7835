#pragma once
// "Ошибка в программе!" — the report window of an exception nobody handled, or of a user
// script's error: continue, look at the details, or end the program.
#include "GlobalExceptReport.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QPushButton;
class QTextEdit;

class TExceptForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExceptForm(QWidget *parent = nullptr);

    // An exception: its description and the object that raised it (may be null).
    void SetException(const TExceptionInfo &info, QObject *sender);
    // A script error: the script-error mode.
    void SetScriptError(const TScriptErrorRec &rec);
    // Fills a details window as "Подробности" shows it.
    void FillDetails(class TGlobalExceptionDetailsForm &details) const;

    QTextEdit *MemoMessage = nullptr;
    QPushButton *BtnContinue = nullptr;
    QPushButton *BtnDetails = nullptr;
    QPushButton *BtnExit = nullptr;

    // What is reported.
    QString ExcMessage;
    QString ExcClassName;            // empty for a script error
    QPointer<QObject> ExcClass;      // the sender
    QString ExcSenderClass;          // kept in case the sender is gone before the details
    QString ExcSenderName;
    QString ExcFormName;
    QString ExcFormCaption;
    bool ExcSenderIsChild = false;
    QString comment;
    QString FCallStack;
    std::optional<TScriptErrorRec> FScriptError;
    QString FbstrDescription, FbstrSource;

private:
    void showDetails();
    void exitProgram();
};
