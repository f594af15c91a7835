#pragma once
// The in-place check editor over a grid cell: a check box centred in a panel. Enter, Up and
// Down close it with OK, Esc and other closings with Cancel.
#include "GetValForm.h"

class QCheckBox;
class QFrame;

class TGetValCheckForm : public TInPlaceEditorForm
{
    Q_OBJECT
public:
    explicit TGetValCheckForm(QWidget *parent = nullptr);

    // With SetSizes the panel takes Rect's height and width (or the larger width with
    // OnlyMaxWidth) and the check box is centred in it.
    void SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth);

    QFrame *Panel = nullptr;
    QCheckBox *EditValue = nullptr;
    bool seltext = false;

protected:
    void showEvent(QShowEvent *e) override;
};
