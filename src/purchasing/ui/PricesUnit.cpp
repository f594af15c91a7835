/*
 * Shows price lists in two stacked grids and runs the commands on them. OpenDoc() reads the
 * headers and then calls openRows(), which turns the three filter boxes into the rows query, loads
 * the first page and refreshes the counters; a changed box leads back to OpenDoc(), a move to
 * another header to openRows() when a single list is shown. FOpening mutes the scroll handlers
 * while queries are opened or paged. Commands take their target from the ID under the cursor,
 * where 0 means none, so a command that reopens a list must read IDs and positions first.
 */
#include "PricesUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "ElementPricesUnit.h"
#include "Exceptions.h"
#include "FbDataSet.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "p2PriceLoaderUnit.h"
#include "p2ProdGlossaryUnit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kPricesSortKey = QStringLiteral("Sort");
const QString kFilterDetailKey = QStringLiteral("filterdetail");
const QString kFilterRegisteredKey = QStringLiteral("filterregistered");
const QString kSplitterKey = QStringLiteral("splitter1");
constexpr int kFetchPage = 1000;
constexpr int kHeaderPanelMin = 60;

const QList<QPair<const char *, const char *>> kHeaderColumns = {
    {"name", "Организация"}, {"discount", "Скидка/надбавка"}, {"can_use_text", "Статус готовности"}, {"code", "Код прайс-листа"},
    {"comments", "Комментарии"}, {"DetailCount", "Записей"}, {"import_filename", "Скрипт/параметры импорта"},
    {"import_filepattern", "Шаблон файла прайс-листа"}, {"telephone", "Телефон"}, {"update_org", "Сформирован"},
    {"update_internal", "Принят"}, {"export_out_preq_email", "Адрес отправки заявок"},
    {"export_out_preq_filename", "Скрипт отправки заявок"}, {"export_out_preq_reportname", "Вложить в заявку печ.форму"},
};
const QList<QPair<const char *, const char *>> kRowColumns = {
    {"name_original", "Наименование товара ориг."}, {"name_producer_original", "Производитель ориг."},
    {"name_country_original", "Страна ориг."}, {"name_GOODS", "Наименование"}, {"Name_producers", "Производитель"},
    {"name_countries", "Страна"}, {"name_orgs", "Организация"}, {"shelf_life", "Срок годности"}, {"balance_txt", "Кол-во"},
    {"price", "Цена (в т.ч. НДС)"}, {"price_rtl", "Рекоменд. розн. цена"}, {"price_first", "Цена произв."}, {"nds", "НДС %"},
    {"code", "Код"}, {"min_amount", "Минимальный заказ"}, {"units", "Ед. изм."}, {"place_cap", "Емкость места"},
    {"isliveneed", "ЖНВЛС"}, {"price_registry", "Цена реестра"}, {"barcode", "Штрихкод"}, {"seria", "Серия"},
    {"regdt", "Время и дата изменения записи"}, {"mnn", "МНН"}, {"ismarking", "Маркируется"}, {"gtin", "GTIN"},
    {"comments", "Комментарии"}, {"code_goods", "Код товара ориг."}, {"code_producer", "Код произв. ориг."},
};

TzvDBGrid *pricesGrid(QWidget *parent, const char *name, DataSource *src, const QList<QPair<const char *, const char *>> &cols)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetReadOnly(true);
    g->SetDataSource(src);
    int pos = 0;
    for (const auto &[field, title] : cols)
        AddGridColumn(g, QString::fromLatin1(field), QString::fromUtf8(title), 120, pos++);
    return g;
}

QLabel *statusLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(50);
    return l;
}

// An index saved when a box had more items must not reach the box: 7 with 5 items gives def, and
// so does -1, Qt's value for no selection.
int validIndex(int i, int count, int def) { return i >= 0 && i < count ? i : def; }

// Folds a missing, closed or empty query, a query without an ID field and a null ID into 0. The
// commands test for that one value, so a record whose ID is 0 could not be addressed.
qint64 idOf(DataSet *d)
{
    if (!d || !d->Active() || d->IsEmpty())
        return 0;
    const Field *f = d->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

bool isSearchChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('+') || c == QLatin1Char(',')
           || c == QLatin1Char('-') || c == QLatin1Char('=') || c == QLatin1Char('`');
}

} // namespace

TPricesForm::TPricesForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Прайс-листы"));
    resize(1100, 700);
    Element = new TElementPrices(this);
    Element->SetExtendedSQL(true);

    auto *root = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    root->addWidget(ToolBar1);

    // One transaction serves both queries, which leave it running when they close. OpenDoc()
    // therefore closes both and then commits it itself; openRows() alone does not commit.
    FRead = DM()->CreateFibTransaction(this, false, false);
    QueryHeaders = new fb::FbDataSet(this, FRead);
    QueryHeaders->Buffered = true;
    QueryHeaders->OnClose = fb::EndAction::StayIn;
    QueryPRices = new fb::FbDataSet(this, FRead);
    QueryPRices->OnClose = fb::EndAction::StayIn;
    dsheaders = new DataSource(this);
    dsheaders->SetDataSet(QueryHeaders);
    ds = new DataSource(this);
    ds->SetDataSet(QueryPRices);

    auto *body = new QHBoxLayout;
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    GridR1 = pricesGrid(Splitter1, "GridR1", dsheaders, kHeaderColumns);
    GridR1->setMinimumHeight(kHeaderPanelMin);
    Splitter1->addWidget(GridR1);
    auto *lower = new QWidget(Splitter1);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    GridDetail1 = pricesGrid(lower, "GridDetail1", ds, kRowColumns);
    GridDetail1->installEventFilter(this);
    lowerLayout->addWidget(GridDetail1, 1);
    auto *status = new QGridLayout;
    LabAllRecords = statusLabel(lower, "LabAllRecords");
    LabGoodsReg = statusLabel(lower, "LabGoodsReg");
    LabGoodsNoReg = statusLabel(lower, "LabGoodsNoReg");
    LabProducersReg = statusLabel(lower, "LabProducersReg");
    LabProducersNoReg = statusLabel(lower, "LabProducersNoReg");
    LabAllReg = statusLabel(lower, "LabAllReg");
    LabAllNoReg = statusLabel(lower, "LabAllNoReg");
    LabGoodsRegP = statusLabel(lower, "LabGoodsRegP");
    LabGoodsNoRegP = statusLabel(lower, "LabGoodsNoRegP");
    LabProducersRegP = statusLabel(lower, "LabProducersRegP");
    LabProducersNoRegP = statusLabel(lower, "LabProducersNoRegP");
    LabAllRegP = statusLabel(lower, "LabAllRegP");
    LabAllNoRegP = statusLabel(lower, "LabAllNoRegP");
    status->addWidget(new QLabel(QStringLiteral("Строк в прайсе:"), lower), 0, 0);
    status->addWidget(LabAllRecords, 0, 1);
    // Caption, registered count, its percentage, unregistered count, its percentage: the loop lays
    // them out in this order in columns 0 to 4, and column 5 takes the spare width.
    const QList<std::tuple<const char *, QLabel *, QLabel *, QLabel *, QLabel *>> pairs = {
        {"Товаров (зарег./не зарег.):", LabGoodsReg, LabGoodsRegP, LabGoodsNoReg, LabGoodsNoRegP},
        {"Производителей:", LabProducersReg, LabProducersRegP, LabProducersNoReg, LabProducersNoRegP},
        {"Товар+Производитель:", LabAllReg, LabAllRegP, LabAllNoReg, LabAllNoRegP},
    };
    // One line per counter group under the rows count, so the counters take no more width than
    // their longest caption.
    int line = 1;
    for (const auto &[caption, a, ap, b, bp] : pairs) {
        status->addWidget(new QLabel(QString::fromUtf8(caption), lower), line, 0);
        int col = 1;
        for (QLabel *l : {a, ap, b, bp})
            status->addWidget(l, line, col++);
        ++line;
    }
    status->setColumnStretch(5, 1);
    BufferText = statusLabel(lower, "BufferText");
    LabFetched = statusLabel(lower, "LabFetched");
    status->addWidget(BufferText, line, 0, 1, 2);
    status->addWidget(LabFetched, line, 2, 1, 4);
    lowerLayout->addLayout(status);
    Splitter1->addWidget(lower);
    body->addWidget(Splitter1, 1);

    auto *right = new QWidget(this);
    auto *filters = new QVBoxLayout(right);
    // Takes box by reference so that the member pointer itself is set. The item order matters:
    // openRows() uses the index in each box as a number or enum value and does not look at the
    // caption.
    auto addFilter = [&](QComboBox *&box, const char *name, const QString &caption, const QStringList &items) {
        filters->addWidget(new QLabel(caption, right));
        box = new QComboBox(right);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(items);
        // Long filter captions do not widen the panel: the box shows what fits, the list is whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0));
        filters->addWidget(box);
    };
    QStringList registered;
    for (const TPriceRowsFilter &f : PriceRowsRegistrationFilters())
        registered << f.Caption;
    addFilter(EditSort, "EditSort", QStringLiteral("Cортировка:"), TPricesList::SortCaptions());
    addFilter(EditFilterDetail, "EditFilterDetail", QStringLiteral("Фильтр по составу:"), TPricesList::FilterDetailCaptions());
    addFilter(EditFilterRegistered, "EditFilterRegistered", QStringLiteral("Фильтр по регистрациям:"), registered);
    filters->addStretch(1);
    right->setMaximumWidth(260);
    right->setMinimumWidth(180);
    body->addWidget(right);
    root->addLayout(body, 1);

    ClearSearchTimer = new QTimer(this);
    ClearSearchTimer->setObjectName(QStringLiteral("ClearSearchTimer"));
    // Restarted by each accepted key, so the typed text is dropped five seconds after the last one
    // and the next key starts a new search.
    ClearSearchTimer->setInterval(5000);
    ClearSearchTimer->setSingleShot(true);
    connect(ClearSearchTimer, &QTimer::timeout, this, [this] { BufferText->clear(); });
    FAutoFetchTimer = new QTimer(this);
    // With interval 0 the timer fires whenever the event loop has no other events waiting, one
    // page per shot, so input is handled between pages. It repeats until autoFetchIdle() or
    // closeRows() stops it.
    FAutoFetchTimer->setInterval(0);
    connect(FAutoFetchTimer, &QTimer::timeout, this, [this] { autoFetchIdle(); });

    buildMenus();
    // Needs the boxes filled, since each saved index is checked against the item count, and runs
    // before the change signals are connected.
    readSettings();
    for (QComboBox *c : {EditSort, EditFilterDetail, EditFilterRegistered})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (QueryHeaders->Active())
                OpenDoc();
        });
    QueryHeaders->AfterScroll = [this](DataSet &) { headerScrolled(); };
    QueryPRices->AfterScroll = [this](DataSet &) {
        if (!FOpening)
            CheckButtons();
    };
    CheckButtons();
}

// Child objects are destroyed after this body, when the form's own part is already gone, so the
// handlers that capture this are removed first. The settings are written while the boxes and the
// splitter still exist, and the data sources let go of the queries before either is deleted.
TPricesForm::~TPricesForm()
{
    QueryHeaders->AfterScroll = nullptr;
    QueryPRices->AfterScroll = nullptr;
    writeSettings();
    dsheaders->SetDataSet(nullptr);
    ds->SetDataSet(nullptr);
}

void TPricesForm::readSettings()
{
    // This runs in the constructor and writeSettings() in the destructor, so both see the class
    // name of TPricesForm itself and use the same section, even for a derived class.
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    try {
        EditSort->setCurrentIndex(validIndex(ini->ReadInteger(section, kPricesSortKey, 0), EditSort->count(), 0));
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка сортировки"));
    }
    EditFilterDetail->setCurrentIndex(validIndex(ini->ReadInteger(section, kFilterDetailKey, 0), EditFilterDetail->count(), 0));
    EditFilterRegistered->setCurrentIndex(
        validIndex(ini->ReadInteger(section, kFilterRegisteredKey, 0), EditFilterRegistered->count(), 0));
    // A saved height of 20 becomes 60. The two numbers act as proportions: QSplitter scales them
    // to the height it really has.
    Splitter1->setSizes({qMax(ini->ReadInteger(section, kSplitterKey, 220), kHeaderPanelMin), 480});
}

void TPricesForm::writeSettings()
{
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteInteger(section, kPricesSortKey, EditSort->currentIndex());
    ini->WriteInteger(section, kFilterDetailKey, EditFilterDetail->currentIndex());
    ini->WriteInteger(section, kFilterRegisteredKey, EditFilterRegistered->currentIndex());
    if (!Splitter1->sizes().isEmpty())
        ini->WriteInteger(section, kSplitterKey, Splitter1->sizes().at(0));
}

// ---------------------------------------------------------------- opening

void TPricesForm::OpenDoc()
{
    TMyWait wait(QStringLiteral("Идет просмотр"), this, this);
    // Read before the queries close: afterwards CurrentHeaderID() would give 0 and the place in
    // the list would be lost.
    const qint64 header = CurrentHeaderID();
    // Open() and Locate() below may move the header cursor. With the flag set headerScrolled()
    // ignores that, and the rows are loaded once, by openRows().
    FOpening = true;
    closeRows();
    QueryHeaders->Close();
    if (FRead->Active())
        FRead->Commit();
    QueryHeaders->SetSQL(TPricesList::HeadersSQL());
    QueryHeaders->Open();
    if (header != 0)
        QueryHeaders->Locate(QStringLiteral("ID"), Variant(header));
    FOpening = false;
    openRows();
    if (!GridR1->hasFocus())
        GridDetail1->setFocus();
    CheckButtons();
}

void TPricesForm::closeRows()
{
    FAutoFetchTimer->stop();
    QueryPRices->Close();
    LabFetched->clear();
}

// Rebuilds the lower grid from the boxes and the header cursor. It closes the old query itself and
// leaves the cursor on the first row, so callers that want to keep their place take the row ID or
// number beforehand and move back afterwards.
void TPricesForm::openRows()
{
    closeRows();
    TPricesRowsQuery q;
    // Item 1 shows the rows of all lists and item 0 those of the current header; headerScrolled()
    // relies on the same numbers.
    q.AllLists = EditFilterDetail->currentIndex() == 1;
    q.HeaderID = CurrentHeaderID();
    q.FilterRegistered = EditFilterRegistered->currentIndex();
    q.Sort = TPricesSort(EditSort->currentIndex());
    FOpening = true;
    QueryPRices->SetSQL(TPricesList::RowsSQL(q));
    QueryPRices->Open();
    FOpening = false;
    // Fractional numbers show with two decimals ("44,50") unless named below.
    for (Field *f : QueryPRices->FieldList())
        if (f->IsFloatField() || f->IsBCDField())
            f->DisplayFormat = QStringLiteral("#.00");
    // The named formats come after the loop, which would otherwise overwrite them for fractional
    // fields. The fields are looked up on each opening, and one that the query does not have is
    // skipped.
    if (Field *f = QueryPRices->FindField(QStringLiteral("amount")))
        f->DisplayFormat = QStringLiteral("#.#");
    if (Field *f = QueryPRices->FindField(QStringLiteral("ex_rate")))
        f->DisplayFormat = QStringLiteral("#.#####");
    if (Field *f = QueryPRices->FindField(QStringLiteral("isliveneed")))
        f->DisplayFormat = QStringLiteral("V; ; ; ;");
    if (Field *f = QueryPRices->FindField(QStringLiteral("isMARKING")))
        f->DisplayFormat = QStringLiteral("М; ; ; ;");
    // The first page at once, so that the grid has rows to show; the rest as the grid or the
    // idle fetch needs them.
    FetchNextPage();
    QueryPRices->First();
    // The registration filter is not passed, so the counters describe the whole list, or all lists
    // when those are chosen, whatever rows the filter leaves visible.
    FCounters = TPricesCounters::Read(DM()->GetDB(), q.AllLists ? 0 : q.HeaderID);
    showCounters();
    if (GetAppIniFile()->AutoFetch())
        FAutoFetchTimer->start();
    CheckButtons();
}

void TPricesForm::showCounters()
{
    const TPricesCounters &c = FCounters;
    LabAllRecords->setText(QString::number(c.All));
    // values and percents are matched by position: entry i of one belongs to entry i of the other,
    // so a new counter must be added to both at the same place.
    const QList<QPair<QLabel *, qint64>> values = {{LabGoodsReg, c.GoodsReg()},         {LabGoodsNoReg, c.GoodsNoReg},
                                                   {LabProducersReg, c.ProducersReg},   {LabProducersNoReg, c.ProducersNoReg},
                                                   {LabAllReg, c.AllReg()},             {LabAllNoReg, c.AllNoReg}};
    const QList<QLabel *> percents = {LabGoodsRegP, LabGoodsNoRegP, LabProducersRegP, LabProducersNoRegP, LabAllRegP, LabAllNoRegP};
    for (int i = 0; i < values.size(); ++i) {
        values[i].first->setText(QString::number(values[i].second));
        percents[i]->setText(c.Percent(values[i].second));
    }
}

// Pages by moving the cursor: reaching a record makes the query read up to it. RecordCount() is
// taken as the number read so far, so 1 row gives target 1000 and 1000 rows give 2000. A result of
// true means that the target was reached, not that more rows exist: with exactly 1000 rows the
// first call returns true and the second, aiming at 2000, returns false.
bool TPricesForm::FetchNextPage()
{
    if (!QueryPRices->Active() || QueryPRices->IsEmpty()) {
        LabFetched->clear();
        return false;
    }
    const int have = QueryPRices->RecordCount();
    const int target = (have / kFetchPage + 1) * kFetchPage;
    // The cursor's trip is hidden from the grid, and FOpening keeps the row scroll handler from
    // calling CheckButtons(), which runs a database query each time.
    QueryPRices->DisableControls();
    const Bookmark mark = QueryPRices->GetBookmark();
    FOpening = true;
    const int from = QueryPRices->RecNo();
    QueryPRices->MoveBy(target - qMax(from, 1));
    const bool more = QueryPRices->RecordCount() >= target;
    if (QueryPRices->BookmarkValid(mark))
        QueryPRices->GotoBookmark(mark);
    FOpening = false;
    QueryPRices->EnableControls();
    LabFetched->setText(more ? QString::number(QueryPRices->RecordCount()) : QString());
    return more;
}

void TPricesForm::autoFetchIdle()
{
    if (!FetchNextPage())
        FAutoFetchTimer->stop();
}

void TPricesForm::headerScrolled()
{
    if (FOpening)
        return;
    // With one list shown, a new header means new rows. With all lists shown the rows do not
    // depend on the header, so they keep their place and just the buttons are updated.
    if (EditFilterDetail->currentIndex() == 0)
        openRows();
    else
        CheckButtons();
}

// Collects the state and leaves the decisions to TPricesButtons::Check(). It also runs on row
// moves, so a slow step added here is felt while scrolling.
void TPricesForm::CheckButtons()
{
    TPricesButtonsInput in;
    in.InFunction = FInFunction;
    in.HeadersOpen = QueryHeaders->Active();
    in.HeadersEmpty = !in.HeadersOpen || QueryHeaders->IsEmpty();
    in.RowsOpen = QueryPRices->Active();
    in.HasRow = in.RowsOpen && !QueryPRices->IsEmpty();
    try {
        in.GoodsWithProducers = DM()->QueryValue(QStringLiteral("select goods_with_producers from db_vars")).toInt();
    } catch (const Exception &) {
        // A failed read counts as 0, so the buttons still follow the rest of the state.
        in.GoodsWithProducers = 0;
    }
    const TPricesButtons b = TPricesButtons::Check(in);
    actionRefresh->setVisible(!b.RefreshIsStop);
    actionSTopInFunction->setVisible(b.RefreshIsStop);
    BtnAppendReestr->setEnabled(b.New);
    btnChangeReestr->setEnabled(b.Change);
    BtnDeleteReestr->setEnabled(b.Delete);
    BtnClearPrice->setEnabled(b.Clear);
    SpButtonPlus->setEnabled(b.NewRow);
    BtnImport->setEnabled(b.Import);
    SpButtonDel->setEnabled(b.DelRow);
    SpButtonChange->setEnabled(b.ChangeRow);
    BtnReg->setEnabled(b.Reg);
    NRegGoods->setEnabled(b.RegGoods);
    NRegProducers->setEnabled(b.RegProducers);
}

// ---------------------------------------------------------------- interfaces

qint64 TPricesForm::CurrentHeaderID() const { return idOf(QueryHeaders); }
qint64 TPricesForm::CurrentRowID() const { return idOf(QueryPRices); }
// These accessors work on Element, not on the grid: SetID() moves no cursor, and FindRec() moves
// the cursor without changing Element. The ID under the cursor comes from CurrentHeaderID() and
// CurrentRowID().
QString TPricesForm::GetID() { return Element->ID(); }
void TPricesForm::SetID(const QString &Value) { Element->SetID(Value); }
qint64 TPricesForm::GetIDInt() { return Element->IDInt(); }
void TPricesForm::SetIDInt(qint64 Value) { Element->SetID(QString::number(Value)); }
QString TPricesForm::GetElementClassName() { return QString::fromLatin1(Element->metaObject()->className()); }
QString TPricesForm::GetMultiSelectID(qint64 Index) { return Index == 0 ? QString::number(CurrentHeaderID()) : QString(); }
QString TPricesForm::GetIDdetail() { return Element->IDDetail(); }
void TPricesForm::SetIDdetail(const QString &Value) { Element->SetIDDetail(Value); }
qint64 TPricesForm::GetIDIntDetail() { return Element->IDDetail().toLongLong(); }
void TPricesForm::SetIDIntDetail(qint64 Value) { Element->SetIDDetail(QString::number(Value)); }

void TPricesForm::Open()
{
    OpenDoc();
}

bool TPricesForm::FindRec(const QString &ID)
{
    bool ok = false;
    // Surrounding blanks are dropped, so " 15 " looks for 15, while "15a" fails the conversion and
    // gives false. A move made by Locate() is not muted, so headerScrolled() may reload the rows.
    const qint64 id = ID.trimmed().toLongLong(&ok);
    if (!QueryHeaders->Active() || !ok || id == 0)
        return false;
    return QueryHeaders->Locate(QStringLiteral("ID"), Variant(id));
}

void TPricesForm::OpenDetail()
{
    openRows();
}

bool TPricesForm::locateRow(qint64 ID)
{
    return ID != 0 && QueryPRices->Active() && QueryPRices->Locate(QStringLiteral("ID"), Variant(ID));
}

bool TPricesForm::FindRecdetail(const QString &ID) { return locateRow(ID.trimmed().toLongLong()); }

// ---------------------------------------------------------------- headers

void TPricesForm::NewHeader()
{
    Element->ClearValues();
    Element->InsertDialog();
}

// The lists are reread when the dialog returns true. FindRec() runs in both cases, so the cursor
// ends on the header that was edited if it is still listed.
void TPricesForm::ChangeHeader()
{
    const qint64 id = CurrentHeaderID();
    if (id == 0)
        return;
    Element->SetID(QString::number(id));
    if (Element->UpdateDialog())
        OpenDoc();
    FindRec(QString::number(id));
}

void TPricesForm::ClearHeader()
{
    const qint64 id = CurrentHeaderID();
    if (id == 0) {
        zvMessageWarning(QStringLiteral("Не вижу прайс-листов"), QStringLiteral("!"));
        return;
    }
    if (GetConfirm(QStringLiteral("Очистить прайс")) != 1)
        return;
    {
        // The block ends this wait before OpenDoc() starts its own; DeleteHeader() does the same.
        TMyWait wait(QStringLiteral("Идет очистка прайса"), this, this);
        ClearPriceHeader(DM()->GetDB(), id);
    }
    OpenDoc();
}

void TPricesForm::DeleteHeader()
{
    const qint64 id = CurrentHeaderID();
    if (id == 0) {
        zvMessageWarning(QStringLiteral("Не вижу прайс-листов"), QStringLiteral("!"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить прайс")) != 1)
        return;
    {
        TMyWait wait(QStringLiteral("Идет удаление прайса"), this, this);
        DeletePriceHeader(DM()->GetDB(), id);
    }
    OpenDoc();
}

qint64 TPricesForm::importHeader()
{
    if (!QueryHeaders->Active()) {
        CreateHintE(QStringLiteral("Прайс-листы не открыты"));
        return 0;
    }
    const qint64 id = CurrentHeaderID();
    if (id == 0)
        CreateHintW(QStringLiteral("Необходимо сначала создать чистый прайс-лист, выделить его, потом можно загружать"));
    return id;
}

// Shared frame of both imports: they differ in the loader call alone. An Exception becomes an
// alert and does not leave the method, and the lists are reopened after a failure too, so the
// window shows whatever the load left behind.
void TPricesForm::importWith(const std::function<void(TPriceLoader &)> &load)
{
    const qint64 id = importHeader();
    if (id == 0)
        return;
    try {
        TPriceLoader loader;
        loader.SetID_Price(id);
        load(loader);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при импорте прайс-листа"));
    }
    OpenDoc();
}

void TPricesForm::ImportManual()
{
    importWith([](TPriceLoader &l) { l.LoadFromDialog(); });
}

void TPricesForm::ImportAuto()
{
    importWith([](TPriceLoader &l) { l.LoadFromPriceSettings(); });
}

// ---------------------------------------------------------------- rows

void TPricesForm::NewRow()
{
    const qint64 header = CurrentHeaderID();
    if (header == 0)
        return;
    Element->ClearValuesDetail();
    Element->SetID(QString::number(header));
    if (Element->InsertDialogdetail()) {
        const qint64 row = Element->IDDetail().toLongLong();
        openRows();
        locateRow(row);
    }
}

void TPricesForm::DeleteRow()
{
    const qint64 row = CurrentRowID();
    if (row == 0)
        return;
    // With every list shown the row's own header is the element's header.
    const Field *h = QueryPRices->FindField(QStringLiteral("ID_PRICES_HEADERS"));
    try {
        // With the cursor on header 5 and a row of list 8 selected, Element gets 8. Without the
        // field, or with a null in it, the header cursor decides.
        Element->SetID(QString::number(h && !h->IsNull() ? h->AsLargeInt() : CurrentHeaderID()));
        Element->SetIDDetail(QString::number(row));
        Element->DeleteDetail(QString::number(row));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // If row 7 was current, the reopened query stands on row 1 and MoveBy(6) leads to row 7, where
    // the row after the deleted one now is. After a failed deletion the same step returns to the
    // row itself.
    const int recNo = QueryPRices->RecNo();
    openRows();
    if (QueryPRices->Active() && !QueryPRices->IsEmpty())
        QueryPRices->MoveBy(recNo - 1);
}

void TPricesForm::ChangeRow() { CreateHintW(QStringLiteral("Запрещено редактировать строки прайс-листов")); }

void TPricesForm::RefreshRow()
{
    // A read-only cursor: the row is read again by reopening at it.
    const qint64 row = CurrentRowID();
    if (row == 0)
        return;
    openRows();
    locateRow(row);
}

void TPricesForm::ShowGlossaries()
{
    if (!QueryPRices->Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица"));
        return;
    }
    // An empty query has no row to read, so it is treated like a missing field and ends in the
    // same message as a null goods code.
    const Field *g = QueryPRices->IsEmpty() ? nullptr : QueryPRices->FindField(QStringLiteral("ID_GOODS"));
    if (!g || g->IsNull()) {
        CreateHintW(QStringLiteral("В данной строке код товара не определен,\rНевозможно показать глоссарии"));
        return;
    }
    TGlossaryForm *f = CreateGlossaryForm();
    f->SetGlossaryType(gtGoods);
    f->SetID(g->AsString());
}

void TPricesForm::closeEvent(QCloseEvent *e)
{
    // An accepted close deletes the window, so while an operation runs closing is turned into a
    // request to stop it; the window stays open and has to be closed again later.
    if (FInFunction) {
        StopInFunction();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------- incremental search

bool TPricesForm::searchKey(const QString &text)
{
    // The longer text is built in a copy and stored once the column passes the checks, so a
    // refused key leaves the shown text as it was. False hands the key to the grid; true consumes
    // it.
    QString buffer = BufferText->text() + text;
    const int col = GridDetail1->currentIndex().column();
    const auto &columns = GridDetail1->Columns();
    if (col < 0 || col >= columns.Count())
        return false;
    Field *f = QueryPRices->FindField(columns.Items(col)->FieldName());
    // Calculated fields are not searched, and text longer than the column can hold cannot match:
    // with size 5, a sixth character is refused.
    if (!f || f->Kind() == fkCalculated || (f->DataType() == ftString && f->Size() > 0 && buffer.size() > f->Size()))
        return false;
    BufferText->setText(buffer);
    ClearSearchTimer->start();
    // If the current row already begins with the longer text the cursor stays: typing "as" and
    // then "p" on "Aspirin" moves nothing.
    if (f->AsString().startsWith(buffer, Qt::CaseInsensitive))
        return true;
    try {
        QueryPRices->Locate(f->FieldName(), Variant(buffer), loCaseInsensitive | loPartialKey);
    } catch (const Exception &e) {
        CreateHintW(QStringLiteral("Невозможно произвести поиск по данному полю такого текста\r") + e.message(),
                    QStringLiteral("Ошибка поиска"), 10);
    }
    return true;
}

bool TPricesForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == GridDetail1 && QueryPRices->Active()) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            const QString t = k->text();
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                return false;
            // Ctrl and Alt combinations are left to the grid as commands; Shift is let through so
            // that capitals can be typed.
            if (t.size() == 1 && isSearchChar(t.at(0)) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return searchKey(t);
            // Other keys, such as Backspace, end the search and still reach the grid, because the
            // base filter returns false.
            BufferText->clear();
        } else if (e->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->text().isEmpty())
                BufferText->clear();
        }
    }
    return QWidget::eventFilter(watched, e);
}
