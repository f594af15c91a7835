#include "ViewXMLUnit.h"

#include "Exceptions.h"
#include "FileExecute.h"
#include "UiPort.h"
#include "XmlHighlighter.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The search dialog over the viewer's options.
bool askSearch(QWidget *owner, TViewXMLSearch &s)
{
    QDialog d(owner);
    d.setWindowTitle(QStringLiteral("Поиск"));
    auto *l = new QVBoxLayout(&d);
    auto *text = new QComboBox(&d);
    text->setObjectName(QStringLiteral("SearchText"));
    text->setEditable(true);
    text->addItems(s.History);
    text->setCurrentText(s.Text);
    l->addWidget(text);
    auto box = [&](const char *name, const QString &caption, bool value) {
        auto *c = new QCheckBox(caption, &d);
        c->setObjectName(QLatin1String(name));
        c->setChecked(value);
        l->addWidget(c);
        return c;
    };
    QCheckBox *back = box("SearchBackwards", QStringLiteral("Искать назад"), s.Backwards);
    QCheckBox *cs = box("SearchCaseSensitive", QStringLiteral("С учетом регистра"), s.CaseSensitive);
    QCheckBox *caret = box("SearchFromCaret", QStringLiteral("От курсора"), s.FromCaret);
    QCheckBox *sel = box("SearchSelectionOnly", QStringLiteral("Только в выделенном"), s.SelectionOnly);
    QCheckBox *whole = box("SearchWholeWords", QStringLiteral("Слова целиком"), s.WholeWords);
    QCheckBox *re = box("SearchRegExp", QStringLiteral("Регулярное выражение"), s.RegExp);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(buttons);
    if (d.exec() != QDialog::Accepted)
        return false;
    s.Text = text->currentText();
    if (!s.Text.isEmpty() && !s.History.contains(s.Text))
        s.History.prepend(s.Text);
    s.Backwards = back->isChecked();
    s.CaseSensitive = cs->isChecked();
    s.FromCaret = caret->isChecked();
    s.SelectionOnly = sel->isChecked();
    s.WholeWords = whole->isChecked();
    s.RegExp = re->isChecked();
    return true;
}

} // namespace

TViewXMLForm::TViewXMLForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ViewXMLForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Просмотр XML"));
    resize(900, 650);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(ToolBar);
    Editor = new QPlainTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setReadOnly(true);
    Editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Editor->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    HighlightXML(Editor->document());
    layout->addWidget(Editor, 1);

    auto action = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    ActionSave = action("ActionSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить в файле"), {});
    ActionFind = action("ActionFind", QStringLiteral("Поиск"), {}, QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionFindNext = action("ActionFindNext", QStringLiteral("Продолжить поиск"), {}, QKeySequence(Qt::Key_F3));
    ActionClose = action("ActionClose", QStringLiteral("Закрыть"), {}, QKeySequence(Qt::Key_Escape));
    ToolBar->addAction(ActionSave);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(ActionFind);
        menu.addAction(ActionFindNext);
        menu.addAction(ActionClose);
        menu.exec(Editor->mapToGlobal(p));
    });
    connect(ActionSave, &QAction::triggered, this, &TViewXMLForm::SaveExecute);
    connect(ActionFind, &QAction::triggered, this, &TViewXMLForm::FindExecute);
    connect(ActionFindNext, &QAction::triggered, this, &TViewXMLForm::FindNextExecute);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
}

TViewXMLForm *TViewXMLForm::ShowXML(const QString &Text)
{
    auto *f = new TViewXMLForm(nullptr);
    f->Editor->setPlainText(Text);
    f->show();
    return f;
}

void TViewXMLForm::SaveExecute()
{
    QuerySpec spec;
    spec.Kind = TQueryKind::SaveFile;
    spec.Caption = QStringLiteral("Укажите путь и имя файла для сохранения:");
    spec.Filters = {QStringLiteral("XML-файлы (*.xml)"), QStringLiteral("Все файлы (*.*)")};
    spec.DefaultExt = QStringLiteral("xml");
    if (!UiPort().Query(spec) || spec.Text.isEmpty())
        return;
    QFile f(spec.Text);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Editor->toPlainText().toUtf8()) < 0) {
        CreateHintE(QStringLiteral("Не удалось записать файл ") + spec.Text);
        return;
    }
    f.close();
    CreateHint(QStringLiteral("Сохранено в файле: ") + spec.Text, {}, -1, mtCustom);
}

void TViewXMLForm::FindExecute()
{
    if (!askSearch(this, Search))
        return;
    if (!Search.Text.isEmpty()) {
        DoSearch();
        // Later searches go on from where this one stopped.
        Search.FromCaret = true;
    }
}

void TViewXMLForm::FindNextExecute()
{
    if (Search.Text.isEmpty())
        return;
    Search.FromCaret = true;
    DoSearch();
}

bool TViewXMLForm::DoSearch()
{
    QTextDocument *doc = Editor->document();
    QTextCursor current = Editor->textCursor();
    const int selStart = current.selectionStart(), selEnd = current.selectionEnd();
    const bool inSelection = Search.SelectionOnly && current.hasSelection();
    QTextDocument::FindFlags flags;
    if (Search.Backwards)
        flags |= QTextDocument::FindBackward;
    if (Search.CaseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (Search.WholeWords)
        flags |= QTextDocument::FindWholeWords;
    // Where the search starts: the caret, else the start (the end when going backwards), or
    // the edge of the selection being searched.
    QTextCursor from(doc);
    if (inSelection)
        from.setPosition(Search.Backwards ? selEnd : selStart);
    else if (Search.FromCaret)
        from.setPosition(Search.Backwards ? selStart : selEnd);
    else
        from.movePosition(Search.Backwards ? QTextCursor::End : QTextCursor::Start);
    QTextCursor found;
    if (Search.RegExp) {
        QRegularExpression re(Search.Text, Search.CaseSensitive ? QRegularExpression::NoPatternOption
                                                                : QRegularExpression::CaseInsensitiveOption);
        found = doc->find(re, from, flags);
    } else {
        found = doc->find(Search.Text, from, flags);
    }
    if (!found.isNull() && inSelection && (found.selectionStart() < selStart || found.selectionEnd() > selEnd))
        found = QTextCursor();
    if (found.isNull()) {
        QApplication::beep();
        CreateHintW(QStringLiteral("Текст '") + Search.Text + QStringLiteral("' не найден."), {}, 1);
        QTextCursor c = Editor->textCursor();
        c.setPosition(Search.Backwards ? selStart : selEnd);
        Editor->setTextCursor(c);
        return false;
    }
    Editor->setTextCursor(found);
    return true;
}

std::function<void(const QString &)> MDLPOpenSavedFile = [](const QString &file) {
    FileExecute(file, QString(), QFileInfo(file).absolutePath());
};

void MDLPShowOrSaveXML(const QString &Text, bool View, const QString &Folder, const QString &Prefix)
{
    if (View) {
        TViewXMLForm::ShowXML(Text);
        return;
    }
    QString dir = Folder.trimmed();
    if (dir.isEmpty())
        dir = GetTempDir();
    QDir().mkpath(dir);
    const QString name = GetUniqueFileName1(dir, Prefix, QStringLiteral(".xml"), ntNumber);
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(Text.toUtf8()) < 0)
        throw Exception(QStringLiteral("Не удалось записать файл ") + name);
    f.close();
    MDLPOpenSavedFile(name);
}

void MDLPViewChoiceMenu(QWidget *Owner, QAction *Command, QAction *&View, QAction *&File, const char *ViewName,
                        const char *FileName)
{
    auto *menu = new QMenu(Owner);
    auto *group = new QActionGroup(menu);
    View = menu->addAction(QStringLiteral("Показать в окне просмотра XML"));
    View->setObjectName(QLatin1String(ViewName));
    File = menu->addAction(QStringLiteral("Выгрузить во внешний файл"));
    File->setObjectName(QLatin1String(FileName));
    for (QAction *a : {View, File}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    View->setChecked(true);
    Command->setMenu(menu);
}
