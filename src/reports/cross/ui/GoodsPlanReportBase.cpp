/*
 * Runs a plan-against-fact report whose grid grows and shrinks with the number of months asked
 * for. CanOpen normalises the period and writes it back to the edits; BuildQuery then reads those
 * edits, and AfterShow formats the result and has CreateGridColumns match the month columns to it.
 * The organisation picker and the organisations tree mirror each other through one shared guard,
 * FSync. The helpers for the picker and the trees are created in ReadSettings, so code that can
 * run without them tests for null.
 */
#include "GoodsPlanReportBase.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "DocReasons.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "Pictures.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "ServiceRegistry.h"
#include "SummaryStatementWidgets.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Gives null when no data module service is found; CanOpen then skips the correction of the start
// date.
fb::Database *planReportDB()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

// A picker that was never bound counts as id 0, which lets RepoNeedData run even if ReadSettings
// failed early.
qint64 planElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

} // namespace

TGoodsPlanReportBase::TGoodsPlanReportBase(QWidget *parent, TGoodsPlanKind Kind, const QString &Caption,
                                           const QString &PrintGroup, const QStringList &FilterTexts)
    : TReportForm(parent), Today([] { return dt::Date(); }), FKind(Kind)
{
    setWindowTitle(Caption);
    RepoManager->GroupName = PrintGroup;

    // ---- "Общие"
    auto *common = new QWidget(PageControl);
    auto *form = new QFormLayout(common);
    EditDateStart = new DateEdit(common);
    EditDateStart->setObjectName(QStringLiteral("EditDateStart"));
    // A single space is used because Qt treats an empty special text as "none" and would display
    // the minimum date instead.
    EditDateStart->setSpecialValueText(QStringLiteral(" "));
    EditDateStart->SetDate(0);
    EditMonths = new QSpinBox(common);
    EditMonths->setObjectName(QStringLiteral("EditMonths"));
    EditMonths->setRange(0, 600);
    auto *period = new QHBoxLayout;
    period->addWidget(EditDateStart);
    period->addWidget(EditMonths);
    period->addWidget(new QLabel(QStringLiteral("мес."), common));
    period->addStretch(1);
    form->addRow(QStringLiteral("- диапазон дат"), period);
    EditFilterQNT = new QComboBox(common);
    EditFilterQNT->setObjectName(QStringLiteral("EditFilterQNT"));
    EditFilterQNT->addItems(FilterTexts);
    form->addRow(QStringLiteral("- фильтрация количеств"), EditFilterQNT);
    EditOrg = new TzvComboEdit(common);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Фильтрация по контрагенту"));
    form->addRow(QStringLiteral("- организация"), EditOrg);
    PageControl->addTab(common, QStringLiteral("Общие"));
    auto *reasons = new QWidget(PageControl);
    new QVBoxLayout(reasons);
    ListDocReasons = new CheckTreeView(reasons);
    ListDocReasons->setObjectName(QStringLiteral("ListDocReasons"));
    ListDocReasons->setToolTip(QStringLiteral("Список оснований"));
    reasons->layout()->addWidget(ListDocReasons);
    PageControl->addTab(reasons, QStringLiteral("Основания"));
    auto *orgs = new QWidget(PageControl);
    new QVBoxLayout(orgs);
    ListOrgs = new CheckTreeView(orgs);
    ListOrgs->setObjectName(QStringLiteral("ListOrgs"));
    orgs->layout()->addWidget(ListOrgs);
    PageControl->addTab(orgs, QStringLiteral("Организации"));

    // ---- the design columns
    static const struct
    {
        // The "|" in a title parts the group caption from the column's own caption.
        // CreateGridColumns depends on this form when it derives the month titles from the three
        // QUANTITY columns.
        const char *field, *title;
        int width, alignment;
    } columns[] = {{"CODE", "Код", 53, taLeftJustify},
                   {"NAME", "Наименование", 271, taLeftJustify},
                   {"MNN", "МНН", 187, taLeftJustify},
                   {"UNITS", "Ед.изм.", 62, taLeftJustify},
                   {"PRICE", "Цена|ср.факт.", 70, taRightJustify},
                   {"PRICE_PLAN", "Цена|плановая", 70, taRightJustify},
                   {"QUANTITY", "ИТОГО кол-во|по факту", 69, taCenter},
                   {"QUANTITY_PLAN", "ИТОГО кол-во|плановое", 67, taCenter},
                   {"QUANTITY_DIFF", "ИТОГО кол-во|разница", 59, taCenter}};
    int pos = 0;
    for (const auto &c : columns) {
        // The purchase report overrides two widths of the table: MNN gets 190 instead of 187 and
        // UNITS gets 55 instead of 62. Other columns, and the whole sales report, use the table's
        // value.
        const int w = FKind == TGoodsPlanKind::In && QLatin1String(c.field) == QLatin1String("MNN")     ? 190
                      : FKind == TGoodsPlanKind::In && QLatin1String(c.field) == QLatin1String("UNITS") ? 55
                                                                                                         : c.width;
        AddGridColumnAligned(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), w, pos++, c.alignment);
    }
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть данные"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать"));
    NDvig = PMGrid->addAction(QStringLiteral("Движение по коду"), ActionDvigNN, &QAction::trigger);
    NDvig->setObjectName(QStringLiteral("NDvig"));
    PMGrid->setDefaultAction(NDvig);
}

TGoodsPlanReportBase::~TGoodsPlanReportBase() = default;

void TGoodsPlanReportBase::ReadSettings()
{
    // The pickers and trees are set up apart from the plain values below. An exception here is
    // shown as a hint, and the start date, months and filter are still read.
    try {
        FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"),
                                      [this](QObject *) { FSync.Run([this] { FOrg->SynchronizeTo(ListOrgs); }); });
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        FOrgs = new TTreeViewHelperClients(ListOrgs);
        for (TTreeViewHelper *t : {FDocReasons, FOrgs}) {
            t->GenerateList();
            t->RestoreCheckedList();
        }
        // Connected after the lists are generated and their checks restored, so that loading does
        // not run the handler and overwrite the picker. It shares FSync with the picker's
        // callback, since each side changes the other.
        connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FOrgs->SynchronizeTo(EditOrg); }); });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    // A missing key reads as 0, which gives an unset start date, no months and the first filter
    // entry.
    EditDateStart->SetDate(ini.ReadDate(section, QStringLiteral("DateStart"), 0));
    EditMonths->setValue(ini.ReadInteger(section, QStringLiteral("Months"), 0));
    EditFilterQNT->setCurrentIndex(ini.ReadInteger(section, QStringLiteral("FilterQNT"), 0));
}

void TGoodsPlanReportBase::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    ini.WriteDate(section, QStringLiteral("DateStart"), EditDateStart->Date());
    ini.WriteInteger(section, QStringLiteral("Months"), EditMonths->value());
    ini.WriteInteger(section, QStringLiteral("FilterQNT"), EditFilterQNT->currentIndex());
    // Either helper may still be null if ReadSettings stopped at an exception, and its saved list
    // is then left as it was.
    for (TTreeViewHelper *t : {FDocReasons, FOrgs})
        if (t)
            t->SaveCheckedList();
}

// Decides whether a run may start. GoodsPlanPeriod gets the raw edits, the current date from the
// replaceable Today and a callback that corrects the minimum date; without a database the callback
// returns the date unchanged.
bool TGoodsPlanReportBase::CanOpen()
{
    fb::Database *db = planReportDB();
    const TGoodsPlanPeriod p = GoodsPlanPeriod(EditDateStart->Date(), EditMonths->value(), Today(), [db](DateTime d) {
        return db ? TDocReasons(db).CorrectMinDateSeeDoc(d) : d;
    });
    if (!p.Warning.isEmpty()) {
        CreateHintW(p.Warning);
        return false;
    }
    // The corrected period goes back into the edits because BuildQuery, CreateGridColumns and
    // RepoNeedData read it from there. Without this the query and the month columns would use the
    // uncorrected input.
    EditDateStart->SetDate(p.Start);
    EditMonths->setValue(p.Months);
    return true;
}

// Takes the period straight from the edits, so it relies on CanOpen having adjusted them first.
void TGoodsPlanReportBase::BuildQuery(TDBThread *Thread)
{
    TGoodsPlanReportParams p;
    p.Kind = FKind;
    p.Start = EditDateStart->Date();
    p.Months = EditMonths->value();
    p.FilterQNT = EditFilterQNT->currentIndex();
    p.Orgs = FOrgs;
    p.DocReasons = FDocReasons;
    BuildGoodsPlanReportSQL(p, *Thread);
}

// The columns are matched last, once the result dataset is in place, because CreateGridColumns
// looks up its fields.
void TGoodsPlanReportBase::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    SetReportMaskFormats(ds, TMaskFormatMode::Patterns);
    ds->First();
    CreateGridColumns();
}

void TGoodsPlanReportBase::CreateGridColumns()
{
    MemDataSet *ds = ResultDataSet();
    TzvDBGridColumns &cols = Grid->Columns();
    // Walking from the end keeps the remaining indexes valid, since a deletion shifts only the
    // columns behind it. With no dataset every column is removed.
    for (int i = cols.Count() - 1; i >= 0; --i)
        if (!ds || !ds->FindField(cols.Items(i)->FieldName()))
            cols.Delete(i);
    const DateTime start = EditDateStart->Date();
    const FormatSettings &fs = GetFormatSettings();
    static const char *const bases[] = {"QUANTITY", "QUANTITY_PLAN", "QUANTITY_DIFF"};
    static const char *const captions[] = {"|по факту", "|плановое", "|разница"};
    // Months are numbered from 1 in the field names: for two months the loop covers QUANTITY_1,
    // QUANTITY_PLAN_1 and QUANTITY_DIFF_1, then the same three with _2. Existing columns are kept,
    // so repeated calls do not duplicate them.
    for (int n = 1; n <= EditMonths->value(); ++n) {
        int y, m, d;
        dt::DecodeDate(GoodsPlanMonthStart(start, n), y, m, d);
        for (int b = 0; b < 3; ++b) {
            const QString base = QString::fromLatin1(bases[b]);
            const QString field = base + QStringLiteral("_") + QString::number(n);
            TzvColumn *baseColumn = FindGridColumn(Grid, base);
            TzvColumn *column = FindGridColumn(Grid, field);
            // A new month column copies width and alignment from its total column. That column may
            // have been deleted above, and then 70 and centring are used.
            if (!column)
                column = AddGridColumnAligned(Grid, field, QString(), baseColumn ? baseColumn->Width() : 70, -1,
                                              baseColumn ? baseColumn->Alignment() : int(taCenter));
            // The first part of the title gives way to the month name: "ИТОГО кол-во|по факту"
            // becomes the month followed by "|по факту". The fallback captions start with "|" so
            // that they also split into an empty first part that can be replaced.
            QStringList parts = (baseColumn ? baseColumn->Title().Caption : QString::fromUtf8(captions[b])).split(QLatin1Char('|'));
            // DecodeDate counts months from 1 and the name array from 0, so January (m = 1) reads
            // entry 0.
            parts[0] = fs.LongMonthNames[size_t(m - 1)];
            // The title is set for existing columns too, because a new start date changes which
            // month the number n stands for.
            column->SetTitleCaption(parts.join(QLatin1Char('|')));
        }
    }
}

// Gives 0 both when no result is shown and when the result has no ID field.
qint64 TGoodsPlanReportBase::CurrentGoodsID() const
{
    if (!IsShown())
        return 0;
    Field *f = ResultDataSet()->FindField(QStringLiteral("ID"));
    return f ? f->AsLargeInt() : 0;
}

// Hands the report template the current filter. The values come from the widgets at the time of
// the call; a missing tree gives an empty list and a missing organisation gives 0.
void TGoodsPlanReportBase::RepoNeedData()
{
    RepoManager->SetVariable(QStringLiteral("VarID_ORG"), Variant(planElementID(FOrg)));
    RepoManager->SetVariable(QStringLiteral("VarDateStart"), Variant::fromDateTime(EditDateStart->Date()));
    RepoManager->SetVariable(QStringLiteral("VarMonths"), Variant(EditMonths->value()));
    RepoManager->SetVariable(QStringLiteral("VARREASONLIST"), Variant(FDocReasons ? FDocReasons->GetCheckedIDsAsString() : QString()));
    RepoManager->SetVariable(QStringLiteral("VARORGLIST"), Variant(FOrgs ? FOrgs->GetCheckedIDsAsString() : QString()));
}
