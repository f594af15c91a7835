#pragma once
// The in-place date editor: Enter, Up and Down close it with OK, Esc with Cancel; LastKey
// keeps the closing key's code.
#include "GetValForm.h"

#include <QDialog>
#include <QRect>

class QDateEdit;

class TGetValDateForm : public TInPlaceEditorForm
{
    Q_OBJECT
public:
    explicit TGetValDateForm(QWidget *parent = nullptr);

    // Rect in Control's client coordinates; with SetWidth the edit takes the rectangle's
    // width (or the larger of it and its own with OnlyMaxWidth).
    void SetCoord(QWidget *Control, const QRect &Rect, bool SetWidth, bool OnlyMaxWidth);

    QDateEdit *EditValue = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool handleKey(QKeyEvent *e) override;
};
