// Mouse handling of TzvDBGrid, its popup menu and the hint that shows a cut cell text whole.
#include "zvDBGridControl.h"

#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {
// The cell under the mouse the last time a hint was considered, for every grid of the process.
struct HintCell
{
    int Row = -2;
    int Col = -2;
};
HintCell gHintCell;
} // namespace

// ---- popup ----

void TzvDBGrid::SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

void TzvDBGrid::contextMenuEvent(QContextMenuEvent *e)
{
    HideCellHint();
    if (FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QTableView::contextMenuEvent(e);
}

void TzvDBGrid::ClickDefaultPopup()
{
    if (!FPopupMenu)
        return;
    QAction *def = FPopupMenu->defaultAction();
    for (QAction *a : FPopupMenu->actions())
        if (a == def && a->isVisible() && a->isEnabled()) {
            a->trigger();
            return;
        }
}

void TzvDBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick();
    else if (FPopupMenu)
        ClickDefaultPopup();
}

// ---- mouse ----

void TzvDBGrid::mousePressEvent(QMouseEvent *e)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    HideCellHint();
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && FDataLink->Active() && idx.column() < FFixedCols) {
        const int row = idx.row();
        if (HasOption(dgIndicator)) {
            // As a click on the indicator of the same row.
            if (HasOption(dgMultiSelect) && (e->modifiers() & Qt::ControlModifier)) {
                FDataLink->MoveToRow(row);
                FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            } else {
                if (HasOption(dgMultiSelect))
                    FSelectedRows.Clear();
                FDataLink->MoveToRow(row);
            }
        } else if (row != FDataLink->ActiveRow()) {
            ::DataSet *ds = ActiveDataSet();
            ds->MoveBy(row - FDataLink->ActiveRow());
        }
        return;
    }
    if (idx.isValid() && HasOption(dgMultiSelect) && FDataLink->Active()) {
        if (e->modifiers() & Qt::ControlModifier) {
            FDataLink->MoveToRow(idx.row());
            moveToColumn(idx.column());
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            return;
        }
        if (e->modifiers() & Qt::ShiftModifier) {
            ::DataSet *ds = ActiveDataSet();
            const int from = std::min(FDataLink->ActiveRow(), idx.row());
            const int to = std::max(FDataLink->ActiveRow(), idx.row());
            for (int r = from; r <= to; ++r) {
                ActiveRecordScope scope(ds, r);
                FSelectedRows.Select(ds->GetBookmark(), true);
            }
            FDataLink->MoveToRow(idx.row());
            return;
        }
        FSelectedRows.Clear();
    }
    const int columnBefore = SelectedIndex();
    QTableView::mousePressEvent(e);
    if (OnCellClick && idx.isValid() && e->button() == Qt::LeftButton && idx.column() < FColumns.Count()
        && FDataLink->Active())
        OnCellClick(FColumns[idx.column()], columnBefore == idx.column());
}

void TzvDBGrid::wheelEvent(QWheelEvent *e)
{
    ::DataSet *ds = ActiveDataSet();
    const int steps = e->angleDelta().y() / 120;
    if (ds && steps != 0) {
        try {
            ds->MoveBy(-steps);
        } catch (const Exception &ex) {
            CreateHintE(ex.message());
        }
        e->accept();
    } else {
        QTableView::wheelEvent(e);
    }
    HideCellHint();
    if (FFullRefresh && ds && ds->Active())
        viewport()->update();
}

void TzvDBGrid::leaveEvent(QEvent *e)
{
    HideCellHint();
    QTableView::leaveEvent(e);
}

void TzvDBGrid::mouseMoveEvent(QMouseEvent *e)
{
    QTableView::mouseMoveEvent(e);
    ::DataSet *ds = DataSetOf();
    if (!FHintCells || !ds || !ds->Active())
        return;
    try {
        updateCellHint(e->position().toPoint());
    } catch (...) {
        // A hint is never worth an error.
    }
}

// ---- cell hints ----

void TzvDBGrid::updateCellHint(const QPoint &pos)
{
    // 1. The cell under the mouse, once per cell.
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid())
        return;
    if (gHintCell.Row == idx.row() && gHintCell.Col == idx.column())
        return;
    gHintCell.Row = idx.row();
    gHintCell.Col = idx.column();
    // 2.
    HideCellHint();
    // 3. The text of the cell's record.
    if (idx.column() >= FColumns.Count())
        return;
    TzvColumn *col = FColumns[idx.column()];
    const QString text = FModel->DisplayText(idx.row(), idx.column());
    if (text.isEmpty())
        return;
    // 4. Whether it is cut.
    const QRect cell = visualRect(idx);
    const QFont f = col->Font() ? *col->Font() : font();
    const QFontMetrics fm(f);
    bool candidate = fm.horizontalAdvance(text) > cell.width() - 5 || fm.boundingRect(QStringLiteral("Hg")).height() > cell.height();
    if (!candidate)
        return;
    if (cell.height() >= 2 * fm.height()) {
        const QRect wrapped = fm.boundingRect(QRect(0, 0, std::max(1, cell.width() - 5), 100000), Qt::TextWordWrap, text);
        if (wrapped.width() <= cell.width() - 2 && wrapped.height() <= cell.height() - 2)
            return;
    }
    // 5. Show the whole text.
    FCellHint->setFont(f);
    FCellHint->setText(text);
    const int maxWidth = std::max(2 * cell.width(), 500);
    FCellHint->setMaximumWidth(maxWidth);
    FCellHint->adjustSize();
    FCellHint->move(viewport()->mapToGlobal(cell.topLeft()));
    FCellHint->show();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(FHintInterval);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (FCellHint)
            FCellHint->hide();
        timer->deleteLater();
    });
    if (FHintTimer)
        FHintTimer->deleteLater();
    FHintTimer = timer;
    timer->start();
}

void TzvDBGrid::HideCellHint()
{
    if (FCellHint && FCellHint->isVisible())
        FCellHint->hide();
}

bool TzvDBGrid::CellHintVisible() const { return FCellHint && FCellHint->isVisible(); }

QString TzvDBGrid::CellHintText() const { return FCellHint ? FCellHint->text() : QString(); }
