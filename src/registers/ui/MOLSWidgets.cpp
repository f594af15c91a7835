/*
 * Builds controls as children of the given parent, which then frees them, and runs a callback
 * under the wait cursor.
 */
#include "MOLSWidgets.h"

#include "DataSource.h"
#include "GridColumnHelpers.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>

TzvDBGrid *MolsGrid(QWidget *parent, const TMolsColumns &cols, int FirstWidth, int Width, DataSource **ds)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QStringLiteral("Grid"));
    g->SetReadOnly(true);
    *ds = new DataSource(parent);
    g->SetDataSource(*ds);
    int pos = 0;
    // The order of cols is the order on screen: with FirstWidth 260 and Width 90, three columns
    // come out 260, 90 and 90 wide.
    for (const auto &c : cols) {
        AddGridColumn(g, QLatin1String(c.first), QString::fromUtf8(c.second), pos == 0 ? FirstWidth : Width, pos);
        ++pos;
    }
    return g;
}

QList<QPushButton *> MolsButtonRow(QWidget *parent, QBoxLayout *into, const std::vector<std::pair<const char *, QString>> &buttons)
{
    QList<QPushButton *> out;
    for (const auto &b : buttons) {
        auto *p = new QPushButton(b.second, parent);
        p->setObjectName(QLatin1String(b.first));
        p->setAutoDefault(false);
        into->addWidget(p);
        out << p;
    }
    return out;
}

void MolsWithWaitCursor(const std::function<void()> &fn)
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore on both ways
    // out; nested calls then unwind correctly.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fn();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}
