#pragma once
// The message box: icon, the text in a scroll box, "Продолжить", and a command that copies
// the text to the clipboard (Ctrl+C, also in the text's context menu).
#include "UiPort.h"

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);

    // Sets the icon, caption and text and fits the box to the text and the screen.
    void SetMessage(TMessageKind kind, const QString &text, const QString &caption);

    QLabel *Labmess = nullptr;
    QPushButton *BtnContinue = nullptr;
    QAction *ActCopy = nullptr;
    QScrollArea *ScrollBox = nullptr;

    static constexpr int LeftStrip = 41;
    static constexpr int RightMargin = 10;
    static constexpr int TopLine = 2;
    static constexpr int BottomStrip = 61;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void placeControls();
    QFrame *FTopLine = nullptr;
    QFrame *FBottomLine = nullptr;
    QLabel *FIcon = nullptr;
};

// Shows the box modally (pending events are processed once first).
void ShowMessageDialog(TMessageKind kind, const QString &text, const QString &caption);
