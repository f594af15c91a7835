#pragma once
// The small builders the summary statement windows lay out their filter pages with.
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "zvRefElementUnit.h"

#include <QComboBox>
#include <QDate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace summary_ui {

inline QWidget *Page(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

template <class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline CheckTreeView *Tree(QWidget *page, const char *name, const QString &hint = QString())
{
    auto *t = Named(new CheckTreeView(page), name);
    t->setToolTip(hint);
    page->layout()->addWidget(t);
    return t;
}

inline QComboBox *List(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = Named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

inline DateEdit *Date(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *e = Named(new DateEdit(parent), name);
    e->setToolTip(hint);
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}

inline DateTime Day(const QDate &d) { return QDate(1899, 12, 30).daysTo(d); }

// The chosen element's ID, 0 when none is chosen.
inline qint64 ElementID(TzvRefElement *e)
{
    if (!e)
        return 0;
    bool ok = false;
    const qint64 id = e->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// A picker and its tree write into each other: a step started while one runs is dropped.
class TSyncGuard
{
public:
    void Run(const std::function<void()> &step)
    {
        if (FOn)
            return;
        FOn = true;
        try {
            step();
        } catch (...) {
            FOn = false;
            throw;
        }
        FOn = false;
    }

private:
    bool FOn = false;
};

} // namespace summary_ui
