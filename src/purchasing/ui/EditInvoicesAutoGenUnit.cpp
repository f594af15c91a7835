/*
 * Edits one rule of the invoice auto-generator: supplier, storage, weekdays and a template name.
 * The constructor builds the controls and binds the two organisation fields, SetRule loads a rule
 * into them and Rule collects the values again. The dialog itself stores nothing, so the caller
 * takes Rule after an accepted close.
 */
#include "EditInvoicesAutoGenUnit.h"

#include "ComboeditClassHelper.h"
#include "Exceptions.h"
#include "PreqIncomeListUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Gives null when the field has no element or one of another class, for example when binding
// failed in the constructor; callers must test it.
TzvRefElement *AutoGenElement(TzvComboEdit *edit) { return qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false)); }

// An ID of 0 means nothing chosen and is set as an empty string, so the field is cleared instead
// of looking for an organisation 0. The text is refreshed afterwards to follow the new ID. A field
// without an element is left alone.
void AutoGenSetComboID(TzvComboEdit *edit, qint64 id)
{
    if (TzvRefElement *e = AutoGenElement(edit)) {
        if (id == 0)
            e->SetID(QString());
        else
            e->SetIDInt(id);
        RefreshComboEditText(edit);
    }
}

} // namespace

TEditInvoicesAutoGenForm::TEditInvoicesAutoGenForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Создание или редактирование элемента списка"));
    auto *form = new QFormLayout(this);
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    form->addRow(QStringLiteral("- поставщик"), EditOrg);
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    form->addRow(QStringLiteral("- склад"), EditStorage);
    form->addRow(new QLabel(QStringLiteral("Активность по дням:"), this));
    // The order is fixed: index 0 is Monday and 6 is Sunday, and SetRule and Rule use the same
    // index into Days. The object names count from 1, so Monday is CheckDay1.
    const char *days[] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье"};
    auto *row = new QHBoxLayout;
    for (int d = 0; d < 7; ++d) {
        CheckDay[size_t(d)] = new QCheckBox(QString::fromUtf8(days[d]), this);
        CheckDay[size_t(d)]->setObjectName(QStringLiteral("CheckDay%1").arg(d + 1));
        row->addWidget(CheckDay[size_t(d)]);
    }
    form->addRow(row);
    EditNameTemplate = new QComboBox(this);
    EditNameTemplate->setObjectName(QStringLiteral("EditNameTemplate"));
    EditNameTemplate->setEditable(true);
    form->addRow(QStringLiteral("- шаблон автоматизации накладной"), EditNameTemplate);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Comes after the layout is complete, so a failure is shown as a hint and the dialog still
    // opens. The steps after the failed one are skipped: if the first binding throws, the storage
    // field stays unbound and the template list empty.
    try {
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        EditNameTemplate->addItems(InvAutoGenTemplateItems());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии редактора"));
    }
}

void TEditInvoicesAutoGenForm::SetRule(const TInvAutoGenRule &r)
{
    // Kept for Rule, as no control shows it.
    FId = r.Id;
    AutoGenSetComboID(EditOrg, r.IdOrg);
    AutoGenSetComboID(EditStorage, r.IdStorage);
    for (size_t d = 0; d < 7; ++d)
        CheckDay[d]->setChecked(r.Days[d]);
    // Sets the text and not a list index, so a template that is missing from the list is still
    // shown and returned. This relies on the combo box being editable.
    EditNameTemplate->setEditText(r.NameTemplate);
}

// The counterpart of SetRule: a field added to the rule must be handled in both, or it comes back
// with its default value after an edit.
TInvAutoGenRule TEditInvoicesAutoGenForm::Rule() const
{
    TInvAutoGenRule r;
    r.Id = FId;
    r.IdOrg = PurchasingComboID(EditOrg);
    r.IdStorage = PurchasingComboID(EditStorage);
    for (size_t d = 0; d < 7; ++d)
        r.Days[d] = CheckDay[d]->isChecked();
    r.NameTemplate = EditNameTemplate->currentText();
    return r;
}
