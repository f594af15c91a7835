/*
 * Asks a question with two or three buttons in a window fitted to its text. ShowConfirmDialog
 * builds the form, calls Setup to apply the texts and compute the size, and runs it modally; each
 * button ends it with its own result code. Setup decides the height of the button strip in
 * FStripHeight, and placeControls lays everything out from that and the current window size, both
 * at the end of Setup and on every resize.
 */
#include "ConfirmForm1.h"

#include "DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

TConfirmForm1::TConfirmForm1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmForm1"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Подтверждение"));

    FTopLine = new QFrame(this);
    FTopLine->setFrameShape(QFrame::HLine);
    FTopLine->setFrameShadow(QFrame::Sunken);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    LabelText = new QLabel(QStringLiteral("Подтвердите операцию"));
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setAlignment(Qt::AlignCenter);
    // Markup characters in the question are shown as they are typed.
    LabelText->setTextFormat(Qt::PlainText);
    // The label was created without a parent; the scroll area takes ownership here.
    ScrollBox->setWidget(LabelText);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    FStripLine = new QFrame(BottomPanel);
    FStripLine->setFrameShape(QFrame::HLine);
    FStripLine->setFrameShadow(QFrame::Sunken);
    FStripLine->setGeometry(0, 0, 10, 2);
    BtnOk = new QPushButton(QStringLiteral("Да"), BottomPanel);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnNo = new QPushButton(QStringLiteral("Нет"), BottomPanel);
    BtnNo->setObjectName(QStringLiteral("BtnNo"));
    BtnIgnore = new QPushButton(QStringLiteral("Отменить"), BottomPanel);
    BtnIgnore->setObjectName(QStringLiteral("BtnIgnore"));
    for (auto *b : {BtnOk, BtnNo, BtnIgnore})
        b->resize(75, 25);
    BtnOk->move(0, ButtonTop);
    BtnNo->move(0, ButtonTop);
    BtnIgnore->move(0, IgnoreTop);
    connect(BtnOk, &QPushButton::clicked, this, [this] { done(mrConfirmOk); });
    connect(BtnNo, &QPushButton::clicked, this, [this] { done(mrConfirmNo); });
    connect(BtnIgnore, &QPushButton::clicked, this, [this] { done(mrConfirmIgnore); });

    dialogparts::KeepInFront(this);
}

// Escape and the close button of the window arrive here; the base version would end with 0, which
// is none of the dialog's answers.
void TConfirmForm1::reject()
{
    done(mrConfirmNo);
}

void TConfirmForm1::setButtonText(QPushButton *b, const QString &text)
{
    b->setText(text);
    // The text width plus 16 pixels of padding. A button only grows: a text of 100 pixels widens
    // it from 75 to 116, while a shorter one leaves the width alone.
    const int need = b->fontMetrics().horizontalAdvance(text) + 16;
    if (b->width() < need)
        b->resize(need, b->height());
}

void TConfirmForm1::Setup(const ConfirmSpec &spec)
{
    // Empty fields of spec keep the texts already in place. The button texts must be set before
    // the size is computed, since the button widths enter into it.
    if (!spec.Caption.isEmpty())
        setWindowTitle(spec.Caption);
    if (!spec.Text.trimmed().isEmpty())
        LabelText->setText(spec.Text);
    if (!spec.IgnoreText.isEmpty()) {
        setButtonText(BtnIgnore, spec.IgnoreText);
        BtnIgnore->setVisible(true);
        FStripHeight = StripHeight;
    } else {
        BtnIgnore->setVisible(false);
        // One row of buttons.
        FStripHeight = 2 * BtnOk->y() + BtnOk->height() - FStripLine->y();
    }
    if (!spec.OkText.isEmpty())
        setButtonText(BtnOk, spec.OkText);
    if (!spec.CancelText.isEmpty())
        setButtonText(BtnNo, spec.CancelText);

    const QRect screen = dialogparts::DialogScreenRect();
    const int sb = dialogparts::ScrollBarWidth();
    const int buttons = qMax(BtnIgnore->width() + 60, BtnOk->width() + BtnNo->width() + 74);
    const QSize label = dialogparts::FitLabel(LabelText, screen.width() - 100 - 2 * Margin - sb, 260, 90);
    // With buttons of 75 the row needs 224; a label 260 wide needs 280 with its margins, so the
    // window becomes 280 wide, screen permitting.
    int w = qMin(qMax(buttons, 2 * Margin + label.width()), screen.width() - 100);
    int h = TopLine + FStripHeight + label.height();
    // A text too tall for the screen scrolls, and the window is widened by the scroll bar so that
    // the bar does not take its room from the text.
    if (h > screen.height() - 100) {
        h = screen.height() - 100;
        w += sb;
    }
    resize(w, h);
    move(screen.center() - QPoint(w / 2, h / 2));
    // Called directly because a hidden window gets its resize event only when shown, and the strip
    // height can change while the size does not.
    placeControls();
}

void TConfirmForm1::placeControls()
{
    const int w = width(), h = height();
    FTopLine->setGeometry(0, 0, w, TopLine);
    ScrollBox->setGeometry(Margin, TopLine, qMax(0, w - 2 * Margin), qMax(0, h - TopLine - FStripHeight));
    BottomPanel->setGeometry(0, h - FStripHeight, w, FStripHeight);
    FStripLine->setGeometry(0, 0, w, 2);
    // Centres the pair with a gap of 7: at width 280, BtnOk goes to 140 - 78 = 62 and BtnNo to 62
    // + 75 + 7 = 144.
    BtnOk->move(w / 2 - (BtnOk->width() + BtnNo->width() + 7) / 2, BtnOk->y());
    BtnNo->move(BtnOk->x() + BtnOk->width() + 7, BtnNo->y());
    BtnIgnore->move(w / 2 - BtnIgnore->width() / 2, BtnIgnore->y());
}

void TConfirmForm1::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeControls();
}

int ShowConfirmDialog(const ConfirmSpec &spec)
{
    // Pending events are handled before and after the dialog, so other handlers may run inside
    // this call, and callers must be ready for that.
    QCoreApplication::processEvents();
    TConfirmForm1 form;
    form.Setup(spec);
    const int r = form.exec();
    QCoreApplication::processEvents();
    return r == mrConfirmIgnore || r == mrConfirmOk ? r : mrConfirmNo;
}
