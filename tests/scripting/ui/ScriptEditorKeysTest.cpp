// The script editor driven by keys and clicks offscreen: the search dialog with its options, F3
// and the history; replacing with the confirmation's answers and undo; bookmarks and block
// indent; the settings file read at opening and written at closing with the drop-down defaults;
// the trees' incremental search and context menu; the completion box drawn in its colours.
// Under a display (QT_QPA_PLATFORM=xcb) the completion test saves
// build/screenshots/scripting_script_editor_completion.png.
#include "FakeDBFiles.h"
#include "FastScriptEditorUnit.h"
#include "IniFile.h"
#include "ModalSteps.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"
#include "SearchInListForm.h"
#include "SearchReplaceDialog.h"
#include "ServiceRegistry.h"
#include "TestDirs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Opens the real script editor window for each test and works it with key presses and mouse
// clicks, as a user would. Modal dialogs block the key press that opens them, so their handlers
// are armed with OnModal beforehand. Outcomes are read from the editor's text and cursor, from its
// model of bookmarks and breakpoints, and from the recording port, which collects hints and beeps.
// Most tests are tables of cases run on one open form, so each case sets the text afresh. The
// settings test instead closes and reopens the form, since the settings file is read at opening
// and written at closing.
const QString Searched = u"Begin x;\n  begin_x := 1;\n  BEGIN y;\n  z := xbegin + begin;\nend."_s;

struct Pos
{
    int line, col;
    bool operator==(const Pos &o) const { return line == o.line && col == o.col; }
};
// GoogleTest finds this by argument-dependent lookup and prints 3:16 in a failure instead of the
// raw bytes of the struct.
void PrintTo(const Pos &p, std::ostream *os) { *os << p.line << ":" << p.col; }

// Holds one editor form and the recording port. The form goes away before the port and the file
// service are taken back, as they must outlast it.
class scripting_ScriptEditorKeys : public ::testing::Test
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    // Becomes null when the form is deleted, so closeForm can run again in TearDown after a test
    // has already closed the form.
    QPointer<TFastScriptEditorForm> form;

    void SetUp() override
    {
        // The settings file is removed before the form opens, so values written by an earlier
        // test's form aren't read here.
        QFile::remove(TScriptEditorSettings::FileName());
        RegisterScriptModules();
        previous = SetUiPort(port);
        open();
    }
    void TearDown() override
    {
        closeForm();
        // Runs after every test, though only the settings test registers the service; left in
        // place, it would change what the next form offers.
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        SetUiPort(previous);
    }
    void open()
    {
        form = new TFastScriptEditorForm(nullptr);
        form->resize(1100, 700);
        form->show();
        form->activateWindow();
        // Shortcuts and focus depend on an active window, so the wait comes before focusing the
        // editor. Tests also call open themselves to reopen the form after writing settings.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->Editor->setFocus();
    }
    void closeForm()
    {
        if (!form)
            return;
        // The changed flag is cleared first, so the form goes away without text marked as unsaved.
        form->SetChanged(false);
        // Deleting the form is also what gets the settings written: the settings test reads the
        // file right after this call.
        delete form;
    }
    // setPlainText drops the undo history, so Ctrl+Z in one case can't reach the text of the case
    // before. The changed flag is cleared, so that a later IsChanged reflects the tested action.
    void setText(const QString &text)
    {
        form->Editor->setPlainText(text);
        form->SetChanged(false);
        moveTo(0, 0);
    }
    int posOf(int line, int col) const { return form->Editor->document()->findBlockByNumber(line).position() + col; }
    void moveTo(int line, int col)
    {
        QTextCursor c(form->Editor->document());
        c.setPosition(posOf(line, col));
        form->Editor->setTextCursor(c);
    }
    // The first point becomes the anchor and the second the caret, so the caret ends at line2,
    // col2. Equal points leave no selection, which the block indent cases use.
    void select(int line1, int col1, int line2, int col2)
    {
        QTextCursor c(form->Editor->document());
        c.setPosition(posOf(line1, col1));
        c.setPosition(posOf(line2, col2), QTextCursor::KeepAnchor);
        form->Editor->setTextCursor(c);
    }
    // Where the found text begins, whichever end the caret is on, so forward and backward searches
    // compare alike. Without a selection it gives the caret.
    Pos selectionStart() const
    {
        const QTextCursor c = form->Editor->textCursor();
        const QTextBlock b = form->Editor->document()->findBlock(c.selectionStart());
        return {b.blockNumber(), c.selectionStart() - b.position()};
    }
    Pos caret() const { return {form->Editor->textCursor().blockNumber(), form->Editor->textCursor().positionInBlock()}; }
    // A key as the user presses it: the window active (after a dialog the activation comes back
    // later) and the widget focused, so the window's shortcuts take it.
    void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        if (QApplication::activeWindow() != w->window()) {
            w->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
        }
        w->setFocus();
        QTest::keyClick(w, k, m);
    }
    // Warnings reach the port as hints, so they are picked out of the PrepareHint records by their
    // type.
    QList<UiRecord> warnings() const
    {
        QList<UiRecord> out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.HintType == mtWarning)
                out << r;
        return out;
    }
    // Answers the replace confirmations in turn, keeping the found texts they showed.
    void answer(QList<TConfirmReplaceDialog::Answer> answers, QStringList *shown)
    {
        if (answers.isEmpty())
            return;
        // Arms a handler for one dialog. The lambda owns a copy of the remaining answers and is
        // mutable so that it can shorten it; shown points into the test and must outlive the last
        // dialog.
        OnModal<TConfirmReplaceDialog>([this, answers, shown](TConfirmReplaceDialog *d) mutable {
            *shown << d->lblConfirmation->text();
            const TConfirmReplaceDialog::Answer a = answers.takeFirst();
            // The next handler is armed before this dialog is answered, because closing it lets
            // the replace go on to the next confirmation. With no answers left, the recursion ends
            // and nothing is armed.
            answer(answers, shown);
            if (a == TConfirmReplaceDialog::Cancel)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                (a == TConfirmReplaceDialog::Yes ? d->btnReplace : a == TConfirmReplaceDialog::No ? d->btnSkip : d->btnReplaceAll)->click();
        });
    }
};
} // namespace

// Each case sets the options in the dialog, collects the match it selects and those F3 gives, then
// presses F3 once more to see how the search ends.
TEST_F(scripting_ScriptEditorKeys, FindDialogOptionsAndF3WalkTheMatches)
{
    struct Case
    {
        const char *name;
        QString search;
        bool caseSensitive, wholeWords, regex, backwards, fromCaret;
        Pos caret;
        Pos selectFrom, selectTo; // a selection before the search ({-1, -1}: none)
        bool selectionOnly;
        QList<Pos> found; // the dialog's search, then one F3 for each further match
    };
    // A negative line marks a case without a selection; the loop tests selectFrom.line for it.
    const Pos none{-1, -1};
    const QList<Case> cases{
        {"any case from the caret", u"begin"_s, false, false, false, false, true, {1, 0}, none, none, false,
         {{1, 2}, {2, 2}, {3, 8}, {3, 16}}},
        {"whole words from the start", u"begin"_s, false, true, false, false, false, {2, 5}, none, none, false,
         {{0, 0}, {2, 2}, {3, 16}}},
        {"letter case", u"begin"_s, true, false, false, false, false, {0, 0}, none, none, false, {{1, 2}, {3, 8}, {3, 16}}},
        {"backwards from the end", u"begin"_s, false, true, false, true, false, {0, 0}, none, none, false,
         {{3, 16}, {2, 2}, {0, 0}}},
        {"expression", u"^\\s*begin"_s, false, false, true, false, false, {0, 0}, none, none, false, {{0, 0}, {1, 0}, {2, 0}}},
        {"in the selection only", u"begin"_s, false, false, false, false, false, {0, 0}, {1, 0}, {3, 0}, true,
         {{1, 2}, {2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setText(Searched);
        moveTo(c.caret.line, c.caret.col);
        if (c.selectFrom.line >= 0)
            select(c.selectFrom.line, c.selectFrom.col, c.selectTo.line, c.selectTo.col);
        // Drops the warnings and beeps of the case before, so that the counts below belong to this
        // case.
        port->Clear();
        OnModal<TSearchReplaceDialog>([&](TSearchReplaceDialog *d) {
            EXPECT_FALSE(d->IsReplace());
            EXPECT_EQ(d->cbReplaceText, nullptr);
            // The box may open already filled, so its text is selected and the typing replaces it.
            d->cbSearchText->lineEdit()->selectAll();
            QTest::keyClicks(d->cbSearchText->lineEdit(), c.search);
            auto set = [](QCheckBox *b, bool on) {
                // A click toggles the box, and the dialog keeps the options of the last search, so
                // it is clicked only when its state differs. The point near the left edge hits the
                // indicator; the middle of a wide check box may lie beyond its label, where clicks
                // do nothing.
                if (b->isChecked() != on)
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
            };
            set(d->cbSearchCaseSensitive, c.caseSensitive);
            set(d->cbSearchWholeWords, c.wholeWords);
            set(d->cbRegularExpression, c.regex);
            set(d->cbSearchFromCursor, c.fromCaret);
            set(d->cbSearchSelectedOnly, c.selectionOnly);
            QTest::mouseClick(c.backwards ? d->rbBackward : d->rbForward, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClick(d->cbSearchText->lineEdit(), Qt::Key_Return);
        });
        key(form->Editor, Qt::Key_F, Qt::ControlModifier);
        // The dialog's own search has already selected the first match, so a case with four
        // matches needs three F3 presses.
        QList<Pos> found{selectionStart()};
        for (int i = 1; i < c.found.size(); ++i) {
            key(form->Editor, Qt::Key_F3);
            found << selectionStart();
        }
        EXPECT_EQ(found, c.found);
        // An expression differs from the text it matches, so the comparison makes sense for plain
        // searches only.
        if (!c.regex) {
            EXPECT_EQ(form->Editor->textCursor().selectedText().compare(c.search, Qt::CaseInsensitive), 0);
        }
        EXPECT_TRUE(warnings().isEmpty());
        // One more: nothing, a beep, the warning, the caret at the end (the start backwards) of the last match.
        const QTextCursor last = form->Editor->textCursor();
        key(form->Editor, Qt::Key_F3);
        // Asserted rather than expected, since the next line reads element 0.
        ASSERT_EQ(warnings().size(), 1);
        EXPECT_EQ(warnings()[0].Text, u"Текст "_s + c.search + u" не найден."_s);
        EXPECT_EQ(port->Records(UiRecord::Beep).size(), 1);
        EXPECT_FALSE(form->Editor->textCursor().hasSelection());
        EXPECT_EQ(form->Editor->textCursor().position(), c.backwards ? last.selectionStart() : last.selectionEnd());
    }
}

TEST_F(scripting_ScriptEditorKeys, FindDialogStartsWithTheLastOptionsTheHistoryAndTheWordAtTheCaret)
{
    setText(u"alpha beta gamma\nbeta\nalpha"_s);
    // Opens the dialog with Ctrl+F, copies out its starting state through the pointers that aren't
    // null, then enters the new search and confirms. The state has to be read before the text and
    // options are overwritten.
    auto search = [&](const QString &text, bool wholeWords, QStringList *history, QString *startText, bool *startWhole) {
        OnModal<TSearchReplaceDialog>([=](TSearchReplaceDialog *d) {
            if (startText)
                *startText = d->cbSearchText->currentText();
            if (startWhole)
                *startWhole = d->cbSearchWholeWords->isChecked();
            if (history) {
                for (int i = 0; i < d->cbSearchText->count(); ++i)
                    *history << d->cbSearchText->itemText(i);
            }
            d->cbSearchText->setEditText(text);
            d->cbSearchWholeWords->setChecked(wholeWords);
            d->btnOK->click();
        });
        key(form->Editor, Qt::Key_F, Qt::ControlModifier);
    };
    QString start;
    moveTo(0, 12); // in "gamma"
    search(u"alpha"_s, true, nullptr, &start, nullptr);
    EXPECT_EQ(start, u"gamma"_s);
    search(u"beta"_s, false, nullptr, nullptr, nullptr);
    // A selection on one line is the text; one over two lines gives the word at the caret.
    select(0, 0, 0, 10);
    // Starts as true, the opposite of the expected value, so a false result must have been read
    // from the dialog.
    bool whole = true;
    QStringList history;
    search(u"alpha"_s, false, &history, &start, &whole);
    EXPECT_EQ(start, u"alpha beta"_s);
    EXPECT_FALSE(whole) << "the last search's options";
    // The newest search comes first. The one just being entered isn't listed yet, because the list
    // is read before the dialog is confirmed.
    EXPECT_EQ(history, (QStringList{u"beta"_s, u"alpha"_s}));
    // The selection runs from within gamma to column 2 of the next line. The caret is at its end,
    // inside beta, so beta is the word offered.
    select(0, 14, 1, 2);
    // The lambda appends to the list, so the entries of the previous call are removed first.
    history.clear();
    search(u"x"_s, false, &history, &start, nullptr);
    EXPECT_EQ(start, u"beta"_s) << "the word at the caret";
    // alpha was searched again and moved to the front; it isn't listed twice.
    EXPECT_EQ(history, (QStringList{u"alpha"_s, u"beta"_s}));
}

// Each case replaces from the caret, answers the confirmations in order and then steps back
// through the undo history.
TEST_F(scripting_ScriptEditorKeys, ReplaceAsksForEachMatchAndUndoesAnAllAtOnce)
{
    struct Case
    {
        const char *name;
        QString search, replace;
        bool regex, prompt, backwards;
        QList<TConfirmReplaceDialog::Answer> answers;
        QString after;
        QStringList undone; // the text after each Ctrl+Z
    };
    using A = TConfirmReplaceDialog;
    const QString text = u"a1 a2\na3 a4 a5"_s;
    // In the first case a1 is replaced, a2 skipped and a3 replaced, and All takes a4 and a5
    // without asking. One Ctrl+Z takes back both replacements made by All, the next one that of
    // a3. In the last case $1 stands for the digit caught by the group, so a3 becomes <3>, and
    // with no questions asked all five replacements are one undo step.
    const QList<Case> cases{
        {"yes, no, yes, all", u"a"_s, u"bb"_s, false, true, false, {A::Yes, A::No, A::Yes, A::All},
         u"bb1 a2\nbb3 bb4 bb5"_s, {u"bb1 a2\nbb3 a4 a5"_s, u"bb1 a2\na3 a4 a5"_s}},
        {"cancel ends it", u"a"_s, u"b"_s, false, true, false, {A::Yes, A::Cancel}, u"b1 a2\na3 a4 a5"_s, {text}},
        {"backwards", u"a"_s, u"c"_s, false, true, true, {A::Yes, A::No, A::Yes, A::Cancel}, u"a1 a2\nc3 a4 c5"_s,
         {u"a1 a2\na3 a4 c5"_s, text}},
        {"no questions: all at once, one undo", u"a(\\d)"_s, u"<$1>"_s, true, false, false, {}, u"<1> <2>\n<3> <4> <5>"_s,
         {text}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setText(text);
        moveTo(c.backwards ? 1 : 0, c.backwards ? 8 : 0);
        QStringList shown;
        OnModal<TSearchReplaceDialog>([&](TSearchReplaceDialog *d) {
            EXPECT_TRUE(d->IsReplace());
            d->cbSearchText->setEditText(c.search);
            d->cbReplaceText->setEditText(c.replace);
            d->cbRegularExpression->setChecked(c.regex);
            d->cbPromptOnReplace->setChecked(c.prompt);
            d->cbSearchFromCursor->setChecked(true);
            (c.backwards ? d->rbBackward : d->rbForward)->setChecked(true);
            // The confirmations open as a result of the click below, so their handler has to be
            // armed first. An empty list arms nothing, which fits the case without questions.
            answer(c.answers, &shown);
            d->btnOK->click();
        });
        key(form->Editor, Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(form->Editor->toPlainText(), c.after);
        // As many confirmations as answers: skipped matches are asked about too, and nothing is
        // asked after All or Cancel.
        EXPECT_EQ(shown.size(), c.answers.size());
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown.first(), u"Заменить это вхождение \"a\"?"_s);
        }
        EXPECT_TRUE(form->IsChanged());
        for (const QString &u : c.undone) {
            key(form->Editor, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(form->Editor->toPlainText(), u);
        }
    }
    // The newest replacement stands first, here that of the last case.
    EXPECT_EQ(form->Search.ReplaceHistory.first(), u"<$1>"_s);
}

TEST_F(scripting_ScriptEditorKeys, BookmarksSetGoFollowLinesAndLeaveByGutterClick)
{
    setText(u"l1\nl2\nl3\nl4\nl5\nl6"_s);
    moveTo(2, 1);
    key(form->Editor, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    moveTo(4, 0);
    // The key a keyboard gives for Ctrl+Shift+2 is the symbol over the digit.
    key(form->Editor, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Model.BookmarkLine(1), 3);
    EXPECT_EQ(form->Model.BookmarkLine(2), 5);
    EXPECT_EQ(form->Editor->toPlainText(), u"l1\nl2\nl3\nl4\nl5\nl6"_s) << "the keys type nothing";
    // Ctrl+digit jumps to column 0 of the line, although the bookmark was set with the caret in
    // column 1.
    key(form->Editor, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(caret(), (Pos{2, 0}));
    key(form->Editor, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(caret(), (Pos{4, 0}));

    // A line typed above moves both; joining it back moves them back.
    moveTo(0, 0);
    key(form->Editor, Qt::Key_Return);
    key(form->Editor, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(caret(), (Pos{3, 0}));
    moveTo(1, 0);
    // Backspace in column 0 joins the line with the one above, taking back the shift.
    key(form->Editor, Qt::Key_Backspace);
    EXPECT_EQ(form->Model.BookmarkLine(1), 3);
    EXPECT_EQ(form->Model.BookmarkLine(2), 5);

    // Ctrl+Shift+1 on its own line removes it.
    moveTo(2, 0);
    key(form->Editor, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    // 0 stands for a bookmark that isn't set, which is unambiguous because lines count from one.
    EXPECT_EQ(form->Model.BookmarkLine(1), 0);
    moveTo(0, 0);
    key(form->Editor, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(caret(), (Pos{0, 0})) << "an unset bookmark goes nowhere";

    // In the gutter: on the glyph the bookmark goes, beside it the breakpoint toggles.
    QWidget *gutter = form->Editor->findChild<QWidget *>(u"Gutter"_s);
    ASSERT_NE(gutter, nullptr);
    const QTextBlock line5 = form->Editor->document()->findBlockByNumber(4);
    const int y = form->Editor->cursorRect(QTextCursor(line5)).center().y();
    // Four pixels past BookmarkZone lies beside the bookmark glyph, so this click reaches the
    // breakpoint; x = 4 further down lies on the glyph.
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(TScriptTextEdit::BookmarkZone + 4, y));
    EXPECT_EQ(form->Model.Breakpoints(), QList<int>{5});
    EXPECT_EQ(form->Model.BookmarkLine(2), 5);
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(4, y));
    EXPECT_EQ(form->Model.BookmarkLine(2), 0);
    EXPECT_EQ(form->Model.Breakpoints(), QList<int>{5}) << "the click on the glyph leaves the breakpoint";
}

TEST_F(scripting_ScriptEditorKeys, BlockIndentKeysShiftTheSelectedLines)
{
    struct Case
    {
        const char *name;
        QString text;
        Pos from, to; // from == to: no selection
        bool back;
        QString after;
        Pos caretAfter;
    };
    const QList<Case> cases{
        {"the selected lines, the empty one left", u"a\nb\n\nc\nd"_s, {1, 1}, {3, 1}, false, u"a\n  b\n\n  c\nd"_s, {3, 3}},
        {"a selection ending at a line's start leaves that line", u"a\nb\nc"_s, {0, 0}, {2, 0}, false, u"  a\n  b\nc"_s,
         {1, 3}},
        {"the caret line without a selection", u"a\nbc"_s, {1, 1}, {1, 1}, false, u"a\n  bc"_s, {1, 3}},
        {"back: a tab, two of three blanks, one blank", u"\tx\n   y\n z\nw"_s, {0, 0}, {3, 1}, true, u"x\n y\nz\nw"_s,
         {3, 1}},
        {"back on the caret line keeps the caret on its letter", u"    if"_s, {0, 5}, {0, 5}, true, u"  if"_s, {0, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setText(c.text);
        select(c.from.line, c.from.col, c.to.line, c.to.col);
        key(form->Editor, c.back ? Qt::Key_U : Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form->Editor->toPlainText(), c.after);
        EXPECT_EQ(caret(), c.caretAfter);
        // A selection stays after the shift, so the keys can be pressed again for a further step;
        // a plain caret must not turn into one.
        EXPECT_EQ(form->Editor->textCursor().hasSelection(), !(c.from == c.to));
        // One Ctrl+Z has to restore all the shifted lines together.
        key(form->Editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(form->Editor->toPlainText(), c.text) << "one undo step";
    }
}

// Goes through three openings of the form: with prepared settings and no store, with the file
// those left behind, and with a store registered. Each closing writes the values the following
// checks read.
TEST_F(scripting_ScriptEditorKeys, SettingsAreReadAtOpeningAndWrittenAtClosing)
{
    QTemporaryDir dir;
    const QString section = u"TFastScriptEditorForm"_s;
    // The form opened by SetUp is closed before the file is prepared; closing it later would write
    // its own settings over these values.
    closeForm();
    {
        IniFile ini(TScriptEditorSettings::FileName());
        ini.WriteInteger(section, u"splitter"_s, 260);
        ini.WriteInteger(section, u"splitter4"_s, 140);
        // Below the lower bound of 30 on purpose, so that the check after opening can see the
        // bound applied.
        ini.WriteInteger(section, u"splitter1"_s, 12);
        ini.WriteString(section, u"lastscriptpath"_s, dir.path());
        ini.WriteInteger(section, u"completionproposalwidth"_s, 500);
        ini.WriteBool(section, u"openfiledefault"_s, false);
        ini.WriteBool(section, u"savefiledefault"_s, false);
    }
    // Without the store the defaults stay on disk.
    open();
    EXPECT_EQ(form->Splitter->sizes().value(1), 260);
    EXPECT_EQ(form->Splitter4->sizes().value(1), 140);
    EXPECT_EQ(form->Splitter1->sizes().value(1), 30) << "read with the lower bound 30";
    // No file service is registered yet, so the store item isn't offered.
    EXPECT_FALSE(form->ActionOpenStore->isVisible());
    QString started;
    // The hook takes the place of the file dialog: it notes the folder proposed and picks no file,
    // so no modal window opens.
    form->ChooseOpenFile = [&](const QString &start) {
        started = start;
        return QString();
    };
    QTest::mouseClick(form->ButtonOpen, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(started, dir.path()) << "the open dialog starts at the last folder";

    // Opening a file remembers its folder; moved splitters are kept.
    QDir(dir.path()).mkpath(u"sub"_s);
    const QString file = dir.filePath(u"sub/a.pas"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("begin end.");
    f.close();
    form->ChooseOpenFile = [&](const QString &) { return file; };
    form->ActionOpen->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), u"begin end."_s);
    auto moveSplitter = [](QSplitter *s, int second) {
        // The two sizes must add up to the present total, otherwise Qt would spread the difference
        // and the second pane would miss the wanted size.
        const int total = s->sizes().value(0) + s->sizes().value(1);
        s->setSizes({total - second, second});
    };
    moveSplitter(form->Splitter, 300);
    moveSplitter(form->Splitter1, 110);
    closeForm();
    {
        IniFile ini(TScriptEditorSettings::FileName());
        EXPECT_EQ(ini.ReadInteger(section, u"splitter"_s, 0), 300);
        EXPECT_EQ(ini.ReadInteger(section, u"splitter1"_s, 0), 110);
        // The splitter that wasn't moved and the completion width come back as they were read, so
        // closing keeps values the user didn't touch.
        EXPECT_EQ(ini.ReadInteger(section, u"splitter4"_s, 0), 140);
        EXPECT_EQ(ini.ReadString(section, u"lastscriptpath"_s, {}), dir.filePath(u"sub"_s));
        EXPECT_EQ(ini.ReadInteger(section, u"completionproposalwidth"_s, 0), 500);
        // It was false when the form opened; opening a file from disk has made the disk item the
        // default.
        EXPECT_TRUE(ini.ReadBool(section, u"openfiledefault"_s, false));
        // Put back to false, which selects the store item, so the next opening starts from known
        // defaults.
        ini.WriteBool(section, u"openfiledefault"_s, false);
        ini.WriteBool(section, u"savefiledefault"_s, false);
    }

    // With the store: its items are the defaults as written; choosing the disk item of "Сохр.как.."
    // makes it the default, shown in bold, and it is written at closing.
    auto store = std::make_shared<FakeDBFiles>();
    // Registered before open, after which the store items must be visible. The form opened earlier
    // had no service and hid them.
    ServiceRegistry::instance().Register<IDBFilesInterface>(store);
    open();
    EXPECT_TRUE(form->ActionOpenStore->isVisible());
    EXPECT_TRUE(form->ActionOpenStore->font().bold());
    EXPECT_FALSE(form->ActionOpenDisk->font().bold());
    QString storeFolder;
    form->ChooseStoreFile = [&](const QString &folder) {
        storeFolder = folder;
        return QString();
    };
    form->ActionOpen->trigger();
    EXPECT_EQ(storeFolder, u"scripts\\"_s) << "the Open button runs the store item";
    QString proposed;
    form->ChooseSaveFile = [&](const QString &p) {
        proposed = p;
        return dir.filePath(u"b.pas"_s);
    };
    // The first item of the menu is the disk one. Triggering it saves the file and also makes it
    // the default for saving.
    form->ButtonSaveAs->menu()->actions().value(0)->trigger();
    EXPECT_EQ(proposed, dir.filePath(u"sub"_s)) << "a new text is proposed in the last folder";
    EXPECT_TRUE(QFile::exists(dir.filePath(u"b.pas"_s)));
    EXPECT_TRUE(form->ActionSaveDisk->font().bold());
    EXPECT_FALSE(form->ActionSaveStore->font().bold());
    closeForm();
    IniFile ini(TScriptEditorSettings::FileName());
    // Saving to disk changes the default for saving only; opening still goes to the store.
    EXPECT_FALSE(ini.ReadBool(section, u"openfiledefault"_s, true));
    EXPECT_TRUE(ini.ReadBool(section, u"savefiledefault"_s, false));
    // The folder follows the last file used: b.pas was saved one level above sub.
    EXPECT_EQ(ini.ReadString(section, u"lastscriptpath"_s, {}), dir.path());
}

TEST_F(scripting_ScriptEditorKeys, TreesSearchAsTypedAndOfferTheirMenu)
{
    struct Case
    {
        TScriptTreeWidget *tree;
        const char *name;
    };
    const QList<Case> trees{{form->TreeFunctions, "functions"},
                            {form->TreeClasses, "classes"},
                            {form->TreeTypes, "types"},
                            {form->TreeVariables, "variables"}};
    for (const Case &c : trees) {
        SCOPED_TRACE(c.name);
        TScriptTreeWidget *tree = c.tree;
        // The page of the tree has to be the current one, as a widget on a hidden page can't take
        // the focus.
        form->PageControl->setCurrentWidget(tree);
        tree->setFocus();
        // The text to type: from a leaf of the tree's last top node (its middle for the trees
        // that search inside the text).
        QTreeWidgetItem *top = tree->topLevelItem(tree->topLevelItemCount() - 1);
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem *target = top->childCount() ? top->child(top->childCount() - 1) : top;
        // Trees numbered 2 and up match anywhere in the text, the others at its beginning.
        const bool inside = tree->Tree() >= 2;
        // For a text such as TStringList the first kind types four letters from the second on,
        // "Stri", and the other kind the first five, "TStri".
        const QString typed = inside ? target->text(0).mid(1, 4) : target->text(0).left(5);
        // Starts from the first node, so the search has to move to a match by itself.
        tree->setCurrentItem(tree->topLevelItem(0));
        // Waits a little longer than the type-ahead interval, so the letters below start a new
        // search text instead of adding to an older one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(tree, typed.toLower());
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->Typed(), typed.toLower());
        const QString now = tree->currentItem()->text(0);
        // Several entries may match the typed part, so the test asks for a matching item and not
        // for the exact target. The letters were typed in lower case, so the match must ignore
        // case.
        EXPECT_TRUE(inside ? now.contains(typed, Qt::CaseInsensitive) : now.startsWith(typed, Qt::CaseInsensitive))
            << now.toStdString();
        if (tree->Tree() == 0) {
            EXPECT_EQ(tree->currentItem()->childCount(), 0) << "functions: leaves only";
        }

        tree->ActionCollapseAll->trigger();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            EXPECT_FALSE(tree->topLevelItem(i)->isExpanded());
        }
        tree->ActionExpandAll->trigger();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->childCount()) {
                EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
            }
    }
    EXPECT_EQ(form->TreeClasses->ContextMenu()->actions().size(), 3);
    EXPECT_EQ(form->TreeClasses->ContextMenu()->actions().value(0)->text(), u"Развернуть все"_s);
    EXPECT_EQ(form->TreeClasses->ContextMenu()->actions().value(1)->text(), u"Свернуть все"_s);
    EXPECT_EQ(form->TreeClasses->ContextMenu()->actions().value(2)->text(), u"Поиск"_s);

    // Ctrl+F in a tree opens the list search over it, not the editor's search dialog.
    QTimer guard;
    // A modal dialog would keep the key press below from returning and hang the test. This timer
    // fires inside that dialog's loop after three seconds, records the failure and closes the
    // dialog; otherwise it dies with the test.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a modal dialog opened";
            d->reject();
        }
    });
    guard.start(3000);
    form->PageControl->setCurrentWidget(form->TreeClasses);
    form->TreeClasses->setFocus();
    form->TreeClasses->setCurrentItem(form->TreeClasses->topLevelItem(0));
    key(form->TreeClasses, Qt::Key_F, Qt::ControlModifier);
    // The list search is created as a child of the tree and isn't modal, so it can be used right
    // after the key press.
    auto *search = form->TreeClasses->findChild<TSearchInListForm *>();
    ASSERT_NE(search, nullptr);
    search->EditSearch->setText(u"TStringList"_s);
    search->ButtonSearch->click();
    ASSERT_NE(form->TreeClasses->currentItem(), nullptr);
    EXPECT_TRUE(form->TreeClasses->currentItem()->text(0).contains(u"TStringList"_s, Qt::CaseInsensitive));
    search->close();
}

TEST_F(scripting_ScriptEditorKeys, CompletionBoxDrawsItsColoursAndNarrowsAsTyped)
{
    setText(u"var\n  sl: TStringList;\nbegin\n  sl\nend."_s);
    // Column 4 is just behind sl, a declared TStringList, so the dot typed next asks for the
    // members of that class.
    moveTo(3, 4);
    QTest::keyClicks(form->Editor, u"."_s);
    TScriptCompletionList *list = form->CompletionList;
    ASSERT_TRUE(list->isVisible());
    const int all = list->count();
    ASSERT_GT(all, 5);
    EXPECT_EQ(list->width(), form->Settings.CompletionProposalWidth);

    // The box as drawn holds the markup's colours.
    const QImage picture = list->grab().toImage();
    QSet<QRgb> colours;
    // Every pixel is read, because the strokes of the text are thin and sampling could miss a
    // colour. The mask drops the alpha byte, so only red, green and blue are compared.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y) & 0xFFFFFF);
    auto has = [&](const char *name) { return colours.contains(CompletionColor(QLatin1String(name)).rgb() & 0xFFFFFF); };
    EXPECT_TRUE(has("clGreen"));
    EXPECT_TRUE(has("clBlack"));
    EXPECT_TRUE(has("clNavy") || has("clBlue"));

    // Typing narrows the list, Down moves, Enter puts the name in place of the typed part.
    QTest::keyClicks(form->Editor, u"ad"_s);
    ASSERT_TRUE(list->isVisible());
    QStringList shown;
    // Narrowing hides items and leaves them in the list, so hidden ones are skipped. The name
    // itself is kept under UserRole, apart from the drawn markup.
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            shown << list->item(i)->data(Qt::UserRole).toString();
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &s : shown) {
        EXPECT_TRUE(s.startsWith(u"ad"_s, Qt::CaseInsensitive)) << s.toStdString();
    }
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"xcb"_s) {
        // The box is a window of its own and is missing from the form's picture, so it is painted
        // over it at its screen position mapped into the form.
        QImage screen = form->grab().toImage();
        QPainter p(&screen);
        p.drawPixmap(form->mapFromGlobal(list->pos()), list->grab());
        p.end();
        const QString dir = vex::test::BinaryDir() + u"/screenshots"_s;
        QDir().mkpath(dir);
        EXPECT_TRUE(screen.save(dir + u"/scripting_script_editor_completion.png"_s));
    }
    // Read before Enter, which closes the list.
    const QString chosen = list->currentItem()->data(Qt::UserRole).toString();
    key(form->Editor, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    // The chosen name replaces the typed "ad"; if it were added behind it, the line would read
    // "sl.ad" followed by the name.
    EXPECT_EQ(form->Editor->document()->findBlockByNumber(3).text(), u"  sl."_s + chosen);

    // Escape closes it; Ctrl+Space opens it again with every name; typing a blank closes it.
    key(form->Editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(list->isVisible());
    key(form->Editor, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(form->Editor->document()->findBlockByNumber(3).text(), u"  sl."_s + chosen);
    // The start of the last line has no object in front of the caret, so the list opened there
    // must be longer than the one for sl.
    moveTo(4, 0);
    key(form->Editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(list->isVisible());
    EXPECT_GT(list->count(), all) << "without an object every name";
    QTest::keyClicks(form->Editor, u" "_s);
    EXPECT_FALSE(list->isVisible());
}
