#pragma once
// The receipt window's commands: the action list with captions, hints and short cuts, the
// command bar, the context menus, the window's own small commands (journals, storage, shortage
// list, goods), the keys of the grid and the fields, the scanner and the voice prompts (see
// TCashFormGrid for the parts of the window).
#include "CashFormRegister.h"

#include <QList>

class QKeyEvent;
class QMouseEvent;
class ScannerReceiver;

class TCashFormActions : public TCashFormRegister
{
public:
    // The window's action by object name (nullptr when none).
    QAction *Action(const QString &Name) const;
    // The actions in the window's order: a short cut shared by two actions belongs to the first.
    const QList<QAction *> &ActionList() const { return FActionList; }
    // "Склад": another storage of the workstation for an empty receipt.
    void ActionAltStorageExecute();
    // "Аннотация (в окне)": the description window on the current row's goods.
    void ShowGoodsInfo();

protected:
    using TCashFormRegister::TCashFormRegister;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    QAction *ActionNew = nullptr, *ActionCancel = nullptr, *ActionGetBarCode = nullptr;
    QAction *ActionIncKol = nullptr, *ActionDecKol = nullptr, *ActionDelRow = nullptr, *ActionEditField = nullptr;
    QList<QAction *> FActionList;
    QToolBar *ToolBarButtons = nullptr;
    QMenu *PopupMenuNakl = nullptr;
    QAction *CheckSpeak = nullptr;
    QTimer *TimerPeriodSpeak = nullptr;
    bool IsFirstKeyUp = true;
    ScannerReceiver *zvBarCodeScanerReceiver = nullptr;

    // "ЧЕК", "Отмена чека" and the grid's row commands.
    void buildActions();
    // The rest of the action list, the bars, menus and the short-cut order.
    void buildActionTable();
    void buildBars(QVBoxLayout *layout);
    void buildMenus();
    void resolveShortcuts();
    void openJournal(const QString &ClassName, bool Cash, bool CurrentUser);
    // The journals shown where their windows exist, the shortage list where a row is.
    void refreshActions();
    // CashFormKeys.cpp: the scanner, the voice prompts.
    void buildScanner();
    void scannerEvent(QString &ScanCode);
    void speak(const char *Type);
    void firstKeyUp();
};
