#include "EditStdWaybillUnit.h"

#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "ExceptionWarning.h"
#include "SelectStdWaybillUnit.h"
#include "StdWaybills.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TStdWaybills stdRoutes() { return TStdWaybills(DMDB()); }

} // namespace

TStdWaybillEditDialog::TStdWaybillEditDialog(const QString &caption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    resize(460, 180);
}

void TStdWaybillEditDialog::addButtons(QVBoxLayout *layout)
{
    layout->addStretch(1);
    AddAcceptCancelButtons(this, layout, BtnOk, BtnCancel);
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        try {
            FSavedID = save();
            accept();
        } catch (const ExceptionWarning &e) {
            CreateHintW(e.message());
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
}

// ---- route

TEditStdWaybillForm::TEditStdWaybillForm(qint64 ID, QWidget *parent) : TStdWaybillEditDialog(QStringLiteral("Стандартный маршрут"), parent), FID(ID)
{
    setObjectName(QStringLiteral("EditStdWaybillForm"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    form->addRow(QStringLiteral("Наименование:"), EditName);
    form->addRow(QStringLiteral("Комментарий:"), EditComment);
    layout->addLayout(form);
    addButtons(layout);
    StdWaybillRoute r;
    if (FID && stdRoutes().ReadRoute(FID, r)) {
        EditName->setText(r.Name);
        EditComment->setText(r.Comments);
    }
}

qint64 TEditStdWaybillForm::save() { return stdRoutes().SaveRoute({FID, EditName->text(), EditComment->text()}); }

// ---- point

TEditStdWaybillRowForm::TEditStdWaybillRowForm(qint64 ID, qint64 IDRoute, QWidget *parent)
    : TStdWaybillEditDialog(QStringLiteral("Состав стандартного маршрута"), parent), FID(ID), FIDRoute(IDRoute)
{
    setObjectName(QStringLiteral("EditStdWaybillRowForm"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Организация "));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    EditRowOrder = new QLineEdit(this);
    EditRowOrder->setObjectName(QStringLiteral("EditRowOrder"));
    EditRowOrder->setValidator(new QIntValidator(-2147483647, 2147483647, EditRowOrder));
    form->addRow(QStringLiteral("Организация:"), EditOrg);
    form->addRow(QStringLiteral("Комментарий:"), EditComment);
    form->addRow(QStringLiteral("№ п.п.:"), EditRowOrder);
    layout->addLayout(form);
    addButtons(layout);
    FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>());
    EditOrg->SetDirectInput(false);
    StdWaybillPoint p;
    if (FID && stdRoutes().ReadPoint(FID, p)) {
        SetIDOrg(p.IDOrgs);
        EditComment->setText(p.Comments);
        EditRowOrder->setText(QString::number(p.RowOrder));
    }
}

qint64 TEditStdWaybillRowForm::IDOrg() const { return FOrg ? FOrg->IDInt() : 0; }

void TEditStdWaybillRowForm::SetIDOrg(qint64 id)
{
    if (FOrg)
        FOrg->SetIDInt(id);
}

qint64 TEditStdWaybillRowForm::save()
{
    return stdRoutes().SavePoint({FID, FIDRoute, IDOrg(), EditComment->text(), EditRowOrder->text().trimmed().toInt()});
}

// ---- sub-route

TEditStdWaybillSiblingForm::TEditStdWaybillSiblingForm(qint64 ID, qint64 IDRoute, QWidget *parent)
    : TStdWaybillEditDialog(QStringLiteral("Состав стандартного маршрута"), parent), FID(ID), FIDRoute(IDRoute)
{
    setObjectName(QStringLiteral("EditStdWaybillSiblingForm"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditSibling = new TzvComboEdit(this);
    EditSibling->setObjectName(QStringLiteral("EditSibling"));
    EditSibling->SetDirectInput(false);
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    form->addRow(QStringLiteral("Маршрут:"), EditSibling);
    form->addRow(QStringLiteral("Комментарий:"), EditComment);
    layout->addLayout(form);
    addButtons(layout);
    connect(EditSibling, &TzvComboEdit::ButtonClick, this, [this] {
        qint64 id = FIDSibling;
        if (SelectStdWaybill(id, this))
            SetID_Sibling(id);
    });
    StdWaybillSibling s;
    if (FID && stdRoutes().ReadSibling(FID, s)) {
        SetID_Sibling(s.IDSibling);
        EditComment->setText(s.Comments);
    }
}

void TEditStdWaybillSiblingForm::SetID_Sibling(qint64 id)
{
    FIDSibling = id;
    EditSibling->setText(id ? stdRoutes().RouteName(id) : QString());
}

qint64 TEditStdWaybillSiblingForm::save() { return stdRoutes().SaveSibling({FID, FIDRoute, FIDSibling, EditComment->text()}); }
