#pragma once
// The in-place text editor over a grid cell: an edit with an ellipsis button (hidden at first;
// Ctrl+Down presses it). Enter, Up and Down close it with OK, Esc and other closings with Cancel;
// lastkey keeps the closing key's code.
#include "GetValForm.h"

#include <functional>

class QLineEdit;
class QToolButton;

class TGetValStringForm : public TInPlaceEditorForm
{
    Q_OBJECT
public:
    explicit TGetValStringForm(QWidget *parent = nullptr);

    // Rect in Control's client coordinates; with SetSizes the edit takes its height and width
    // (or the larger of its width and the edit's with OnlyMaxWidth).
    void SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth);
    bool ButtonVisible() const;
    void SetButtonVisible(bool visible);

    QWidget *Edit = nullptr;          // the combo edit: EditText and EditButton
    QLineEdit *EditText = nullptr;
    QToolButton *EditButton = nullptr;
    bool SelText = false;
    int &lastkey = LastKey;
    // The ellipsis button's handler.
    std::function<void()> OnButtonClick;

protected:
    void showEvent(QShowEvent *e) override;
    bool handleKey(QKeyEvent *e) override;
};
