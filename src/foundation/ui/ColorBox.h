#pragma once
// A drop-down choice of a colour among the standard ones; Selected is the stored colour value.
// Selecting a colour that is not listed adds it to the list.
#include "WinColors.h"

#include <QComboBox>

class ColorBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int selected READ Selected WRITE SetSelected)
public:
    explicit ColorBox(QWidget *parent = nullptr);

    TColor Selected() const;
    void SetSelected(TColor color);

private:
    void addColor(TColor color, const QString &name);
};
