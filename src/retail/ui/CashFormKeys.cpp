// The receipt window's keys: the grid's typing and row keys, Enter in the fields, the keypad "*"
// as "ЧЕК", the scanner's codes and the voice prompts of a new receipt.
#include "CashUnit.h"

#include "AppIniFile.h"
#include "ScanKeys.h"
#include "ScannerReceiver.h"
#include "VoicePrompts.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

void TCashFormActions::buildScanner()
{
    zvBarCodeScanerReceiver = new ScannerReceiver(this);
    zvBarCodeScanerReceiver->setObjectName(QStringLiteral("zvBarCodeScanerReceiver"));
    connect(zvBarCodeScanerReceiver, &ScannerReceiver::scanned, this, &TCashFormActions::scannerEvent);
}

// The scanner's codes while this window shows an open receipt (and no other window of the main
// window is the active one) go through the receipt's dispatcher.
void TCashFormActions::scannerEvent(QString &ScanCode)
{
    if (ScanCode.trimmed().isEmpty() || !isVisible() || !FDesk->Receipt().ReceiptOpen())
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() && area->activeSubWindow() != sub)
            return;
    closeCellEdit();
    syncFields();
    QString code = ScanCode.trimmed();
    FDesk->Scan().zvBarCodeScanerReceiverScannerEvent(true, code);
    ScanCode.clear();
    Form().RefreshView();
    showRowName();
}

bool TCashFormActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && (watched == FGrid || watched == FCellEdit || watched == CurrencySum))
        firstKeyUp();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (watched == FCellEdit) {
        if (k->key() == Qt::Key_Escape) {
            closeCellEdit();
            FGrid->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            const bool up = k->key() == Qt::Key_Up, down = k->key() == Qt::Key_Down;
            AcceptCellEdit();
            if (!FCellEdit && (up || down) && FDesk->Receipt().Table().Active())
                up ? FDesk->Receipt().Table().Prior() : FDesk->Receipt().Table().Next();
            return true;
        }
        return false;
    }
    const bool field = watched == EditAgent || watched == EditAddInfo || watched == EditEMail || watched == EditInfoPreq
        || watched == CurrencySum;
    if (field || watched == FGrid)
        if (k->key() == Qt::Key_Asterisk && (k->modifiers() & Qt::KeypadModifier)
            && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && GetAppIniFile()->F3Alternative()) {
            // The keypad "*" finishes the receipt like F3 when the workstation asks for it.
            if (ActionNew->isEnabled())
                ActionNew->trigger();
            return true;
        }
    if (field && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // Enter in a field: to the grid and a new row (unless one is being edited); never typed.
        if (isVisible() && FGrid->isEnabled() && FGrid->isVisible()) {
            FGrid->setFocus();
            if (FDesk->Receipt().Table().State() != dsInsert && FDesk->Receipt().Table().State() != dsEdit) {
                try {
                    appendRow();
                } catch (...) {
                }
            }
        }
        return true;
    }
    if (watched == FGrid) {
        FDesk->ResetReceivedSum();
        DataSet &t = FDesk->Receipt().Table();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && t.Active()) {
            appendRow();
            return true;
        }
        if ((k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) ||
            (k->key() == Qt::Key_Down && t.Active() && (t.IsEmpty() || t.RecNo() == t.RecordCount()) &&
             t.State() != dsInsert)) {
            appendRow();
            return true;
        }
        const QString text = k->text();
        if (k->key() == Qt::Key_Backspace) {
            GridTypeIn(QString());
            return true;
        }
        // The group separator of a code a keyboard scanner types starts the code's box too.
        if (IsScanGroupSeparatorKey(k->key(), k->modifiers(), text)) {
            GridTypeIn(ScanKeyText(k->key(), k->modifiers(), text));
            return true;
        }
        if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            GridTypeIn(text);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCashFormActions::speak(const char *Type)
{
    TAppIniFile *a = GetAppIniFile();
    PlaySpeak(QLatin1String(Type), a && a->CheckShowPlayer());
}

void TCashFormActions::firstKeyUp()
{
    // The first key released in a new receipt plays its phrase once.
    TAppIniFile *a = GetAppIniFile();
    if (IsFirstKeyUp && CheckSpeak->isChecked() && a && a->CheckNewSpeak() && FDesk->Receipt().ReceiptOpen()) {
        IsFirstKeyUp = false;
        speak(SpeakPageNew);
    }
}

void TCashFormActions::keyReleaseEvent(QKeyEvent *event)
{
    firstKeyUp();
    QWidget::keyReleaseEvent(event);
}

void TCashFormActions::mousePressEvent(QMouseEvent *event)
{
    FDesk->ResetReceivedSum();
    QWidget::mousePressEvent(event);
}
