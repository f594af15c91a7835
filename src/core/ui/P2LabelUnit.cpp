/*
 * Runs the splash as a sequence of stages driven by one 100 ms timer: show the window, raise its
 * opacity, create the second window, cross-fade, stop. The constructor starts the timer only where
 * windows blend and otherwise shows the window itself. TimerTimer finds its stage from IsVisible,
 * FAlpha, BottomForm and FBottomAlpha, so the order of its checks is the order of the animation.
 */
#include "P2LabelUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

namespace {

constexpr int kWidth = 355, kHeight = 125;

QRegion roundedRegion(const QSize &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 25, 25);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

void LoadSplashPicture(QLabel *Image, bool Second)
{
    if (Image)
        Image->setPixmap(QPixmap(Second ? QStringLiteral(":/splash/peloria2.png") : QStringLiteral(":/splash/peloria1.png")));
}

bool &TP2LabelForm::BlendingAvailable()
{
    // Worked out once, on the first call, which must come after the application object exists, as
    // the platform name is empty before. The reference lets a caller overwrite the answer, but a
    // form copies it in its constructor and keeps that copy.
    static bool available = [] {
        const QString p = QGuiApplication::platformName();
        return p != QLatin1String("offscreen") && p != QLatin1String("minimal") && p != QLatin1String("linuxfb")
               && p != QLatin1String("vnc");
    }();
    return available;
}

TP2LabelForm::TP2LabelForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("P2LabelForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(0, 0, kWidth, kHeight);
    LoadSplashPicture(Image, false);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->hide();
    move(10, 10);
    setMask(roundedRegion(size()));
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TP2LabelForm::TimerTimer);
    FBlended = BlendingAvailable();
    if (FBlended) {
        // Opacity is zero before the first tick calls show(), so the window does not flash up
        // opaque.
        setWindowOpacity(0.0);
        Timer->start();
    } else {
        show();
        IsVisible = true;
    }
}

TP2LabelForm::~TP2LabelForm() = default; // BottomForm is a child: it goes with the splash

void TP2LabelForm::TimerTimer()
{
    if (!IsVisible) {
        show();
        IsVisible = true;
    }
    if (!FBlended)
        return;
    if (!BottomForm) {
        if (FAlpha < 255) {
            // Goes 10, 20 ... 250, then min cuts 260 to 255; the next tick creates the second
            // window.
            FAlpha = std::min(255, FAlpha + 10);
            setWindowOpacity(FAlpha / 255.0);
            return;
        }
        BottomForm = new QWidget(this, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        BottomForm->setObjectName(QStringLiteral("BottomForm"));
        BottomForm->setAttribute(Qt::WA_ShowWithoutActivating);
        BottomForm->setFixedSize(size());
        BottomForm->setPalette(palette());
        BottomForm->setWindowOpacity(0.0);
        BottomForm->setMask(roundedRegion(size()));
        BottomForm->move(pos());
        auto *picture = new QLabel(BottomForm);
        picture->setObjectName(QStringLiteral("Image2"));
        LoadSplashPicture(picture, true);
        picture->adjustSize();
        picture->move(0, 0);
        BottomForm->show();
        return;
    }
    if (FBottomAlpha < 255) {
        FBottomAlpha = std::min(255, FBottomAlpha + 5);
        BottomForm->setWindowOpacity(FBottomAlpha / 255.0);
        // The two opacities add up to 255: at FBottomAlpha 100 this window has 155.
        setWindowOpacity((255 - FBottomAlpha) / 255.0);
        return;
    }
    Image->hide();
    Timer->stop();
}
