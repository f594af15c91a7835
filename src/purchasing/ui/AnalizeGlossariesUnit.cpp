/*
 * Shows how well a reference book is covered by glossaries and supplier price lists.
 * ActionOpenExecute reads the chosen reference book into DSSprav; from then on each scroll of
 * DSSprav runs spravScrolled, which refills DSGlossary and DSCodes for the current record and,
 * when a glossary window exists, moves it along. The three data sets reach their grids through
 * data sources, and the two combo boxes choose the statements that TAnalizeGlossaries supplies.
 * The check of normalised names runs apart from this, in its own thread. Combo choices and the
 * splitter position are read in the constructor and written back in the destructor.
 */
#include "AnalizeGlossariesUnit.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "Exceptions.h"
#include "Field.h"
#include "DataModule.h"
#include "DataSource.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "ServiceRegistry.h"
#include "p2ProdGlossaryUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Keys of the window's settings, read in the constructor and written in the destructor. Renaming
// one loses the value users have already saved under it.
const QString kSplitterKey = QStringLiteral("splitter");
const QString kSpravTypeKey = QStringLiteral("spravtype");
const QString kSortKey = QStringLiteral("sort");


// Builds a read-only grid bound to ds. Columns take their positions from the order of the list,
// starting at 0, and each field name has to match a field of the data set behind ds.
TzvDBGrid *analysisGrid(QWidget *parent, const char *name, DataSource *ds, const QList<QPair<QString, QString>> &columns)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetReadOnly(true);
    g->SetDataSource(ds);
    int pos = 0;
    for (const auto &[field, title] : columns)
        AddGridColumn(g, field, title, 140, pos++);
    return g;
}

// Guards a saved index against a list that has since become shorter or a damaged setting: with
// five entries, 4 stays 4, while 5 or -1 gives 0.
int analysisValidIndex(int i, int count) { return i >= 0 && i < count ? i : 0; }

} // namespace

TAnalizeGlossariesForm::TAnalizeGlossariesForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window destroys it, so the destructor is also the place where the settings get
    // saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Анализ глоссариев"));
    resize(900, 600);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ActionOpen = bar->addAction(QStringLiteral("Открыть"));
    ActionOpen->setObjectName(QStringLiteral("ActionOpen"));
    ActionOpen->setToolTip(QStringLiteral("Открыть/обновить"));
    ActionGlossaries = bar->addAction(QStringLiteral("Глоссарии"));
    ActionGlossaries->setObjectName(QStringLiteral("ActionGlossaries"));
    ActionGlossaries->setToolTip(QStringLiteral("Глоссарии"));
    ActionCheck = bar->addAction(QStringLiteral("Проверка "));
    ActionCheck->setObjectName(QStringLiteral("ActionCheck"));
    ActionCheck->setToolTip(QStringLiteral("Проверка нормализации строк в справочника и глоссариях"));
    root->addWidget(bar);

    auto *filters = new QFormLayout;
    EditS2SpravType = new QComboBox(this);
    EditS2SpravType->setObjectName(QStringLiteral("EditS2SpravType"));
    // The position in the list is what counts: the index goes to TAnalizeGlossaries::SpravType and
    // into the settings, so reordering the entries changes both. The same holds for EditSort,
    // whose index goes to SpravText.
    EditS2SpravType->addItems({QStringLiteral("Товары"), QStringLiteral("Производители"), QStringLiteral("Сертифицирующие органы"),
                               QStringLiteral("Контрагенты"), QStringLiteral("Страны")});
    EditSort = new QComboBox(this);
    EditSort->setObjectName(QStringLiteral("EditSort"));
    EditSort->addItems({QStringLiteral("Наименование"), QStringLiteral("Найдено в прайс-листах"), QStringLiteral("Найдено в глоссариях")});
    filters->addRow(QStringLiteral("Справочник"), EditS2SpravType);
    filters->addRow(QStringLiteral("Сортировка:"), EditSort);
    root->addLayout(filters);

    // The data sets get no parent here, so the destructor deletes them; the data sources belong to
    // the form.
    DSSprav = new MemDataSet;
    DSGlossary = new MemDataSet;
    DSCodes = new MemDataSet;
    FSprav = new DataSource(this);
    FSprav->SetDataSet(DSSprav);
    FGlossary = new DataSource(this);
    FGlossary->SetDataSet(DSGlossary);
    FCodes = new DataSource(this);
    FCodes->SetDataSet(DSCodes);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    GridSprav = analysisGrid(Splitter1, "GridSprav", FSprav,
                     {{"name", "Наименование"}, {"name1", "Доп. наименование 1"}, {"name2", "Доп. наименование 2"},
                      {"name_norm", "Нормированное наименование"}, {"count_prices", "Найдено в прайс-листах"},
                      {"count_glossaries", "Найдено в глоссариях"}});
    Splitter1->addWidget(GridSprav);
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *glossaryPage = new QWidget(PageControl1);
    auto *gl = new QVBoxLayout(glossaryPage);
    GridGlossary = analysisGrid(glossaryPage, "GridGlossary", FGlossary, {{"name", "Наименование"}, {"name1", "Наименование 1"}, {"name2", "Наименование 2"}});
    gl->addWidget(GridGlossary);
    auto *total = new QHBoxLayout;
    LabGlossaryCount = new QLabel(QStringLiteral("Всего позиций в глоссарии:"), glossaryPage);
    LabGlossaryTotal = new QLabel(glossaryPage);
    LabGlossaryTotal->setObjectName(QStringLiteral("LabGlossaryTotal"));
    total->addWidget(LabGlossaryCount);
    total->addWidget(LabGlossaryTotal);
    total->addStretch(1);
    gl->addLayout(total);
    PageControl1->addTab(glossaryPage, QStringLiteral("Глоссарии"));
    GridCodes = analysisGrid(PageControl1, "GridCodes", FCodes,
                     {{"name_original", "Наименование ориг."}, {"name_producer_original", "Производитель ориг."},
                      {"name_country_original", "Страна ориг."}, {"name_orgs", "Организация"}});
    PageControl1->addTab(GridCodes, QStringLiteral("Прайс-листы"));
    Splitter1->addWidget(PageControl1);
    root->addWidget(Splitter1, 1);

    // The settings of this window.
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    // Restored before the combo boxes are connected, so loading the settings starts no query.
    EditS2SpravType->setCurrentIndex(analysisValidIndex(ini->ReadInteger(section, kSpravTypeKey, 0), EditS2SpravType->count()));
    EditSort->setCurrentIndex(analysisValidIndex(ini->ReadInteger(section, kSortKey, 0), EditSort->count()));
    const int lower = ini->ReadInteger(section, kSplitterKey, 200);
    // The splitter treats the sizes as proportions when they don't add up to its height. The
    // minimum of 30 brings back a lower pane that was saved collapsed: a stored 0 becomes 30.
    Splitter1->setSizes({400, qMax(lower, 30)});

    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionGlossaries, &QAction::triggered, this, [this] { ActionGlossariesExecute(); });
    connect(ActionCheck, &QAction::triggered, this, [this] { ActionCheckExecute(); });
    // A changed choice re-reads the data only while an analysis is open. Before the first opening,
    // or after an unsupported reference book has closed the data sets, the user has to start
    // ActionOpen.
    for (QComboBox *c : {EditS2SpravType, EditSort})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (DSSprav->Active())
                ActionOpenExecute();
        });
    DSSprav->AfterScroll = [this](DataSet &) { spravScrolled(); };
}

TAnalizeGlossariesForm::~TAnalizeGlossariesForm()
{
    // The handler captures this, so it is removed before the data sets it works on are closed and
    // deleted.
    DSSprav->AfterScroll = nullptr;
    // Inside the constructor and the destructor metaObject() resolves to this class, so both use
    // the same section.
    const QString section = QString::fromLatin1(metaObject()->className());
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteInteger(section, kSpravTypeKey, EditS2SpravType->currentIndex());
    ini->WriteInteger(section, kSortKey, EditSort->currentIndex());
    if (Splitter1->sizes().size() > 1)
        ini->WriteInteger(section, kSplitterKey, Splitter1->sizes().at(1));
    // The data sources are children of the form and outlive this body; they have to let go of the
    // data sets before these are deleted.
    for (DataSource *s : {FSprav, FGlossary, FCodes})
        s->SetDataSet(nullptr);
    delete DSSprav;
    delete DSGlossary;
    delete DSCodes;
}

TGlossaryTypes TAnalizeGlossariesForm::SpravType() const { return TAnalizeGlossaries::SpravType(EditS2SpravType->currentIndex()); }

void TAnalizeGlossariesForm::closeAll()
{
    DSSprav->Close();
    DSGlossary->Close();
    DSCodes->Close();
}

// Reads the list anew for the current combo choices. An unsupported reference book leaves all
// three data sets closed and shows a hint, so no rows of the previous choice remain.
void TAnalizeGlossariesForm::ActionOpenExecute()
{
    const TGlossaryTypes t = SpravType();
    if (!TAnalizeGlossaries::Supported(t)) {
        closeAll();
        CreateHintW(TAnalizeGlossaries::NotImplementedText);
        return;
    }
    // A local object, so it lasts until the method returns, also when a query throws.
    TMyWait wait(QStringLiteral("Идет анализ.."), this, this);
    closeAll();
    IDMFibInterface *dm = GlossaryMainDM();
    dm->ReadQuery(DSSprav, TAnalizeGlossaries::SpravText(t, EditSort->currentIndex()), nullptr, {});
    // The total covers the whole glossary of this type, which is why it is read once per opening
    // and not on each scroll.
    LabGlossaryTotal->setText(dm->QueryValue(TAnalizeGlossaries::GlossaryCountText(t), {}, nullptr).toString());
    DSSprav->First();
    // Called directly so that the detail grids are filled for the first record, or emptied for an
    // empty list, without relying on a scroll event.
    spravScrolled();
}

// Refills both detail sets for the current record. With an empty list or a Null ID the queries
// still run, with Null as their parameter.
void TAnalizeGlossariesForm::spravScrolled()
{
    if (!DSSprav->Active())
        return;
    const TGlossaryTypes t = SpravType();
    const Field *id = DSSprav->IsEmpty() ? nullptr : DSSprav->FindField(QStringLiteral("ID"));
    const Variant v = id && !id->IsNull() ? Variant(id->AsLargeInt()) : Variant::null();
    IDMFibInterface *dm = GlossaryMainDM();
    DSGlossary->Close();
    dm->ReadQuery(DSGlossary, TAnalizeGlossaries::GlossaryText(t), nullptr, {v});
    DSCodes->Close();
    dm->ReadQuery(DSCodes, TAnalizeGlossaries::CodesText(t), nullptr, {v});
    // Only an already existing glossary window follows the record; scrolling alone doesn't open
    // one.
    if (GlossaryForm())
        ActionGlossariesExecute();
}

// Points the glossary window at the record through the link field of the current DSGlossary row,
// so DSGlossary has to be filled first. Without an open row or a link value the ID passed is an
// empty string.
void TAnalizeGlossariesForm::ActionGlossariesExecute()
{
    TGlossaryForm *g = CreateGlossaryForm();
    g->SetGlossaryType(SpravType());
    const Field *link = DSGlossary->Active() && !DSGlossary->IsEmpty() ? DSGlossary->FindField(GetGlossaryIDFieldName(SpravType())) : nullptr;
    g->SetID(link && !link->IsNull() ? link->AsString() : QString());
}

TDBThread *TAnalizeGlossariesForm::ActionCheckExecute()
{
    // Declared outside the try so that the handler can delete a thread whose setup failed; if the
    // constructor itself threw, it is still null and the delete does nothing.
    TDBThread *th = nullptr;
    try {
        th = new TDBThread(true, enUIB);
        th->SetIsUpdate(true);
        th->UseQueryAsLog = true;
        th->ShowLogOnTerminate = true;
        th->ReturnCaptionOnTerminate = TAnalizeGlossaries::CheckLogCaption;
        th->SQLText = TAnalizeGlossaries::CheckSQL;
        // Created on the heap, unlike the one in ActionOpenExecute, because the check goes on
        // after this method has returned.
        auto *wait = new TMyWait(QStringLiteral("Идет проверка нормализованных строк"), this, this, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->start();
        return th;
    } catch (const Exception &e) {
        delete th;
        CreateHintE(e.message());
        return nullptr;
    }
}

void RegisterAnalizeGlossariesForm() { RegisterKnownForm<TAnalizeGlossariesForm>(); }
