#include "ReadableCaptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

// Tidies the captions of widgets as they are polished and shown.
class TCaptionFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if ((e->type() == QEvent::Polish || e->type() == QEvent::Show) && obj->isWidgetType())
            TidyCaption(static_cast<QWidget *>(obj));
        return false;
    }
};

QPointer<TCaptionFilter> &captionFilter()
{
    static QPointer<TCaptionFilter> f;
    return f;
}

} // namespace

QString ReadableCaption(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i >= text.size() || text[i] != u'-')
        return text;
    qsizetype next = i + 1;
    if (next < text.size() && text[next] == u'>') {
        qsizetype rest = next + 1;
        while (rest < text.size() && text[rest] == u' ')
            ++rest;
        return QStringLiteral("→ ") + text.mid(rest);
    }
    while (next < text.size() && text[next] == u' ')
        ++next;
    // A caption: the mark is followed by a letter or an opening sign, not by a number or a rule.
    if (next >= text.size() || text[next].isDigit() || text[next] == u'-' || text[next] == u',' || text[next] == u'.')
        return text;
    return text.mid(next);
}

bool TidyCaption(QWidget *w)
{
    // The caption given to set again when its mark goes.
    auto tidy = [](const QString &text, const auto &set) {
        const QString shown = ReadableCaption(text);
        if (shown == text)
            return false;
        set(shown);
        return true;
    };
    if (auto *l = qobject_cast<QLabel *>(w))
        return tidy(l->text(), [l](const QString &t) { l->setText(t); });
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        auto *tb = qobject_cast<QToolButton *>(b);
        // The button and every menu that holds its action follow the action.
        if (QAction *a = tb ? tb->defaultAction() : nullptr)
            return tidy(a->text(), [a](const QString &t) { a->setText(t); });
        return tidy(b->text(), [b](const QString &t) { b->setText(t); });
    }
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return tidy(g->title(), [g](const QString &t) { g->setTitle(t); });
    return false;
}

void InstallReadableCaptions()
{
    if (captionFilter() || !qApp)
        return;
    captionFilter() = new TCaptionFilter(qApp);
    qApp->installEventFilter(captionFilter());
}
