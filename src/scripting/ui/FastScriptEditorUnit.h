#pragma once
// The script editor "Редактор скрипта": a script on disk or in the database file store is
// written, opened, saved, compiled and run; a run stops at breakpoints (F5 or a click in the
// gutter), where the evaluator shows values; the trees on the right show the functions,
// classes, variables and types the registered script modules offer. The text has search and
// replace with their dialog, bookmarks (Ctrl+Shift+digit, Ctrl+digit), block indent
// (Ctrl+Shift+I, Ctrl+Shift+U) and completion (Ctrl+Space, "."); the window keeps its sizes and
// the defaults of its Open and Save-as buttons in "scriptEdit.ini".
//
// Runs use the program's script host on the main thread: at a breakpoint the host's line event
// spins an event loop until "Выполнить" continues or "Остановить" ends the run.
#include "EvaluateUnit.h"
#include "ScriptEditorModel.h"
#include "ScriptTextEdit.h"
#include "ScriptTextSearch.h"

#include <QPointer>
#include <QTextCursor>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TMyFastScript;

class TFastScriptEditorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TFastScriptEditorForm(QWidget *parent = nullptr);
    ~TFastScriptEditorForm() override;

    TScriptEditorModel Model;

    QString FileName() const { return FFileName; }
    // Strips one pair of enclosing quotes; sets the caption.
    void SetFileName(const QString &Value);
    bool IsChanged() const { return FChanged; }
    void SetChanged(bool Value);

    // Loads a store name (a relative name, with the store) or a disk file; clears the changed
    // mark and the breakpoints.
    void OpenFile(const QString &pFilename);
    // The host while compiling or running.
    TMyFastScript *Host() const { return FHost.get(); }

    TScriptTextEdit *Editor = nullptr;
    QPlainTextEdit *MemoResult = nullptr;
    QPlainTextEdit *MemoComments = nullptr;
    QLabel *LabelChanged = nullptr;
    QTabWidget *PageControl = nullptr;
    TScriptTreeWidget *TreeFunctions = nullptr, *TreeClasses = nullptr, *TreeVariables = nullptr, *TreeTypes = nullptr;
    QToolBar *ToolBar = nullptr;
    // The drop-down buttons of "Открыть" and "Сохр.как..".
    QToolButton *ButtonOpen = nullptr, *ButtonSaveAs = nullptr;
    QSplitter *Splitter = nullptr, *Splitter1 = nullptr, *Splitter4 = nullptr;
    TScriptCompletionList *CompletionList = nullptr;
    QAction *ActionOpen = nullptr, *ActionOpenDisk = nullptr, *ActionOpenStore = nullptr, *ActionSave = nullptr,
            *ActionSaveAs = nullptr, *ActionSaveDisk = nullptr, *ActionSaveStore = nullptr, *ActionCompile = nullptr,
            *ActionRun = nullptr, *ActionStop = nullptr, *ActionSeeVariables = nullptr, *ActionFind = nullptr,
            *ActionReplace = nullptr, *ActionNextFind = nullptr, *ActionToggleBreakpoint = nullptr, *ActionHelp = nullptr;

    // The dialogs (replaced in tests): a disk file to open or save (empty: cancelled), given the
    // file or folder the dialog starts at; a store name, given the folder.
    std::function<QString(const QString &Current)> ChooseOpenFile, ChooseSaveFile, ChooseStoreFile;

    // The window settings, read when the window is made and written when it is freed.
    TScriptEditorSettings Settings;

    void ActionCompileExecute();
    void ActionRunExecute();
    void ActionStopExecute();
    void ActionSeeVariablesExecute();
    void ActionToggleBreakpointExecute();
    void ActionHelpExecute();
    // "Сохранить"; true when the text is saved afterwards.
    bool ActionSaveExecute();
    bool SaveToDisk();
    bool SaveToStore();
    void OpenFromDisk();
    void OpenFromStore();
    // "Открыть" and "Сохр.как..": the default item of the drop-down (disk unless the store's
    // item was chosen last).
    void ActionOpenExecute();
    bool ActionSaveAsExecute();
    // Search: from the caret (or the scope's start when the dialog said so), forwards or
    // backwards; with AReplace every match in the scope is replaced, each one confirmed when
    // Search.PromptOnReplace. False when nothing was found.
    bool DoSearchReplaceText(bool AReplace, bool ABackwards);
    // The dialog with the last options and, when SearchTextAtCaret, the selection on one line or
    // the word at the caret; OK searches.
    void ShowSearchReplaceDialog(bool AReplace);
    TScriptSearchOptions Search;
    bool SearchTextAtCaret = true;

    // Bookmarks: Ctrl+Shift+digit sets (or removes), Ctrl+digit moves the caret to it.
    void SetBookmark(int Number);
    void GotoBookmark(int Number);
    // Ctrl+Shift+I / Ctrl+Shift+U over the lines of the selection (the caret line without one).
    void BlockIndent(bool Back);

    // The completion list at the caret; typing on narrows it to the names beginning with the
    // word typed, Enter or Tab puts the chosen name in place of that word.
    void ShowCompletion();
    // The pause handler of the host's line event (pos "L:C", lines from 1).
    void RunLine(const QString &Pos);

    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildTrees();
    void buildActions();
    void markDefaults();
    void applySettings();
    void saveSettings();
    bool completionKey(QKeyEvent *event);
    void acceptCompletion();
    void refilterCompletion();
    void textChanged(int position, int removed, int added);
    QString openDialogStart() const;
    void setRunning(bool running);
    bool saveChangedFirst();
    // "Да" (save), "Не сохранять" or "Стоп!": false when the caller must not go on.
    bool askSaveChanged();
    void loadHostText(TMyFastScript &host);
    void putCaretAt(int line, int col);
    void refreshLineMarks();

    QString FFileName;
    bool FChanged = false;
    std::unique_ptr<TMyFastScript> FHost;
    QEventLoop *FPauseLoop = nullptr;
    QPointer<TScriptHighlighter> FHighlighter;
    bool FSettingsApplied = false;
    int FCompletionStart = -1;
    int FBlockCount = 1;
    bool FSearchFromCaret = true;
    QTextCursor FSearchScope; // the selection of "Только в выделенном", kept through edits
};

// Opens the editor on a file (empty: the example text).
TFastScriptEditorForm *ShowScriptEditor(const QString &FileName = QString());
