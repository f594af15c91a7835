/*
 * Runs the status queries of the withdrawal registrar and writes their progress into a read-only
 * log. Execute clears the log, supplies a line writer and a title callback to MDLPRRStatusRun, and
 * keeps the button disabled until the run returns. One window is shared through a guarded pointer,
 * which ShowMDLPRRStatusForm fills on demand.
 */
#include "MDLPRRStatusUnit.h"

#include "AppIniFile.h"
#include "MDLPRRStatusRun.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace {
// The window deletes itself on close, and QPointer then turns null, so the next call creates a new
// window instead of using a dead one.
QPointer<TMDLPRRStatusForm> rrStatusForm;
} // namespace

TMDLPRRStatusForm::TMDLPRRStatusForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MDLPRRStatusForm"));
    setWindowTitle(QStringLiteral("Регистратор выбытия:"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtnOpen = bar->addAction(QStringLiteral("Выполнить"));
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    BtnOpen->setToolTip(QStringLiteral("Выполнить запрос/отправить данные"));
    EditLog = new QTextEdit(this);
    EditLog->setObjectName(QStringLiteral("EditLog"));
    EditLog->setReadOnly(true);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar);
    box->addWidget(EditLog);
    connect(BtnOpen, &QAction::triggered, this, &TMDLPRRStatusForm::Execute);
    resize(700, 500);
}

void TMDLPRRStatusForm::Execute()
{
    EditLog->clear();
    // The run's size: two points above the control's font, kept for every line.
    const qreal size = EditLog->font().pointSizeF() + 2;
    const auto line = [this, size](const QString &text, RRLogStyle style) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        f.setFontWeight(style == RRLogStyle::Plain ? QFont::Normal : QFont::Bold);
        // Indexed by the numeric value of RRLogStyle, so the colours must stay in the order of its
        // enumerators, and a new style needs an entry here.
        static const Qt::GlobalColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::black, Qt::black, Qt::red};
        f.setForeground(QColor(colours[static_cast<int>(style)]));
        QTextCursor c(EditLog->document());
        c.movePosition(QTextCursor::End);
        // A new block is started only when there is text already; otherwise the log would begin
        // with a blank line.
        if (!EditLog->document()->isEmpty())
            c.insertBlock();
        c.setCharFormat(f);
        c.insertText(text, f);
    };
    // Paints the cleared log at once, before the run below occupies this thread.
    repaint();
    std::unique_ptr<TMyWait> wait;
    BtnOpen->setEnabled(false);
    // When the registrar is not active there is no wait window: the run gets a null pointer, and
    // the title callback ignores its calls.
    if (GetAppIniFile()->MDLPRRActive()) {
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет запрос данных в регистраторе выбытия"), this, this, true);
        wait->SHOW();
    }
    MDLPRRStatusRun(line, wait.get(), [&](const QString &title) {
        if (wait)
            wait->SetText(title);
    });
    wait.reset();
    BtnOpen->setEnabled(true);
}

TMDLPRRStatusForm *ShowMDLPRRStatusForm()
{
    if (!rrStatusForm)
        rrStatusForm = new TMDLPRRStatusForm;
    rrStatusForm->show();
    rrStatusForm->raise();
    return rrStatusForm;
}
