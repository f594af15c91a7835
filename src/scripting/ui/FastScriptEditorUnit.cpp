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
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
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

const char *const PascalKeywords[] = {
    "and", "array", "as", "begin", "case", "class", "const", "constructor", "div", "do", "downto", "else", "end",
    "except", "finally", "for", "function", "goto", "if", "in", "is", "label", "mod", "nil", "not", "of", "or",
    "procedure", "program", "property", "raise", "record", "repeat", "set", "shl", "shr", "string", "then", "to",
    "try", "type", "unit", "until", "uses", "var", "while", "with", "xor", "true", "false"};
const char *const SqlKeywords[] = {"select", "from", "where", "and", "or", "not", "insert", "into", "values", "update",
                                   "set", "delete", "create", "alter", "drop", "table", "procedure", "trigger", "as",
                                   "begin", "end", "join", "left", "inner", "on", "order", "by", "group", "having",
                                   "null", "is", "in", "returning", "execute", "block", "declare", "variable"};

class TScriptGutter : public QWidget
{
public:
    explicit TScriptGutter(TScriptTextEdit *edit) : QWidget(edit), FEdit(edit) { setObjectName(QStringLiteral("Gutter")); }
    QSize sizeHint() const override { return QSize(FEdit->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { FEdit->PaintGutter(event); }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int line = FEdit->LineAt(int(event->position().y()));
        if (line > 0 && FEdit->OnGutterClick)
            FEdit->OnGutterClick(line);
    }

private:
    TScriptTextEdit *FEdit;
};

QString evaluatedText(const Variant &v)
{
    if (v.isNullOrEmpty())
        return QStringLiteral("Null");
    if (v.type() == Variant::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.type() == Variant::String)
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toString();
}

bool isStoreName(const QString &name)
{
    return !name.isEmpty() && !QDir::isAbsolutePath(name) && !name.startsWith(QLatin1Char('/'));
}
} // namespace

// ---------------------------------------------------------------------------------------------

TScriptTextEdit::TScriptTextEdit(TFastScriptEditorForm *form, QWidget *parent)
    : QPlainTextEdit(parent), FForm(form), FGutter(new TScriptGutter(this))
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
        if (dy)
            FGutter->scroll(0, dy);
        else
            FGutter->update(0, rect.y(), FGutter->width(), rect.height());
    });
}

int TScriptTextEdit::GutterWidth() const
{
    int digits = 1;
    for (int max = std::max(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 24 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void TScriptTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    FGutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

int TScriptTextEdit::LineAt(int y) const
{
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (y >= top && y < bottom)
            return block.blockNumber() + 1;
        top = bottom;
        block = block.next();
    }
    return 0;
}

void TScriptTextEdit::PaintGutter(QPaintEvent *event)
{
    QPainter p(FGutter);
    p.fillRect(event->rect(), QColor(240, 240, 240));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int h = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int line = block.blockNumber() + 1;
        const bool bp = FForm->Model.GetBreakpointIndex(line) >= 0;
        const bool stop = FForm->Model.StopLine == line;
        if (bp || stop) {
            p.setBrush(stop ? QColor(Qt::blue) : QColor(Qt::red));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRect(3, top + (h - 10) / 2, 10, 10));
        }
        p.setPen(Qt::darkGray);
        p.drawText(QRect(16, top, FGutter->width() - 20, h), Qt::AlignRight, QString::number(line));
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

void TScriptTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        if (OnCompletion)
            OnCompletion();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    if (event->text() == QLatin1String(".") && OnCompletion)
        OnCompletion();
}

// ---------------------------------------------------------------------------------------------

TScriptHighlighter::TScriptHighlighter(QTextDocument *doc, Language lang) : QSyntaxHighlighter(doc), FLang(lang) {}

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
        static QRegularExpression quoted(QStringLiteral("'[^']*'"));
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), str);
        }
        // Block comments { } and (* *) may run over lines.
        int start = previousBlockState() == 1 ? 0 : -1;
        int i = 0;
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
                setFormat(start, end - start, comment);
                start = -1;
                i = end;
                continue;
            }
            ++i;
        }
        if (start >= 0) {
            setFormat(start, int(text.size()) - start, comment);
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
        static QRegularExpression tag(QStringLiteral("</?[A-Za-z_][^\\s>/]*|/?>"));
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
        }
        break;
    }
    case Ini: {
        const QString t = text.trimmed();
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

TFastScriptEditorForm::TFastScriptEditorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FastScriptEditorForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1200, 750);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar);

    auto act = [this](QAction *&a, const char *name, const QString &caption, const QString &key, const QString &hint = {}) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        if (!key.isEmpty()) {
            a->setShortcut(QKeySequence(key));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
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
    for (QAction *a : {ActionOpen, ActionSave, ActionSaveAs, ActionCompile, ActionRun, ActionStop, ActionSeeVariables,
                       ActionFind, ActionReplace, ActionToggleBreakpoint, ActionHelp})
        ToolBar->addAction(a);
    ActionStop->setEnabled(false);

    connect(ActionOpenDisk, &QAction::triggered, this, &TFastScriptEditorForm::OpenFromDisk);
    connect(ActionOpenStore, &QAction::triggered, this, &TFastScriptEditorForm::OpenFromStore);
    connect(ActionOpen, &QAction::triggered, this, [this] { OpenFromDisk(); });
    connect(ActionSave, &QAction::triggered, this, [this] { ActionSaveExecute(); });
    connect(ActionSaveDisk, &QAction::triggered, this, [this] { SaveToDisk(); });
    connect(ActionSaveStore, &QAction::triggered, this, [this] { SaveToStore(); });
    connect(ActionSaveAs, &QAction::triggered, this, [this] { SaveToDisk(); });
    connect(ActionCompile, &QAction::triggered, this, &TFastScriptEditorForm::ActionCompileExecute);
    connect(ActionRun, &QAction::triggered, this, &TFastScriptEditorForm::ActionRunExecute);
    connect(ActionStop, &QAction::triggered, this, &TFastScriptEditorForm::ActionStopExecute);
    connect(ActionSeeVariables, &QAction::triggered, this, &TFastScriptEditorForm::ActionSeeVariablesExecute);
    connect(ActionFind, &QAction::triggered, this, [this] { ShowSearchReplaceDialog(false); });
    connect(ActionReplace, &QAction::triggered, this, [this] { ShowSearchReplaceDialog(true); });
    connect(ActionNextFind, &QAction::triggered, this, [this] { DoSearchReplaceText(false, false); });
    connect(ActionToggleBreakpoint, &QAction::triggered, this, &TFastScriptEditorForm::ActionToggleBreakpointExecute);
    connect(ActionHelp, &QAction::triggered, this, &TFastScriptEditorForm::ActionHelpExecute);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter"));
    auto *left = new QSplitter(Qt::Vertical, split);
    left->setObjectName(QStringLiteral("Splitter1"));
    auto *editorBox = new QWidget(left);
    auto *editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    Editor = new TScriptTextEdit(this, editorBox);
    editorLayout->addWidget(Editor, 1);
    LabelChanged = new QLabel(editorBox);
    LabelChanged->setObjectName(QStringLiteral("LabelChanged"));
    editorLayout->addWidget(LabelChanged);
    MemoResult = new QPlainTextEdit(left);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    left->setStretchFactor(0, 4);
    auto *right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("Splitter4"));
    PageControl = new QTabWidget(right);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    auto tree = [this](const char *name, const QString &page) {
        auto *t = new QTreeWidget(PageControl);
        t->setObjectName(QLatin1String(name));
        t->setHeaderHidden(true);
        t->setColumnCount(2);
        PageControl->addTab(t, page);
        return t;
    };
    TreeFunctions = tree("vstFunctions", QStringLiteral("Функции"));
    TreeClasses = tree("vstClasses", QStringLiteral("Классы"));
    TreeVariables = tree("vstVariables", QStringLiteral("Переменные"));
    TreeTypes = tree("vstTypes", QStringLiteral("Типы"));
    MemoComments = new QPlainTextEdit(right);
    MemoComments->setObjectName(QStringLiteral("MemoComments"));
    MemoComments->setReadOnly(true);
    right->setStretchFactor(0, 4);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    CompletionList = new QListWidget(this);
    CompletionList->setObjectName(QStringLiteral("CompletionProposal"));
    CompletionList->setWindowFlags(Qt::ToolTip);
    CompletionList->hide();
    connect(CompletionList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        QTextCursor c = Editor->textCursor();
        c.select(QTextCursor::WordUnderCursor);
        if (c.selectedText() == QLatin1String("."))
            c = Editor->textCursor();
        c.insertText(item->data(Qt::UserRole).toString());
        CompletionList->hide();
    });

    Editor->OnCompletion = [this] { ShowCompletion(); };
    Editor->OnGutterClick = [this](int line) {
        Model.ToggleBreakpoint(line);
        refreshLineMarks();
    };
    // Edits, not the highlighter's formatting, mark the text changed.
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (changed)
            SetChanged(true);
    });

    ChooseOpenFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть файл"), current,
                                            QStringLiteral("Скрипты (*.pas *.cpp *.c *.js *.vbs *.bas *.vb);;HTML (*.htm *.html);;"
                                                           "Формы (*.dfm);;Пакетные файлы (*.bat);;XML (*.xml);;SQL (*.sql);;"
                                                           "INI (*.ini);;Все файлы (*)"));
    };
    ChooseSaveFile = [this](const QString &current) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить файл"), current);
    };
    ChooseStoreFile = [](const QString &folder) { return SelectDBFile(folder); };

    buildTrees();
    Editor->setPlainText(ExampleScript.join(QLatin1Char('\n')));
    FHighlighter = new TScriptHighlighter(Editor->document(), TScriptHighlighter::Pascal);
    SetFileName(QString());
    SetChanged(false);
}

TFastScriptEditorForm::~TFastScriptEditorForm()
{
    if (FPauseLoop)
        FPauseLoop->quit();
}

void TFastScriptEditorForm::SetFileName(const QString &Value)
{
    QString v = Value;
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    FFileName = v;
    setWindowTitle(QStringLiteral("Редактор скрипта: ") + v);
}

void TFastScriptEditorForm::SetChanged(bool Value)
{
    FChanged = Value;
    if (!Value)
        Editor->document()->setModified(false);
    LabelChanged->setText(Value ? QStringLiteral(" Изменен") : QString());
}

void TFastScriptEditorForm::buildTrees()
{
    try {
        Model.SetDescription(DescribeFunctionSet());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    auto fill = [](QTreeWidget *t, const std::vector<TScriptTreeNode> &nodes, bool boldTop) {
        t->clear();
        for (const TScriptTreeNode &n : nodes) {
            auto *item = new QTreeWidgetItem(t, {n.Text, n.Kind});
            item->setData(0, Qt::UserRole, n.Declaration + (n.Description.isEmpty() ? QString() : QStringLiteral("\n\n") + n.Description));
            if (boldTop || !n.Children.empty()) {
                QFont f = item->font(0);
                f.setBold(true);
                item->setFont(0, f);
            }
            for (const TScriptTreeNode &c : n.Children) {
                auto *ci = new QTreeWidgetItem(item, {c.Text, c.Kind});
                ci->setData(0, Qt::UserRole, c.Declaration + (c.Description.isEmpty() ? QString() : QStringLiteral("\n\n") + c.Description));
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
    for (QTreeWidget *t : {TreeFunctions, TreeClasses, TreeVariables, TreeTypes}) {
        connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            MemoComments->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
        });
        const int treeIndex = t == TreeFunctions ? 0 : t == TreeClasses ? 1 : t == TreeTypes ? 2 : 3;
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this, treeIndex](QTreeWidgetItem *item) {
            TScriptTreeNode n{item->text(0), item->text(1), {}, {}, {}};
            Editor->textCursor().insertText(TScriptEditorModel::InsertTextOf(n, treeIndex));
        });
    }
}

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
    Model.ClearBreakpoints();
    refreshLineMarks();
}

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
    const QString f = ChooseOpenFile(FFileName);
    if (!f.isEmpty())
        OpenFile(f);
}

void TFastScriptEditorForm::OpenFromStore()
{
    if (!askSaveChanged())
        return;
    QString folder = QStringLiteral("scripts\\");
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
        SaveToDisk();
        if (!FChanged)
            CreateHint(QStringLiteral("Файл сохранен."));
        return !FChanged;
    }
    std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
    const QByteArray data = Editor->toPlainText().toUtf8();
    if (store && isStoreName(FFileName)) {
        if (auto *direct = dynamic_cast<DbFilesStore *>(store.get()))
            direct->DBFileFromBytes(FFileName, data, dt::Now(), ptZLib);
        else
            store->DBFileFromStrings(FFileName, StringList(Editor->toPlainText().split(QLatin1Char('\n'))), ptZLib, dt::Now());
    } else {
        QFile f(FFileName);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            throw EInOutError(QStringLiteral("Не удалось записать файл ") + FFileName);
    }
    SetChanged(false);
    return true;
}

bool TFastScriptEditorForm::SaveToDisk()
{
    const QString proposed = isStoreName(FFileName) ? FFileName.section(QLatin1Char('\\'), -1) : FFileName;
    const QString f = ChooseSaveFile(proposed);
    if (f.isEmpty())
        return false;
    SetFileName(f);
    return ActionSaveExecute();
}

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
        if (answer.endsWith(QLatin1Char('\\')) || answer.endsWith(QLatin1Char('/'))) {
            CreateHintW(QStringLiteral("Неверно указан файл"));
            continue;
        }
        break;
    }
    SetFileName(TScriptEditorModel::StoreScriptName(answer));
    return ActionSaveExecute();
}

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
        const QString syntax = ScriptSyntaxByName(host.FileName());
        if (!syntax.isEmpty())
            host.SyntaxType = syntax;
    } else {
        host.SetText(Editor->toPlainText());
    }
}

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
    FHost.reset();
    Model.State = TScriptRunState::Idle;
}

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
            FHost->Execute();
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
    setRunning(false);
    Model.State = TScriptRunState::Idle;
    FHost.reset();
    Model.StopLine = -1;
    refreshLineMarks();
}

void TFastScriptEditorForm::RunLine(const QString &Pos)
{
    const int line = Pos.section(QLatin1Char(':'), 0, 0).toInt();
    if (Model.GetBreakpointIndex(line) < 0 || Model.State != TScriptRunState::Running)
        return;
    Model.StopLine = line;
    putCaretAt(line - 1, 0);
    Model.State = TScriptRunState::Paused;
    ActionRun->setEnabled(true);
    refreshLineMarks();
    for (TEvaluateForm *e : findChildren<TEvaluateForm *>())
        e->Calculate();
    QEventLoop loop;
    FPauseLoop = &loop;
    while (Model.State == TScriptRunState::Paused && FHost && FHost->IsRunning())
        loop.exec();
    FPauseLoop = nullptr;
    Model.StopLine = -1;
    refreshLineMarks();
    if (Model.State == TScriptRunState::Running)
        ActionRun->setEnabled(false);
    else if (FHost)
        FHost->Terminate();
}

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
    Model.ToggleBreakpoint(Editor->textCursor().blockNumber() + 1);
    refreshLineMarks();
}

void TFastScriptEditorForm::refreshLineMarks()
{
    // Breakpoint lines white on red, the stop line white on blue.
    QList<QTextEdit::ExtraSelection> marks;
    auto mark = [&](int line, const QColor &back) {
        const QTextBlock b = Editor->document()->findBlockByNumber(line - 1);
        if (!b.isValid())
            return;
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(b);
        sel.format.setBackground(back);
        sel.format.setForeground(Qt::white);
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
}

void TFastScriptEditorForm::ActionHelpExecute() { MemoResult->setPlainText(HelpLines.join(QLatin1Char('\n'))); }

void TFastScriptEditorForm::ShowCompletion()
{
    const QTextCursor c = Editor->textCursor();
    const QString cls = Model.GetParentClassName(Editor->toPlainText(), c.positionInBlock(), c.blockNumber());
    CompletionList->clear();
    static const QRegularExpression markup(QStringLiteral("\\\\(color|column|style)\\{[^}]*\\}"));
    for (const TScriptCompletionItem &i : Model.GetCompletionList(cls)) {
        QString shown = i.Shown;
        auto *item = new QListWidgetItem(shown.replace(markup, QString()), CompletionList);
        item->setData(Qt::UserRole, i.Insert);
        item->setData(Qt::UserRole + 1, i.Shown);
    }
    if (CompletionList->count() == 0)
        return;
    const QRect r = Editor->cursorRect();
    CompletionList->setFixedHeight(20 * CompletionList->fontMetrics().height());
    CompletionList->move(Editor->viewport()->mapToGlobal(r.bottomLeft()));
    CompletionList->setCurrentRow(0);
    CompletionList->show();
}

bool TFastScriptEditorForm::DoSearchReplaceText(bool AReplace, bool ABackwards)
{
    if (SearchText.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (ABackwards)
        flags |= QTextDocument::FindBackward;
    if (SearchCaseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (SearchWholeWords)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor from = SearchFromCaret ? Editor->textCursor() : QTextCursor(Editor->document());
    QTextCursor found = Editor->document()->find(SearchText, from, flags);
    if (found.isNull()) {
        UiPort().Beep();
        CreateHintW(QStringLiteral("Текст ") + SearchText + QStringLiteral(" не найден."));
        QTextCursor c = Editor->textCursor();
        c.setPosition(ABackwards ? c.selectionStart() : c.selectionEnd());
        Editor->setTextCursor(c);
        return false;
    }
    Editor->setTextCursor(found);
    if (AReplace) {
        const int answer = GetConfirm(QStringLiteral("Подтвердите замену"));
        if (answer == 1)
            found.insertText(ReplaceText);
    }
    return true;
}

void TFastScriptEditorForm::ShowSearchReplaceDialog(bool AReplace)
{
    QString text = Editor->textCursor().selectedText();
    if (text.isEmpty()) {
        QTextCursor c = Editor->textCursor();
        c.select(QTextCursor::WordUnderCursor);
        text = c.selectedText();
    }
    if (!text.isEmpty())
        SearchText = text;
    if (!QueryString(SearchText, AReplace ? QStringLiteral("Заменить") : QStringLiteral("Поиск")))
        return;
    if (AReplace && !QueryString(ReplaceText, QStringLiteral("Заменить на")))
        return;
    DoSearchReplaceText(AReplace, false);
}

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

// ---------------------------------------------------------------------------------------------

TEvaluateForm::TEvaluateForm(TFastScriptEditorForm *Editor) : QDialog(Editor, Qt::Tool | Qt::WindowStaysOnTopHint), FEditor(Editor)
{
    setObjectName(QStringLiteral("EvaluateForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Переменные:"));
    auto *layout = new QFormLayout(this);
    EditExpression = new QLineEdit(this);
    EditExpression->setObjectName(QStringLiteral("EditExpression"));
    EditResult = new QLineEdit(this);
    EditResult->setObjectName(QStringLiteral("EditResult"));
    EditResult->setReadOnly(true);
    layout->addRow(QStringLiteral("Переменная/выражение:"), EditExpression);
    layout->addRow(QStringLiteral("Результат:"), EditResult);
    auto *buttons = new QHBoxLayout;
    BtnCalc = new QPushButton(QStringLiteral("Расчет"), this);
    BtnCalc->setObjectName(QStringLiteral("BtnCalc"));
    BtnCalc->setDefault(true);
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    buttons->addStretch(1);
    buttons->addWidget(BtnCalc);
    buttons->addWidget(BtnClose);
    layout->addRow(buttons);
    connect(BtnCalc, &QPushButton::clicked, this, &TEvaluateForm::Calculate);
    connect(EditExpression, &QLineEdit::returnPressed, this, &TEvaluateForm::Calculate);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TEvaluateForm::Calculate()
{
    if (EditExpression->text().isEmpty() || !FEditor || !FEditor->Host())
        return;
    try {
        EditResult->setText(evaluatedText(FEditor->Host()->Evaluate(EditExpression->text())));
    } catch (const Exception &e) {
        EditResult->setText(QStringLiteral("Ошибка: ") + e.message());
    }
}

TFastScriptEditorForm *ShowScriptEditor(const QString &FileName)
{
    auto *form = new TFastScriptEditorForm(nullptr);
    if (!FileName.isEmpty())
        form->OpenFile(FileName);
    form->show();
    return form;
}
