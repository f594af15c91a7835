/*
 * Runs a master-detail window in which two in-memory datasets feed two grids through data sources.
 * Moving to another storage, or toggling a filter box, funnels into one reload routine that
 * queries the detail for the current storage and refreshes the record counters. The constructor
 * wires everything first, then restores saved settings and loads the storages, so the first detail
 * query already uses the restored filters. A hold flag keeps scroll events during the storage load
 * from starting detail queries. Settings go back to the ini file on close, and a registration
 * function at the end publishes the window and its access right.
 */
#include "NacAdvGrUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "NacAdvGrQuery.h"
#include "RepoManager.h"
#include "ShowColumnProperties.h"
#include "Codepage.h"
#include "WinColors.h"
#include "zvCursorUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Ini keys under a section named after the window class, so renaming the class or a key loses
// users' saved settings.
const char *const NagSplitter = "splitter";
const char *const NagAllStorages = "filterallstorages";
const char *const NagAllGroups = "filterallgroups";
constexpr int NagDetailWidth = 560;

// Dumps the query text in the ANSI codepage, replacing earlier contents of the file. The folder is
// created first, since opening a file doesn't create missing directories. If opening fails, the
// dump is silently skipped and the report carries on.
void saveDebugSQL(const QString &name, const QString &sql)
{
    const QString path = GetSQLLogFileName(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Codepage::toAnsi(sql));
}

} // namespace

TNacAdvGrForm::TNacAdvGrForm(QWidget *parent) : QWidget(parent)
{
    // The window deletes itself once a close is accepted, so it has to be created on the heap and
    // pointers to it die with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Наценки по товарным группам"));
    // The form owns both datasets through unique_ptr; data sources, grids and the report manager
    // get only raw pointers to them.
    TaAgents = std::make_unique<MemDataSet>();
    TaAgents->Name = QStringLiteral("TaAgents");
    CDSDetail = std::make_unique<MemDataSet>();
    CDSDetail->Name = QStringLiteral("CDSDetail");
    DataSource1 = new DataSource(this);
    DataSource1->SetDataSet(TaAgents.get());
    SrcQueryDetail = new DataSource(this);
    SrcQueryDetail->SetDataSet(CDSDetail.get());

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    BtnPrint = bar->addAction(QStringLiteral("Печать"), this, [this] { BtnPrintClick(); });
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    CheckFilterAllStorages = new QCheckBox(QStringLiteral("Отображать [все склады]"), bar);
    CheckFilterAllStorages->setObjectName(QStringLiteral("CheckFilterAllStorages"));
    CheckFilterAllGroups = new QCheckBox(QStringLiteral("Отображать [все группы]"), bar);
    CheckFilterAllGroups->setObjectName(QStringLiteral("CheckFilterAllGroups"));
    bar->addWidget(CheckFilterAllStorages);
    bar->addWidget(CheckFilterAllGroups);
    layout->addWidget(bar);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    GridMain = new TzvDBGrid(Splitter);
    GridMain->setObjectName(QStringLiteral("GridMain"));
    GridMain->SetDataSource(DataSource1);
    AddGridColumn(GridMain, QStringLiteral("ID"), QStringLiteral("Код"), 44, 0);
    AddGridColumn(GridMain, QStringLiteral("NAME"), QStringLiteral("Наименование"), 340, 1);
    GridMain->SetReadOnly(true);
    auto *detail = new QWidget(Splitter);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    GridAdv = new TzvDBGrid(detail);
    GridAdv->setObjectName(QStringLiteral("GridAdv"));
    GridAdv->SetDataSource(SrcQueryDetail);
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"ID", "Код", 56},
                   {"NAME", "Группа", 198},
                   {"Type_GR", "Тип группы", 57},
                   {"MAX_PRICE", "Макс.Цена", 69},
                   {"PRICE_PERCENT", "Процент нац.", 76},
                   {"PRICE_PERCENT_DISCOUNT", "% от основной нац.", 69}};
    int pos = 0;
    // Titles are Cyrillic and need fromUtf8: "Код" takes 6 bytes in UTF-8, which fromLatin1 would
    // turn into 6 wrong characters. Field names are plain ASCII, so fromLatin1 suffices.
    for (const auto &c : columns)
        AddGridColumn(GridAdv, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
    GridAdv->SetReadOnly(true);
    // The groups' own percentages are drawn grey.
    GridAdv->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool highlight) {
        if (highlight || !CDSDetail->Active() || CDSDetail->IsEmpty())
            return;
        // A null id is what marks a row as a group's own percentage. Highlighted rows have already
        // returned above and keep their colours.
        if (Field *id = CDSDetail->FindField(QStringLiteral("id")); id && id->IsNull())
            font.Color = clGrayText;
    };
    DBStatusLabel = new QLabel(detail);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    detailLayout->addWidget(GridAdv, 1);
    detailLayout->addWidget(DBStatusLabel);
    layout->addWidget(Splitter, 1);
    JvDBStatusLabel1 = new QLabel(this);
    JvDBStatusLabel1->setObjectName(QStringLiteral("JvDBStatusLabel1"));
    layout->addWidget(JvDBStatusLabel1);

    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("TNacAdvGrForm");
    RepoManager->CurrentReportName = QStringLiteral("Наценки по группам");
    RepoManager->SetDataSet(TaAgents.get());
    RepoManager->SetSubDataSet(CDSDetail.get());
    // The apostrophes are part of the value, so the report variable holds a quoted literal.
    RepoManager->SetVariable(QStringLiteral("VARTYPEGR"), Variant(QStringLiteral("'Тип группы'")));
    RepoManager->SetVariable(QStringLiteral("VARORDER"), Variant(QStringLiteral("'Сортировка'")));

    // The reload returns early while the storages are loading, so the counters are refreshed here
    // as well.
    TaAgents->AfterScroll = [this](DataSet &) {
        TaAgentsAfterScroll();
        updateStatus();
    };
    for (QCheckBox *box : {CheckFilterAllStorages, CheckFilterAllGroups})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (TaAgents->Active())
                TaAgentsAfterScroll();
        });

    try {
        TAppIniFile &ini = *GetAppIniFile();
        const QString section = QString::fromLatin1(metaObject()->className());
        // A detail pane collapsed to 0 is saved as 0 and comes back as max(20, 0) = 20, so it
        // doesn't stay hidden.
        const int width = std::max(20, ini.ReadInteger(section, QString::fromLatin1(NagSplitter), NagDetailWidth));
        Splitter->setSizes({400, width});
        // Blocks the toggled signals while the saved states are applied; the load below then runs
        // the detail query with both boxes set.
        const QSignalBlocker b1(CheckFilterAllStorages), b2(CheckFilterAllGroups);
        CheckFilterAllStorages->setChecked(ini.ReadBool(section, QString::fromLatin1(NagAllStorages), true));
        CheckFilterAllGroups->setChecked(ini.ReadBool(section, QString::fromLatin1(NagAllGroups), true));
        OpenFile();
    } catch (const Exception &e) {
        // A failed load is shown as a hint and the constructor still completes, leaving the window
        // open.
        CreateHintE(e.message());
    }
}

TNacAdvGrForm::~TNacAdvGrForm()
{
    // Members are destroyed in reverse order of declaration, CDSDetail before TaAgents. A scroll
    // raised while TaAgents goes down would otherwise reach a detail dataset that no longer
    // exists.
    TaAgents->AfterScroll = nullptr;
}

void TNacAdvGrForm::closeEvent(QCloseEvent *event)
{
    if (!NotSave) {
        TAppIniFile &ini = *GetAppIniFile();
        const QString section = QString::fromLatin1(metaObject()->className());
        // Index 1 is the detail pane, because GridMain was added to the splitter first.
        ini.WriteInteger(section, QString::fromLatin1(NagSplitter), Splitter->sizes().value(1, NagDetailWidth));
        ini.WriteBool(section, QString::fromLatin1(NagAllStorages), CheckFilterAllStorages->isChecked());
        ini.WriteBool(section, QString::fromLatin1(NagAllGroups), CheckFilterAllGroups->isChecked());
    }
    QWidget::closeEvent(event);
}

void TNacAdvGrForm::OpenFile()
{
    TWaitCursor wait;
    TaAgents->Close();
    // Holds off detail queries while the cursor moves during loading; one explicit reload follows
    // at the end.
    FHeld = true;
    TaAgents->DisableControls();
    try {
        DMReadQuery(TaAgents.get(), QStringLiteral("select id,name from orgs where is_storage= 1 order by name"));
    } catch (...) {
        // Undo both states before rethrowing, otherwise the grid would stay frozen and later
        // scrolls would be ignored. Controls are enabled while the hold is still on, so a scroll
        // raised by that can't start a query.
        TaAgents->EnableControls();
        FHeld = false;
        throw;
    }
    TaAgents->EnableControls();
    FHeld = false;
    TaAgents->First();
    TaAgentsAfterScroll();
    updateStatus();
}

void TNacAdvGrForm::TaAgentsAfterScroll()
{
    if (FHeld)
        return;
    TWaitCursor wait;
    // With no storages loaded, id 0 is passed, and the detail query still runs.
    const qint64 storage = TaAgents->Active() && !TaAgents->IsEmpty() ? TaAgents->FieldByName(QStringLiteral("id"))->AsLargeInt() : 0;
    const QString sql =
        ReadNacAdvGrDetail(*DM(), storage, CheckFilterAllStorages->isChecked(), CheckFilterAllGroups->isChecked(), *CDSDetail);
    if (!sql.isEmpty()) {
        if (FlagFileExists(QStringLiteral("DEBUG")))
            saveDebugSQL(QString::fromLatin1(metaObject()->className()), sql);
        SetFieldsDisplayFormat(CDSDetail.get(), QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
        SetFieldsDisplayFormat(CDSDetail.get(), QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
    }
    updateStatus();
}

// Shows "record : count" for each dataset, such as "3 : 12", and clears the label of a closed one.
void TNacAdvGrForm::updateStatus()
{
    auto text = [](MemDataSet *ds) {
        return ds->Active() ? QStringLiteral("%1 : %2").arg(ds->RecNo()).arg(ds->RecordCount()) : QString();
    };
    DBStatusLabel->setText(text(CDSDetail.get()));
    JvDBStatusLabel1->setText(text(TaAgents.get()));
}

void TNacAdvGrForm::BtnPrintClick() { RepoManager->Execute(); }

void RegisterNacAdvGrUnit()
{
    RegisterKnownForm<TNacAdvGrForm>();
    const QString caption = QStringLiteral("Наценки по товарным группам");
    RegisterPolicy(QStringLiteral("REPORTS:NACADVGR"), caption, QStringLiteral("Доступ к отчету \"") + caption + QLatin1Char('"'), true, true,
                   0);
}
