#pragma once
// What a person reads in a window, and the texts that no person should read there: the names
// of libraries and platforms the program does not run on ("QuickRep", "fbclient.dll",
// "Windows", "Solid"), a caption written with a leading "-" (an old menu's separator or a
// sub-item's mark shown as text), and a database field's raw name ("ID_GOODS") standing as a
// caption.
//
// Read are the window's title, its labels, buttons, group titles, tab titles, the column titles
// of its grids, and the items of its menus (its menu bar, the menus it owns, the menus of its
// tool buttons and the action lists of its widgets). A widget hidden only because another page
// of a tab or a stack is current is read too; one hidden on its own is not.
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace readable {

// A text shown, with what shows it ("QLabel LabInn").
struct Shown
{
    QString Where;
    QString Text;
    bool Label = false; // a label may show a value: a lone dash or a negative number is not a caption
};

inline QString whereOf(const QObject *o, const QString &kind)
{
    const QString name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    return kind + u' ' + name;
}

// The text without its mnemonic marks ("&Файл" reads "Файл", "&&" reads "&").
inline QString withoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Shown within the window: neither it nor an ancestor is hidden, but for a page that a tab or
// a stack keeps behind the current one.
inline bool shownIn(const QWidget *w, const QWidget *window)
{
    for (const QWidget *a = w; a && a != window; a = a->parentWidget())
        if (a->isHidden() && !qobject_cast<const QStackedWidget *>(a->parentWidget()))
            return false;
    return true;
}

inline void readMenu(const QMenu *menu, const QString &where, QList<Shown> &out, QSet<const QMenu *> &read)
{
    if (!menu || read.contains(menu))
        return;
    read.insert(menu);
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        out << Shown{where + QStringLiteral(" / ") + (a->objectName().isEmpty() ? QStringLiteral("QAction") : a->objectName()),
                     withoutMnemonics(a->text())};
        if (a->menu())
            readMenu(a->menu(), where, out, read);
    }
}

inline QList<Shown> Texts(QWidget *window)
{
    QList<Shown> out;
    QWidget *form = window;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->widget())
        form = sub->widget();
    out << Shown{QStringLiteral("title"), form->windowTitle()};
    QSet<const QMenu *> menus;
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *m = qobject_cast<QMenu *>(w)) { // menus show when they pop up
            readMenu(m, whereOf(m, QStringLiteral("QMenu")), out, menus);
            continue;
        }
        if (w->window() != form->window() || !shownIn(w, form))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            QString text = l->text();
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument doc;
                doc.setHtml(text);
                text = doc.toPlainText();
            }
            out << Shown{whereOf(l, QStringLiteral("QLabel")), text, true};
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            auto *tb = qobject_cast<QToolButton *>(b);
            if (!(tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly && !tb->icon().isNull()))
                out << Shown{whereOf(b, QStringLiteral("button")), withoutMnemonics(b->text())};
            if (tb && tb->menu())
                readMenu(tb->menu(), whereOf(tb, QStringLiteral("button menu")), out, menus);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            out << Shown{whereOf(g, QStringLiteral("QGroupBox")), withoutMnemonics(g->title())};
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    out << Shown{whereOf(t->parentWidget() ? t->parentWidget() : t, QStringLiteral("tab")), withoutMnemonics(t->tabText(i))};
        } else if (auto *grid = qobject_cast<TzvDBGrid *>(w)) {
            // The data grid draws its columns' own titles, a "|" between the levels.
            for (int i = 0; i < grid->Columns().Count(); ++i)
                if (const TzvColumn *c = grid->Columns()[i]; c->Visible())
                    for (const QString &level : c->Title().Caption.split(u'|'))
                        out << Shown{whereOf(grid, QStringLiteral("column of")), level};
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            QHeaderView *h = nullptr;
            if (auto *table = qobject_cast<QTableView *>(v))
                h = table->horizontalHeader();
            else if (auto *tree = qobject_cast<QTreeView *>(v))
                h = tree->header();
            if (h && !h->isHidden() && v->model())
                for (int i = 0; i < h->count(); ++i)
                    if (!h->isSectionHidden(i))
                        out << Shown{whereOf(v, QStringLiteral("column of")),
                                     v->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()};
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (const QAction *a : bar->actions())
                if (a->isVisible() && a->menu())
                    readMenu(a->menu(), whereOf(bar, QStringLiteral("menu bar")), out, menus);
        }
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu)
            for (const QAction *a : w->actions())
                if (!a->isSeparator() && a->isVisible())
                    out << Shown{whereOf(w, QStringLiteral("context menu of")), withoutMnemonics(a->text())};
    }
    return out;
}

// Why no person should read the text; empty when it reads well.
inline QString Fault(const Shown &s)
{
    static const QRegularExpression windowsWord(QStringLiteral("\\bWindows\\b"));
    static const QRegularExpression fieldName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    static const QRegularExpression valueDash(QStringLiteral("^-[-\\d\\s.,]*$"));
    const QString t = s.Text.trimmed();
    if (t.contains(QStringLiteral("QuickRep")))
        return QStringLiteral("names the old report engine");
    if (t.contains(QStringLiteral("fbclient.dll"), Qt::CaseInsensitive))
        return QStringLiteral("names a library of another platform");
    if (windowsWord.match(t).hasMatch())
        return QStringLiteral("names another platform");
    if (t.contains(QStringLiteral("Solid")))
        return QStringLiteral("names a pen style");
    if (t.startsWith(u'-') && !(s.Label && valueDash.match(t).hasMatch()))
        return QStringLiteral("starts with a dash");
    QString bare = t;
    if (bare.endsWith(u':'))
        bare.chop(1);
    if (fieldName.match(bare).hasMatch())
        return QStringLiteral("a field's raw name as a caption");
    return {};
}

} // namespace readable
