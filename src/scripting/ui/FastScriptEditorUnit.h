#pragma once
// The script editor "Редактор скрипта": a script on disk or in the database file store is
// written, opened, saved, compiled and run; a run stops at breakpoints (F5 or a click in the
// gutter), where the evaluator shows values; the trees on the right show the functions,
// classes, variables and types the registered script modules offer.
//
// Runs use the program's script host on the main thread: at a breakpoint the host's line event
// spins an event loop until "Выполнить" continues or "Остановить" ends the run.
#include "ScriptEditorModel.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TMyFastScript;
class TFastScriptEditorForm;

// The editor's text with a gutter of line numbers and breakpoints.
class TScriptTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TScriptTextEdit(TFastScriptEditorForm *form, QWidget *parent = nullptr);
    int GutterWidth() const;
    void PaintGutter(QPaintEvent *event);
    // The line (from 1) at a point of the gutter.
    int LineAt(int y) const;
    // Ctrl+Space and a typed "." open the completion list (set by the form).
    std::function<void()> OnCompletion;
    // A click in the gutter on a line (from 1).
    std::function<void(int Line)> OnGutterClick;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFastScriptEditorForm *FForm;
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
    QTreeWidget *TreeFunctions = nullptr, *TreeClasses = nullptr, *TreeVariables = nullptr, *TreeTypes = nullptr;
    QToolBar *ToolBar = nullptr;
    QListWidget *CompletionList = nullptr;
    QAction *ActionOpen = nullptr, *ActionOpenDisk = nullptr, *ActionOpenStore = nullptr, *ActionSave = nullptr,
            *ActionSaveAs = nullptr, *ActionSaveDisk = nullptr, *ActionSaveStore = nullptr, *ActionCompile = nullptr,
            *ActionRun = nullptr, *ActionStop = nullptr, *ActionSeeVariables = nullptr, *ActionFind = nullptr,
            *ActionReplace = nullptr, *ActionNextFind = nullptr, *ActionToggleBreakpoint = nullptr, *ActionHelp = nullptr;

    // The dialogs (replaced in tests): a disk file to open or save (empty: cancelled), a store name.
    std::function<QString(const QString &Current)> ChooseOpenFile, ChooseSaveFile, ChooseStoreFile;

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
    // Search: the text from the caret (or the start), forwards or backwards; false when not found.
    bool DoSearchReplaceText(bool AReplace, bool ABackwards);
    void ShowSearchReplaceDialog(bool AReplace);
    QString SearchText, ReplaceText;
    bool SearchCaseSensitive = false, SearchWholeWords = false, SearchFromCaret = true;

    // The completion list at the caret.
    void ShowCompletion();
    // The pause handler of the host's line event (pos "L:C", lines from 1).
    void RunLine(const QString &Pos);

    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TScriptTextEdit;
    void buildTrees();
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
};

// "Переменные:": a variable or expression of the paused or running script of its editor.
class TEvaluateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEvaluateForm(TFastScriptEditorForm *Editor);
    QLineEdit *EditExpression = nullptr;
    QLineEdit *EditResult = nullptr;
    QPushButton *BtnCalc = nullptr, *BtnClose = nullptr;
    // "Расчет": nothing without an expression or without a run.
    void Calculate();

private:
    QPointer<TFastScriptEditorForm> FEditor;
};

// Opens the editor on a file (empty: the example text).
TFastScriptEditorForm *ShowScriptEditor(const QString &FileName = QString());
