#pragma once
// "Редактор штрих-кода" (TBarCodeDialogForm): the barcode generator used modally by the invoice
// windows. The caller puts a barcode into EditBAR, runs Execute and, on true, takes the edited
// barcode back from EditBAR. "Выбрать" (SpButtonDo) and Enter close it with OK; Escape and
// "Выход" with Cancel. Closing only hides the window: the caller frees it.
#include "BarCodeForm.h"

class QEventLoop;

class TBarCodeDialogForm : public TBarCodeForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBarCodeDialogForm(QWidget *parent = nullptr);

    QPushButton *SpButtonDo = nullptr;
    // Shows the window modally until it is closed; true for OK.
    bool Execute();
    bool ModalResultOk() const { return FResultOk; }
    // Closes with the result given.
    void CloseWith(bool ok);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool FResultOk = false;
    QEventLoop *FLoop = nullptr;
};
