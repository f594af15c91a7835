/*
 * Provides the widgets of the script editor: a text field with a painted gutter, a syntax
 * highlighter, a completion popup and a searchable tree. The text field reads bookmarks,
 * breakpoints and the stop line from the shared model but changes none of them; gutter clicks and
 * special keys go out through callbacks that may be unset. The highlighter colours one block at a
 * time and passes an open Pascal comment on through the block state. The popup stores the insert
 * text and the markup in each item, and its delegate draws the markup in two aligned columns.
 */
#include "ScriptTextEdit.h"

#include "SearchInListForm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTreeWidgetItemIterator>

namespace {
// Entries must be lower case, because highlightBlock lowers each word of the text before
// comparing.
const char *const PascalKeywords[] = {
    "and", "array", "as", "begin", "case", "class", "const", "constructor", "div", "do", "downto", "else", "end",
    "except", "finally", "for", "function", "goto", "if", "in", "is", "label", "mod", "nil", "not", "of", "or",
    "procedure", "program", "property", "raise", "record", "repeat", "set", "shl", "shr", "string", "then", "to",
    "try", "type", "unit", "until", "uses", "var", "while", "with", "xor", "true", "false"};
const char *const SqlKeywords[] = {"select", "from", "where", "and", "or", "not", "insert", "into", "values", "update",
                                   "set", "delete", "create", "alter", "drop", "table", "procedure", "trigger", "as",
                                   "begin", "end", "join", "left", "inner", "on", "order", "by", "group", "having",
                                   "null", "is", "in", "returning", "execute", "block", "declare", "variable"};

// A thin child widget of the editor that holds no state of its own: painting and hit testing are
// done by the editor, which knows the block geometry.
class TScriptGutter : public QWidget
{
public:
    explicit TScriptGutter(TScriptTextEdit *edit) : QWidget(edit), FEdit(edit) { setObjectName(QStringLiteral("Gutter")); }
    QSize sizeHint() const override { return QSize(FEdit->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { FEdit->PaintGutter(event); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // LineAt gives 0 below the last line, so a click in the empty area is ignored.
        const int line = FEdit->LineAt(int(event->position().y()));
        if (line > 0 && FEdit->OnGutterClick)
            FEdit->OnGutterClick(line, int(event->position().x()));
    }

private:
    TScriptTextEdit *FEdit;
};
} // namespace

// ---------------------------------------------------------------------------------------------

TScriptTextEdit::TScriptTextEdit(const TScriptEditorModel *Model, QWidget *parent)
    : QPlainTextEdit(parent), FModel(Model), FGutter(new TScriptGutter(this))
{
    setObjectName(QStringLiteral("SynEdit1"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
    setViewportMargins(GutterWidth(), 0, 0, 0);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A nonzero dy means the text scrolled, so the gutter's pixels are shifted by the same
        // amount; otherwise only the strip beside the changed rectangle is repainted.
        if (dy)
            FGutter->scroll(0, dy);
        else
            FGutter->update(0, rect.y(), FGutter->width(), rect.height());
    });
}

int TScriptTextEdit::GutterWidth() const
{
    int digits = 1;
    // Counts decimal digits by repeated division: 250 goes to 25 and then 2, which makes three
    // digits.
    for (int max = std::max(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return BookmarkZone + 16 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void TScriptTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    // The gutter is not in a layout, so it has to be placed by hand over the left viewport margin
    // whenever the size changes.
    FGutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

int TScriptTextEdit::LineAt(int y) const
{
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        // The lower edge is excluded, so a y on the border between two lines belongs to the lower
        // one only.
        if (y >= top && y < bottom)
            return block.blockNumber() + 1;
        top = bottom;
        block = block.next();
    }
    return 0;
}

// Runs inside the gutter's paint event, which a QPainter on a widget requires. It steps through
// the blocks with the same arithmetic as LineAt, so a click hits the line drawn there; change both
// together.
void TScriptTextEdit::PaintGutter(QPaintEvent *event)
{
    QPainter p(FGutter);
    p.fillRect(event->rect(), QColor(240, 240, 240));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int h = fontMetrics().height();
    QFont small = font();
    // The floor of 5 also covers a font set in pixels, whose point size Qt reports as -1.
    small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.75));
    small.setBold(true);
    while (block.isValid() && top <= event->rect().bottom()) {
        const int line = block.blockNumber() + 1;
        const int mark = FModel->BookmarkAt(line);
        // Bookmark 0 is valid, so only a negative result means there is none.
        if (mark >= 0) {
            const QRect box(1, top + (h - 12) / 2, BookmarkZone - 3, 12);
            p.setPen(QColor(0, 0, 128));
            p.setBrush(QColor(255, 255, 200));
            p.drawRect(box);
            p.setFont(small);
            p.drawText(box, Qt::AlignCenter, QString::number(mark));
            // The line number below must be drawn in the normal font again.
            p.setFont(font());
        }
        const bool bp = FModel->GetBreakpointIndex(line) >= 0;
        const bool stop = FModel->StopLine == line;
        if (bp || stop) {
            // The stop line wins over a breakpoint on the same line: the dot is blue, not red.
            p.setBrush(stop ? QColor(Qt::blue) : QColor(Qt::red));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRect(BookmarkZone + 1, top + (h - 10) / 2, 10, 10));
        }
        p.setPen(Qt::darkGray);
        // The width left here is the digit space computed in GutterWidth, ending 4 pixels before
        // the gutter's right edge.
        p.drawText(QRect(BookmarkZone + 12, top, FGutter->width() - BookmarkZone - 16, h), Qt::AlignRight,
                   QString::number(line));
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

void TScriptTextEdit::UpdateGutter() { FGutter->update(); }

// Returns the digit 0 to 9 of a Ctrl or Ctrl+Shift combination, or -1. Alt is refused, which also
// leaves out AltGr characters where the platform reports AltGr as Ctrl+Alt.
int TScriptTextEdit::BookmarkDigit(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier))
        return -1;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // With Shift the key is the symbol over the digit; the row's keys by their scan codes.
    static const QString shifted = QStringLiteral(")!@#$%^&*(");
    // The position in the string is the digit, so % gives 5. The bound keeps Qt's special keys,
    // whose codes exceed 16 bits, from being cut down to some unrelated character.
    const int at = key < 0x10000 ? int(shifted.indexOf(QChar(char16_t(key)))) : -1;
    if (at >= 0 && shift)
        return at;
    const quint32 scan = event->nativeScanCode();
    // Catches keyboard layouts whose shifted digits give other symbols: code 10 gives 1, code 18
    // gives 9, and code 19 gives 10 % 10 = 0.
    if (shift && scan >= 10 && scan <= 19)
        return int(scan - 9) % 10;
    return -1;
}

// Offers the key to the handlers in order and stops at the first that takes it. The completion
// handler comes first so that it can claim keys that would otherwise edit the text or move the
// caret.
void TScriptTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnCompletionKey && OnCompletionKey(event))
        return;
    if (event->key() == Qt::Key_Space && event->modifiers().testFlag(Qt::ControlModifier)) {
        if (OnCompletion)
            OnCompletion();
        // The key is consumed even without a handler, so it never reaches the base class.
        return;
    }
    const int digit = BookmarkDigit(event);
    if (digit >= 0 && OnBookmarkKey) {
        // The flag tells the handler whether Shift was held, which separates setting a bookmark
        // from going to it.
        OnBookmarkKey(digit, event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    if ((event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == (Qt::ControlModifier | Qt::ShiftModifier)
        && (event->key() == Qt::Key_I || event->key() == Qt::Key_U) && OnBlockIndent) {
        OnBlockIndent(event->key() == Qt::Key_U);
        return;
    }
    // The base class must insert the dot first, so that the completion handler finds it already in
    // the text before the caret.
    QPlainTextEdit::keyPressEvent(event);
    if (event->text() == QLatin1String(".") && OnCompletion)
        OnCompletion();
}

// ---------------------------------------------------------------------------------------------

TScriptHighlighter::TScriptHighlighter(QTextDocument *doc, Language lang) : QSyntaxHighlighter(doc), FLang(lang) {}

// Only the last suffix counts, in any case: a.b.sql is Sql. An empty name is treated as Pascal,
// and an unknown suffix gets no colouring.
TScriptHighlighter::Language TScriptHighlighter::LanguageOf(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toUpper();
    if (ext == QLatin1String("PAS") || FileName.isEmpty())
        return Pascal;
    if (ext == QLatin1String("SQL"))
        return Sql;
    if (ext == QLatin1String("XML") || ext == QLatin1String("HTML") || ext == QLatin1String("HTM"))
        return Xml;
    if (ext == QLatin1String("INI"))
        return Ini;
    return None;
}

// Qt calls this for each block that needs colouring. A later setFormat replaces an earlier one on
// the same characters, so the order matters: keywords first, then strings, then comments, which
// removes the bold from keywords inside them.
void TScriptHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat keyword;
    keyword.setFontWeight(QFont::Bold);
    QTextCharFormat comment;
    comment.setForeground(QColor(0, 128, 0));
    comment.setFontItalic(true);
    QTextCharFormat str;
    str.setForeground(Qt::blue);
    auto words = [&](const char *const *list, size_t n) {
        // The pattern takes whole words only: end_date is one word and end2 gives no match, so
        // neither shows a bold "end".
        static QRegularExpression word(QStringLiteral("\\b[A-Za-z_]+\\b"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString w = m.captured().toLower();
            for (size_t i = 0; i < n; ++i)
                if (w == QLatin1String(list[i])) {
                    setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
                    break;
                }
        }
    };
    switch (FLang) {
    case Pascal: {
        words(PascalKeywords, std::size(PascalKeywords));
        // A doubled quote inside a literal needs no special case, as 'it''s' matches as two
        // adjacent literals.
        static QRegularExpression quoted(QStringLiteral("'[^']*'"));
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), str);
        }
        // Block comments { } and (* *) may run over lines.
        int start = previousBlockState() == 1 ? 0 : -1;
        int i = 0;
        // The state from an earlier pass must be cleared, or a block whose comment was closed or
        // removed would go on marking the next block as comment.
        setCurrentBlockState(0);
        while (i < text.size()) {
            if (start < 0) {
                if (text.mid(i, 2) == QLatin1String("//")) {
                    setFormat(i, int(text.size()) - i, comment);
                    break;
                }
                if (text[i] == QLatin1Char('{') || text.mid(i, 2) == QLatin1String("(*"))
                    start = i;
                ++i;
                continue;
            }
            if (text[i] == QLatin1Char('}') || text.mid(i, 2) == QLatin1String("*)")) {
                const int end = i + (text[i] == QLatin1Char('}') ? 1 : 2);
                // For the text "x {a} y", start is 2 and end is 5, so three characters including
                // both braces are coloured.
                setFormat(start, end - start, comment);
                start = -1;
                i = end;
                continue;
            }
            ++i;
        }
        if (start >= 0) {
            setFormat(start, int(text.size()) - start, comment);
            // State 1 makes the next block begin inside the comment; Qt recolours the following
            // block when this state changes.
            setCurrentBlockState(1);
        }
        break;
    }
    case Sql: {
        words(SqlKeywords, std::size(SqlKeywords));
        const int c = int(text.indexOf(QLatin1String("--")));
        if (c >= 0)
            setFormat(c, int(text.size()) - c, comment);
        break;
    }
    case Xml: {
        // Matches the opening part with the tag name and the closing bracket separately, so
        // attributes between them stay plain.
        static QRegularExpression tag(QStringLiteral("</?[A-Za-z_][^\\s>/]*|/?>"));
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
        }
        break;
    }
    case Ini: {
        const QString t = text.trimmed();
        // Leading blanks are ignored for the test, but the whole line is coloured from column 0.
        if (t.startsWith(QLatin1Char('[')))
            setFormat(0, int(text.size()), keyword);
        else if (t.startsWith(QLatin1Char(';')))
            setFormat(0, int(text.size()), comment);
        break;
    }
    case None:
        break;
    }
}


// ---------------------------------------------------------------------------------------------

TScriptCompletionList::TScriptCompletionList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("CompletionProposal"));
    // A tool-tip window floats above the editor without taking the keyboard focus, so typing still
    // reaches the editor.
    setWindowFlags(Qt::ToolTip);
    setItemDelegate(new TScriptCompletionDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Rebuilds the list and measures the widest first column, which fixes where the second one starts.
// With first columns of 40 and 65 pixels, FColumn1 is 65 plus two blanks. Bold runs are measured
// in the bold font, as the delegate draws them.
void TScriptCompletionList::SetItems(const std::vector<TScriptCompletionItem> &Items)
{
    clear();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plainFm(font()), boldFm(bold);
    FColumn1 = 0;
    for (const TScriptCompletionItem &i : Items) {
        QString plain;
        int width = 0;
        for (const TCompletionRun &r : ParseCompletionMarkup(i.Shown)) {
            plain += r.Text;
            if (r.Column == 0)
                width += (r.Bold ? boldFm : plainFm).horizontalAdvance(r.Text);
        }
        FColumn1 = std::max(FColumn1, width);
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto *item = new QListWidgetItem(plain, this);
        // Filter matches on this insert text, and the delegate paints from the markup in the next
        // role.
        item->setData(Qt::UserRole, i.Insert);
        item->setData(Qt::UserRole + 1, i.Shown);
    }
    FColumn1 += plainFm.horizontalAdvance(QLatin1Char(' ')) * 2;
}

// Hides the items that do not begin with the prefix, ignoring case; an empty prefix shows them
// all. False means nothing is left to show.
bool TScriptCompletionList::Filter(const QString &Prefix)
{
    int first = -1;
    for (int i = 0; i < count(); ++i) {
        const bool shown = item(i)->data(Qt::UserRole).toString().startsWith(Prefix, Qt::CaseInsensitive);
        item(i)->setHidden(!shown);
        if (shown && first < 0)
            first = i;
    }
    // A current row that is still visible is kept, so the choice does not jump while the prefix
    // grows.
    if (first >= 0 && (!currentItem() || currentItem()->isHidden()))
        setCurrentRow(first);
    return first >= 0;
}

TScriptCompletionDelegate::TScriptCompletionDelegate(TScriptCompletionList *List) : QStyledItemDelegate(List), FList(List) {}

void TScriptCompletionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    QFont plain = option.font, bold = option.font;
    bold.setBold(true);
    // Each column has its own drawing position, so its runs follow one another however the columns
    // alternate in the markup.
    int x[2] = {option.rect.left() + 3, option.rect.left() + 3 + FList->Column1()};
    for (const TCompletionRun &r : ParseCompletionMarkup(index.data(Qt::UserRole + 1).toString())) {
        const QFont &f = r.Bold ? bold : plain;
        painter->setFont(f);
        // On a selected row the markup colours give way to the palette's text colour for
        // highlights.
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : CompletionColor(r.Color));
        int &at = x[r.Column ? 1 : 0];
        const QRect rect(at, option.rect.top(), option.rect.right() - at, option.rect.height());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, r.Text);
        // at is a reference into x, so this moves the position for the column's next run.
        at += QFontMetrics(f).horizontalAdvance(r.Text);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------

TScriptTreeWidget::TScriptTreeWidget(int Tree, QWidget *parent) : QTreeWidget(parent), FTree(Tree), FMenu(new QMenu(this))
{
    ActionExpandAll = FMenu->addAction(QStringLiteral("Развернуть все"), this, &QTreeView::expandAll);
    ActionExpandAll->setObjectName(QStringLiteral("ActionExpandAll"));
    ActionCollapseAll = FMenu->addAction(QStringLiteral("Свернуть все"), this, &QTreeView::collapseAll);
    ActionCollapseAll->setObjectName(QStringLiteral("ActionCollapseAll"));
    ActionSearch = FMenu->addAction(QStringLiteral("Поиск"), this, [this] { ShowSearchInListForm(this); });
    ActionSearch->setObjectName(QStringLiteral("ActionSearchInList"));
    ActionSearch->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    ActionSearch->setShortcutVisibleInContextMenu(true);
}

bool TScriptTreeWidget::event(QEvent *e)
{
    // Ctrl+F in the tree is the tree's search, not the editor's.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier) {
            // Accepting the override makes Qt deliver the combination as an ordinary key press,
            // which keyPressEvent then handles, instead of firing a window shortcut.
            e->accept();
            return true;
        }
    }
    return QTreeWidget::event(e);
}

void TScriptTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        ActionSearch->trigger();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TScriptTreeWidget::contextMenuEvent(QContextMenuEvent *event) { FMenu->popup(event->globalPos()); }

// Finds a node by typed text, replacing the view's own search. The match rule depends on the tree
// and on whether the node is a leaf; when no node matches, the current one stays.
void TScriptTreeWidget::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    // Keys typed within the input interval extend the text; a longer pause starts anew.
    const bool extend = FLastKey.isValid() && FLastKey.elapsed() <= QApplication::keyboardInputInterval();
    // Restarted at each key, so the interval is measured between keystrokes, not from the first
    // one.
    FLastKey.start();
    FTyped = extend ? FTyped + search : search;
    QList<QTreeWidgetItem *> items;
    // Collects all nodes in tree order, including those under collapsed parents.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        items << *it;
    if (items.isEmpty())
        return;
    // A longer text is tried on the current node first; a new one from the next node on.
    int start = int(items.indexOf(currentItem()));
    if (start < 0)
        start = 0;
    else if (!extend)
        ++start;
    for (int n = 0; n < items.size(); ++n) {
        // The remainder wraps round the end: with five nodes and the last one current, a new
        // search starts at 5 % 5 = 0 and tries the current node last.
        QTreeWidgetItem *item = items.at((start + n) % items.size());
        if (TScriptEditorModel::IncrementalMatch(FTree, item->text(0), item->childCount() == 0, FTyped)) {
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }
}
