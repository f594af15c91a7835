#pragma once
// The widgets of the script editor: the text with its gutter (line numbers, breakpoints,
// bookmarks), the highlighter, the completion box that draws the entries' markup, and the trees
// of the function set with incremental search and their context menu.
#include "ScriptEditorModel.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <functional>

class QAction;
class QMenu;

// The editor's text with a gutter: bookmark glyphs, breakpoints and line numbers.
class TScriptTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TScriptTextEdit(const TScriptEditorModel *Model, QWidget *parent = nullptr);
    int GutterWidth() const;
    void PaintGutter(QPaintEvent *event);
    // The line (from 1) at a point of the gutter.
    int LineAt(int y) const;
    void UpdateGutter();
    // The gutter's part where bookmark glyphs stand: x below this.
    static constexpr int BookmarkZone = 14;

    // Ctrl+Space and a typed "." open the completion list (set by the form).
    std::function<void()> OnCompletion;
    // Keys meant for the open completion box; true when it took the key.
    std::function<bool(QKeyEvent *)> OnCompletionKey;
    // A click in the gutter on a line (from 1) at x.
    std::function<void(int Line, int X)> OnGutterClick;
    // Ctrl+Shift+digit (Set) and Ctrl+digit: the bookmark of the digit.
    std::function<void(int Number, bool Set)> OnBookmarkKey;
    // Ctrl+Shift+I (Back false) and Ctrl+Shift+U (Back true).
    std::function<void(bool Back)> OnBlockIndent;

    // The digit of a bookmark key (Ctrl+digit or Ctrl+Shift+digit, the shifted symbols of the
    // digit row included), -1 for other keys.
    static int BookmarkDigit(const QKeyEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const TScriptEditorModel *FModel;
    QWidget *FGutter;
};

// The keywords of a language in bold, comments and strings in their colours: our Pascal
// dialect, and plain keyword lists for SQL, XML and INI files.
class TScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum Language { None, Pascal, Sql, Xml, Ini };
    TScriptHighlighter(QTextDocument *doc, Language lang);
    Language Lang() const { return FLang; }
    // The language of a file by its extension (None for the rest).
    static Language LanguageOf(const QString &FileName);

protected:
    void highlightBlock(const QString &text) override;

private:
    Language FLang;
};

// The completion box: each entry's markup (Qt::UserRole + 1) drawn in its colours, bold and two
// columns; the bare name to insert in Qt::UserRole.
class TScriptCompletionList : public QListWidget
{
    Q_OBJECT
public:
    explicit TScriptCompletionList(QWidget *parent = nullptr);
    // Fills the list; the second column starts after the widest first column.
    void SetItems(const std::vector<TScriptCompletionItem> &Items);
    // Shows only the entries whose name begins with Prefix; false when none is left.
    bool Filter(const QString &Prefix);
    int Column1() const { return FColumn1; }

private:
    int FColumn1 = 0;
};

class TScriptCompletionDelegate : public QStyledItemDelegate
{
public:
    explicit TScriptCompletionDelegate(TScriptCompletionList *List);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TScriptCompletionList *FList;
};

// A tree of the function set: typing searches incrementally by the tree's rule; the context
// menu offers "Развернуть все", "Свернуть все" and "Поиск" (Ctrl+F, the list search window).
class TScriptTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // Tree: 0 functions, 1 classes, 2 types, 3 variables.
    TScriptTreeWidget(int Tree, QWidget *parent = nullptr);
    int Tree() const { return FTree; }
    QMenu *ContextMenu() const { return FMenu; }
    QAction *ActionExpandAll = nullptr, *ActionCollapseAll = nullptr, *ActionSearch = nullptr;
    // The text typed so far in the running incremental search.
    const QString &Typed() const { return FTyped; }
    void keyboardSearch(const QString &search) override;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int FTree;
    QMenu *FMenu;
    QString FTyped;
    QElapsedTimer FLastKey;
};
