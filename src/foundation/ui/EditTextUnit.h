#pragma once
// A modal text dialog (TEditTextForm): a caption, a memo (Memo) and "Принять" / "Отмена".
#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QPlainTextEdit;

// "Принять" (ButtonOK) and "Отмена" (ButtonCancel) wired to the dialog's accept and reject.
QDialogButtonBox *AcceptCancelButtons(QDialog *Dialog);

class TEditTextForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditTextForm(QWidget *parent = nullptr);
    QPlainTextEdit *Memo = nullptr;

    // The lines shown; on "Принять" Lines gets the memo's lines and true is returned.
    static bool EditLines(const QString &Caption, QStringList &Lines, QWidget *parent = nullptr);
};
