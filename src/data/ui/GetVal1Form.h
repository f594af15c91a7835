#pragma once
// The in-place number editor over a grid cell: four decimals, trailing zero decimals trimmed,
// 0 shown empty. Enter, Up and Down close it with OK, Esc and other closings with Cancel.
#include "GetValForm.h"

class ValidateEdit;

class TGetVal1Form : public TInPlaceEditorForm
{
    Q_OBJECT
public:
    explicit TGetVal1Form(QWidget *parent = nullptr);

    void SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth);
    double Value() const;
    void SetValue(double value);

    ValidateEdit *EditValue = nullptr;
    bool seltext = false;

protected:
    void showEvent(QShowEvent *e) override;
};
