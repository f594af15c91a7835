/*
 * Builds a captioned line edit that a small button switches between open and closed. A click and a
 * non-empty SetText both go through SetIsOpened, which stores the state, lets applyState bring the
 * icon and the edit in line with it, and then calls OnButtonClick if the state changed. FIsOpened
 * holds the state and the widgets mirror it.
 */
#include "zvStrEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// The two glyphs: a minus (open, click to close) and a plus (closed, click to open).
QIcon glyph(bool open)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2));
    // The bar lies at mid height, y = 6 of 12. The closed state adds an upright at x = 6, which
    // turns the minus into a plus.
    p.drawLine(2, 6, 10, 6);
    if (!open)
        p.drawLine(6, 2, 6, 10);
    return QIcon(pm);
}
} // namespace

TMyButt::TMyButt(TzvStrEdit *owner) : QToolButton(owner)
{
    setObjectName(QStringLiteral("FButton"));
    // buttonClicked is private; the friend declaration in TzvStrEdit is what allows its address to
    // be taken here.
    connect(this, &QToolButton::clicked, owner, &TzvStrEdit::buttonClicked);
}

TzvStrEdit::TzvStrEdit(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("zvStrEdit1"));
    setToolTip(QStringLiteral("+/- : Включить=выключить дополнительную строку!"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setCursor(Qt::PointingHandCursor);
    resize(200, 40);

    FCaption = new QLabel(QStringLiteral("Дополнительно:"), this);
    FCaption->setObjectName(QStringLiteral("FCaption"));
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setFixedHeight(15);
    QFont bold = FCaption->font();
    bold.setBold(true);
    FCaption->setFont(bold);

    FButton = new TMyButt(this);
    Fbevel = new QFrame(this);
    Fbevel->setObjectName(QStringLiteral("Fbevel"));
    FEdit = new QLineEdit(Fbevel);
    FEdit->setObjectName(QStringLiteral("FEdit"));
    QFont f = FEdit->font();
    f.setPointSize(10);
    FEdit->setFont(f);
    auto *bevelLay = new QHBoxLayout(Fbevel);
    bevelLay->setContentsMargins(1, 1, 1, 1);
    bevelLay->addWidget(FEdit);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(FCaption);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(FButton);
    row->addWidget(Fbevel, 1);
    lay->addLayout(row);
    // Gives the new panel its closed look, as FIsOpened starts false, without going through
    // OnButtonClick.
    applyState();
}

void TzvStrEdit::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // A square button.
    FButton->setFixedWidth(FButton->height());
}

void TzvStrEdit::applyState()
{
    FButton->setIcon(glyph(FIsOpened));
    FEdit->setEnabled(FIsOpened);
    FEdit->setBackgroundRole(FIsOpened ? QPalette::Base : QPalette::Window);
}

void TzvStrEdit::SetIsOpened(bool value)
{
    // Must be taken before the assignment, which wipes out the difference. The handler runs last
    // and so finds the new state and the updated widgets.
    const bool changed = value != FIsOpened;
    FIsOpened = value;
    applyState();
    if (changed && OnButtonClick)
        OnButtonClick(this);
}

QString TzvStrEdit::Text() const
{
    return FEdit->text();
}

void TzvStrEdit::SetText(const QString &value)
{
    // The text goes in before the panel opens, so a handler called by SetIsOpened already reads
    // the new text.
    FEdit->setText(value);
    if (!value.isEmpty())
        SetIsOpened(true);
}

QString TzvStrEdit::CaptionText() const
{
    return FCaption->text();
}

void TzvStrEdit::SetCaptionText(const QString &value)
{
    FCaption->setText(value);
}

void TzvStrEdit::buttonClicked()
{
    SetIsOpened(!FIsOpened);
    // The state is read again because an OnButtonClick handler may have changed it inside
    // SetIsOpened.
    if (FIsOpened && FEdit->isVisible() && !FEdit->hasFocus())
        FEdit->setFocus();
}
