/*
 * Shows a modal message whose box is sized to its text and limited by the screen. The constructor
 * creates the widgets without a layout; SetMessage fills them, computes the size and centres the
 * box, and placeControls positions everything from the current width and height. Each later resize
 * runs placeControls again.
 */
#include "MessageForm.h"

#include "DialogParts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageForm"));
    // CustomizeWindowHint drops the default title bar set, leaving just the hints named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setMinimumSize(314, 165);

    FTopLine = new QFrame(this);
    FTopLine->setFrameShape(QFrame::HLine);
    FTopLine->setFrameShadow(QFrame::Sunken);
    FIcon = new QLabel(this);
    FIcon->setObjectName(QStringLiteral("Image1"));
    FIcon->setFixedSize(32, 32);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    Labmess = new QLabel;
    Labmess->setObjectName(QStringLiteral("Labmess"));
    Labmess->setAlignment(Qt::AlignCenter);
    // Message text may contain "<" or "&"; plain format shows it literally instead of reading it
    // as markup.
    Labmess->setTextFormat(Qt::PlainText);
    Labmess->setContextMenuPolicy(Qt::ActionsContextMenu);
    ScrollBox->setWidget(Labmess);

    FBottomLine = new QFrame(this);
    FBottomLine->setFrameShape(QFrame::HLine);
    FBottomLine->setFrameShadow(QFrame::Sunken);
    BtnContinue = new QPushButton(QStringLiteral("Продолжить"), this);
    BtnContinue->setObjectName(QStringLiteral("BtnContinue"));
    BtnContinue->setDefault(true);
    BtnContinue->resize(90, 25);
    connect(BtnContinue, &QPushButton::clicked, this, &QDialog::accept);

    ActCopy = new QAction(QStringLiteral("Копировать текст в буфер обмена"), this);
    ActCopy->setObjectName(QStringLiteral("ActCopy"));
    ActCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(ActCopy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(Labmess->text()); });
    // Added to the dialog so that the shortcut works wherever the focus is, and to the label so
    // that its context menu lists the command.
    addAction(ActCopy);
    Labmess->addAction(ActCopy);

    dialogparts::KeepInFront(this);
}

void TMessageForm::SetMessage(TMessageKind kind, const QString &text, const QString &caption)
{
    QStyle::StandardPixmap px = QStyle::SP_MessageBoxInformation;
    if (kind == TMessageKind::Warning)
        px = QStyle::SP_MessageBoxWarning;
    else if (kind == TMessageKind::Error)
        px = QStyle::SP_MessageBoxCritical;
    FIcon->setPixmap(style()->standardIcon(px).pixmap(32, 32));
    setWindowTitle(caption);
    Labmess->setText(text);

    const QRect screen = dialogparts::DialogScreenRect();
    const int sb = dialogparts::ScrollBarWidth();
    // The scroll bar's width is reserved in advance, so widening the box for it later still fits.
    // On a 1920-wide screen with a 17-pixel bar the limit is 1920 - 100 - 41 - 10 - 17 = 1752.
    const int maxLabel = screen.width() - 100 - LeftStrip - RightMargin - sb;
    const QSize label = dialogparts::FitLabel(Labmess, maxLabel, 250, 100);
    int w = qMin(LeftStrip + RightMargin + label.width(), screen.width() - 100);
    int h = TopLine + BottomStrip + label.height();
    // A label 300 by 200 gives w = 351 and h = 2 + 61 + 200 = 263. Text too tall for the screen is
    // cut to the screen height less 100 and scrolls, and the box grows by the bar's width so the
    // bar does not cover the text.
    if (h > screen.height() - 100) {
        h = screen.height() - 100;
        w += sb;
    }
    resize(qMax(w, minimumWidth()), qMax(h, minimumHeight()));
    // Uses the actual size after resize(), since the minimum may have enlarged it.
    move(screen.center() - QPoint(width() / 2, height() / 2));
    // Called directly because a hidden window gets its resize event only when shown, and an
    // unchanged size may give none.
    placeControls();
}

void TMessageForm::placeControls()
{
    const int w = width(), h = height();
    FTopLine->setGeometry(0, 0, w, TopLine);
    FIcon->move((LeftStrip - 32) / 2, TopLine + 8);
    // The differences are held at zero so that a very small window never yields a negative size.
    ScrollBox->setGeometry(LeftStrip, TopLine, qMax(0, w - LeftStrip - RightMargin),
                           qMax(0, h - TopLine - BottomStrip));
    const int stripTop = h - BottomStrip;
    FBottomLine->setGeometry(0, stripTop, w, 2);
    // Centred in the bottom strip: with a button 25 high the offset is (61 - 25) / 2 = 18.
    BtnContinue->move((w - BtnContinue->width()) / 2, stripTop + (BottomStrip - BtnContinue->height()) / 2);
}

void TMessageForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeControls();
}

void TMessageForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

void ShowMessageDialog(TMessageKind kind, const QString &text, const QString &caption)
{
    QCoreApplication::processEvents();
    TMessageForm form;
    form.SetMessage(kind, text, caption);
    form.exec();
}
