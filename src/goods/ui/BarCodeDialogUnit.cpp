/*
 * Runs the barcode window as a modal dialog by showing it and spinning a nested event loop until
 * CloseWith stores the result, hides the window and quits the loop. The buttons, Enter, Escape and
 * the window's own close all end in CloseWith.
 */
#include "BarCodeDialogUnit.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

TBarCodeDialogForm::TBarCodeDialogForm(QWidget *parent) : TBarCodeForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор штрих-кода"));
    SpButtonDo = new QPushButton(QStringLiteral("Выбрать"), this);
    SpButtonDo->setObjectName(QStringLiteral("SpButtonDo"));
    // Beside "Выход", in the generator's button row.
    if (QLayout *l = layout())
        for (int i = 0; i < l->count(); ++i)
            if (auto *box = qobject_cast<QHBoxLayout *>(l->itemAt(i)->layout()); box && box->indexOf(BtnExit) >= 0) {
                box->insertWidget(box->indexOf(BtnExit), SpButtonDo);
                break;
            }
    connect(SpButtonDo, &QPushButton::clicked, this, [this] { CloseWith(true); });
    // Drops the base class's link from this button to close(), so that a click runs
    // CloseWith(false) alone.
    disconnect(BtnExit, &QPushButton::clicked, this, nullptr);
    connect(BtnExit, &QPushButton::clicked, this, [this] { CloseWith(false); });
}

bool TBarCodeDialogForm::Execute()
{
    FResultOk = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    // Set only while Execute waits; at other times CloseWith just stores the result and hides.
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
    return FResultOk;
}

void TBarCodeDialogForm::CloseWith(bool ok)
{
    FResultOk = ok;
    hide();
    if (FLoop)
        FLoop->quit();
}

void TBarCodeDialogForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        CloseWith(true);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        CloseWith(false);
        return;
    }
    TBarCodeForm::keyPressEvent(e);
}

void TBarCodeDialogForm::closeEvent(QCloseEvent *e)
{
    // The window stays for the caller to read and free.
    e->ignore();
    // Execute starts with false, so closing by the title bar counts as Cancel.
    CloseWith(FResultOk);
}
