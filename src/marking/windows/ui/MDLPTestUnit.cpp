/*
 * A manual console for sending requests to the service and reading the answers. Each button takes
 * a snapshot of the fields with session(), runs one method of the resulting MdlpTestSession and
 * shows its Result through finish(). While it runs, the session writes to and reads from the log
 * pane through callbacks. The constructor builds three splitter panes for query, answer and log
 * and restores their sizes, which closeEvent saves.
 */
#include "MDLPTestUnit.h"

#include "AppIniFile.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FileExecute.h"
#include "Formatting.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarksListForm.h"
#include "ToolbarHelperUnit.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The label keeps its natural height, while the memo has stretch 1 and takes the spare height of
// its pane.
QPlainTextEdit *titledMemo(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &title)
{
    layout->addWidget(new QLabel(title, parent));
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    layout->addWidget(m, 1);
    return m;
}
} // namespace

TMDLPTestForm::TMDLPTestForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("МДЛП API тест"), 900, 650, ToolBar1);
    BtnCreateConnect = MarkingToolAction(ToolBar1, "BtnCreateConnect", QStringLiteral("Подключение"),
                                  QStringLiteral("Подключиться к МДЛП, создать токен. Если токен уже есть, то будет создан новый принудительно."));
    BtnTestConnect = MarkingToolAction(ToolBar1, "BtnTestConnect", QStringLiteral("Проверить"),
                                QStringLiteral("Проверить подключение, проверить текущий токен"));
    BtnCloseConnect = MarkingToolAction(ToolBar1, "BtnCloseConnect", QStringLiteral("Отключиться"),
                                 QStringLiteral("Отключиться от MDLP, закрыть токен"));

    SplitterMain = new QSplitter(Qt::Vertical, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    layout->addWidget(SplitterMain, 1);

    PanelQuery = new QWidget(SplitterMain);
    PanelQuery->setObjectName(QStringLiteral("PanelQuery"));
    auto *ql = new QVBoxLayout(PanelQuery);
    ToolBar2 = new QToolBar(PanelQuery);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ql->addWidget(ToolBar2);
    ToolButton3 = MarkingToolAction(ToolBar2, "ToolButton3", QStringLiteral("Выполнить"), QStringLiteral("Выполнить запрос/отправить данные"));
    ToolButton1 = MarkingToolAction(ToolBar2, "ToolButton1", QStringLiteral("Документ"), QStringLiteral("Отправить документ"));
    BtnOpenLog = MarkingToolAction(ToolBar2, "BtnOpenLog", QStringLiteral("..."), QStringLiteral("Открыть каталог логов"));
    auto *grid = new QGridLayout;
    ql->addLayout(grid);
    auto row = [this, grid](QWidget *w, const QString &label) {
        // The row number is taken once, before anything is added: adding the field raises
        // rowCount, and a second call would put the label one row lower.
        const int r = grid->rowCount();
        grid->addWidget(w, r, 0);
        grid->addWidget(new QLabel(label, PanelQuery), r, 1);
    };
    EditMainOrg = new QComboBox(PanelQuery);
    EditMainOrg->setObjectName(QStringLiteral("EditMainOrg"));
    row(EditMainOrg, QStringLiteral("- наша организация"));
    EditMethod = new QComboBox(PanelQuery);
    EditMethod->setObjectName(QStringLiteral("EditMethod"));
    // The listed paths are only suggestions. Any other path can be typed, which is why session()
    // reads the current text and not the index.
    EditMethod->setEditable(true);
    for (const char *p : MdlpTestPaths)
        EditMethod->addItem(QLatin1String(p));
    EditMethod->setCurrentIndex(0);
    EditMethod->setMinimumWidth(400);
    row(EditMethod, QStringLiteral("- адрес запроса"));
    EditTimeout = new QSpinBox(PanelQuery);
    EditTimeout->setObjectName(QStringLiteral("EditTimeout"));
    // The spin box also clamps values set from code, so a configured timeout of 0 would show and
    // be used as 1.
    EditTimeout->setRange(1, 100000);
    row(EditTimeout, QStringLiteral("- ожидание (сек.)"));
    EditLogDir = new QLineEdit(PanelQuery);
    EditLogDir->setObjectName(QStringLiteral("EditLogDir"));
    EditLogDir->setToolTip(QStringLiteral("Указать каталог для логгирования всех данных для запроса. \r\nЕсли пусто, то логгируется в каталог логов программы по-умолчанию."));
    row(EditLogDir, QStringLiteral("- логгировать в каталог"));
    CheckUseSSL = new QCheckBox(QStringLiteral("Использовать https"), PanelQuery);
    CheckUseSSL->setObjectName(QStringLiteral("CheckUseSSL"));
    // The box only displays the setting read from the ini file; the user cannot change it here,
    // and session() does not pass it on.
    CheckUseSSL->setEnabled(false);
    grid->addWidget(CheckUseSSL, grid->rowCount(), 0);
    MemoData = titledMemo(PanelQuery, ql, "MemoData", QStringLiteral(" Данные для отправки:"));
    // With this policy Qt emits a signal instead of opening the memo's built-in edit menu. The
    // signal gives a point relative to the memo, so it is mapped to the screen before the popup.
    MemoData->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuData"));
    NInsertEmptyFilter = menu->addAction(QStringLiteral("Вставить строку пустого фильтра"));
    NInsertEmptyFilter->setObjectName(QStringLiteral("NInsertEmptyFilter"));
    connect(MemoData, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) { menu->popup(MemoData->mapToGlobal(p)); });
    // Replaces the whole text of the memo and does not insert at the cursor, so anything typed
    // there is lost.
    connect(NInsertEmptyFilter, &QAction::triggered, this, [this] { MemoData->setPlainText(QString::fromLatin1(MdlpTestEmptyFilter)); });

    auto *answer = new QWidget(SplitterMain);
    auto *al = new QVBoxLayout(answer);
    MemoResultData = titledMemo(answer, al, "MemoResultData", QStringLiteral(" Результат:"));
    PanelBottom = new QWidget(SplitterMain);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bl = new QVBoxLayout(PanelBottom);
    MemoLog = titledMemo(PanelBottom, bl, "MemoLog", QStringLiteral(" Лог:"));
    MemoLog->setReadOnly(true);
    // This order fixes the pane indexes: 0 is the query, 1 the answer, 2 the log. Restoring and
    // saving the sizes both rely on them.
    SplitterMain->addWidget(PanelQuery);
    SplitterMain->addWidget(answer);
    SplitterMain->addWidget(PanelBottom);

    connect(BtnCreateConnect, &QAction::triggered, this, [this] {
        TWaitCursor wc;
        MdlpTestSession s = session();
        s.CreateConnect();
        finish(s);
    });
    connect(BtnTestConnect, &QAction::triggered, this, [this] {
        TWaitCursor wc;
        MdlpTestSession s = session();
        s.TestConnect();
        finish(s);
    });
    connect(BtnCloseConnect, &QAction::triggered, this, [this] {
        MdlpTestSession s = session();
        s.CloseConnect();
        finish(s);
    });
    // Shared course of the two long requests; run is a pointer to the session method to call. The
    // inner block closes the wait window before the result is shown.
    auto withWait = [this](const QString &text, void (MdlpTestSession::*run)(TMyWait *)) {
        MdlpTestSession s = session();
        MemoResultData->clear();
        {
            TMyWait wait(text, this, this, true, true);
            wait.SHOW();
            (s.*run)(&wait);
        }
        finish(s);
    };
    // withWait is captured by copy because it is a local of the constructor and is gone by the
    // time a button is pressed.
    connect(ToolButton3, &QAction::triggered, this, [withWait] { withWait(QStringLiteral("Идет запрос данных"), &MdlpTestSession::Execute); });
    connect(ToolButton1, &QAction::triggered, this, [withWait] { withWait(QStringLiteral("Идет отправка документа"), &MdlpTestSession::SendDocument); });
    connect(BtnOpenLog, &QAction::triggered, this, [this] {
        const QString dir = MdlpTestLogDir(EditLogDir->text());
        // Creates the folder with any parents it lacks, so there is something to open even before
        // the first log is written. An existing folder is left as it is.
        QDir().mkpath(dir);
        FileExecute(dir, QString(), QString());
    });

    try {
        new TToolbarHelper(ToolBar1, true);
        new TToolbarHelper(ToolBar2, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
        if (EditMainOrg->count() > 0)
            EditMainOrg->setCurrentIndex(0);
        TAppIniFile &ini = *GetAppIniFile();
        EditTimeout->setValue(ini.MDLPTimeout());
        const QString section = QString::fromLatin1(metaObject()->className());
        // The lower limits bring back a pane that was saved very small: a stored 0 for the log
        // becomes 30. The answer pane gets the rest, but at least 100; with a height of 650 and
        // the defaults 300 and 120 that is 230.
        const int bottom = qMax(30, ini.ReadInteger(section, QStringLiteral("splitterbottom"), 120));
        const int top = qMax(50, ini.ReadInteger(section, QStringLiteral("splitterquerytop"), 300));
        SplitterMain->setSizes({top, qMax(100, height() - top - bottom), bottom});
        EditLogDir->setText(ini.ReadString(section, QStringLiteral("logdir"), QString()));
        CheckUseSSL->setChecked(ini.CHZEngineUseSSL());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы: ") + QString::fromLatin1(metaObject()->className()));
    }
}

// Saves only the two outer pane sizes and the log folder; the timeout, path and data last as long
// as the window. An absent index in sizes gives 0, which the limits raise to 30 or 50.
void TMDLPTestForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString section = QString::fromLatin1(metaObject()->className());
        const QList<int> sizes = SplitterMain->sizes();
        ini.WriteInteger(section, QStringLiteral("splitterbottom"), qMax(30, sizes.value(2)));
        ini.WriteInteger(section, QStringLiteral("splitterquerytop"), qMax(50, sizes.value(0)));
        ini.WriteString(section, QStringLiteral("logdir"), EditLogDir->text());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

void TMDLPTestForm::AddLog(const QString &Text)
{
    MemoLog->appendPlainText(FormatDateTime(QStringLiteral("c"), dt::Now()) + QStringLiteral(": ") + Text);
}

// Copies the fields by value, so edits made while a request runs do not affect it. OrgID keeps the
// session's own default when the combo box has no helper.
MdlpTestSession TMDLPTestForm::session()
{
    MdlpTestSession s;
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false))
        s.OrgID = h->ID();
    s.Method = EditMethod->currentText();
    s.Data = MemoData->toPlainText();
    s.Timeout = EditTimeout->value();
    s.LogDirText = EditLogDir->text();
    // The callbacks can be called while the wait window is up, so they hold a QPointer, which
    // turns null if the form is destroyed. After that log entries are dropped and the log text
    // reads as empty.
    QPointer<TMDLPTestForm> self(this);
    s.AddLog = [self](const QString &t) {
        if (self)
            self->AddLog(t);
    };
    s.LogText = [self] { return self ? self->MemoLog->toPlainText() : QString(); };
    // Clears the previous answer so that it cannot be taken for the answer to the new request.
    MemoResultData->clear();
    return s;
}

// Has to come after the run, since Result is read at this moment. If the run throws, this step is
// skipped and the answer pane stays empty, as session() left it.
void TMDLPTestForm::finish(const MdlpTestSession &s) { MemoResultData->setPlainText(s.Result); }
