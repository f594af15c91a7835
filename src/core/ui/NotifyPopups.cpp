/*
 * Shows notification popups stacked in the bottom right corner of the primary screen's work area.
 * Show creates a popup, records it under a new handle and lays out the stack; a popup deletes
 * itself when closed, and its destroyed signal triggers the layout again. The handle lets a caller
 * close a popup later by the same path as its close button. The hooks installed at the end connect
 * the stack to the UI port.
 */
#include "NotifyPopups.h"

#include "QtUiPort.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Red is in the lowest byte: 0xFF8040 gives red 64, green 128, blue 255.
QColor settingsColour(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QRect workArea()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TNotifyPopup::TNotifyPopup(const NotifyPopupSpec &spec)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FSpec(spec)
{
    setObjectName(QStringLiteral("NotifyPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *icon = new QLabel(this);
    const QStyle::StandardPixmap pix = spec.Icon == TNotifyIcon::Error     ? QStyle::SP_MessageBoxCritical
                                       : spec.Icon == TNotifyIcon::Warning ? QStyle::SP_MessageBoxWarning
                                                                           : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(pix).pixmap(20, 20));
    auto *header = new QLabel(spec.Header, this);
    header->setObjectName(QStringLiteral("Header"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &TNotifyPopup::CloseByUser);
    auto *text = new QLabel(spec.Text, this);
    text->setObjectName(QStringLiteral("Message"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(header, 1);
    top->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(top);
    layout->addWidget(text, 1);

    // The message's size with word wrap, within the limits of the desktop.
    const QRect desk = workArea();
    // On a 1920 x 1040 work area the text may be 960 wide and 260 high. A text needing 400 x 120
    // gets 400 x 124; a short one gets the minimum, 330 x 81. The 16 added to the width is the
    // left and right margins.
    const int maxWidth = qMax(330, desk.width() / 2);
    const QRect need = text->fontMetrics().boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, spec.Text);
    const int w = qBound(330, need.width(), maxWidth);
    const int h = qMin(qMax(77, need.height()) + 4, qMax(81, desk.height() / 4));
    resize(w + 16, h + header->sizeHint().height() + 20);
}

void TNotifyPopup::CloseByUser()
{
    // Guards against a second call, so OnClose runs once at most. The callback is copied before
    // close(), which leads to the popup's deletion. A plain close() does not run it.
    if (FClosed)
        return;
    FClosed = true;
    const std::function<void()> closed = FSpec.OnClose;
    close();
    if (closed)
        closed();
}

void TNotifyPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor from = palette().color(QPalette::Window), to = from;
    // Shaded takes precedence over ButtonColours; with neither, both ends have the window colour
    // and the fill is flat.
    if (FSpec.Shaded) {
        from = settingsColour(FSpec.ColorFrom);
        to = settingsColour(FSpec.ColorTo);
    } else if (FSpec.ButtonColours) {
        from = palette().color(QPalette::Light);
        to = palette().color(QPalette::Button);
    }
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(rect(), g);
    p.setPen(FSpec.Icon == TNotifyIcon::Error ? QColor(Qt::red) : palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TNotifyPopup::contextMenuEvent(QContextMenuEvent *e)
{
    if (FSpec.MenuItem.isEmpty())
        return;
    QMenu menu(this);
    QAction *item = menu.addAction(FSpec.MenuItem);
    const std::function<void()> run = FSpec.OnMenuItem;
    // A dismissed menu returns null, which does not match the item, so nothing runs. Choosing the
    // item leaves the popup open.
    if (menu.exec(e->globalPos()) == item && run)
        run();
}

TNotifyDesktopAlertStack &TNotifyDesktopAlertStack::Instance()
{
    static TNotifyDesktopAlertStack s;
    return s;
}

HintHandle TNotifyDesktopAlertStack::Show(const NotifyPopupSpec &spec)
{
    auto *popup = new TNotifyPopup(spec);
    const HintHandle h = FNext++;
    FItems.push_back({h, popup});
    // By the time destroyed is sent the entry should read as null, which is how Arrange finds and
    // drops it.
    QObject::connect(popup, &QObject::destroyed, [this] { Arrange(); });
    popup->show();
    Arrange();
    return h;
}

void TNotifyDesktopAlertStack::Close(HintHandle popup)
{
    for (const Item &i : FItems)
        if (i.handle == popup && i.popup)
            i.popup->CloseByUser();
}

std::vector<TNotifyPopup *> TNotifyDesktopAlertStack::Popups() const
{
    std::vector<TNotifyPopup *> r;
    for (const Item &i : FItems)
        if (i.popup)
            r.push_back(i.popup);
    return r;
}

// Each popup gets the greatest current width, and since that width is then its own, it stays wide
// after a wider neighbour has gone. With the work area ending at 1040, an older popup 100 high and
// a newer one 120 high start at 820: the newer takes 820 to 939, the older 940 to 1039.
void TNotifyDesktopAlertStack::Arrange()
{
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const Item &i) { return !i.popup; }), FItems.end());
    const std::vector<TNotifyPopup *> popups = Popups();
    int width = 0, height = 0;
    for (TNotifyPopup *p : popups) {
        width = qMax(width, p->width());
        height += p->height();
    }
    // bottom right: from the bottom edge minus the whole stack downwards, the newest on top
    const QRect desk = workArea();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1; right() below works the
    // same way.
    int y = desk.bottom() + 1 - height;
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        TNotifyPopup *p = *it;
        p->setGeometry(desk.right() + 1 - width, y, width, p->height());
        y += p->height();
    }
}

void InstallNotifyPopups()
{
    TQtUiPort::SetNotifyPopupHooks({[](const NotifyPopupSpec &spec) { return TNotifyDesktopAlertStack::Instance().Show(spec); },
                                    [](HintHandle h) { TNotifyDesktopAlertStack::Instance().Close(h); }});
}
