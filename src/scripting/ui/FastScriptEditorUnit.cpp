/*
 * Builds the script editor window and drives loading, saving, compiling, running and pausing of
 * its script. The constructor joins the text widget's hooks to the form's methods and fills the
 * trees whose entries can be inserted into the text. FHost exists for one compile or run, and
 * together with Model.State it decides what a command does. A breakpoint holds the script in a
 * nested event loop inside RunLine; commands change the state first and then quit that loop.
 * Whether a file lives on disk or in the store follows from its name and from whether a store
 * exists.
 */
#include "FastScriptEditorUnit.h"

#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "FunctionSetDescription.h"
#include "IniFile.h"
#include "MyFastScript.h"
#include "QueryDialogs.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvDBFilesInterfaceDialogUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Start text of a new window. The constructor calls SetChanged(false) after loading it, so the
// sample does not count as an edit.
const QStringList ExampleScript{QStringLiteral("// Example"), QString(), QStringLiteral("const "),
                                QStringLiteral("  MyConst  = 1;"), QString(), QStringLiteral("var "),
                                QStringLiteral("  i :integer = 1;"), QStringLiteral("  StrVal :string = 'Hello!';"),
                                QString(), QStringLiteral("begin"), QStringLiteral("  Createhint('Hello, World!');"),
                                QStringLiteral("end.")};

const QStringList HelpLines{
    QStringLiteral("Подсказки по кнопкам:"), QStringLiteral("F1 - вызов данной подсказки"),
    QStringLiteral("Ctrl+Shift+1..Ctrl+Shift+0 - установить закладку 1..9"),
    QStringLiteral("Ctrl+1..Ctrl+0 - переход к закладке 1..0"), QStringLiteral("F9 - выполнить скрипт"),
    QStringLiteral("Ctrl+F9 - компиляция скрипта, проверка синтаксиса"), QStringLiteral("Ctrl+S - сохранить скрипт"),
    QStringLiteral("Ctrl+F - поиск"), QStringLiteral("Ctrl+R - замена текста"), QStringLiteral("F3 - продолжить поиск"),
    QStringLiteral("F5 - установить/удалить точку остановки"), QStringLiteral("Ctrl+Shift+I - отступ блока"),
    QStringLiteral("Ctrl+Shift+U - отступ блока в обратную сторону"),
    QStringLiteral("Ctrl+Space - вызвать список доступных для подстановки функций"),
    QStringLiteral("Ctrl+F7 - посмотреть значение переменной/выражения")};

const QString ScriptFileFilter = QStringLiteral(
    "Скрипты Pascal (*.pas);;Скрипты C++ (*.cpp *.c);;Скрипты JScript (*.js);;Скрипты Basic (*.vbs *.bas *.vb);;"
    "Файлы HTML (*.htm *.html);;Текстовые файлы форм (*.dfm);;Пакетные файлы (*.bat);;Файлы XML (*.xml);;"
    "Файлы SQL (*.sql);;Файлы INI (*.ini);;Все файлы (*)");

// A relative name such as "scripts\a.pas" belongs to the store, while "/home/a.pas" is a disk
// path. An empty name is neither. Loading and saving also check that a store exists, and otherwise
// treat a relative name as a disk file.
bool isStoreName(const QString &name)
{
    return !name.isEmpty() && !QDir::isAbsolutePath(name) && !name.startsWith(QLatin1Char('/'));
}
} // namespace

// ---------------------------------------------------------------------------------------------

TFastScriptEditorForm::TFastScriptEditorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FastScriptEditorForm"));
    // The window deletes itself once a close is accepted, so whoever opens it must not keep a
    // plain pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1200, 750);
    const bool store = bool(GetDBFilesInterface());
    // Read before buildActions, which shows the default items from these settings. A failure is
    // reported and the window opens all the same.
    try {
        IniFile ini(TScriptEditorSettings::FileName());
        // In a constructor and a destructor metaObject() is that of this class, even for a derived
        // object, so reading here and writing in saveSettings use the same name.
        Settings.Read(ini, QLatin1String(metaObject()->className()), store);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar);
    buildActions();

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter1 = new QSplitter(Qt::Vertical, Splitter);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto *editorBox = new QWidget(Splitter1);
    auto *editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    Editor = new TScriptTextEdit(&Model, editorBox);
    editorLayout->addWidget(Editor, 1);
    LabelChanged = new QLabel(editorBox);
    LabelChanged->setObjectName(QStringLiteral("LabelChanged"));
    editorLayout->addWidget(LabelChanged);
    MemoResult = new QPlainTextEdit(Splitter1);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    // The boxes go down to the settings' lower bound.
    MemoResult->setMinimumHeight(30);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter4 = new QSplitter(Qt::Vertical, Splitter);
    Splitter4->setObjectName(QStringLiteral("Splitter4"));
    PageControl = new QTabWidget(Splitter4);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    // Column 0 holds the caption and column 1 the kind; the double click handler reads both back.
    // The number passed is not the tab index: the third tab, for variables, has 3 and the fourth,
    // for types, has 2.
    auto tree = [this](const char *name, int kind, const QString &page) {
        auto *t = new TScriptTreeWidget(kind, PageControl);
        t->setObjectName(QLatin1String(name));
        t->setHeaderHidden(true);
        t->setColumnCount(2);
        PageControl->addTab(t, page);
        return t;
    };
    TreeFunctions = tree("vstFunctions", 0, QStringLiteral("Функции"));
    TreeClasses = tree("vstClasses", 1, QStringLiteral("Классы"));
    TreeVariables = tree("vstVariables", 3, QStringLiteral("Переменные"));
    TreeTypes = tree("vstTypes", 2, QStringLiteral("Типы"));
    MemoComments = new QPlainTextEdit(Splitter4);
    MemoComments->setObjectName(QStringLiteral("MemoComments"));
    MemoComments->setReadOnly(true);
    MemoComments->setMinimumHeight(30);
    Splitter4->setMinimumWidth(30);
    Splitter4->setStretchFactor(0, 1);
    Splitter4->setStretchFactor(1, 0);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    layout->addWidget(Splitter, 1);

    CompletionList = new TScriptCompletionList(this);
    CompletionList->hide();
    // A mouse or keyboard activation in the list itself takes the same way as Enter or Tab pressed
    // in the text.
    connect(CompletionList, &QListWidget::itemActivated, this, [this] { acceptCompletion(); });

    Editor->OnCompletion = [this] { ShowCompletion(); };
    Editor->OnCompletionKey = [this](QKeyEvent *e) { return completionKey(e); };
    Editor->OnGutterClick = [this](int line, int x) {
        // A click on a bookmark glyph removes the bookmark, elsewhere it toggles the breakpoint.
        const int mark = Model.BookmarkAt(line);
        if (mark >= 0 && x < TScriptTextEdit::BookmarkZone)
            Model.ClearBookmark(mark);
        else
            Model.ToggleBreakpoint(line);
        refreshLineMarks();
    };
    Editor->OnBookmarkKey = [this](int number, bool set) { set ? SetBookmark(number) : GotoBookmark(number); };
    Editor->OnBlockIndent = [this](bool back) { BlockIndent(back); };
    // Edits, not the highlighter's formatting, mark the text changed.
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this](bool changed) {
        // Undoing back to the unmodified state sends this signal with false. That is passed over,
        // so the text counts as changed until SetChanged(false) is called.
        if (changed)
            SetChanged(true);
    });
    connect(Editor->document(), &QTextDocument::contentsChange, this, &TFastScriptEditorForm::textChanged);
    connect(Editor, &QPlainTextEdit::cursorPositionChanged, this, &TFastScriptEditorForm::refilterCompletion);
    // The box goes when the focus leaves the text.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus moving into the list itself must not close it, or a click on an item would have
        // nothing to act on.
        if (CompletionList->isVisible() && now != Editor && now != CompletionList)
            CompletionList->hide();
    });

    // An empty result from this or the other two choosers means that the user cancelled, and the
    // callers then leave the file as it is.
    ChooseOpenFile = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть файл"), start, ScriptFileFilter);
    };
    ChooseSaveFile = [this](const QString &start) {
        QFileDialog dialog(this, QStringLiteral("Сохранить файл"), start, ScriptFileFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pas"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
    ChooseStoreFile = [](const QString &folder) { return SelectDBFile(folder); };

    buildTrees();
    Editor->setPlainText(ExampleScript.join(QLatin1Char('\n')));
    // Baseline for textChanged, which works out moved lines from the difference to this count.
    FBlockCount = Editor->document()->blockCount();
    FHighlighter = new TScriptHighlighter(Editor->document(), TScriptHighlighter::Pascal);
    SetFileName(QString());
    SetChanged(false);
}

// Creates the actions, lays out the toolbar and connects everything. It needs Settings to be read
// and ToolBar to exist, but nothing of the text widget until an action is triggered.
void TFastScriptEditorForm::buildActions()
{
    auto act = [this](QAction *&a, const char *name, const QString &caption, const QString &key, const QString &hint = {}) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        if (!key.isEmpty()) {
            a->setShortcut(QKeySequence(key));
            // The key works while the focus is in this form or one of its children, so several
            // editors do not compete for it.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // A shortcut needs its action on a widget. ActionNextFind has no toolbar button and is
        // reached only through this registration.
        addAction(a);
        return a;
    };
    const bool store = bool(GetDBFilesInterface());
    act(ActionOpenDisk, "ActionOpenDisk", QStringLiteral("Открыть скрипт на диске"), {});
    act(ActionOpenStore, "ActionOpenStore", QStringLiteral("Открыть скрипт во внутренней файловой базе"), {});
    act(ActionOpen, "ActionOpen", QStringLiteral("Открыть"), {});
    act(ActionSave, "ActionSave", QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"));
    act(ActionSaveDisk, "ActionSaveDisk", QStringLiteral("Сохранить скрипт на диске"), {});
    act(ActionSaveStore, "ActionSaveStore", QStringLiteral("Сохранить скрипт во внутренней файловой базе"), {});
    act(ActionSaveAs, "ActionSaveAs", QStringLiteral("Сохр.как.."), {}, QStringLiteral("Сохранить как..."));
    act(ActionCompile, "ActionCompile", QStringLiteral("Компилировать"), QStringLiteral("Ctrl+F9"));
    act(ActionRun, "ActionRun", QStringLiteral("Выполнить"), QStringLiteral("F9"));
    act(ActionStop, "ActionStop", QStringLiteral("Остановить"), {}, QStringLiteral("Остановить скрипт"));
    act(ActionSeeVariables, "ActionSeeVariables", QStringLiteral("Переменные"), QStringLiteral("Ctrl+F7"));
    act(ActionFind, "ActionFind", QStringLiteral("Поиск"), QStringLiteral("Ctrl+F"));
    act(ActionReplace, "ActionReplace", QStringLiteral("Заменить"), QStringLiteral("Ctrl+R"));
    act(ActionNextFind, "ActionNextFind", QStringLiteral("Продолжить поиск"), QStringLiteral("F3"));
    act(ActionToggleBreakpoint, "ActionToggleBreakpoint", QString(), QStringLiteral("F5"), QStringLiteral("Точка остановки"));
    act(ActionHelp, "ActionHelp", QStringLiteral("Помощь"), QStringLiteral("F1"));
    ActionOpenStore->setVisible(store);
    ActionSaveStore->setVisible(store);
    // The breakpoint button has no caption: a red dot as in the gutter.
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is turned into an icon.
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QRect(3, 3, 10, 10));
    }
    ActionToggleBreakpoint->setIcon(QIcon(dot));
    // Without the store the disk items stay the defaults.
    if (!store)
        Settings.OpenFileDefault = Settings.SaveFileDefault = true;

    // "Открыть" and "Сохр.как.." run the default item of their drop-down; choosing an item makes
    // it the default, shown in bold.
    auto dropDown = [this](QToolButton *&button, const char *name, QAction *main, QAction *disk, QAction *inStore) {
        auto *menu = new QMenu(this);
        menu->addAction(disk);
        menu->addAction(inStore);
        button = new QToolButton(ToolBar);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(main);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        ToolBar->addWidget(button);
    };
    dropDown(ButtonOpen, "ButtonOpen", ActionOpen, ActionOpenDisk, ActionOpenStore);
    dropDown(ButtonSaveAs, "ButtonSaveAs", ActionSaveAs, ActionSaveDisk, ActionSaveStore);
    // The last toolbar entry at this point is the "Сохр.как.." button, so "Сохранить" lands
    // between the two drop-downs.
    ToolBar->insertAction(ToolBar->actions().last(), ActionSave);
    for (QAction *a : {ActionCompile, ActionRun, ActionStop, ActionSeeVariables, ActionFind, ActionReplace,
                       ActionToggleBreakpoint, ActionHelp})
        ToolBar->addAction(a);
    ActionStop->setEnabled(false);
    markDefaults();

    // A drop-down item runs and becomes its button's default.
    auto item = [this](QAction *a, bool &setting, bool value, std::function<void()> run) {
        // The setting is captured by reference, which holds because it is a field of this form and
        // the connection ends with the form. It is changed before the command runs, so the choice
        // becomes the default even if the dialog is then cancelled.
        connect(a, &QAction::triggered, this, [this, &setting, value, run] {
            setting = value;
            markDefaults();
            run();
        });
    };
    item(ActionOpenDisk, Settings.OpenFileDefault, true, [this] { OpenFromDisk(); });
    item(ActionOpenStore, Settings.OpenFileDefault, false, [this] { OpenFromStore(); });
    item(ActionSaveDisk, Settings.SaveFileDefault, true, [this] { SaveToDisk(); });
    item(ActionSaveStore, Settings.SaveFileDefault, false, [this] { SaveToStore(); });
    connect(ActionOpen, &QAction::triggered, this, &TFastScriptEditorForm::ActionOpenExecute);
    connect(ActionSave, &QAction::triggered, this, [this] { ActionSaveExecute(); });
    connect(ActionSaveAs, &QAction::triggered, this, [this] { ActionSaveAsExecute(); });
    connect(ActionCompile, &QAction::triggered, this, &TFastScriptEditorForm::ActionCompileExecute);
    connect(ActionRun, &QAction::triggered, this, &TFastScriptEditorForm::ActionRunExecute);
    connect(ActionStop, &QAction::triggered, this, &TFastScriptEditorForm::ActionStopExecute);
    connect(ActionSeeVariables, &QAction::triggered, this, &TFastScriptEditorForm::ActionSeeVariablesExecute);
    connect(ActionFind, &QAction::triggered, this, [this] { ShowSearchReplaceDialog(false); });
    connect(ActionReplace, &QAction::triggered, this, [this] { ShowSearchReplaceDialog(true); });
    connect(ActionNextFind, &QAction::triggered, this, [this] { DoSearchReplaceText(false, Search.Backwards); });
    connect(ActionToggleBreakpoint, &QAction::triggered, this, &TFastScriptEditorForm::ActionToggleBreakpointExecute);
    connect(ActionHelp, &QAction::triggered, this, &TFastScriptEditorForm::ActionHelpExecute);
}

// Each pair of items follows one flag and its negation, so exactly one item of each menu is bold.
// Call it after every change of the two flags.
void TFastScriptEditorForm::markDefaults()
{
    auto mark = [](QAction *a, bool isDefault) {
        QFont f = a->font();
        f.setBold(isDefault);
        a->setFont(f);
    };
    mark(ActionOpenDisk, Settings.OpenFileDefault);
    mark(ActionOpenStore, !Settings.OpenFileDefault);
    mark(ActionSaveDisk, Settings.SaveFileDefault);
    mark(ActionSaveStore, !Settings.SaveFileDefault);
}

void TFastScriptEditorForm::ActionOpenExecute()
{
    if (Settings.OpenFileDefault || !GetDBFilesInterface())
        OpenFromDisk();
    else
        OpenFromStore();
}

// Returns whether the text was saved. Without a store the disk is used, whatever the setting says.
bool TFastScriptEditorForm::ActionSaveAsExecute()
{
    if (Settings.SaveFileDefault || !GetDBFilesInterface())
        return SaveToDisk();
    return SaveToStore();
}

TFastScriptEditorForm::~TFastScriptEditorForm()
{
    if (FPauseLoop)
        FPauseLoop->quit();
    // The splitters are child widgets and still exist here; they are deleted later by the base
    // class destructor, after this object's own members.
    saveSettings();
    // The text dies with the children after this object's own members.
    Editor->document()->disconnect(this);
    Editor->disconnect(this);
    // The application object outlives the window, and deleting a focused child can change the
    // focus. Without this the handler could run when the members it reads are gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TFastScriptEditorForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on the first show, when the splitters have their real extents; later shows keep what
    // the user has arranged.
    if (!FSettingsApplied)
        applySettings();
}

void TFastScriptEditorForm::applySettings()
{
    // Also tells saveSettings that the sizes now come from a visible window.
    FSettingsApplied = true;
    auto place = [](QSplitter *s, int total, int second) {
        // The second pane is limited so that the first keeps some room. With a total of 200 and a
        // stored 300, the limit is 170, and a handle of 5 leaves 25 for the first pane; with a
        // total of 1200 the stored 300 stands and the first gets 895.
        second = std::min(second, std::max(30, total - 30));
        s->setSizes({std::max(0, total - second - s->handleWidth()), second});
    };
    place(Splitter, Splitter->width(), Settings.Splitter);
    place(Splitter1, Splitter1->height(), Settings.Splitter1);
    place(Splitter4, Splitter4->height(), Settings.Splitter4);
    CompletionList->setFixedWidth(std::max(100, Settings.CompletionProposalWidth));
}

void TFastScriptEditorForm::saveSettings()
{
    // Only a window that was shown has sizes worth keeping.
    if (!FSettingsApplied)
        return;
    // A collapsed pane reports 0. The earlier value is kept then, so the pane does not come back
    // with no size at the next start.
    auto second = [](QSplitter *s, int kept) { return s->sizes().size() == 2 && s->sizes()[1] > 0 ? s->sizes()[1] : kept; };
    Settings.Splitter = second(Splitter, Settings.Splitter);
    Settings.Splitter1 = second(Splitter1, Settings.Splitter1);
    Settings.Splitter4 = second(Splitter4, Settings.Splitter4);
    Settings.CompletionProposalWidth = CompletionList->width();
    try {
        IniFile ini(TScriptEditorSettings::FileName());
        Settings.Write(ini, QLatin1String(metaObject()->className()));
    } catch (const Exception &) {
        // A settings file that cannot be written keeps its old sizes.
    }
}

// Takes off one pair of enclosing quotes and updates the title. It neither loads nor saves; the
// methods that follow it read FFileName to find their target.
void TFastScriptEditorForm::SetFileName(const QString &Value)
{
    QString v = Value;
    // The length test keeps a name that is a single quote character from matching as both the
    // opening and the closing one.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    FFileName = v;
    setWindowTitle(QStringLiteral("Редактор скрипта: ") + v);
}

void TFastScriptEditorForm::SetChanged(bool Value)
{
    FChanged = Value;
    // The document signals only a switch between unmodified and modified. Unless it is reset here,
    // the first edit after a save would send no signal and the label would stay empty.
    if (!Value)
        Editor->document()->setModified(false);
    LabelChanged->setText(Value ? QStringLiteral(" Изменен") : QString());
}

void TFastScriptEditorForm::buildTrees()
{
    try {
        // If the description cannot be had, the message is shown and the trees are filled from
        // what the model holds.
        Model.SetDescription(DescribeFunctionSet());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    auto fill = [](QTreeWidget *t, const std::vector<TScriptTreeNode> &nodes, bool boldTop) {
        t->clear();
        for (const TScriptTreeNode &n : nodes) {
            auto *item = new QTreeWidgetItem(t, {n.Text, n.Kind});
            // The declaration and, after a blank line, the description travel with the item, so
            // choosing it can fill MemoComments without going back to the model.
            item->setData(0, Qt::UserRole, n.Declaration + (n.Description.isEmpty() ? QString() : QStringLiteral("\n\n") + n.Description));
            if (boldTop || !n.Children.empty()) {
                QFont f = item->font(0);
                f.setBold(true);
                item->setFont(0, f);
            }
            for (const TScriptTreeNode &c : n.Children) {
                auto *ci = new QTreeWidgetItem(item, {c.Text, c.Kind});
                ci->setData(0, Qt::UserRole, c.Declaration + (c.Description.isEmpty() ? QString() : QStringLiteral("\n\n") + c.Description));
                // Functions are blue, procedures navy and events maroon; other kinds keep the dark
                // green set here.
                QColor color = Qt::darkGreen;
                if (c.Kind == QLatin1String("function"))
                    color = Qt::blue;
                else if (c.Kind == QLatin1String("procedure"))
                    color = QColor(0, 0, 128);
                else if (c.Kind == QLatin1String("event"))
                    color = QColor(128, 0, 0);
                ci->setForeground(0, color);
            }
            if (boldTop)
                item->setExpanded(true);
        }
        t->resizeColumnToContents(0);
    };
    fill(TreeFunctions, Model.Functions(), true);
    fill(TreeClasses, Model.Classes(), false);
    fill(TreeVariables, Model.Variables(), false);
    fill(TreeTypes, Model.Types(), false);
    for (TScriptTreeWidget *t : {TreeFunctions, TreeClasses, TreeVariables, TreeTypes}) {
        connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            // The current item is null when the tree loses its selection, which empties the box.
            MemoComments->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
        });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this, t](QTreeWidgetItem *item) {
            // Only caption and kind are restored from the columns; the other fields stay empty.
            // The insertion replaces a selection in the text, if there is one.
            TScriptTreeNode n{item->text(0), item->text(1), {}, {}, {}};
            Editor->textCursor().insertText(TScriptEditorModel::InsertTextOf(n, t->Tree()));
        });
    }
}

// Replaces the text without asking about unsaved changes; the open commands call askSaveChanged
// first. The name is set at the start because the language and the choice between store and disk
// are taken from FFileName. Throws EInOutError when a disk file cannot be opened.
void TFastScriptEditorForm::OpenFile(const QString &pFilename)
{
    SetFileName(pFilename);
    delete FHighlighter;
    const TScriptHighlighter::Language lang = TScriptHighlighter::LanguageOf(FFileName);
    if (lang != TScriptHighlighter::None)
        FHighlighter = new TScriptHighlighter(Editor->document(), lang);
    std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
    QByteArray data;
    if (store && isStoreName(FFileName)) {
        // This store hands out the raw bytes, which leaves the encoding to DecodeSource. Other
        // stores deliver lines of text, which are encoded as UTF-8 to take the same path.
        if (auto *direct = dynamic_cast<DbFilesStore *>(store.get()))
            data = direct->DBFileToBytes(FFileName);
        else {
            StringList lines;
            store->DBFileToStrings(FFileName, lines);
            data = lines.Text().toUtf8();
        }
    } else {
        QFile f(FFileName);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Файл ") + FFileName + QStringLiteral(" не найден"));
        data = f.readAll();
    }
    Editor->setPlainText(TfsScript::DecodeSource(data));
    SetChanged(false);
    // Cleared after the text is set, since the marks belong to line numbers of the former text and
    // have no meaning in the new one.
    Model.ClearBreakpoints();
    Model.ClearBookmarks();
    refreshLineMarks();
}

// Returns true when the caller may drop the current text. Answer 1 saves and passes on whether
// that worked, 5 calls the whole action off, and other answers go on without saving.
bool TFastScriptEditorForm::askSaveChanged()
{
    if (!FChanged)
        return true;
    switch (GetConfirm(QStringLiteral("Файл ") + FFileName + QStringLiteral(" изменен. ") + QLatin1Char('\n')
                           + QStringLiteral("Сохранить перед закрытием?"),
                       QStringLiteral("Стоп!"), QStringLiteral("Да"), QStringLiteral("Не сохранять"))) {
    case 1:
        return ActionSaveExecute();
    case 5:
        return false;
    default:
        return true;
    }
}

void TFastScriptEditorForm::OpenFromDisk()
{
    if (!askSaveChanged())
        return;
    const QString f = ChooseOpenFile(openDialogStart());
    if (f.isEmpty())
        return;
    OpenFile(f);
    // Reached only if OpenFile did not throw, so a file that failed to open does not change the
    // remembered folder.
    Settings.LastScriptPath = QFileInfo(f).absolutePath();
}

// A disk file's own name makes the dialog start beside it; for a store file or an unnamed text the
// last used folder serves.
QString TFastScriptEditorForm::openDialogStart() const
{
    return !FFileName.isEmpty() && !isStoreName(FFileName) ? FFileName : Settings.LastScriptPath;
}

void TFastScriptEditorForm::OpenFromStore()
{
    if (!askSaveChanged())
        return;
    QString folder = QStringLiteral("scripts\\");
    // Start folder for an unnamed text or a disk file. For the store file "scripts\reports\a.pas"
    // the last backslash is at 15 and the first 16 characters, "scripts\reports\", are taken; a
    // name without a backslash gives an empty folder.
    if (isStoreName(FFileName)) {
        const int cut = int(FFileName.lastIndexOf(QLatin1Char('\\')));
        folder = cut < 0 ? QString() : FFileName.left(cut + 1);
    }
    const QString f = ChooseStoreFile(folder);
    if (!f.isEmpty())
        OpenFile(f);
}

bool TFastScriptEditorForm::ActionSaveExecute()
{
    if (FFileName.isEmpty()) {
        // Both ways of saving under a new name set FFileName and then call this method again,
        // which takes it past this branch to the actual writing.
        ActionSaveAsExecute();
        if (!FChanged)
            CreateHint(QStringLiteral("Файл сохранен."));
        return !FChanged;
    }
    std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
    const QByteArray data = Editor->toPlainText().toUtf8();
    if (store && isStoreName(FFileName)) {
        // Mirrors OpenFile: this store takes the UTF-8 bytes as they are, others take the text
        // split into lines.
        if (auto *direct = dynamic_cast<DbFilesStore *>(store.get()))
            direct->DBFileFromBytes(FFileName, data, dt::Now(), ptZLib);
        else
            store->DBFileFromStrings(FFileName, StringList(Editor->toPlainText().split(QLatin1Char('\n'))), ptZLib, dt::Now());
    } else {
        QFile f(FFileName);
        // A write that falls short counts as a failure as well. The exception skips
        // SetChanged(false), so the text remains marked as changed.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            throw EInOutError(QStringLiteral("Не удалось записать файл ") + FFileName);
    }
    SetChanged(false);
    return true;
}

bool TFastScriptEditorForm::SaveToDisk()
{
    QString proposed = FFileName;
    // A store name cannot serve as a disk path, so only its last part is proposed: "scripts\a.pas"
    // with the last folder "/home/u" gives "/home/u/a.pas". An unnamed text proposes just the
    // folder.
    if (FFileName.isEmpty() || isStoreName(FFileName)) {
        const QString name = FFileName.section(QLatin1Char('\\'), -1);
        proposed = Settings.LastScriptPath.isEmpty() || name.isEmpty() ? Settings.LastScriptPath + name
                                                                          : QDir(Settings.LastScriptPath).filePath(name);
    }
    const QString f = ChooseSaveFile(proposed);
    if (f.isEmpty())
        return false;
    // The name has to be set first, because ActionSaveExecute writes to whatever FFileName says.
    SetFileName(f);
    Settings.LastScriptPath = QFileInfo(f).absolutePath();
    return ActionSaveExecute();
}

// Asks until the name is usable or the user cancels. The rejected answer stays in the variable and
// is offered again for correction. A disk file proposes its bare name, without the path.
bool TFastScriptEditorForm::SaveToStore()
{
    QString answer = FFileName.isEmpty() ? QStringLiteral("scripts\\")
                     : isStoreName(FFileName) ? FFileName
                                              : QFileInfo(FFileName).fileName();
    for (;;) {
        if (!QueryString(answer, QStringLiteral("Укажите имя файла вместе с каталогом:")))
            return false;
        if (answer.trimmed().isEmpty()) {
            CreateHintW(QStringLiteral("Не указан файл"));
            continue;
        }
        // A trailing slash or backslash names a folder only, with no file in it.
        if (answer.endsWith(QLatin1Char('\\')) || answer.endsWith(QLatin1Char('/'))) {
            CreateHintW(QStringLiteral("Неверно указан файл"));
            continue;
        }
        break;
    }
    SetFileName(TScriptEditorModel::StoreScriptName(answer));
    return ActionSaveExecute();
}

// Has to come before loadHostText, which reads a named script from its file and not from the
// editor. An unnamed text needs no saving, as it is handed over directly.
bool TFastScriptEditorForm::saveChangedFirst()
{
    if (FChanged && !FFileName.isEmpty())
        return ActionSaveExecute();
    return true;
}

void TFastScriptEditorForm::loadHostText(TMyFastScript &host)
{
    if (!FFileName.isEmpty()) {
        host.LoadFromFile(FFileName);
        // An empty result means that the name tells no language, and the host then keeps the
        // syntax it has.
        const QString syntax = ScriptSyntaxByName(host.FileName());
        if (!syntax.isEmpty())
            host.SyntaxType = syntax;
    } else {
        host.SetText(Editor->toPlainText());
    }
}

// Takes a zero-based line and column. A negative line becomes 0, a line behind the end changes
// nothing, and a column is limited to the line's end: in a line of 10 characters the block length
// is 11, so column 50 becomes 10.
void TFastScriptEditorForm::putCaretAt(int line, int col)
{
    QTextBlock b = Editor->document()->findBlockByNumber(std::max(0, line));
    if (!b.isValid())
        return;
    QTextCursor c(b);
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, std::min(col, b.length() - 1)));
    Editor->setTextCursor(c);
    Editor->setFocus();
}

// In a pause this ends the waiting run instead of compiling: the state leaves Paused, the host is
// told to terminate and the loop in RunLine is released. Otherwise the script is compiled, not
// executed, and an error moves the caret to its place.
void TFastScriptEditorForm::ActionCompileExecute()
{
    if (Model.State == TScriptRunState::Paused) {
        Model.State = TScriptRunState::Stopping;
        if (FHost)
            FHost->Terminate();
        if (FPauseLoop)
            FPauseLoop->quit();
        return;
    }
    // A host that exists means a compile or run further down the call stack is still using it, so
    // a second one must not replace it.
    if (FHost)
        return;
    try {
        saveChangedFirst();
        FHost = std::make_unique<TMyFastScript>(nullptr);
        Model.State = TScriptRunState::Compiling;
        QElapsedTimer t;
        t.start();
        loadHostText(*FHost);
        const bool ok = FHost->Compile();
        if (ok) {
            const QString msg = QStringLiteral("Компиляция прошла успешно. Потрачено ") + QString::number(t.elapsed())
                                + QStringLiteral(" мsec.");
            MemoResult->setPlainText(msg);
            CreateHint(msg);
        } else {
            MemoResult->setPlainText(FHost->GetErrorString());
            CreateHintE(FHost->GetErrorString());
            putCaretAt(FHost->LastError.line, FHost->LastError.column);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
        MemoResult->appendPlainText(QStringLiteral("Ошибка: ") + e.message());
    }
    // Reached after success, a compile error and a caught exception alike; a host left behind
    // would block the next compile or run.
    FHost.reset();
    Model.State = TScriptRunState::Idle;
}

// Commands that load, save or replace text are locked for the length of a run, while searching
// stays possible. RunLine switches ActionRun on again during a pause, where it serves to continue.
void TFastScriptEditorForm::setRunning(bool running)
{
    for (QAction *a : {ActionSave, ActionRun, ActionCompile, ActionOpen, ActionOpenDisk, ActionOpenStore, ActionSaveAs,
                       ActionSaveDisk, ActionSaveStore, ActionReplace})
        a->setEnabled(!running);
    ActionStop->setEnabled(running);
    ActionSeeVariables->setEnabled(true);
}

void TFastScriptEditorForm::ActionRunExecute()
{
    if (Model.State == TScriptRunState::Paused) {
        // Set before the loop is quit: RunLine checks the state when its loop returns and would go
        // on waiting if it were still Paused.
        Model.State = TScriptRunState::Running;
        if (FPauseLoop)
            FPauseLoop->quit();
        return;
    }
    if (FHost)
        return;
    try {
        saveChangedFirst();
        FHost = std::make_unique<TMyFastScript>(nullptr);
        // The line hook is installed only if there are breakpoints at the start. In a run begun
        // without one, a breakpoint set later does not stop the script.
        if (!Model.Breakpoints().isEmpty())
            FHost->OnRunLine = [this](TfsScript *, const QString &, const QString &pos) { RunLine(pos); };
        setRunning(true);
        Model.State = TScriptRunState::Running;
        FHost->Clear();
        loadHostText(*FHost);
        FHost->CheckSelfVariables();
        QElapsedTimer t;
        t.start();
        if (FHost->Compile()) {
            MemoResult->setPlainText(QStringLiteral("Выполнение... "));
            // Does not return until the script ends. Pauses happen inside this call, so the time
            // reported below includes them.
            FHost->Execute();
            // Milliseconds become a fraction of a day, as date formatting expects: 90500 /
            // 86400000 is about 0.001047, shown as 00 hours, 01 minutes and 30.500 seconds.
            MemoResult->appendPlainText(QStringLiteral("...потрачено ")
                                        + FormatDateTime(QStringLiteral("hh часов nn минут ss.zzz сек."),
                                                         double(t.elapsed()) / 86400000.0));
        } else {
            MemoResult->setPlainText(FHost->GetErrorString());
            CreateHintE(FHost->GetErrorString());
            putCaretAt(FHost->LastError.line, FHost->LastError.column);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
        MemoResult->appendPlainText(QStringLiteral("Ошибка: ") + e.message());
    }
    // Common end of each run, whether it finished, was stopped, failed to compile or threw. It
    // unlocks the commands, frees the host and takes away the blue stop line.
    setRunning(false);
    Model.State = TScriptRunState::Idle;
    FHost.reset();
    Model.StopLine = -1;
    refreshLineMarks();
}

// Called by the running script with a position such as "12:3", of which the part before the colon
// is the one-based line. On a breakpoint it does not return until the user goes on or stops, and
// that is what holds the script.
void TFastScriptEditorForm::RunLine(const QString &Pos)
{
    const int line = Pos.section(QLatin1Char(':'), 0, 0).toInt();
    if (Model.GetBreakpointIndex(line) < 0 || Model.State != TScriptRunState::Running)
        return;
    Model.StopLine = line;
    putCaretAt(line - 1, 0);
    // Must be set before the loop starts, since the loop's condition and the meaning of the run
    // command both depend on it.
    Model.State = TScriptRunState::Paused;
    ActionRun->setEnabled(true);
    refreshLineMarks();
    // Open evaluation windows are brought up to date at each stop, while the script stands at this
    // line.
    for (TEvaluateForm *e : findChildren<TEvaluateForm *>())
        e->Calculate();
    QEventLoop loop;
    // Points to a local object, so it is valid only during the pause and is cleared as soon as the
    // loop has ended.
    FPauseLoop = &loop;
    // A quit without a change of state only starts the loop again. Waiting ends when a command
    // changes the state or the host is no longer running.
    while (Model.State == TScriptRunState::Paused && FHost && FHost->IsRunning())
        loop.exec();
    FPauseLoop = nullptr;
    Model.StopLine = -1;
    refreshLineMarks();
    // Running means the user chose to go on, so ActionRun is locked again. Another state means the
    // run is to end, and the host is told so before control returns to it.
    if (Model.State == TScriptRunState::Running)
        ActionRun->setEnabled(false);
    else if (FHost)
        FHost->Terminate();
}

// Only asks the script to end. The host is freed by ActionRunExecute after Execute has returned,
// and in a pause this can happen only once the loop is released too.
void TFastScriptEditorForm::ActionStopExecute()
{
    if (!FHost)
        return;
    Model.State = TScriptRunState::Stopping;
    MemoResult->appendPlainText(QStringLiteral("Остановлено пользователем"));
    FHost->Terminate();
    if (FPauseLoop)
        FPauseLoop->quit();
}

// Opens a further window on each call. Selected text becomes the expression and is evaluated at
// once; without a selection the window waits for input.
void TFastScriptEditorForm::ActionSeeVariablesExecute()
{
    auto *e = new TEvaluateForm(this);
    const QString sel = Editor->textCursor().selectedText();
    e->show();
    if (!sel.isEmpty()) {
        e->EditExpression->setText(sel);
        e->Calculate();
    }
}

void TFastScriptEditorForm::ActionToggleBreakpointExecute()
{
    // Breakpoint lines count from one, block numbers from zero.
    Model.ToggleBreakpoint(Editor->textCursor().blockNumber() + 1);
    refreshLineMarks();
}

// Rebuilds the full set of marks, since setExtraSelections replaces the former list. Call it after
// each change to breakpoints or StopLine.
void TFastScriptEditorForm::refreshLineMarks()
{
    // Breakpoint lines white on red, the stop line white on blue.
    QList<QTextEdit::ExtraSelection> marks;
    auto mark = [&](int line, const QColor &back) {
        const QTextBlock b = Editor->document()->findBlockByNumber(line - 1);
        // A mark behind the end of the text, as after lines were deleted, is passed over.
        if (!b.isValid())
            return;
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(b);
        sel.format.setBackground(back);
        sel.format.setForeground(Qt::white);
        // Colours the entire line although the cursor has no selection.
        sel.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << sel;
    };
    for (int line : Model.Breakpoints())
        if (line != Model.StopLine)
            mark(line, Qt::red);
    if (Model.StopLine > 0)
        mark(Model.StopLine, Qt::blue);
    Editor->setExtraSelections(marks);
    Editor->viewport()->update();
    Editor->UpdateGutter();
}

void TFastScriptEditorForm::ActionHelpExecute() { MemoResult->setPlainText(HelpLines.join(QLatin1Char('\n'))); }

// Returns whether the window may close. With a script still active it asks for a stop and refuses,
// because the run is still on the call stack and uses this form; closing works once the run has
// ended.
bool TFastScriptEditorForm::FormCloseQuery()
{
    if (FHost) {
        ActionStopExecute();
        return false;
    }
    return askSaveChanged();
}

void TFastScriptEditorForm::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Opens an independent top-level window, which deletes itself on closing; the returned pointer is
// valid only until then. An empty name leaves the example text in place, and an error from
// OpenFile reaches the caller.
TFastScriptEditorForm *ShowScriptEditor(const QString &FileName)
{
    auto *form = new TFastScriptEditorForm(nullptr);
    if (!FileName.isEmpty())
        form->OpenFile(FileName);
    form->show();
    return form;
}
