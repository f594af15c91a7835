#pragma once
// Typing into a data grid as a person does, for window tests: keys sent to the grid and to the
// cell editor it opens. The test binary links the grids' window library.
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace gridtyping {

// A key pressed and released on the widget; the queued commit of an editor is let run.
inline void SendKey(QWidget *to, int key, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &release);
    QApplication::processEvents();
}

// Each character of the text as a key press on the widget (a line edit, say).
inline void TypeText(QWidget *to, const QString &text)
{
    for (const QChar ch : text)
        SendKey(to, ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown), QString(ch));
}

// The column of the field (case ignored), -1 when the grid has none.
inline int ColumnOf(TzvDBGrid *g, const QString &field)
{
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns()[i]->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The column of the field, added at the end when the grid does not show it (as a user adds one
// through the columns editor).
inline int ShowColumn(TzvDBGrid *g, const QString &field)
{
    int column = ColumnOf(g, field);
    if (column < 0) {
        g->Columns().Add()->SetFieldName(field);
        column = ColumnOf(g, field);
    }
    return column;
}

// The editor the grid opened over its current cell, if any.
inline QLineEdit *CellEditor(TzvDBGrid *g)
{
    for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types the text into the current row's cell of the field: the first character goes to the
// grid, which opens the cell's editor with it; the rest go to the editor; Enter closes it.
inline void TypeIntoCell(TzvDBGrid *g, const QString &field, const QString &text)
{
    const int column = ColumnOf(g, field);
    ASSERT_GE(column, 0) << field.toStdString();
    g->setFocus();
    g->SetSelectedIndex(column);
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const int key = ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QWidget *target = i == 0 ? static_cast<QWidget *>(g) : static_cast<QWidget *>(CellEditor(g));
        ASSERT_NE(target, nullptr) << "no editor after " << text.left(i).toStdString();
        SendKey(target, key, QString(ch));
        if (i == 0) {
            ASSERT_TRUE(g->IsEditing()) << "a typed character starts editing: " << field.toStdString();
            ASSERT_NE(CellEditor(g), nullptr);
            EXPECT_EQ(CellEditor(g)->text(), QString(ch)) << "the editor starts with the typed character";
        }
    }
    SendKey(CellEditor(g), Qt::Key_Return);
    EXPECT_FALSE(g->IsEditing());
}

// Types the text into the prompt the grid opens over its current cell of the field (a modal
// editor of its own, not the grid's in-place one; the column is shown when it is not): the
// first character goes to the grid, the
// others and Enter to the prompt's box once it shows. Returns what the box held just before
// Enter; empty when no prompt opened.
inline QString TypeIntoPrompt(TzvDBGrid *g, const QString &field, const QString &text)
{
    const int column = ShowColumn(g, field);
    if (column < 0) {
        ADD_FAILURE() << "no column " << field.toStdString();
        return {};
    }
    g->setFocus();
    g->SetSelectedIndex(column);
    QString held;
    QObject alive;
    QTimer::singleShot(0, &alive, [&] {
        QWidget *prompt = QApplication::activeModalWidget();
        auto *box = prompt ? qobject_cast<QLineEdit *>(prompt->focusWidget()) : nullptr;
        if (!box)
            return;
        TypeText(box, text.mid(1));
        held = box->text();
        SendKey(box, Qt::Key_Return);
    });
    const QChar first = text.at(0);
    SendKey(g, first.unicode() < 128 ? int(first.toUpper().unicode()) : int(Qt::Key_unknown), QString(first));
    return held;
}

} // namespace gridtyping
