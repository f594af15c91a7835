#pragma once
// A drop-down choice of a colour among the standard ones; Selected is the stored colour value.
// Selecting a colour that is not listed adds it to the list.
// Settings pages also offer "Нет" (clNone), "По умолчанию" (clDefault, stored as the box's
// default colour), the system colours (stored as $FF0000nn) and "Другой..." (a colour dialog).
#include "WinColors.h"

#include <QComboBox>

#include <functional>

class ColorBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int selected READ Selected WRITE SetSelected)
public:
    explicit ColorBox(QWidget *parent = nullptr);

    TColor Selected() const;
    void SetSelected(TColor color);

    // Adds "Нет", "По умолчанию", the system colours and "Другой..." (once).
    void AddSettingsItems();
    // The colour that "По умолчанию" stands for.
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor color) { FDefaultColor = color; }
    // The value to store: the default colour for "По умолчанию", else the selected one.
    TColor StoredColor() const;
    // Asks for a custom colour (tests replace it); an invalid colour cancels.
    static std::function<QColor(const QColor &initial, QWidget *parent)> AskColor;

    static constexpr quint32 SystemColorBase = 0xFF000000u;

private:
    void addColor(TColor color, const QString &name);
    void chooseCustom();
    TColor FDefaultColor = clBlack;
    int FLastIndex = -1;
    bool FSettingsItems = false;
};
