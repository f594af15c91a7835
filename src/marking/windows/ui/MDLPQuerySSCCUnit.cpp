/*
 * Shows what our own register knows about one SSCC: the packages it lies in, the SSCCs nested in
 * it and the SGTINs packed directly into it. One request fills the three tables, which stay
 * detached from their grids while that happens. The popup menus lead from a row to the public
 * register or, for an SSCC, back to this kind of window. Column layouts are fixed by the tables at
 * the top, and the positions of both splitters are kept between sessions.
 */
#include "MDLPQuerySSCCUnit.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "MDLPLookups.h"
#include "MDLPQuerySSCCPublicUnit.h"
#include "MDLPRegisters.h"
#include "MDLPSuspendedForm.h"
#include "MarksListForm.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Each pair is a dataset field and its column caption. The order of the pairs is part of the
// layout handed to MDLPSetGridColumns.
const std::vector<std::pair<const char *, const char *>> kLkUpGrid = {
    {"SSCC", ""}, {"RELEASE_DATE", "Дата и время упаковки"}, {"SYSTEM_SUBJ_ID", "ID организации в МДЛП"},
    {"NAME_ORG_LIST", "Наименования в нашем справочнике организаций"}};
const std::vector<std::pair<const char *, const char *>> kLkSSCCGrid = {{"SSCC", ""}, {"RELEASE_DATE", "Дата упаковки"}};
// The PACK3_ID field holds the SSCC here and is captioned so. Several captions share the part
// before the bar, as in "Статус|Код" and "Статус|Расшифровка", and should keep that part
// identical.
const std::vector<std::pair<const char *, const char *>> kLkSGTINGrid = {
    {"SGTIN", ""}, {"GTIN", ""}, {"PACK3_ID", "SSCC"}, {"STATUS", "Статус|Код"}, {"STATUS_TEXT", "Статус|Расшифровка"},
    {"BATCH", "Серия"}, {"EXPIRATION_DATE", "Срок годности"}, {"LAST_TRACING_OP_DATE", "Дата/время последней операции"},
    {"EMISSION_TYPE", "Эмиссия|Тип"}, {"EMISSION_TYPE_TEXT", "Эмиссия|Наименование"}, {"EMISSION_OPERATION_DATE", "Эмиссия|Дата"},
    {"RELEASE_DATE", "Дата выпуска"}, {"INN", "Держатель|ИНН"}, {"OWNER", "Держатель|Наименование"},
    {"PROD_NAME", "Наименование|Торговая марка"}, {"PROD_D_NAME", "Наименование|Ед.изм."},
    {"PROD_FORM_NAME", "Наименование|Форма выпуска"}, {"SELL_NAME", "Наименование|Зарегистрированное"},
    {"FULL_PROD_NAME", "Наименование|Полное"}, {"REG_HOLDER", "Владелец рег.удостоверения"},
    {"SOURCE_TYPE", "Источник финансирования|Код"}, {"SOURCE_TYPE_TEXT", "Источник финансирования|Наименование"},
    {"DRUG_CODE", "Код ЕСКЛП"}, {"OMS_ORDER_ID", "Идентификатор СУЗ"}, {"PACKING_INN", "Упаковщик|ИНН"},
    {"PACKING_NAME", "Упаковщик|Наименование"}, {"PACKING_ID", "Упаковщик|ID"}};

// Takes a grid that already exists and moves it from its first parent into the new panel, which
// owns it from then on.
QWidget *lkCaptioned(const QString &caption, QWidget *grid)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(caption, w));
    grid->setParent(w);
    l->addWidget(grid, 1);
    return w;
}

} // namespace

TMDLPQuerySSCCForm::TMDLPQuerySSCCForm(QWidget *parent)
    : TMDLPLookupForm(QStringLiteral("Реестр наших SSCC в МДЛП"), QStringLiteral("-введите SSCC"), QStringLiteral("-наша организация"),
                      parent)
{
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("splitter"));
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("splitter1"));
    // The grids start as children of the form so that their columns can be set at once;
    // lkCaptioned moves them into their panels afterwards.
    GridUp = AddGrid(this, "GridUp", Up, FUpDS);
    GridSSCC = AddGrid(this, "GridSSCC", SSCCs, FSSCCDS);
    GridSGTIN = AddGrid(this, "GridSGTIN", SGTINs, FSGTINDS);
    MDLPSetGridColumns(GridUp, kLkUpGrid);
    MDLPSetGridColumns(GridSSCC, kLkSSCCGrid);
    MDLPSetGridColumns(GridSGTIN, kLkSGTINGrid);
    Splitter->addWidget(lkCaptioned(QStringLiteral("Куда вложен данный SSCC:"), GridUp));
    Splitter1->addWidget(lkCaptioned(QStringLiteral("Вложенные SSCC:"), GridSSCC));
    Splitter1->addWidget(lkCaptioned(QStringLiteral("SGTIN, вложенные непосредственно в данный SSCC:"), GridSGTIN));
    // Splitter1 was created without a parent. Adding it here hands it to the outer splitter, which
    // makes it the lower half of the window.
    Splitter->addWidget(Splitter1);
    FLayout->addWidget(Splitter, 1);
    MarkingRestoreSplitter(this, Splitter, 400);
    // The stored width of the left panel is raised to at least 300, and the right one gets the
    // rest but at least 100. With a stored 250 and a form width of 1000 the sizes are 300 and 700;
    // with a width of 350 they are 300 and 100.
    const int left = qMax(300, GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), QStringLiteral("splitter1"), 300));
    Splitter1->setSizes({left, qMax(100, width() - left)});

    // Each menu is a child of its grid, so it is deleted together with it.
    auto menu = [this](TzvDBGrid *g) {
        auto *m = new QMenu(g);
        g->SetPopupMenu(m);
        return m;
    };
    QMenu *up = menu(GridUp), *nested = menu(GridSSCC), *codes = menu(GridSGTIN);
    NUpSSCCPublic = AddItem(up, "NUpSSCCPublic", QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"));
    NUpSSCC = AddItem(up, "NUpSSCC", QStringLiteral("Анализ SSCC (наш реестр)"));
    NSSCCPublic = AddItem(nested, "NSSCCPublic", QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"));
    NSSCC = AddItem(nested, "NSSCC", QStringLiteral("Анализ SSCC (наш реестр)"));
    NSGTINPublic = AddItem(codes, "NSGTINPublic", QStringLiteral("Поиск SGTIN в МДЛП по общедоступному реестру"));
    // The last argument chooses the register: false asks the public one, true asks ours.
    connect(NUpSSCCPublic, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridUp, Up, false); });
    connect(NUpSSCC, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridUp, Up, true); });
    connect(NSSCCPublic, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridSSCC, SSCCs, false); });
    connect(NSSCC, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridSSCC, SSCCs, true); });
    connect(NSGTINPublic, &QAction::triggered, this, [this] { MDLPLookupSGTINOfRow(this, SGTINs); });
    // Marks the asked SSCC in bold among the packages above it. Nothing is bold before the first
    // query, when Asked is still empty.
    GridUp->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (Up.Active() && !Up.IsEmpty() && !Asked.isEmpty() && MarksCell(Up, QStringLiteral("sscc")) == Asked)
            font.Font.setBold(true);
    };
}

TMDLPQuerySSCCForm::~TMDLPQuerySSCCForm()
{
    // The three tables are members and are gone before the grids, so handlers and data source
    // links are removed while everything still exists.
    for (MemDataSet *d : {&Up, &SSCCs, &SGTINs})
        d->AfterScroll = nullptr;
    for (DataSource *s : {FUpDS, FSSCCDS, FSGTINDS})
        s->SetDataSet(nullptr);
}

void TMDLPQuerySSCCForm::closeEvent(QCloseEvent *event)
{
    MarkingStoreSplitter(this, Splitter);
    const QList<int> sizes = Splitter1->sizes();
    // Written under the class name with the same floor of 300 that the constructor applies when
    // reading it. An empty size list writes nothing and leaves the old value in place.
    if (!sizes.isEmpty())
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), QStringLiteral("splitter1"), qMax(300, sizes[0]));
    QWidget::closeEvent(event);
}

void TMDLPQuerySSCCForm::ActionRefreshExecute()
{
    const QString warning = MDLPCheckSSCCInput(EditCode->text(), true);
    if (!warning.isEmpty()) {
        CreateHintW(warning);
        return;
    }
    Asked = EditCode->text();
    // All grids are detached before any table is closed, so none of them draws from a table that
    // is being refilled.
    for (DataSource *s : {FUpDS, FSSCCDS, FSGTINDS})
        s->SetDataSet(nullptr);
    try {
        TMyWait wait(QStringLiteral("Идет запрос данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        for (MemDataSet *d : {&Up, &SSCCs, &SGTINs})
            d->Close();
        MDLPGetSSCCDown(Asked.trimmed(), &SSCCs, &SGTINs, &wait, &Up, OrgID());
        // The request may leave a table closed, and only open ones can be moved to their first
        // row.
        for (MemDataSet *d : {&SSCCs, &SGTINs})
            if (d->Active())
                d->First();
        // Tries to make the asked SSCC the current row of the upper grid, and falls back to the
        // first row when Locate does not find it.
        if (Up.Active() && !Up.Locate(QStringLiteral("sscc"), Variant(Asked)))
            Up.First();
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при поиске по SSCC в МДЛП"));
    }
    // Runs after success, stop and error alike. A table that is not open leaves its grid empty,
    // while the others are still shown.
    FUpDS->SetDataSet(Up.Active() ? &Up : nullptr);
    FSSCCDS->SetDataSet(SSCCs.Active() ? &SSCCs : nullptr);
    FSGTINDS->SetDataSet(SGTINs.Active() ? &SGTINs : nullptr);
    if (isVisible() && SGTINs.Active())
        GridSGTIN->setFocus();
}

void ShowMDLPQuerySSCCForm(const QString &SSCC, qint64 IdOrg)
{
    ShowMDLPLookupForm(QStringLiteral("TMDLPQuerySSCCForm"), SSCC, IdOrg);
}
