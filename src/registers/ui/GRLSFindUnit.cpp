/*
 * Searches the medicine register's site and passes a chosen record to an open document. Search()
 * hands CDS to a worker thread and cuts the window off from it; EndSearch() reconnects the two,
 * reports the outcome and, for a page that was not understood, offers to open it in a browser. The
 * current row of CDS leads to its detail page, which OpenDetail() loads and ShowDetail() splits
 * into Forms and Sites. SelectRow() merges the current rows of the three tables for the window
 * found by FindDestination().
 */
#include "GRLSFindUnit.h"

#include "AppIniFile.h"
#include "BadSeriesWidgets.h"
#include "CompHelpersUi.h"
#include "DataSource.h"
#include "FileExecute.h"
#include "GRLSSearchThread.h"
#include "GridColumnHelpers.h"
#include "InterfaceGRLSRowDestinationUnit.h"
#include "InterfaceNavigateUnit.h"
#include "KnownForms.h"
#include "LogFileUnit.h"
#include "MyGRLSNavigateDialogUnit.h"
#include "RegistryImport.h"
#include "SynapseAdvUnit.h"
#include "p2RefProducerReestrUnit.h"
#include "zvDBGridControl.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString GrlsSection = QStringLiteral("TGRLSFindForm");

// Reads a field of the current row as text. A closed or empty table and an unknown field name all
// give an empty string, so callers need to test just the text.
QString GrlsField(MemDataSet &t, const char *name)
{
    if (!t.Active() || t.IsEmpty())
        return QString();
    ::Field *f = t.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

// Leaves the table open and empty with a newly built structure, and so also serves to clear it.
// ShowDetail() writes these fields by position, so their order here must match it.
void PrepareForms(MemDataSet &t)
{
    t.Close();
    t.ClearFields();
    t.GetFieldDefs().Clear();
    for (const char *f : {"LekForm", "Doze", "Upak"})
        t.GetFieldDefs().Add(QString::fromLatin1(f), ftString, 300);
    t.CreateDataSet();
}

// Works as PrepareForms does; the four fields are again filled by position in ShowDetail().
void PrepareSites(MemDataSet &t)
{
    t.Close();
    t.ClearFields();
    t.GetFieldDefs().Clear();
    for (const char *f : {"ProducerType", "Name", "Address", "Country"})
        t.GetFieldDefs().Add(QString::fromLatin1(f), ftString, 300);
    t.CreateDataSet();
}

} // namespace

// Returns false when no form was created or it cannot navigate, as dynamic_cast of a null pointer
// gives null. Browse() then turns to the external program.
bool NavigateEmbedded(const QString &Address)
{
    QWidget *w = CreateKnownForm(QStringLiteral("TMyWebBrowserForm"), nullptr, true);
    auto *n = dynamic_cast<IInterfaceNavigate *>(w);
    if (!n)
        return false;
    w->show();
    n->Navigate(Address);
    return true;
}

// The order matters: the grids and tables are built first, the saved settings are applied next and
// the signals are connected last, so restoring a setting starts neither a search nor a download.
TGRLSFindForm::TGRLSFindForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GRLSFindForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск информации на сайте ") + QUrl(RegistrySiteBase()).host());
    auto *root = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *grid = new QGridLayout(top);
    int row = 0;
    // Adds one search field with its label to the right and moves on to the next grid row. The
    // event filter lets Enter in the field start a search.
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(top);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(e, row, 0);
        grid->addWidget(new QLabel(label, top), row, 1);
        ++row;
        e->installEventFilter(this);
        return e;
    };
    EditName = edit("EditName", QStringLiteral("- торговое наименование"));
    EditMNN = edit("EditMNN", QStringLiteral("- МНН/ группировочное (химическое наименование)"));
    EditForm = edit("EditForm", QStringLiteral("- лекарственная форма"));
    EditFirmName = edit("EditFirmName", QStringLiteral("- наименование держателя \r\n /владельца  регистрационного удостоверения"));
    EditProducer = edit("EditProducer", QStringLiteral("- производитель"));
    EditCountry = edit("EditCountry", QStringLiteral("- страна"));
    EditReg = edit("EditReg", QStringLiteral("-номер регистрационного удостоверения /реестровой записи"));
    CheckOnlyEnabled = new QCheckBox(QStringLiteral("Выбрать только действующие на тек. момент РУ"), top);
    CheckOnlyEnabled->setObjectName(QStringLiteral("CheckOnlyEnabled"));
    grid->addWidget(CheckOnlyEnabled, row, 0);
    LabCount = new QLabel(top);
    LabCount->setObjectName(QStringLiteral("LabCount"));
    grid->addWidget(LabCount, row, 1);
    root->addWidget(top);

    // A key of 0 gives the action an empty shortcut.
    auto act = [this](const char *name, const QString &caption, const QString &hint, int key = 0) {
        return MakeNamedAction(this, name, caption, hint, key ? QKeySequence(key) : QKeySequence());
    };
    ActionOpen = act("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Произвести поиск на сайте с указанными параметрами"), Qt::Key_F3);
    ActionOpenDetail = act("ActionOpenDetail", QStringLiteral("Откр.дет."), QStringLiteral("Открыть детализацию по выбранной позиции"), Qt::Key_F4);
    ActionAutoOpenDetail = act("ActionAutoOpenDetail", QStringLiteral("Автоматически открывать детализацию"), QString());
    ActionAutoOpenDetail->setCheckable(true);
    ActionWebBrowser = act("ActionWebBrowser", QStringLiteral("Внутр.браузер"), QStringLiteral("Открыть во внутреннем браузере"), Qt::Key_F5);
    ActionOpenExtBrowser = act("ActionOpenExtBrowser", QStringLiteral("Внешн.браузер"), QStringLiteral("Открыть во внешнем браузере"), Qt::Key_F6);
    ActionWebBrowserDetail = act("ActionWebBrowserDetail", QStringLiteral("Дет.(внутр.)"),
                                 QStringLiteral("Страница детализации во внутреннем браузере"), Qt::Key_F7);
    ActionOpenExtBrowserDetail = act("ActionOpenExtBrowserDetail", QStringLiteral("Дет.(внешн.)"),
                                     QStringLiteral("Страница детализации во внешнем браузере"), Qt::Key_F8);
    ActionPriceReestr = act("ActionPriceReestr", QStringLiteral("Реестр цен"),
                            QStringLiteral("Открыть реестр цен ЖНВЛС и отфильтровать по выбранному №РУ (рег.номеру)"));
    ActionGRLSEnter = act("ActionGRLSEnter", QStringLiteral("Выбрать"), QStringLiteral("Выбрать товар в документ"));
    ActionGRLSEnter1 = act("ActionGRLSEnter1", QStringLiteral("Выбор в тек.строку"), QStringLiteral("Выбрать товар в текущую строку документа"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(ActionOpen);
    auto *detailButton = new QToolButton(bar);
    detailButton->setDefaultAction(ActionOpenDetail);
    // The button itself opens the detail, while its arrow drops the menu with the automatic mode.
    detailButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *detailMenu = new QMenu(detailButton);
    detailMenu->addAction(ActionAutoOpenDetail);
    detailButton->setMenu(detailMenu);
    bar->addWidget(detailButton);
    bar->addActions({ActionWebBrowser, ActionOpenExtBrowser, ActionWebBrowserDetail, ActionOpenExtBrowserDetail, ActionPriceReestr});
    bar->addSeparator();
    bar->addActions({ActionGRLSEnter, ActionGRLSEnter1});
    root->addWidget(bar);

    SplitterHorz = new QSplitter(Qt::Vertical, this);
    SplitterHorz->setObjectName(QStringLiteral("SplitterHorz"));
    // Creates a read-only grid with its own data source, which is stored in the member passed by
    // reference. The event filter goes on both the grid and its viewport, because keys arrive at
    // the first and mouse clicks at the second.
    auto makeGrid = [this](QWidget *parent, const char *name, DataSource *&ds, MemDataSet &t) {
        auto *g = new TzvDBGrid(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->SetReadOnly(true);
        ds = new DataSource(this, &t);
        g->SetDataSource(ds);
        g->installEventFilter(this);
        if (g->viewport())
            g->viewport()->installEventFilter(this);
        return g;
    };
    Grid = makeGrid(SplitterHorz, "Grid", DS, CDS);
    int pos = 0;
    for (const auto &c : {std::pair{"NAME", "Наименование"}, {"MNN", "МНН"}, {"FORM", "Форма выпуска /Лек.форма"},
                          {"NAME_OWNER", "Наименование держателя или владельца рег.удостоверения лек.препарата"},
                          {"NAME_COUNTRY", "Страна"}, {"REG_NUMBER", "Рег.номер"}, {"DATE_REGISTRY", "Дата регистрации"},
                          {"DATE_END", "Дата окончания действия рег.уд."}, {"DATE_NEW", "Дата переоформления РУ"}, {"ID", ""}})
        AddGridColumn(Grid, QString::fromLatin1(c.first), QString::fromUtf8(c.second), 120, pos++);
    SplitterVert = new QSplitter(Qt::Horizontal, SplitterHorz);
    SplitterVert->setObjectName(QStringLiteral("SplitterVert"));
    GridForms = makeGrid(SplitterVert, "GridForms", DSForms, Forms);
    pos = 0;
    for (const auto &c : {std::pair{"LekForm", "Лек.форма"}, {"Doze", "Дозировка"}, {"Upak", "Упаковка"}})
        AddGridColumn(GridForms, QString::fromLatin1(c.first), QString::fromUtf8(c.second), 120, pos++);
    GridSites = makeGrid(SplitterVert, "GridSites", DSSites, Sites);
    pos = 0;
    for (const auto &c : {std::pair{"ProducerType", "Стадии производства"}, {"Name", "Производитель"}, {"Address", "Адрес"},
                          {"Country", "Страна"}})
        AddGridColumn(GridSites, QString::fromLatin1(c.first), QString::fromUtf8(c.second), 120, pos++);
    root->addWidget(SplitterHorz, 1);
    // Gives the three tables their structure at once, so they are usable before the first search.
    PrepareGRLSResultTable(&CDS);
    PrepareForms(Forms);
    PrepareSites(Sites);

    CustomIniFile *ini = GetAppIniFile();
    // The lower limits keep a pane from coming back collapsed: a stored height of 0 returns as 30
    // and a width of 0 as 100. One pane of each splitter is stored and the other gets 400, since
    // setSizes() scales the numbers to the real size: 400 and 200 give the lower pane about a
    // third.
    const int horz = std::max(30, ini->ReadInteger(GrlsSection, QStringLiteral("splitterhorz"), 200));
    const int vert = std::max(100, ini->ReadInteger(GrlsSection, QStringLiteral("splittervert"), 400));
    SplitterHorz->setSizes({400, horz});
    SplitterVert->setSizes({vert, 400});
    ActionAutoOpenDetail->setChecked(ini->ReadBool(GrlsSection, QStringLiteral("autoopendetail"), false));
    CheckOnlyEnabled->setChecked(ini->ReadBool(GrlsSection, QStringLiteral("CheckOnlyEnabled"), false));

    connect(ActionOpen, &QAction::triggered, this, [this] { Search(); });
    connect(ActionOpenDetail, &QAction::triggered, this, [this] { OpenDetail(); });
    // Switching the mode on loads the detail of the current row straight away, without waiting for
    // the next scroll.
    connect(ActionAutoOpenDetail, &QAction::toggled, this, [this](bool on) {
        if (on)
            OpenDetail();
    });
    connect(ActionWebBrowser, &QAction::triggered, this, [this] { Browse(ListURL(), true); });
    connect(ActionOpenExtBrowser, &QAction::triggered, this, [this] { Browse(ListURL(), false); });
    connect(ActionWebBrowserDetail, &QAction::triggered, this, [this] { Browse(DetailURL(), true); });
    connect(ActionOpenExtBrowserDetail, &QAction::triggered, this, [this] { Browse(DetailURL(), false); });
    connect(ActionPriceReestr, &QAction::triggered, this, [this] { OpenPriceReestr(); });
    connect(ActionGRLSEnter, &QAction::triggered, this, [this] { SelectRow(true); });
    connect(ActionGRLSEnter1, &QAction::triggered, this, [this] { SelectRow(false); });
    // Repeats the search under the new condition if a list is already shown. clicked comes from
    // the user alone, so restoring the setting does not trigger it.
    connect(CheckOnlyEnabled, &QCheckBox::clicked, this, [this] {
        if (CDS.Active() && !CDS.IsEmpty())
            Search();
    });
    // Document windows open, close and change places while this one stays open, so the choice
    // actions are checked again whenever the focus moves.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateDestination(); });
    CDS.AfterScroll = [this](DataSet &) { ListScrolled(); };
    UpdateDestination();
}

// The thread writes into CDS, a member of this window, so it must have ended before the members
// are destroyed. The scroll handler goes first, so late moves in the list no longer call into the
// window. The widgets are still alive here, and their state can be saved.
TGRLSFindForm::~TGRLSFindForm()
{
    CDS.AfterScroll = nullptr;
    if (FThread) {
        FThread->Stop();
        FThread->wait();
    }
    CustomIniFile *ini = GetAppIniFile();
    // Index 1 is the lower pane and index 0 the left one, the same two that the constructor
    // restores.
    ini->WriteInteger(GrlsSection, QStringLiteral("splitterhorz"), SplitterHorz->sizes().value(1));
    ini->WriteInteger(GrlsSection, QStringLiteral("splittervert"), SplitterVert->sizes().value(0));
    ini->WriteBool(GrlsSection, QStringLiteral("autoopendetail"), ActionAutoOpenDetail->isChecked());
    ini->WriteBool(GrlsSection, QStringLiteral("CheckOnlyEnabled"), CheckOnlyEnabled->isChecked());
}

// Reuses a window only while it is visible: a closed one is hidden and may still await its
// deletion, due to WA_DeleteOnClose. A new window is returned without being shown, which is left
// to the caller.
TGRLSFindForm *TGRLSFindForm::FindOrCreate()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TGRLSFindForm *>(w); f && f->isVisible())
            return f;
    return new TGRLSFindForm();
}

// Takes the frontmost window that accepts register rows and reports itself opened, so with two
// documents open the row goes to the one in front. Null means there is nowhere to put it.
IInterfaceGRLSRowDestination *TGRLSFindForm::FindDestination()
{
    for (QWidget *w : OpenFormsFrontToBack())
        if (auto *d = dynamic_cast<IInterfaceGRLSRowDestination *>(w))
            if (d->IsOpened())
                return d;
    return nullptr;
}

// Keeps the lower tables in step with the list: they are either loaded for the new row or emptied,
// so that details of the previous row never stand beside another one. Does nothing while a search
// has the controls switched off.
void TGRLSFindForm::ListScrolled()
{
    if (!FControlsEnabled)
        return;
    if (ActionAutoOpenDetail->isChecked()) {
        OpenDetail();
    } else {
        PrepareForms(Forms);
        PrepareSites(Sites);
    }
}

// Hides the two choice actions as well as disabling them when no document can take a row. The
// event filter tests the same enabled state before it acts on Enter or a double click.
void TGRLSFindForm::UpdateDestination()
{
    const bool on = FindDestination() != nullptr;
    for (QAction *a : {ActionGRLSEnter, ActionGRLSEnter1}) {
        a->setEnabled(on);
        a->setVisible(on);
    }
}

TGRLSSearchParams TGRLSFindForm::Params() const
{
    TGRLSSearchParams p;
    p.Name = EditName->text();
    p.MNN = EditMNN->text();
    p.Form = EditForm->text();
    p.FirmName = EditFirmName->text();
    p.Producer = EditProducer->text();
    p.Country = EditCountry->text();
    p.Reg = EditReg->text();
    return p;
}

// An empty address means that no search field was filled; the user is told here, and Browse() then
// quietly ignores the empty string.
QString TGRLSFindForm::ListURL() const
{
    const QString url = GRLSListURL(RegistrySiteBase(), Params(), 1);
    if (url.isEmpty())
        CreateHintW(QStringLiteral("Необходимо указать один из параметров поиска\r\nПродолжение невозможно."));
    return url;
}

// A closed table, an empty table and a row without an ID get separate warnings, and each of them
// gives an empty address.
QString TGRLSFindForm::DetailURL()
{
    if (!CDS.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return QString();
    }
    if (CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return QString();
    }
    const QString id = GrlsField(CDS, "ID");
    if (id.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан ID для строки, поиск не возможен"));
        return QString();
    }
    return GRLSDetailURL(RegistrySiteBase(), id);
}

// The external program serves both as a choice of its own and as the fallback when the embedded
// browser cannot be used. An empty address is skipped in silence because ListURL() and DetailURL()
// have already warned.
void TGRLSFindForm::Browse(const QString &url, bool embedded)
{
    if (url.isEmpty())
        return;
    if (!embedded || !NavigateEmbedded(url))
        FileExecute(url, QString(), QString());
}

// Clears the other fields first, since text left there from an earlier search would go into the
// query too. If a search is already running, the fields change but no new search starts.
void TGRLSFindForm::SearchByRegNumber(const QString &RegNumber)
{
    for (QLineEdit *e : {EditName, EditMNN, EditForm, EditFirmName, EditProducer, EditCountry, EditReg})
        e->clear();
    EditReg->setText(RegNumber);
    Search();
}

void TGRLSFindForm::Search()
{
    // Two threads must not fill the same CDS, so a request made during a search is dropped.
    if (Searching())
        return;
    const QString url = GRLSListURL(RegistrySiteBase(), Params(), 0);
    if (url.isEmpty()) {
        CreateHintW(QStringLiteral("Необходимо указать один из параметров поиска\r\nПродолжение невозможно."));
        return;
    }
    auto *t = new TMyThread;
    TMyWait *w = nullptr;
    try {
        // The flag stops OpenDetail() and ListScrolled(), and the grid is detached, before the
        // thread gets the table. EndSearch() or the catch block below undoes this.
        FControlsEnabled = false;
        DS->SetDataSet(nullptr);
        // The thread fills the list: nothing of the window may follow its moves.
        CDS.AfterScroll = nullptr;
        w = new TMyWait(QStringLiteral("Идет поиск данных на сайте"), this, this, true, true);
        t->WF = w->Link();
        t->URL = url;
        t->OnlyEnabled = CheckOnlyEnabled->isChecked();
        t->CDS = &CDS;
        FThread = t;
        // Connected before start(), so that even a very short run is noticed. With this window as
        // the context object the handler runs in the window's thread, where widgets may be
        // touched, and is dropped if the window is destroyed.
        connect(t, &QThread::finished, this, [this, t, w] { EndSearch(t, w); });
        t->start();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса с сайта"));
        delete t;
        delete w;
        // The thread will not report back in this case, so the flag, the scroll handler and the
        // grid's data are restored here as EndSearch() would do it.
        FControlsEnabled = true;
        CDS.AfterScroll = [this](DataSet &) { ListScrolled(); };
        DS->SetDataSet(&CDS);
    }
}

// Runs once the thread has finished, also after a stop or an error. The window takes the list back
// first and only then shows the messages.
void TGRLSFindForm::EndSearch(TMyThread *t, TMyWait *w)
{
    FControlsEnabled = true;
    CDS.AfterScroll = [this](DataSet &) { ListScrolled(); };
    // The thread may have left the list closed; an empty table with the usual structure then takes
    // its place, and First() and the record count below work on it.
    if (!CDS.Active())
        PrepareGRLSResultTable(&CDS);
    DS->SetDataSet(&CDS);
    CDS.First();
    LabCount->setText(QStringLiteral("Записей: ") + QString::number(CDS.RecordCount()));
    // The checks are independent of each other, so one search can bring several messages, for
    // example a warning together with the note that it was stopped.
    if (!t->ErrorResult.isEmpty())
        CreateHintE(t->ErrorResult, t->ErrorResultHeader);
    if (!t->WarningResult.isEmpty())
        CreateHintW(t->WarningResult, t->WarningResultHeader);
    if (!t->InfoResult.isEmpty())
        CreateHintI(t->InfoResult, t->InfoResultHeader);
    if (!t->StrResult.isEmpty())
        CreateHint(t->StrResult, t->StrREsultHeader, -1, mtCustom);
    if (t->IsStopped)
        CreateHintW(QStringLiteral("Процесс остановлен пользователем"));
    if (!t->RaisedError.isEmpty())
        CreateHintE(t->RaisedError);
    delete w;
    Grid->setFocus();
    // The flag and the page are copied while the thread object is still certain to exist, as
    // deleteLater() hands it over for deletion. A stopped search does not count as unknown,
    // because its last page proves nothing.
    const bool unknown = !t->IsStopped && t->UnknownResult;
    const QByteArray page = t->LastPage;
    t->deleteLater();
    // Sent before the modal dialog below, so listeners need not wait for the user's answer to it.
    emit searchFinished();
    if (unknown)
        ShowUnknown(page);
}

// Lets the user look at the answer that could not be parsed, either as the page received or
// through its link. For the link choices the address is built again from the search fields as they
// stand now. An Exception on the way ends as a hint.
void TGRLSFindForm::ShowUnknown(const QByteArray &page)
{
    try {
        TMyGRLSNavigateDialogForm dlg(this);
        dlg.exec();
        switch (dlg.Chosen()) {
        case TMyGRLSNavigateDialogForm::PageExternal:
        case TMyGRLSNavigateDialogForm::PageEmbedded: {
            const QString file = GetUniqueFileName(QDir::tempPath(), QStringLiteral("temp.html"));
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(page);
            Browse(QUrl::fromLocalFile(file).toString(), dlg.Chosen() == TMyGRLSNavigateDialogForm::PageEmbedded);
            break;
        }
        case TMyGRLSNavigateDialogForm::LinkExternal:
            Browse(ListURL(), false);
            break;
        case TMyGRLSNavigateDialogForm::LinkEmbedded:
            Browse(ListURL(), true);
            break;
        case TMyGRLSNavigateDialogForm::Close:
            break;
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса с сайта"));
    }
}

// Loads the detail page of the current row. The lower tables are emptied before anything can fail,
// so after a missing ID or a failed download they are blank and do not show another row's data.
void TGRLSFindForm::OpenDetail()
{
    if (!FControlsEnabled)
        return;
    PrepareForms(Forms);
    PrepareSites(Sites);
    const QString id = GrlsField(CDS, "ID");
    if (id.isEmpty())
        return;
    // The request runs in the calling thread and holds up the window until it returns, hence the
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    THTTPSend http;
    // Both conditions are needed: the request can go through and still bring an error page, such
    // as one with code 404, which must not reach the parser.
    const bool ok = http.HTTPMethod(QStringLiteral("GET"), GRLSDetailURL(RegistrySiteBase(), id)) && http.ResultCode == 200;
    QApplication::restoreOverrideCursor();
    if (!ok) {
        CreateHintW(QStringLiteral("Не могу получить данные детализации с сайта!\r\nВозможно, нет доступа к интернету"));
        return;
    }
    // An empty folder name turns the record keeping off. Otherwise the raw page goes to a file of
    // its own, named to the second, and the day's log gets a line naming that file.
    const QString dir = GRLSLogFolder();
    if (!dir.isEmpty()) {
        QFile f(dir + QStringLiteral("result_detail_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss")) +
                QStringLiteral(".html"));
        if (f.open(QIODevice::WriteOnly))
            f.write(http.Document);
        TLogFile(dir + QStringLiteral("log_detail_") + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) +
                     QStringLiteral(".log"),
                 false, 10000000)
            .AddStr(QStringLiteral("-получен результат: (см.файл: ") + f.fileName() + QLatin1Char(')'));
    }
    ShowDetail(QString::fromUtf8(http.Document));
}

// Works from the page text alone, so a page from another source can be shown as well; that is why
// it empties the tables itself.
void TGRLSFindForm::ShowDetail(const QString &Page)
{
    const TGRLSDetail d = ParseGRLSDetailPage(Page);
    PrepareForms(Forms);
    PrepareSites(Sites);
    for (const TGRLSFormRow &r : d.Forms) {
        // The field numbers follow the order in PrepareForms(): 0 is LekForm, 1 is Doze and 2 is
        // Upak. The sites below follow PrepareSites() in the same way.
        Forms.Append();
        Forms.Fields(0)->SetAsString(r.LekForm);
        Forms.Fields(1)->SetAsString(r.Doze);
        Forms.Fields(2)->SetAsString(r.Upak);
        Forms.Post();
    }
    for (const TGRLSSiteRow &r : d.Sites) {
        Sites.Append();
        Sites.Fields(0)->SetAsString(r.ProducerType);
        Sites.Fields(1)->SetAsString(r.Name);
        Sites.Fields(2)->SetAsString(r.Address);
        Sites.Fields(3)->SetAsString(r.Country);
        Sites.Post();
    }
    // Appending leaves the cursor on the last row, and SelectRow() takes the current one, so the
    // first row is made the default choice.
    Forms.First();
    Sites.First();
    // Checked after the tables are filled: rows that were parsed stay visible along with the
    // warning.
    if (d.ErrorNumber != 0)
        CreateHintW(d.ErrorText(), QStringLiteral("Парсинг строки детализации"));
}

// NewRow is passed on to the document: true asks for a new row, false for filling the current one.
void TGRLSFindForm::SelectRow(bool NewRow)
{
    if (!CDS.Active() || CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица в справочнике ЛС не открыта или пуста"));
        return;
    }
    IInterfaceGRLSRowDestination *d = FindDestination();
    if (!d)
        return;
    QString form = GrlsField(CDS, "FORM");
    // The detail is more exact than the list, so a loaded form row replaces the list's FORM:
    // "таблетки", "500 мг" and "№10" give "таблетки 500 мг №10".
    if (Forms.Active() && !Forms.IsEmpty())
        form = GrlsField(Forms, "LekForm") + QLatin1Char(' ') + GrlsField(Forms, "Doze") + QLatin1Char(' ') + GrlsField(Forms, "Upak");
    QString producer = GrlsField(CDS, "NAME_OWNER"), country = GrlsField(CDS, "NAME_COUNTRY"), address;
    // Without site rows the registration owner and his country stand in for the producer, and the
    // address stays empty. With them all three come from the selected site, so that name, country
    // and address belong together.
    if (Sites.Active() && !Sites.IsEmpty()) {
        producer = GrlsField(Sites, "Name");
        country = GrlsField(Sites, "Country");
        address = GrlsField(Sites, "Address");
    }
    d->AddRowFromGRLS(GrlsField(CDS, "NAME"), form, NewRow, producer, country, address, GrlsField(CDS, "MNN"),
                      GrlsField(CDS, "REG_NUMBER"));
}

// Uses the frontmost price register already open, or creates one. The cast result is stored inside
// the condition, so f is null again after a loop that found nothing.
void TGRLSFindForm::OpenPriceReestr()
{
    tP2RefProducerReestrForm *f = nullptr;
    for (QWidget *w : OpenFormsFrontToBack())
        if ((f = qobject_cast<tP2RefProducerReestrForm *>(w)))
            break;
    if (!f)
        f = CreateRefForm<tP2RefProducerReestrForm>(nullptr);
    f->show();
    f->raise();
    // Lets the window handle its pending show events before a filter is set in it.
    QApplication::processEvents();
    const QString reg = GrlsField(CDS, "REG_NUMBER");
    // Without a registration number the register just opens, with its filter left as it is.
    if (!reg.isEmpty())
        f->SetFilterStringLine(5, reg);
}

// Gives Enter and the double click their meaning: in a grid they pass the row to a document as a
// new row, and in a search field Enter starts the search. Returning true keeps the widget from
// handling the event as well; without a destination, grid events go on as usual.
bool TGRLSFindForm::eventFilter(QObject *watched, QEvent *event)
{
    // The constructor installs this filter on the search fields before the grids exist, so a grid
    // pointer is tested before its viewport is asked for.
    const bool grid = watched == Grid || watched == GridForms || watched == GridSites ||
                      (Grid && watched == Grid->viewport()) || (GridForms && watched == GridForms->viewport()) ||
                      (GridSites && watched == GridSites->viewport());
    if (grid && event->type() == QEvent::MouseButtonDblClick && ActionGRLSEnter->isEnabled()) {
        ActionGRLSEnter->trigger();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (grid && ActionGRLSEnter->isEnabled()) {
                ActionGRLSEnter->trigger();
                return true;
            }
            if (qobject_cast<QLineEdit *>(watched)) {
                Search();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
