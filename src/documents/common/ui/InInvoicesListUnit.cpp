/*
 * Fills the shared journal form with what the incoming invoices need: total labels, a page with
 * the double-click choice, and the grid columns. The constructor creates these on top of the base
 * form and ends with CompleteCreation. Later ShowTotals copies the figures from thSummary and
 * QNTDocs into the labels, and WriteSettings saves the double-click choice next to the base's
 * settings. A free function at the end registers the form and its two access policies.
 */
#include "InInvoicesListUnit.h"
#include "RegisterInInvoicesListUnit.h"

#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "InvoicesListTotals.h"
#include "KnownForms.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "zvControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The section it is kept under is not the form's own, so the key itself carries the class name.
const QString DblClickKey = QStringLiteral("TInInvoicesListForm.EditDBLClickFunc");
} // namespace

TInInvoicesListForm::TInInvoicesListForm(QWidget *parent) : TInvoicesListForm(TInvoiceKind::Incoming, parent)
{
    setObjectName(QStringLiteral("InInvoicesListForm"));
    // The captions are passed separately because ShowTotals replaces the whole text of the
    // returned labels with figures.
    LabSummary = TotalLabel("LabSummary", QStringLiteral("На сумму:"), 0, 0);
    LabSummaryIn = TotalLabel("LabSummaryIn", QStringLiteral("На сумму (закуп):"), 1, 0);
    LabSummaryOut = TotalLabel("LabSummaryOut", QStringLiteral("Сумма с наценкой:"), 2, 0);
    LabSummaryMargin = TotalLabel("LabSummaryMargin", QStringLiteral("Наценка:"), 0, 2);
    LabQNTDocs = TotalLabel("LabQNTDocs", QStringLiteral("Документов:"), 1, 2);
    LabAdvSummary = TotalLabel("LabAdvSummary", QStringLiteral("Средняя.сумма:"), 2, 2);

    // ---- "Действия"
    QWidget *actions = NewPage(QStringLiteral("Действия"), "TabActions");
    actions->layout()->addWidget(new QLabel(QStringLiteral("Реакция на двойной клик мышкой:"), actions));
    EditDBLClickFunc = new QComboBox(actions);
    EditDBLClickFunc->setObjectName(QStringLiteral("EditDBLClickFunc"));
    EditDBLClickFunc->addItems({QStringLiteral("Открыть документ"), QStringLiteral("Выделить строку")});
    actions->layout()->addWidget(EditDBLClickFunc);
    // The cast holds only while NewPage gives its page a vertical box layout. The stretch keeps
    // the controls at the top.
    static_cast<QVBoxLayout *>(actions->layout())->addStretch(1);
    // Clamped to the two items above: a stored 7 gives 1 and a stored -1 gives 0, so an item is
    // always selected at the start. A third item needs the upper bound raised.
    EditDBLClickFunc->setCurrentIndex(
        qBound(0, GetAppIniFile()->ReadInteger(QStringLiteral("common_components"), DblClickKey, 0), 1));

    // ---- grid layout
    AddColumns({
        {"DATE_DOC", "Дата", 70}, {"DATE_SHIPPING", "Дата отгрузки", 70}, {"TIME_DOC", "Время", 45}, {"NUMBER_DOC", "Номер", 60},
        {"NUMBER_DOC_ORGS", "№ накл. поставщика", 80}, {"NUMBER_FACT_ORGS", "№ счет-фактуры", 80},
        {"CODE_DOC_REASON", "Основание|Симв.код", 50}, {"NAME_DOC_REASON", "Основание|Наименование", 120},
        {"INFO_REASON", "Основание|дополнительно", 80}, {"ID_ORGS", "Контрагент|ID", 50}, {"NAME_ORGS", "Контрагент|Наименование", 150},
        {"INFO_ORG", "Контрагент|Доп-но", 80}, {"ID_STORAGE", "Получатель/склад|ID", 50},
        {"NAME_STORAGE", "Получатель/склад|Наименование", 120}, {"INFO_STORAGE", "Получатель/склад|Доп-но", 80},
        {"SUMMARY_PRICE", "Сумма|Учетная", 90}, {"SUMMARY_PRICE_SUP", "Сумма|Закупочная", 90},
        {"SUMMARY_PRICE_OUT", "Сумма|В ценах продажи", 90}, {"SUMMARY_MARGIN", "Наценка|Сумма", 80}, {"PERCENT", "Наценка|%", 50},
        {"SUMMARY_NDS", "Сумма НДС|Учетная", 80}, {"SUMMARY_NDS_SUP", "Сумма НДС|Закупочная", 80},
        {"SUMMARY_NDS_OUT", "Сумма НДС|Прод.", 80}, {"INN_STORAGE", "ИНН склада", 90}, {"ROW_CNT", "Строк в документе", 60},
        {"ID", "", 50}, {"PAY_DEADLINE", "Срок оплаты", 70}, {"INN_ORG", "ИНН контрагента", 90}, {"INFO_PREQ", "Заявка", 80},
        {"NAME_DB_USER", "Пользователь", 90}, {"NAME_ORGS_AGENT", "Агент /менеджер", 100},
        {"NAME_SOURCE_OF_FINANCE", "Источник финансирования", 100}, {"CASH_SERIAL_NUM", "Кассовый аппарат|Серийный номер", 90},
        {"CASH_SESSION", "Кассовый аппарат|Сессия", 60}, {"CASH_NUMBER_DOC", "Кассовый аппарат|Номер чека", 60},
        {"NAME_CONSIGNOR", "Грузоотправитель", 120}, {"DATE_DOC_CONTRACT", "Договор|Дата", 70},
        {"NUMBER_DOC_CONTRACT", "Договор|Номер", 70}, {"SMALLNAME_ORGS", "Контрагент - укороч.", 100},
        {"DATE_DOC_WAYBILL", "Путевой лист|дата", 70}, {"NUMBER_DOC_WAYBILL", "Путевой лист|номер", 60},
        {"NAME_STD_WAYBILL", "Путевой лист|Станд. маршрут", 100},
    });
    // Keep this last. While the base constructor runs, virtual calls do not reach this class's
    // overrides, and the labels and the combo box they use do not exist yet.
    CompleteCreation();
}

void TInInvoicesListForm::WriteSettings()
{
    // The override replaces the base version, so without this call the base's own settings would
    // not be written.
    TInvoicesListForm::WriteSettings();
    GetAppIniFile()->WriteInteger(QStringLiteral("common_components"), DblClickKey, EditDBLClickFunc->currentIndex());
}

void TInInvoicesListForm::ShowTotals()
{
    const Currency out = thSummary->GetSummaryOut(-1, -1), sup = thSummary->GetSummarySup(-1, -1),
                   in = thSummary->GetSummaryIn(-1, -1);
    // The names cross here: LabSummaryIn, captioned as the purchase sum, shows GetSummarySup,
    // while GetSummaryIn goes to LabSummary.
    LabSummaryOut->setText(Money(out));
    LabSummaryIn->setText(Money(sup));
    LabSummary->setText(Money(in));
    QString margin = Money(thSummary->GetSummaryMargin(-1, -1));
    // The percent is put in front only when both the sale and the purchase sums are non-zero; a
    // percent of 25 gives "(25%) " and then the margin. Otherwise the margin stands alone.
    if (out != Currency() && sup != Currency())
        margin = QStringLiteral("(") + FormatFloat(QStringLiteral("#.##"), thSummary->GetSummaryPercent(-1, -1).toDouble())
                 + QStringLiteral("%) ") + margin;
    LabSummaryMargin->setText(margin);
    LabQNTDocs->setText(QString::number(QNTDocs));
    // The average is taken from the same sum as LabSummary, not from the purchase or sale sum.
    LabAdvSummary->setText(Money(JournalAverageSum(in, QNTDocs)));
    // An open tax summary window is brought up to date with the new totals; a missing or hidden
    // one is left alone. The :: selects the free function rather than a member of that name.
    if (TTaxSummaryForm *w = SummaryForm(thSummary); w && w->isVisible())
        ::ShowSummary(thSummary, true);
}

// Has to run before the form is looked up among the known forms. Printing has a policy of its own,
// whose code is the journal's code with ":PRINT" added.
void RegisterInInvoicesListUnit()
{
    RegisterKnownForm<TInInvoicesListForm>();
    RegisterPolicy(QStringLiteral("REPORTS:ININVOICESLIST"), QStringLiteral("Реестр приходных накладных"),
                   QStringLiteral("Доступ к аналитической форме \"Реестр приходных накладных\""), true, false, 1);
    RegisterPolicy(QStringLiteral("REPORTS:ININVOICESLIST:PRINT"), QStringLiteral("Реестр приходных накладных: печать"),
                   QStringLiteral("Доступ к печати из формы \"Реестр приходных накладных\""), true, false, 1);
}

// The index is the meaning: 0 opens the document, 1 selects the row. The same number is stored in
// the settings, so reordering the items would change what saved choices do.
int TInInvoicesListForm::DblClickFunc() const { return EditDBLClickFunc->currentIndex(); }
