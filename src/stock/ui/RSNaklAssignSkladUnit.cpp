#include "RSNaklAssignSkladUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include "NaklAssignFilters.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace {

// The outgoing invoice, the incoming invoice generated from it and what is left, titled as the
// incoming report titles its columns; the raw field names stay in the column editor.
const struct
{
    const char *field, *title;
} kRsColumns[] = {
    {"DATE_DOC", "Расходная накладная|Дата"},
    {"NUMBER_DOC", "Расходная накладная|Номер"},
    {"NAME_STORAGE", "Склад|Наименование"},
    {"NAME_ORG", "Получатель|Наименование"},
    {"NAME_DOC_REASON", "Расходная накладная|Основание"},
    {"SUMMARY", "Суммы по накладной|Итого"},
    {"SUMMARY_NDS", "Суммы по накладной|В т.ч. НДС"},
    {"ASSIGN_DATE_DOC", "Приходная накладная|Дата"},
    {"ASSIGN_NUMBER_DOC", "Приходная накладная|Номер"},
    {"ASSIGN_NAME_STORAGE", "Склад распределения|Наименование"},
    {"ASSIGN_NAME_ORG", "Приходная накладная|Поставщик"},
    {"ASSIGN_NAME_DOC_REASON", "Приходная накладная|Основание"},
    {"ASSIGN_SUMMARY", "Распределено|Итого"},
    {"ASSIGN_SUMMARY_NDS", "Распределено|В т.ч. НДС"},
    {"ASSIGN_SUMMARY_SUP", "Распределено|В ценах закупки"},
    {"ASSIGN_SUMMARY_OUT", "Распределено|В ценах продажи"},
    {"BALANCE_SUMMARY", "Остаток после распределения|Итого"},
    {"BALANCE_SUMMARY_NDS", "Остаток после распределения|В т.ч.НДС"},
};

} // namespace

TRsNaklAssignSkladForm::TRsNaklAssignSkladForm(QWidget *parent)
    : TNaklAssignReportBase(parent,
                            QStringLiteral("Распределение товаров расходных накладных по сгенерированным приходным "
                                           "(возвраты, перебросы, генерация первичных приходов)"),
                            QStringLiteral("ASSIGN_ID"), true)
{
    setObjectName(QStringLiteral("RsNaklAssignSkladForm"));
    auto *l = new QHBoxLayout(PageCommon);
    auto *dates = new QWidget(PageCommon);
    auto *f = new QFormLayout(dates);
    EditDateFrom = NewAssignDateEdit(dates, "EditDateFrom");
    EditDateTo = NewAssignDateEdit(dates, "EditDateTo");
    f->addRow(QStringLiteral("Расходные накладные с:"), EditDateFrom);
    f->addRow(QStringLiteral("по:"), EditDateTo);
    CheckFilterOnlyNonZeroBalance =
        new QCheckBox(QStringLiteral("Фильтровать документы с остаточными суммами после генерации  приходов"), dates);
    CheckFilterOnlyNonZeroBalance->setObjectName(QStringLiteral("CheckFilterOnlyNonZeroBalance"));
    CheckFilterOnlyInternalDocs = new QCheckBox(
        QStringLiteral("Фильтровать документы с контрагентами, являющимися нашими внутренними складами/торговыми точками"), dates);
    CheckFilterOnlyInternalDocs->setObjectName(QStringLiteral("CheckFilterOnlyInternalDocs"));
    CheckFilterOnlyInternalDocs->setChecked(true);
    f->addRow(CheckFilterOnlyNonZeroBalance);
    f->addRow(CheckFilterOnlyInternalDocs);
    l->addWidget(dates);
    EditSklad = NewTree(PageCommon, "EditSklad", QStringLiteral("Склады с расходными накладными"));
    ListDocReasons = NewTree(PageCommon, "ListDocReasons", QStringLiteral("Основания расходных накладных"));

    int pos = 0;
    for (const auto &c : kRsColumns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), 90, pos++);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuGrid"));
    menu->addAction(ActionNaklad);
    menu->setDefaultAction(ActionNaklad);
    Grid->SetPopupMenu(menu);
    auto *totals = new QHBoxLayout;
    auto lab = [this, totals](const QString &caption, const char *name) {
        totals->addWidget(new QLabel(caption, PageData));
        auto *x = new QLabel(PageData);
        x->setObjectName(QLatin1String(name));
        totals->addWidget(x);
        return x;
    };
    LabSummary = lab(QStringLiteral("Итого:"), "LabSummary");
    LabSummaryNDS = lab(QStringLiteral("В т.ч. НДС:"), "LabSummaryNDS");
    LabBalance = lab(QStringLiteral("Остатки:"), "LabBalance");
    LabBalanceNDS = lab(QStringLiteral("В т.ч. НДС:"), "LabBalanceNDS");
    totals->addStretch(1);
    DataLayout->addLayout(totals);

    RepoManager->GroupName = QStringLiteral("РаспределениеРасходовПоПриходам");
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("vardatefrom"), Variant::fromDateTime(EditDateFrom->Date()));
        RepoManager->SetVariable(QStringLiteral("vardateto"), Variant::fromDateTime(EditDateTo->Date()));
    };
    connect(SpButtonRefresh, &QAction::triggered, this, &TRsNaklAssignSkladForm::Refresh);

    ReadComponents(*GetAppIniFile(), {EditDateFrom, EditDateTo, CheckFilterOnlyNonZeroBalance, CheckFilterOnlyInternalDocs});
    Sklad = new TTreeViewHelperStorages(EditSklad);
    DocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
    for (TTreeViewHelper *t : {Sklad, DocReasons}) {
        t->GenerateList();
        t->RestoreGrid();
        t->RestoreCheckedList();
    }
    PageControl->setCurrentWidget(PageCommon);
}

TRsNaklAssignSkladForm::~TRsNaklAssignSkladForm()
{
    Writecomponents(*GetAppIniFile(), {EditDateFrom, EditDateTo, CheckFilterOnlyNonZeroBalance, CheckFilterOnlyInternalDocs});
    for (TTreeViewHelper *t : {Sklad, DocReasons})
        t->SaveCheckedList();
}

void TRsNaklAssignSkladForm::Refresh()
{
    TRsAssignInput in;
    in.DateFrom = EditDateFrom->Date();
    in.DateTo = EditDateTo->Date();
    in.OnlyNonZeroBalance = CheckFilterOnlyNonZeroBalance->isChecked();
    in.OnlyInternalDocs = CheckFilterOnlyInternalDocs->isChecked();
    in.Storages = AssignCheckedIDs(Sklad);
    in.Reasons = AssignCheckedIDs(DocReasons);
    Run(new TRSNaklAssignSkladDBThread(true), BuildRsAssignQuery(in),
        QStringLiteral("Ошибка при завершении запроса по распределению товаров расходных накладных по приходам"));
}

void TRsNaklAssignSkladForm::AfterRun(TDBThread *Thread)
{
    Totals = static_cast<TRSNaklAssignSkladDBThread *>(Thread)->Totals;
    LabSummary->setText(AssignMoney(Totals.Summary));
    LabSummaryNDS->setText(AssignMoney(Totals.SummaryNDS));
    LabBalance->setText(AssignMoney(Totals.Balance));
    LabBalanceNDS->setText(AssignMoney(Totals.BalanceNDS));
}
