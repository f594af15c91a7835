// The script editor's text operations: completion, bookmarks, block indent, search and replace.
#include "FastScriptEditorUnit.h"

#include "Exceptions.h"
#include "SearchReplaceDialog.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

// The list is filled from the class that the model finds for the caret, given as the whole text
// with a zero-based column and line. The box is placed below the caret, and the narrowing to the
// typed word is left to refilterCompletion.
void TFastScriptEditorForm::ShowCompletion()
{
    const QTextCursor c = Editor->textCursor();
    const QString cls = Model.GetParentClassName(Editor->toPlainText(), c.positionInBlock(), c.blockNumber());
    CompletionList->SetItems(Model.GetCompletionList(cls));
    if (CompletionList->count() == 0) {
        CompletionList->hide();
        return;
    }
    // The word typed so far begins after the last character that is no part of a name.
    const QString left = c.block().text().left(c.positionInBlock());
    // For "x := Foo.Cre" with the caret at the end, start runs from 12 back to 9 and stops behind
    // the dot.
    int start = int(left.size());
    while (start > 0 && (left[start - 1].isLetterOrNumber() || left[start - 1] == QLatin1Char('_')))
        --start;
    // This is kept as a document position, not a column, so later caret positions can be compared
    // with it on whatever line they lie.
    FCompletionStart = c.block().position() + start;
    const int row = std::max(CompletionList->sizeHintForRow(0), CompletionList->fontMetrics().height());
    CompletionList->setFixedSize(std::max(100, Settings.CompletionProposalWidth), 20 * row + 2 * CompletionList->frameWidth());
    CompletionList->move(Editor->viewport()->mapToGlobal(Editor->cursorRect(c).bottomLeft()));
    CompletionList->setCurrentRow(0);
    // The list must be visible before the next call, because refilterCompletion returns at once
    // for a hidden list.
    CompletionList->show();
    refilterCompletion();
}

// Runs on each caret move. The text between FCompletionStart and the caret is the filter, and the
// list closes once the caret leaves the line, goes before the start, passes a character outside a
// name, or no item is reported by Filter.
void TFastScriptEditorForm::refilterCompletion()
{
    if (!CompletionList->isVisible())
        return;
    const QTextCursor c = Editor->textCursor();
    QTextCursor word(Editor->document());
    word.setPosition(std::max(0, FCompletionStart));
    // Tested before the selection is extended: block() follows the moving end of a cursor, so
    // afterwards it would be the caret's own block and the comparison would always hold.
    const bool sameLine = word.block() == c.block() && c.position() >= FCompletionStart;
    word.setPosition(c.position(), QTextCursor::KeepAnchor);
    const QString prefix = word.selectedText();
    static const QRegularExpression name(QStringLiteral("^\\w*$"));
    if (!sameLine || !name.match(prefix).hasMatch() || !CompletionList->Filter(prefix))
        CompletionList->hide();
}

// Returns true for the keys the open list uses up. Typed characters give false and reach the list
// only through the caret move they cause.
bool TFastScriptEditorForm::completionKey(QKeyEvent *event)
{
    if (!CompletionList->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Sent straight to the list, so the selection moves there while the keyboard focus stays
        // in the text.
        QApplication::sendEvent(CompletionList, event);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        acceptCompletion();
        return true;
    case Qt::Key_Escape:
        CompletionList->hide();
        return true;
    default:
        return false;
    }
}

void TFastScriptEditorForm::acceptCompletion()
{
    QListWidgetItem *item = CompletionList->currentItem();
    // Hidden before the text changes, so the caret moves made by the insertion find
    // refilterCompletion with nothing to do.
    CompletionList->hide();
    if (!item || item->isHidden())
        return;
    QTextCursor c = Editor->textCursor();
    const int end = c.position();
    // The typed part is selected so that the insertion replaces it: start 9 and caret 12 replace
    // three characters. If the caret is before the start, the text is inserted without replacing
    // anything.
    if (FCompletionStart >= 0 && FCompletionStart <= end) {
        c.setPosition(FCompletionStart);
        c.setPosition(end, QTextCursor::KeepAnchor);
    }
    c.insertText(item->data(Qt::UserRole).toString());
    Editor->setTextCursor(c);
}

void TFastScriptEditorForm::textChanged(int position, int removed, int added)
{
    // Bookmarks move with the lines inserted or removed above them.
    const int count = Editor->document()->blockCount();
    // Only the difference in line count matters here. Edits within a line leave it at zero and
    // touch no bookmark.
    const int delta = count - FBlockCount;
    FBlockCount = count;
    if (delta == 0)
        return;
    const QTextBlock b = Editor->document()->findBlock(position);
    const int line = b.blockNumber() + 1;
    Model.LinesMoved(delta > 0 && position == b.position() ? line : line + 1, delta);
    Editor->UpdateGutter();
}

void TFastScriptEditorForm::SetBookmark(int Number)
{
    Model.ToggleBookmark(Number, Editor->textCursor().blockNumber() + 1);
    Editor->UpdateGutter();
}

void TFastScriptEditorForm::GotoBookmark(int Number)
{
    const int line = Model.BookmarkLine(Number);
    if (line > 0)
        putCaretAt(line - 1, 0);
}

void TFastScriptEditorForm::BlockIndent(bool Back)
{
    QTextDocument *doc = Editor->document();
    const QTextCursor sel = Editor->textCursor();
    int first = doc->findBlock(sel.selectionStart()).blockNumber();
    int last = doc->findBlock(sel.selectionEnd()).blockNumber();
    // A selection ending at a line's start leaves that line alone.
    if (sel.hasSelection() && last > first && doc->findBlockByNumber(last).position() == sel.selectionEnd())
        --last;
    // Read before the edit, since replacing a line's text also moves sel.
    const int column = sel.positionInBlock();
    int caretShift = 0;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        const QTextBlock b = doc->findBlockByNumber(n);
        const QString now = TScriptEditorModel::IndentLine(b.text(), Back);
        if (now == b.text())
            continue;
        if (n == sel.blockNumber())
            caretShift = int(now.size() - b.text().size());
        // The text is replaced without its line separator, so block numbers stay valid for the
        // rest of the loop.
        QTextCursor line(b);
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        line.insertText(now);
    }
    edit.endEditBlock();
    QTextCursor c(doc);
    if (sel.hasSelection()) {
        const QTextBlock to = doc->findBlockByNumber(last);
        c.setPosition(doc->findBlockByNumber(first).position());
        // A block's length counts its separator; taking one off ends the selection on the last
        // indented line, not on the next.
        c.setPosition(to.position() + to.length() - 1, QTextCursor::KeepAnchor);
    } else {
        const QTextBlock b = doc->findBlockByNumber(first);
        // Column 1 with a shift of -2 would give -1 and is held at 0, so the caret never slips
        // into the line above.
        c.setPosition(b.position() + std::clamp(column + caretShift, 0, b.length() - 1));
    }
    Editor->setTextCursor(c);
}

void TFastScriptEditorForm::ShowSearchReplaceDialog(bool AReplace)
{
    // Edited as a copy, so a cancelled dialog leaves the options of the last search for F3.
    TScriptSearchOptions options = Search;
    if (SearchTextAtCaret) {
        // The selection when it lies on one line, else the word at the caret.
        QTextCursor c = Editor->textCursor();
        const QTextDocument *doc = Editor->document();
        QString text;
        if (c.hasSelection() && doc->findBlock(c.selectionStart()) == doc->findBlock(c.selectionEnd())) {
            text = c.selectedText();
        } else {
            c.clearSelection();
            c.select(QTextCursor::WordUnderCursor);
            text = c.selectedText();
        }
        if (!text.trimmed().isEmpty())
            options.SearchText = text;
    }
    TSearchReplaceDialog dialog(AReplace, this);
    dialog.SetOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Search = dialog.Options();
    Search.RememberTexts(AReplace);
    const QTextCursor sel = Editor->textCursor();
    FSearchScope = Search.SelectionOnly && sel.hasSelection() ? sel : QTextCursor();
    // The dialog's choice of starting point applies to this search only. It is set back to true
    // below so that F3 goes on from the caret.
    FSearchFromCaret = Search.FromCaret;
    DoSearchReplaceText(AReplace, Search.Backwards);
    FSearchFromCaret = true;
}

// Returns true if at least one match was found, even when its replacement was declined. The string
// text is a copy of the document and must receive the same replacements, because match positions
// from it are used in both.
bool TFastScriptEditorForm::DoSearchReplaceText(bool AReplace, bool ABackwards)
{
    if (Search.SearchText.isEmpty())
        return false;
    TScriptSearchOptions options = Search;
    options.Backwards = ABackwards;
    QTextDocument *doc = Editor->document();
    // characterCount() includes the closing paragraph separator, which toPlainText() lacks.
    int rangeStart = 0, rangeEnd = doc->characterCount() - 1;
    if (options.SelectionOnly && !FSearchScope.isNull() && FSearchScope.hasSelection()) {
        rangeStart = FSearchScope.selectionStart();
        rangeEnd = FSearchScope.selectionEnd();
    }
    int from = FSearchFromCaret ? Editor->textCursor().position() : ABackwards ? rangeEnd : rangeStart;
    QString text = Editor->toPlainText();
    int found = 0;
    bool all = !options.PromptOnReplace;
    QTextCursor group(doc);
    bool grouped = false;
    try {
        for (;;) {
            const TScriptTextMatch m = FindScriptText(text, from, rangeStart, rangeEnd, options);
            if (!m.Found())
                break;
            ++found;
            QTextCursor c(doc);
            // The caret goes to the far end of the match in the search direction, so the next
            // search does not hit the same match again.
            c.setPosition(ABackwards ? m.Start + m.Length : m.Start);
            c.setPosition(ABackwards ? m.Start : m.Start + m.Length, QTextCursor::KeepAnchor);
            Editor->setTextCursor(c);
            if (!AReplace)
                break;
            TConfirmReplaceDialog::Answer answer = TConfirmReplaceDialog::All;
            if (!all) {
                Editor->ensureCursorVisible();
                const QRect r = Editor->cursorRect(c);
                TConfirmReplaceDialog ask(text.mid(m.Start, m.Length),
                                          QRect(Editor->viewport()->mapToGlobal(r.topLeft()), r.size()), this);
                ask.exec();
                answer = ask.Result();
            }
            if (answer == TConfirmReplaceDialog::Cancel)
                break;
            if (answer == TConfirmReplaceDialog::No) {
                from = ABackwards ? m.Start : m.Start + m.Length;
                continue;
            }
            // "Все": this one and the rest without asking, undone as one step.
            if (answer == TConfirmReplaceDialog::All && !grouped) {
                all = true;
                grouped = true;
                group.beginEditBlock();
            }
            // With a match at 10 of length 3 and a replacement of 5 characters, a range end of 50
            // becomes 52 and a forward search goes on at 15. The inserted text is thus not
            // searched again, and replacing "a" by "aa" comes to an end.
            c.insertText(m.Replacement);
            text.replace(m.Start, m.Length, m.Replacement);
            rangeEnd += int(m.Replacement.size()) - m.Length;
            from = ABackwards ? m.Start : m.Start + int(m.Replacement.size());
            Editor->setTextCursor(c);
        }
    } catch (const Exception &e) {
        // The edit block has to be closed on this way out too. Replacements already made stay in
        // the text.
        if (grouped)
            group.endEditBlock();
        CreateHintE(e.message());
        return false;
    }
    if (grouped)
        group.endEditBlock();
    if (found == 0) {
        UiPort().Beep();
        CreateHintW(QStringLiteral("Текст ") + options.SearchText + QStringLiteral(" не найден."));
        QTextCursor c = Editor->textCursor();
        c.setPosition(ABackwards ? c.selectionStart() : c.selectionEnd());
        Editor->setTextCursor(c);
    }
    return found > 0;
}
