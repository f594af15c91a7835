// Keyboard handling of TzvDBGrid.
#include "zvDBGridControl.h"

#include "Exceptions.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QKeyEvent>

#include <algorithm>

// ---- keyboard ----

namespace {
// The key event being handled (main thread only): a key the grid passes on to the view keeps
// its text, so that a typed character opens the cell's editor with that character.
const QKeyEvent *gGridKeyEvent = nullptr;
} // namespace

bool TzvDBGrid::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::event(e);
}

void TzvDBGrid::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    Qt::KeyboardModifiers shift = e->modifiers();
    if (e->key() == Qt::Key_Backtab)
        shift |= Qt::ShiftModifier;
    const QKeyEvent *outer = gGridKeyEvent;
    gGridKeyEvent = e;
    try {
        KeyDown(key, shift);
    } catch (...) {
        gGridKeyEvent = outer;
        throw;
    }
    gGridKeyEvent = outer;
    e->accept();
}

void TzvDBGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // 1.
    HideCellHint();
    // 2.
    if (FENTER2Tab && (Key == Qt::Key_Return || Key == Qt::Key_Enter))
        Key = Qt::Key_Tab;
    // 3.
    if (OnKeyDown)
        OnKeyDown(Key, Shift);
    if (Key == 0)
        return;
    // 4.
    ::DataSet *ds = DataSetOf();
    if (!FDataLink->Active() || !ds)
        return;
    const bool ctrl = Shift & Qt::ControlModifier;
    // 5.
    struct Refresh
    {
        TzvDBGrid *g;
        int &key;
        ~Refresh()
        {
            ::DataSet *d = g->DataSetOf();
            if (g->FFullRefresh && (key == Qt::Key_Up || key == Qt::Key_Down) && d && d->Active()) {
                g->viewport()->update();
                g->FIndicator->viewport()->update();
            }
        }
    } refresh{this, Key};

    if (!FCanInsert) {
        if (Key == Qt::Key_Insert)
            return;
        if (Key == Qt::Key_Down && !ctrl
            && (ds->Eof() || ds->RecNo() == ds->RecordCount()))
            return;
    }
    if (Key == Qt::Key_Delete && (ctrl || (ds->State() != dsEdit && ds->State() != dsInsert))) {
        if (FCanDelete && !FReadOnly && !ds->IsEmpty() && ds->CanModify()) {
            bool go = true;
            if (HasOption(dgConfirmDelete)) {
                const QString text = FSelectedRows.Count() == 0
                    ? QStringLiteral("Вы хотите удалить") + QStringLiteral(" ") + QStringLiteral("запись")
                        + QStringLiteral("?")
                    : QStringLiteral("Вы хотите удалить") + QStringLiteral(" выделенные записи") + QStringLiteral("?");
                go = GetConfirm(text) == mrConfirmOk;
            }
            if (go)
                deleteRecords();
        }
        return;
    }
    if (Key == Qt::Key_Home && !ctrl) {
        if (FFixedCols > 0 && ColCount() - IndicatorOffset() > 1 && !HasOption(dgRowSelect))
            moveToColumn(CalcLeftColumn() - IndicatorOffset());
        return;
    }
    if (Key == Qt::Key_Left && !ctrl && FFixedCols > 0 && !HasOption(dgRowSelect)
        && CurrentCol() == CalcLeftColumn())
        return;
    if (Key == Qt::Key_Left && ctrl && FFixedCols > 0) {
        moveToColumn(CalcLeftColumn() - IndicatorOffset());
        return;
    }
    auto formHandler = std::move(OnKeyDown);
    OnKeyDown = nullptr;
    try {
        platformKey(Key, Shift);
    } catch (const Exception &e) {
        OnKeyDown = std::move(formHandler);
        CreateHintE(e.message());
        return;
    } catch (...) {
        OnKeyDown = std::move(formHandler);
        throw;
    }
    OnKeyDown = std::move(formHandler);
}

void TzvDBGrid::deleteRecords()
{
    ::DataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    try {
        if (FSelectedRows.Count() > 0)
            FSelectedRows.Delete();
        else
            ds->Delete();
    } catch (...) {
        viewport()->update();
        throw;
    }
    viewport()->update();
}

// The keys the platform's grid handles itself.
void TzvDBGrid::platformKey(int key, Qt::KeyboardModifiers shift)
{
    ::DataSet *ds = ActiveDataSet();
    const bool ctrl = shift & Qt::ControlModifier;
    const bool canEdit = HasOption(dgEditing) && !FReadOnly && ds && ds->CanModify();
    const int row = FDataLink->ActiveRow();
    auto multiMove = [&](int delta) {
        if (HasOption(dgMultiSelect) && (shift & Qt::ShiftModifier) && ds) {
            if (FAnchorRow < 0)
                FSelectedRows.SetCurrentRowSelected(true);
            FAnchorRow = row;
            ds->MoveBy(delta);
            FSelectedRows.SetCurrentRowSelected(true);
        } else {
            FAnchorRow = -1;
            if (HasOption(dgMultiSelect) && !(shift & Qt::ShiftModifier) && FSelectedRows.Count() > 0
                && !ctrl)
                FSelectedRows.Clear();
            ds->MoveBy(delta);
        }
    };
    switch (key) {
    case Qt::Key_Up:
        if (ds) {
            if (ds->State() == dsInsert && !ds->Modified() && ds->DisplayCurrentRow() >= ds->RecordCount()) {
                ds->Cancel();
                return;
            }
            multiMove(-1);
        }
        return;
    case Qt::Key_Down:
        if (ds) {
            if (ctrl) {
                ds->MoveBy(1);
                return;
            }
            if (ds->State() == dsInsert && !ds->Modified())
                return;
            ds->CheckBrowseMode();
            if (ds->RecNo() >= ds->RecordCount() && canEdit) {
                ds->Append();
                return;
            }
            multiMove(1);
        }
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = std::max(1, viewport()->height() / std::max(1, FIndicator->defaultSectionSize()) - 1);
        if (ds)
            ds->MoveBy(key == Qt::Key_PageUp ? -rows : rows);
        return;
    }
    case Qt::Key_Home:
        if (ctrl && ds) {
            ds->First();
            return;
        }
        if (FModel->columnCount() > 0)
            moveToColumn(0);
        return;
    case Qt::Key_End:
        if (ctrl && ds) {
            ds->Last();
            return;
        }
        if (FModel->columnCount() > 0)
            moveToColumn(FModel->columnCount() - 1);
        return;
    case Qt::Key_Insert:
        if (canEdit)
            ds->Insert();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && OnEditButtonClick) {
            OnEditButtonClick(this);
            return;
        }
        // Enter opens the current cell's editor, as F2 does.
        if (!ctrl && canEdit && !IsEditing() && currentIndex().isValid()) {
            edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
        return;
    case Qt::Key_Space:
        if (HasOption(dgMultiSelect) && ctrl) {
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            return;
        }
        break;
    case Qt::Key_Tab:
        if (!HasOption(dgTabs)) {
            focusNextPrevChild(!(shift & Qt::ShiftModifier));
            return;
        }
        {
            const int cols = FModel->columnCount();
            int c = SelectedIndex();
            if (!(shift & Qt::ShiftModifier)) {
                int next = c + 1;
                while (next < cols && FTitleHeader->isSectionHidden(next))
                    ++next;
                if (next < cols) {
                    moveToColumn(next);
                } else if (ds && ds->RecNo() < ds->RecordCount()) {
                    ds->Next();
                    moveToColumn(CalcLeftColumn() - IndicatorOffset());
                }
            } else {
                const int left = CalcLeftColumn() - IndicatorOffset();
                int prev = c - 1;
                while (prev >= left && FTitleHeader->isSectionHidden(prev))
                    --prev;
                if (prev >= left) {
                    moveToColumn(prev);
                } else if (ds && ds->RecNo() > 1) {
                    ds->Prior();
                    moveToColumn(cols - 1);
                }
            }
        }
        return;
    default:
        break;
    }
    // The text goes with the key only when the key is the one typed (a form's handler may
    // have changed it).
    const QString text = gGridKeyEvent && gGridKeyEvent->key() == key ? gGridKeyEvent->text() : QString();
    QKeyEvent ev(QEvent::KeyPress, key, shift, text);
    QTableView::keyPressEvent(&ev);
}
