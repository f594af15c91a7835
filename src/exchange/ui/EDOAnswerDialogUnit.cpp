/*
 * Asks the user to confirm or refuse an EDO invoice and collects a comment and the tax details of
 * both parties. AskEDOAnswerDialog copies the caller's values into the widgets, runs the dialog
 * modally and copies them back only if it was accepted. In between, the widgets are the only
 * store: the organisation pickers write straight into the edits, and the check on acceptance reads
 * from them.
 */
#include "EDOAnswerDialogUnit.h"

#include "DM.h"
#include "RefLookups.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TEDOAnswerDialogForm::TEDOAnswerDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EDOAnswerDialogForm"));
    setWindowTitle(QStringLiteral("Формирование ответа по накладной в ЭДО"));
    auto *l = new QVBoxLayout(this);
    // Both radio buttons share the dialog as parent, which makes them mutually exclusive without a
    // button group.
    RadioConfirm = new QRadioButton(QStringLiteral("Подтвердить(подписать) накладную"), this);
    RadioConfirm->setObjectName(QStringLiteral("RadioConfirm"));
    RadioConfirm->setChecked(true);
    RadioRefuse = new QRadioButton(QStringLiteral("Отказ по накладной"), this);
    RadioRefuse->setObjectName(QStringLiteral("RadioRefuse"));
    l->addWidget(RadioConfirm);
    l->addWidget(RadioRefuse);
    auto *g = new QGridLayout;
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    g->addWidget(EditComment, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("-комментарий"), this), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Реквизиты контрагентов:"), this), 1, 0, 1, 4);
    // Builds one party's row. The edits are passed as references to pointers so that the form's
    // own members get set, and the name suffix keeps the object names of the two rows distinct.
    auto pair = [&](int row, const QString &caption, QLineEdit *&inn, QLineEdit *&kpp, const char *name, bool supplier) {
        g->addWidget(new QLabel(caption, this), row, 0);
        inn = new QLineEdit(this);
        inn->setObjectName(QStringLiteral("EditInn") + QLatin1String(name));
        kpp = new QLineEdit(this);
        kpp->setObjectName(QStringLiteral("EditKpp") + QLatin1String(name));
        g->addWidget(inn, row, 1);
        g->addWidget(kpp, row, 2);
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QStringLiteral("BtnPick") + QLatin1String(name));
        g->addWidget(b, row, 3);
        // The click handler runs long after this lambda has returned, so supplier is captured by
        // value. It selects both the kind of organisation offered and the pair of edits to be
        // filled.
        connect(b, &QPushButton::clicked, this, [this, supplier] {
            const qint64 id = DM()->RefLookups().Orgs.SelectOrg(supplier ? atInOrg : atOutOrg, QString(), 0, QString(), QString());
            SetOrgValues(id, supplier);
        });
    };
    pair(2, QStringLiteral("Поставщик:"), EditInnOrg, EditKppOrg, "Org", true);
    pair(3, QStringLiteral("Покупатель (наши данные):"), EditInnConsignee, EditKppConsignee, "Consignee", false);
    l->addLayout(g);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Goes to the form's own Accept, not to QDialog::accept, so that the INN checks can keep the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TEDOAnswerDialogForm::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

void TEDOAnswerDialogForm::SetOrgValues(qint64 IDOrg, bool supplier)
{
    // An ID of 0 means no organisation, and whatever was typed in the edits stays.
    if (IDOrg == 0)
        return;
    const Variant i = uib::UIBQueryValueDB(QStringLiteral("select inn from orgs where id = :id"), {Variant(IDOrg)}, DM()->GetDB());
    const Variant k = uib::UIBQueryValueDB(QStringLiteral("select kpp from orgs where id = :id"), {Variant(IDOrg)}, DM()->GetDB());
    // A Null from the database becomes an empty string, so picking an organisation without a KPP
    // clears the old KPP instead of leaving another organisation's value there.
    QString inn = i.isNullOrEmpty() ? QString() : i.toString();
    QString kpp = k.isNullOrEmpty() ? QString() : k.toString();
    // Must run before the edits are set, because it may divide a combined value between the two
    // strings.
    SplitInnKpp(inn, kpp);
    (supplier ? EditInnOrg : EditInnConsignee)->setText(inn);
    (supplier ? EditKppOrg : EditKppConsignee)->setText(kpp);
}

// Both INNs are required for a refusal as well as for a confirmation, while an empty KPP is let
// through. Trimming serves only the test; the text itself is returned as typed.
void TEDOAnswerDialogForm::Accept()
{
    if (EditInnOrg->text().trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("Необходим ИНН поставщика!"));
        return;
    }
    if (EditInnConsignee->text().trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("Необходим ИНН покупателя!"));
        return;
    }
    accept();
}

// An AnswerType of 2 selects refusal and any other value selects confirmation, so a 0 passed in
// comes back from Values as 1.
void TEDOAnswerDialogForm::SetValues(const TEDOAnswerValues &v)
{
    (v.AnswerType == 2 ? RadioRefuse : RadioConfirm)->setChecked(true);
    EditComment->setText(v.Comment);
    EditInnOrg->setText(v.InnOrg);
    EditKppOrg->setText(v.KppOrg);
    EditInnConsignee->setText(v.InnConsignee);
    EditKppConsignee->setText(v.KppConsignee);
}

TEDOAnswerValues TEDOAnswerDialogForm::Values() const
{
    TEDOAnswerValues v;
    v.AnswerType = RadioRefuse->isChecked() ? 2 : 1;
    v.Comment = EditComment->text();
    v.InnOrg = EditInnOrg->text();
    v.KppOrg = EditKppOrg->text();
    v.InnConsignee = EditInnConsignee->text();
    v.KppConsignee = EditKppConsignee->text();
    return v;
}

// On cancel, values is left exactly as the caller passed it.
bool AskEDOAnswerDialog(QWidget *parent, TEDOAnswerValues &values)
{
    TEDOAnswerDialogForm f(parent);
    f.SetValues(values);
    if (f.exec() != QDialog::Accepted)
        return false;
    values = f.Values();
    return true;
}
