#include "ShowEGAISDocsUnit.h"

#include "zvControls.h"
#include "AppIniFile.h"
#include "DataSource.h"
#include "EgaisTransport.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "XmlHighlighter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kDocsSection = QStringLiteral("TShowEGAISDocsForm");

// The search dialog: text with history, direction, case, origin, scope, whole words, expression.
bool askSearch(QWidget *parent, TXmlSearch &s, QStringList &history)
{
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Поиск"));
    auto *l = new QVBoxLayout(&d);
    auto *text = new QComboBox(&d);
    text->setEditable(true);
    text->addItems(history);
    text->setCurrentText(s.Text);
    l->addWidget(text);
    auto box = [&](const QString &caption, bool on) {
        auto *c = new QCheckBox(caption, &d);
        c->setChecked(on);
        l->addWidget(c);
        return c;
    };
    QCheckBox *back = box(QStringLiteral("Искать назад"), s.Backwards);
    QCheckBox *cs = box(QStringLiteral("Учитывать регистр"), s.CaseSensitive);
    QCheckBox *caret = box(QStringLiteral("От курсора"), s.FromCaret);
    QCheckBox *sel = box(QStringLiteral("Только в выделенном"), s.SelectionOnly);
    QCheckBox *words = box(QStringLiteral("Слово целиком"), s.WholeWords);
    QCheckBox *re = box(QStringLiteral("Регулярное выражение"), s.RegExp);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(buttons);
    if (d.exec() != QDialog::Accepted || text->currentText().isEmpty())
        return false;
    s.Text = text->currentText();
    s.Backwards = back->isChecked();
    s.CaseSensitive = cs->isChecked();
    s.FromCaret = caret->isChecked();
    s.SelectionOnly = sel->isChecked();
    s.WholeWords = words->isChecked();
    s.RegExp = re->isChecked();
    history.removeAll(s.Text);
    history.prepend(s.Text);
    return true;
}

} // namespace

// The line-number gutter of the XML pane.
class TXmlGutter : public QWidget
{
public:
    explicit TXmlGutter(TXmlPane *pane) : QWidget(pane), FPane(pane) {}
    QSize sizeHint() const override { return QSize(FPane->LineNumberWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *e) override { FPane->paintGutter(e); }

private:
    TXmlPane *FPane;
};

TXmlPane::TXmlPane(QWidget *parent) : QPlainTextEdit(parent), FGutter(new TXmlGutter(this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);
    HighlightXML(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(LineNumberWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &r, int dy) {
        if (dy)
            FGutter->scroll(0, dy);
        else
            FGutter->update(0, r.y(), FGutter->width(), r.height());
    });
    setViewportMargins(LineNumberWidth(), 0, 0, 0);
}

int TXmlPane::LineNumberWidth() const
{
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TXmlPane::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    FGutter->setGeometry(QRect(cr.left(), cr.top(), LineNumberWidth(), cr.height()));
}

void TXmlPane::paintGutter(QPaintEvent *e)
{
    QPainter p(FGutter);
    p.fillRect(e->rect(), QColor(236, 236, 236));
    p.setPen(Qt::darkGray);
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= e->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= e->rect().top())
            p.drawText(0, top, FGutter->width() - 4, fontMetrics().height(), Qt::AlignRight, QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
    }
}

bool FindInPane(QPlainTextEdit *pane, const TXmlSearch &s)
{
    QTextDocument::FindFlags flags;
    if (s.Backwards)
        flags |= QTextDocument::FindBackward;
    if (s.CaseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (s.WholeWords)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor from = pane->textCursor();
    const QTextCursor selection = from;
    if (!s.FromCaret) {
        from = QTextCursor(pane->document());
        if (s.Backwards)
            from.movePosition(QTextCursor::End);
    } else if (s.SelectionOnly && selection.hasSelection()) {
        from.setPosition(s.Backwards ? selection.selectionEnd() : selection.selectionStart());
    }
    QTextCursor found = s.RegExp ? pane->document()->find(QRegularExpression(s.Text, s.CaseSensitive ? QRegularExpression::NoPatternOption
                                                                                               : QRegularExpression::CaseInsensitiveOption),
                                                          from, flags)
                                 : pane->document()->find(s.Text, from, flags);
    if (!found.isNull() && s.SelectionOnly && selection.hasSelection()
        && (found.selectionStart() < selection.selectionStart() || found.selectionEnd() > selection.selectionEnd()))
        found = QTextCursor();
    if (found.isNull()) {
        QTextCursor c = pane->textCursor();
        c.setPosition(s.Backwards ? c.selectionStart() : c.selectionEnd());
        pane->setTextCursor(c);
        return false;
    }
    pane->setTextCursor(found);
    return true;
}

TShowEGAISDocsForm::TShowEGAISDocsForm(QWidget *parent, const QString &baseUrl) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ShowEGAISDocsForm"));
    setWindowTitle(QStringLiteral("Список документов в ЕГАИС"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    FTransport = std::make_unique<TEgaisTransport>(baseUrl);
    FList = std::make_unique<TEgaisDocList>(*FTransport);
    FList->CreateDataSet();
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [&](QAction *&a, const char *name, const QString &caption, const QString &hint, void (TShowEGAISDocsForm::*slot)()) {
        a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
    };
    act(BtnOpen, "BtnOpen", QStringLiteral("Открыть/обновить"), QStringLiteral("Открыть/обновить"), &TShowEGAISDocsForm::BtnOpenClick);
    act(ToolButton6, "ToolButton6", QStringLiteral("Из файла"), QStringLiteral("Взять данные из файла"), &TShowEGAISDocsForm::ToolButton6Click);
    act(ToolButton5, "ToolButton5", QStringLiteral("Удалить"), QStringLiteral("Удалить запись из транспортного модуля"), &TShowEGAISDocsForm::ToolButton5Click);
    act(ToolButton3, "ToolButton3", QStringLiteral("Сохранить XML"), QStringLiteral("Сохранить выбранный документ в XML-файле"), &TShowEGAISDocsForm::ToolButton3Click);
    act(ToolButton2, "ToolButton2", QStringLiteral("Сохранить всё"), QStringLiteral("Сохранить весь список в zip-файле"), &TShowEGAISDocsForm::ToolButton2Click);
    LabelRecNo = new QLabel(this);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    bar->addWidget(LabelRecNo);
    l->addWidget(bar);
    Splitter = new QSplitter(Qt::Vertical, this);
    Grid = new TzvDBGrid(Splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    const char *const columns[][2] = {{"URL", "Ссылка на документ"}, {"TYPE_DOC", "Тип документа"}, {"ID_EXTERN", "ID документа внешний"},
                                      {"DATE_DOC", "Дата документа"}, {"NUMBER_DOC", "Номер документа"}, {"RecCount", "Записей"},
                                      {"Summary", "Сумма по документу"}};
    int pos = 0;
    for (const auto &c : columns)
        AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos == 0 ? 320 : 110, pos), ++pos;
    Editor = new TXmlPane(Splitter);
    Editor->setObjectName(QStringLiteral("Editor"));
    auto *menu = new QMenu(Editor);
    N1 = menu->addAction(QStringLiteral("Поиск"), this, &TShowEGAISDocsForm::N1Click);
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    N2 = menu->addAction(QStringLiteral("Продолжить поиск"), this, &TShowEGAISDocsForm::N2Click);
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(N1);
    addAction(N2);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) { menu->popup(Editor->mapToGlobal(p)); });
    l->addWidget(Splitter, 1);
    const int h = GetAppIniFile()->ReadInteger(kDocsSection, QStringLiteral("splitter1"), 258);
    Splitter->setSizes({400, qMax(100, h)});
    FList->CDS.AfterScroll = [this](DataSet &) { showCurrent(); };
    FDS->SetDataSet(&FList->CDS);
    auto history = std::make_shared<QStringList>();
    AskSearch = [this, history](TXmlSearch &s) { return askSearch(this, s, *history); };
    AskOpenFile = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileName(this, caption, QString(), filter);
    };
    AskSaveFile = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
}

TShowEGAISDocsForm::~TShowEGAISDocsForm()
{
    GetAppIniFile()->WriteInteger(kDocsSection, QStringLiteral("splitter1"), Editor->height());
    FList->CDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

void TShowEGAISDocsForm::showCurrent()
{
    const MemDataSet &c = FList->CDS;
    LabelRecNo->setText(c.Active() ? QStringLiteral("%1 / %2").arg(c.RecNo()).arg(c.RecordCount()) : QString());
    Editor->setPlainText(FList->CurrentXml());
}

void TShowEGAISDocsForm::BtnOpenClick()
{
    FDS->SetDataSet(nullptr);
    {
        TMyWait wait(QStringLiteral("Идет сбор данных в транспортном модуле ЕГАИС"));
        wait.ShowProgress();
        wait.SHOW();
        FList->Refresh(&wait);
    }
    FDS->SetDataSet(&FList->CDS);
    FList->CDS.First();
    showCurrent();
}

void TShowEGAISDocsForm::ToolButton6Click()
{
    const QString file = AskOpenFile(QString(), QStringLiteral("Файлы CDS,ZIP (*.CDS *.ZIP *.cds *.zip);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    FDS->SetDataSet(nullptr);
    FList->LoadFile(file);
    FDS->SetDataSet(&FList->CDS);
    showCurrent();
}

void TShowEGAISDocsForm::ToolButton5Click()
{
    FList->DeleteCurrent();
    showCurrent();
}

void TShowEGAISDocsForm::ToolButton3Click()
{
    QString file = AskSaveFile(QStringLiteral("Укажите файл для сохранения"), QStringLiteral("XML-файлы (*.xml);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xml");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Editor->toPlainText().toUtf8()) < 0)
        CreateHintE(f.errorString(), QStringLiteral("Ошибка записи файла ") + file);
}

void TShowEGAISDocsForm::ToolButton2Click()
{
    QString file = AskSaveFile(QStringLiteral("Укажите zip-файл для сохранения"), QStringLiteral("Zip-файлы (*.zip);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    TMyWait wait(QStringLiteral("Идет сбор данных в транспортном модуле ЕГАИС"));
    wait.SHOW();
    FList->SaveZip(file);
}

void TShowEGAISDocsForm::search(bool ask)
{
    if (ask) {
        const QTextCursor c = Editor->textCursor();
        if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator)) {
            LastSearch.Text = c.selectedText();
        } else {
            QTextCursor w = c;
            w.select(QTextCursor::WordUnderCursor);
            if (!w.selectedText().isEmpty())
                LastSearch.Text = w.selectedText();
        }
        if (!AskSearch || !AskSearch(LastSearch))
            return;
    } else if (LastSearch.Text.isEmpty()) {
        return;
    }
    TXmlSearch s = LastSearch;
    if (!ask)
        s.FromCaret = true;
    if (!FindInPane(Editor, s)) {
        QApplication::beep();
        CreateHintW(QStringLiteral("Текст '") + s.Text + QStringLiteral("' не найден."));
    }
}

void TShowEGAISDocsForm::N1Click() { search(true); }
void TShowEGAISDocsForm::N2Click() { search(false); }

TShowEGAISDocsForm *ShowEGAISDocs()
{
    TShowEGAISDocsForm *w = nullptr;
    {
        TWaitCursor wc;
        w = new TShowEGAISDocsForm(nullptr);
    }
    AdjustFormStyleToInterface(w);
    w->show();
    w->BtnOpenClick();
    return w;
}
