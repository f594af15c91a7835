/*
 * Builds the external code card, with both organisations picked from the same book, and checks the
 * entered values before the card is accepted.
 */
#include "p2EditOrgCodesUnit.h"

#include "p2RefElementOrgCodesUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvShowHintUnit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TEditOrgCodesForm::TEditOrgCodesForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор внешних кодов"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddRef(f, "EditID_ORGS_Internal", QStringLiteral("Организация из нашего справочника \r\n(если общий, то не указывать): "),
           RefElementClass<tp2RefElementOrgs>());
    AddRef(f, "EditID_ORGS_External", QStringLiteral("Контрагент: "), RefElementClass<tp2RefElementOrgs>());
    AddEdit(f, "EditCode", QStringLiteral("Код организации в справочнике контрагента: "));
    f->addRow(QString(), new QLabel(QStringLiteral("можно указать шаблон с помощью символов '%'"), this));
    AddCheck(main, "CheckIsDefault", QStringLiteral("Используется по-умолчанию"));
    AddButtons(main);
}

// Reads the values through the element's own field list, so the check sees the same fields that
// the element defines. An empty warning accepts the card; otherwise the text is shown as a hint
// and false is returned.
bool TEditOrgCodesForm::AcceptCard()
{
    tp2RefElementOrgCodes rules;
    const QString warning = OrgCodesCardWarning(ReadCard(rules.CardFields()));
    if (warning.isEmpty())
        return true;
    CreateHintW(warning);
    return false;
}
