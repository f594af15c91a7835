#pragma once
// A window written out as text, to compare a window before and after a change of the code
// behind it: the focus chain (object names in QWidget::nextInFocusChain order), the tree of
// children (class and object name), the actions (object name, text, short cut, enabled,
// checked) and the texts a person sees (labels, buttons, edit boxes, the cells of item views).
// Widgets without an object name are written as "-"; nothing of geometry, timing or colour.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <QSet>
#include <QString>
#include <QStringList>

namespace vex::test {

namespace widgetdump {

inline QString Name(const QObject *o)
{
    return o->objectName().isEmpty() ? QStringLiteral("-") : o->objectName();
}

inline QString OneLine(QString s)
{
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

inline void Tree(const QObject *o, int depth, QStringList &out)
{
    out << QString(depth * 2, u' ') + QString::fromLatin1(o->metaObject()->className()) + u' ' + Name(o);
    for (const QObject *c : o->children())
        Tree(c, depth + 1, out);
}

// The text a person reads on a visible widget; empty: none of the known kinds.
inline QString Text(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    return QString();
}

inline void Cells(const QAbstractItemView *v, QStringList &out)
{
    const QAbstractItemModel *m = v->model();
    if (!m)
        return;
    QStringList head;
    for (int c = 0; c < m->columnCount(); ++c)
        head << m->headerData(c, Qt::Horizontal).toString();
    out << QStringLiteral("  columns: ") + OneLine(head.join(u'|'));
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << QStringLiteral("  row %1: ").arg(r) + OneLine(row.join(u'|'));
    }
}

} // namespace widgetdump

inline QString DumpWidget(QWidget *top)
{
    using namespace widgetdump;
    QStringList out;
    out << QStringLiteral("[focus chain]");
    QSet<const QWidget *> seen;
    for (QWidget *w = top; w && !seen.contains(w); w = w->nextInFocusChain()) {
        seen.insert(w);
        if (w == top || top->isAncestorOf(w))
            out << Name(w);
    }
    out << QStringLiteral("[children]");
    Tree(top, 0, out);
    out << QStringLiteral("[actions]");
    for (const QAction *a : top->findChildren<QAction *>())
        out << QStringLiteral("%1 \"%2\" %3 %4 %5")
                   .arg(Name(a), OneLine(a->text()), a->shortcut().toString(),
                        a->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                        a->isCheckable() ? (a->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                                         : QStringLiteral("-"));
    out << QStringLiteral("[texts]");
    out << QStringLiteral("title ") + OneLine(top->windowTitle());
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top))
            continue;
        const QString t = Text(w);
        if (!t.isEmpty())
            out << Name(w) + u' ' + OneLine(t);
        if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            out << Name(w) + QStringLiteral(" cells");
            Cells(v, out);
        }
    }
    return out.join(u'\n') + u'\n';
}

} // namespace vex::test
