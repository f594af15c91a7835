/*
 * Builds the journal of outgoing invoices on top of TInvoicesListForm. The constructor adds the
 * outgoing totals, the extra filter lines, the goods-groups page and the grid columns, lets
 * CompleteCreation finish the form and then loads the group tree. The overrides are this journal's
 * share of the common work: AddOwnFilters copies the filter widgets into a JournalFilter,
 * AddRepoVariables hands the surcharge choices to the reports, and ShowTotals fills the labels
 * from thSummary. A free function at the end registers the form and its two access rights.
 */
#include "OutInvoicesListUnit.h"
#include "RegisterOutInvoicesListUnit.h"

#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "CheckTreeView.h"
#include "Formatting.h"
#include "InvoicesListTotals.h"
#include "KnownForms.h"
#include "RepoManager.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "TreeViewHelperRef.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The position in this list is the filter value: AddOwnFilters puts the index of EditFilterNacen
// into F.Surcharge, so "Все со скидкой (<0)" arrives as 3. Reordering the items would change what
// is filtered.
const QStringList SurchargeItems = {QStringLiteral("Все"), QStringLiteral("Все с наценкой/скидкой"), QStringLiteral("Все с наценкой (>0)"),
                                    QStringLiteral("Все со скидкой (<0)"), QStringLiteral("Все без наценки/скидки")};

// The choice is cleared after the items are added, because a combo box selects its first item by
// itself when it is filled.
QComboBox *outList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(-1); // no item chosen: filters like "Все"
    return c;
}

double editNumber(const QLineEdit *e)
{
    bool ok = false;
    const double v = e->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

TOutInvoicesListForm::TOutInvoicesListForm(QWidget *parent) : TInvoicesListForm(TInvoiceKind::Outgoing, parent)
{
    setObjectName(QStringLiteral("OutInvoicesListForm"));
    // Both names point at the same widgets of the base form; here the second party is the
    // consignee. A change made through one name shows under the other.
    EditConsignee = EditConsignor;
    ListConsignees = ListConsignors;
    LabSummary = TotalLabel("LabSummary", QStringLiteral("На сумму:"), 0, 0);
    LabSummaryIn = TotalLabel("LabSummaryIn", QStringLiteral("Закуп.стоимость:"), 1, 0);
    LabSummaryMargin = TotalLabel("LabSummaryMargin", QStringLiteral("Наценка:"), 2, 0);
    LabSummarySurcharge = TotalLabel("LabSummarySurcharge", QStringLiteral("Надбавка /скидка:"), 0, 2);
    LabSummarySurcharge->setToolTip(QStringLiteral("Отклонение от продажной стоимости в карточке"));
    LabQNTDocs = TotalLabel("LabQNTDocs", QStringLiteral("Документов:"), 1, 2);
    LabAdvSummary = TotalLabel("LabAdvSummary", QStringLiteral("Средняя.сумма:"), 2, 2);

    // ---- "Доп.Фильтры": the header's surcharge, its percent, legal or private buyers
    EditFilterNacen = outList(MorePage, "EditFilterNacen", SurchargeItems);
    AddFilterLine(MoreGrid, MorePage, {EditFilterNacen}, QStringLiteral("Фикс. надбавка/скидка"));
    EditFilterNacenReal = outList(MorePage, "EditFilterNacenReal", SurchargeItems);
    AddFilterLine(MoreGrid, MorePage, {EditFilterNacenReal}, QStringLiteral("Реальная надбавка/скидка"));
    EditFilterNacenPerc = new QLineEdit(MorePage);
    EditFilterNacenPerc->setObjectName(QStringLiteral("EditFilterNacenPerc"));
    // Without explicit bounds the validator takes any whole int, negative ones included, so a
    // discount can be entered as -5.
    EditFilterNacenPerc->setValidator(new QIntValidator(EditFilterNacenPerc));
    AddFilterLine(MoreGrid, MorePage, {EditFilterNacenPerc}, QStringLiteral("% надб/скидки"));
    // The index becomes F.Legal: 1 for legal entities, 2 for private persons, 0 for all.
    EditUR = outList(MorePage, "EditUR", {QStringLiteral("Все"), QStringLiteral("Только на юр.лица"), QStringLiteral("Только на частные лица")});
    AddFilterLine(MoreGrid, MorePage, {EditUR}, QStringLiteral("-юр.лица"));

    // ---- "Доп.выборка по группам"
    QWidget *groups = NewPage(QStringLiteral("Доп.выборка по группам"), "TabAdvGoodsGroups");
    groups->layout()->addWidget(new QLabel(QStringLiteral("Отфильтровать в колонке \"Сумма по доп.выборке\" суммы по товарам с группами:"), groups));
    ListAdvGoodsGroups = new CheckTreeView(groups);
    ListAdvGoodsGroups->setObjectName(QStringLiteral("ListAdvGoodsGroups"));
    groups->layout()->addWidget(ListAdvGoodsGroups);
    auto *range = new QWidget(groups);
    auto *h = new QHBoxLayout(range);
    h->setContentsMargins(0, 0, 0, 0);
    EditMinGoodsGroupFilterSummary = new QLineEdit(range);
    EditMinGoodsGroupFilterSummary->setObjectName(QStringLiteral("EditMinGoodsGroupFilterSummary"));
    EditMaxGoodsGroupFilterSummary = new QLineEdit(range);
    EditMaxGoodsGroupFilterSummary->setObjectName(QStringLiteral("EditMaxGoodsGroupFilterSummary"));
    for (QLineEdit *e : {EditMinGoodsGroupFilterSummary, EditMaxGoodsGroupFilterSummary}) {
        // Each field gets a validator that it owns itself. The validator follows the locale, where
        // the decimal sign may be a comma, which is why editNumber accepts both signs.
        auto *v = new QDoubleValidator(e);
        v->setDecimals(2);
        e->setValidator(v);
        h->addWidget(e);
    }
    h->addWidget(new QLabel(QStringLiteral("- отфильтровать только накладные с суммами товаров с выбранными группами, попадающими в "
                                           "указанный диапазон"),
                            range));
    groups->layout()->addWidget(range);

    // ---- grid layout
    AddColumns({
        {"DATE_DOC", "Дата", 70}, {"DATE_SHIPPING", "Дата отгрузки", 70}, {"TIME_DOC", "Время", 45}, {"NUMBER_DOC", "Номер", 60},
        {"NUMBER_DOC_EXT", "№ накл. доп.", 80}, {"NUMBER_FACT", "№ счет-фактуры", 80},
        {"CODE_DOC_REASON", "Основание|Симв.код", 50}, {"NAME_DOC_REASON", "Основание|Наименование", 120},
        {"INFO_REASON", "Основание|Доп-но", 80}, {"ID_ORGS", "Контрагент|ID", 50}, {"NAME_ORGS", "Контрагент|Наименование", 150},
        {"INFO_ORG", "Контрагент|Доп-но", 80}, {"ID_STORAGE", "Отправитель/склад|ID", 50},
        {"NAME_STORAGE", "Отправитель/склад|Наименование", 120}, {"INFO_STORAGE", "Отправитель/склад|Доп-но", 80},
        {"SUMMARY_PRICE", "Сумма|ИТОГО", 90}, {"SUMMARY_PRICE_IN", "Сумма|В учетных ценах", 90},
        {"SUMMARY_PRICE_SUP", "Сумма|Закупочная", 90}, {"SUMMARY_SURCHARGE", "Сумма|Надбавка/Скидка", 90},
        {"SUMMARY_MARGIN", "Наценка|Сумма", 80}, {"PERCENT", "Наценка|%", 50}, {"SUMMARY_NDS", "НДС", 80},
        {"SUMMARY_NDS_IN", "НДС (учетн.)", 80}, {"SUMMARY_NDS_SUP", "НДС (закуп.)", 80}, {"SUMMARY_NDS_OUT", "НДС прод.", 80},
        {"INN_STORAGE", "ИНН склада", 90}, {"ROW_CNT", "Строк в документе", 60}, {"ID", "", 50},
        {"INN_ORG", "ИНН контрагента", 90}, {"PAY_DEADLINE", "Срок оплаты", 70}, {"NAME_DB_USER", "Пользователь", 90},
        {"NAME_ORGS_AGENT", "Агент /менеджер", 100}, {"CASH_SERIAL_NUM", "Кассовый аппарат|Серийный номер", 90},
        {"CASH_SESSION", "Кассовый аппарат|Сессия", 60}, {"CASH_NUMBER_DOC", "Кассовый аппарат|Номер чека", 60},
        {"NAME_CONSIGNEE", "Грузополучатель", 120}, {"DATE_DOC_CONTRACT", "Договор|Дата", 70},
        {"NUMBER_DOC_CONTRACT", "Договор|Номер", 70}, {"SMALLNAME_ORGS", "Контрагент - укороч.", 100},
        {"DATE_DOC_WAYBILL", "Путевой лист|дата", 70}, {"NUMBER_DOC_WAYBILL", "Путевой лист|номер", 60},
        {"NAME_STD_WAYBILL", "Путевой лист|Станд. маршрут", 100}, {"INFO_PREQ", "Заявка", 80},
        {"SUMMARY_ADV_GOODS_GROUPS", "Сумма по доп.выборке", 90},
    });
    // From this constructor a virtual call reaches the overrides of this class and finds the
    // widgets they read. In the base constructor neither would hold.
    CompleteCreation();
    // A failure while the group tree is loaded is shown as a hint and the journal still opens.
    // FGoodsGroups stays null if the helper itself could not be created, so code that uses it has
    // to test for null.
    try {
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListAdvGoodsGroups);
        FGoodsGroups->GenerateList();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии реестра расходных накладных"));
    }
}

int TOutInvoicesListForm::DblClickFunc() const
{
    return GetAppIniFile()->ReadInteger(QStringLiteral("out_invoices_list"), QStringLiteral("DblClickFunc"), 0);
}

void TOutInvoicesListForm::AddOwnFilters(JournalFilter &F)
{
    // A box without a choice has index -1, which is raised to 0, the value of "Все".
    F.Surcharge = qMax(0, EditFilterNacen->currentIndex());
    bool ok = false;
    const int perc = EditFilterNacenPerc->text().trimmed().toInt(&ok);
    // Empty or unreadable text counts as 0 percent.
    F.SurchargePercent = ok ? perc : 0;
    F.Legal = qMax(0, EditUR->currentIndex());
    // Cleared first, so that a filter object used before does not keep its old groups, and so that
    // the list is empty when there is no helper.
    F.GoodsGroups.Clear();
    if (FGoodsGroups)
        FGoodsGroups->GenCheckedArrays(&F.GoodsGroups);
    F.MinGoodsGroupSum = editNumber(EditMinGoodsGroupFilterSummary);
    F.MaxGoodsGroupSum = editNumber(EditMaxGoodsGroupFilterSummary);
}

// Reports get the visible text and not the index. A box without a choice therefore passes an empty
// text, not "Все".
void TOutInvoicesListForm::AddRepoVariables()
{
    RepoManager->SetVariable(QStringLiteral("VARFilterExtraCharge"), Variant(EditFilterNacen->currentText()));
    RepoManager->SetVariable(QStringLiteral("VARFilterExtraChargeReal"), Variant(EditFilterNacenReal->currentText()));
}

void TOutInvoicesListForm::ShowTotals()
{
    const Currency out = thSummary->GetSummaryOut(-1, -1), sup = thSummary->GetSummarySup(-1, -1);
    LabSummary->setText(Money(out));
    // LabSummaryIn shows the purchase sum from GetSummarySup, in line with its caption
    // "Закуп.стоимость:", although its name suggests another figure.
    LabSummaryIn->setText(Money(sup));
    QString margin = Money(thSummary->GetSummaryMargin(-1, -1));
    // The percent is put in front only when both the sales and the purchase sum are non-zero, as a
    // ratio to nothing says nothing. With a percent of 20 the label reads "(20%)" followed by the
    // margin.
    if (out != Currency() && sup != Currency())
        margin = QStringLiteral("(") + FormatFloat(QStringLiteral(",0.##"), thSummary->GetSummaryPercent(-1, -1).toDouble())
                 + QStringLiteral("%)  ") + margin;
    LabSummaryMargin->setText(margin);
    const Currency surcharge = thSummary->GetSummarySurcharge(-1, -1);
    QString s = Money(surcharge);
    // A zero surcharge is shown as the bare sum, without a percent.
    if (surcharge != Currency())
        s = QStringLiteral("(") + FormatFloat(QStringLiteral("#.##"), thSummary->GetSummarySurchargePercent(-1, -1).toDouble())
            + QStringLiteral("%)  ") + s;
    LabSummarySurcharge->setText(s);
    LabQNTDocs->setText(QString::number(QNTDocs));
    // The average comes from the same sum and document count that were just displayed, so the
    // three labels agree with each other.
    LabAdvSummary->setText(Money(JournalAverageSum(out, QNTDocs)));
    // A tax summary window that is already open is refreshed along with the totals; a missing or
    // hidden one is left alone. The leading :: picks the global function even where the class has
    // a member of that name.
    if (TTaxSummaryForm *w = SummaryForm(thSummary); w && w->isVisible())
        ::ShowSummary(thSummary, true);
}

// Access to the journal and printing from it are separate rights; the key of the second is the key
// of the first with ":PRINT" added.
void RegisterOutInvoicesListUnit()
{
    RegisterKnownForm<TOutInvoicesListForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OUTINVOICESLIST"), QStringLiteral("Реестр расходных накладных"),
                   QStringLiteral("Доступ к аналитической форме \"Реестр расходных накладных\""), true, false, 1);
    RegisterPolicy(QStringLiteral("REPORTS:OUTINVOICESLIST:PRINT"), QStringLiteral("Реестр расходных накладных: печать"),
                   QStringLiteral("Доступ к печати из формы \"Реестр расходных накладных\""), true, false, 1);
}
