#pragma once
// The splash window shown while the program starts: a borderless, rounded 355 × 125 window at
// 10,10 that stays on top. Where the platform blends windows it fades in (window opacity,
// +10 of 255 every 100 ms), then a second window (BottomForm) with the second picture fades in
// over it (+5 per tick) while the first fades out. Without blending the first picture is shown
// at once and never changes. Closing the splash frees it and its second window.
#include <QWidget>

class QLabel;
class QPixmap;
class QTimer;

// Loads "peloria1" (Second off) or "peloria2" (Second on) of the program's pictures into Image.
void LoadSplashPicture(QLabel *Image, bool Second);

class TP2LabelForm : public QWidget
{
    Q_OBJECT
public:
    explicit TP2LabelForm(QWidget *parent = nullptr);
    ~TP2LabelForm() override;

    // Whether windows can be blended here (default: every platform but the headless ones).
    static bool &BlendingAvailable();

    QLabel *Image = nullptr;
    QLabel *LabelVersion = nullptr; // hidden
    QTimer *Timer = nullptr;
    bool IsVisible = false;
    QWidget *BottomForm = nullptr;
    bool Blended() const { return FBlended; }
    // Opacity steps out of 255.
    int Alpha() const { return FAlpha; }
    int BottomAlpha() const { return FBottomAlpha; }

public slots:
    void TimerTimer();

private:
    bool FBlended = false;
    int FAlpha = 0;
    int FBottomAlpha = 0;
};
