#include "EditRefGoodsPlanDialog.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "DialogParts.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

fb::Database *planDatabase()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

} // namespace

TEditRefGoodsPlanForm::TEditRefGoodsPlanForm(QWidget *parent, TGoodsPlanKind Kind)
    : QDialog(parent), FHeader(std::make_unique<GoodsPlanHeader>(planDatabase(), Kind))
{
    setWindowTitle(GoodsPlanEditorCaption(Kind));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    EditDateStart = new DateEdit(this);
    EditDateStart->setObjectName(QStringLiteral("EditDateStart"));
    EditDateStart->setSpecialValueText(QStringLiteral(" "));
    form->addRow(QStringLiteral("Начало:"), EditDateStart);
    EditMonthsCount = new QSpinBox(this);
    EditMonthsCount->setObjectName(QStringLiteral("EditMonthsCount"));
    // 0 stays showable: a header no longer stored loads with 0 months, which the save refuses.
    EditMonthsCount->setRange(0, 1200);
    EditMonthsCount->setValue(1);
    form->addRow(QStringLiteral("Период в месяцах:"), EditMonthsCount);
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    auto *orgLabel = new QLabel(QStringLiteral("<u>Контрагент:</u>"), this);
    form->addRow(orgLabel, EditOrg);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, &TEditRefGoodsPlanForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditDateStart, &QDateEdit::dateChanged, this, [this] {
        if (EditDateStart->calendarWidget() && EditDateStart->calendarWidget()->isVisible())
            EditDateStartAcceptDate();
    });
}

TEditRefGoodsPlanForm::~TEditRefGoodsPlanForm()
{
    if (!FCreated)
        return;
    try {
        GetAppIniFile()->WriteInteger(section(), QStringLiteral("months"), EditMonthsCount->value());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

QString TEditRefGoodsPlanForm::section() const { return GoodsPlanEditorClass(FHeader->Kind()); }

void TEditRefGoodsPlanForm::FormCreate()
{
    try {
        EditMonthsCount->setValue(GetAppIniFile()->ReadInteger(section(), QStringLiteral("months"), EditMonthsCount->value()));
        FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), GoodsPlanOrgFilter(FHeader->Kind()));
        SetMonthStart(true);
        FCreated = true;
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

qint64 TEditRefGoodsPlanForm::ID() const { return FHeader->ID(); }

void TEditRefGoodsPlanForm::SetID(qint64 Value)
{
    FHeader->SetID(Value);
    showHeader();
}

void TEditRefGoodsPlanForm::showHeader()
{
    EditDateStart->SetDate(FHeader->DateStart);
    EditMonthsCount->setValue(FHeader->MonthsCount);
    SetOrgID(FHeader->OrgID);
}

qint64 TEditRefGoodsPlanForm::OrgID() const { return FOrg ? FOrg->IDInt() : 0; }

void TEditRefGoodsPlanForm::SetOrgID(qint64 Value)
{
    if (FOrg)
        FOrg->SetID(QString::number(Value));
}

void TEditRefGoodsPlanForm::SetMonthStart(bool Today)
{
    EditDateStart->SetDate(FHeader->MonthStart(Today ? 0 : EditDateStart->Date()));
}

void TEditRefGoodsPlanForm::EditDateStartAcceptDate()
{
    if (EditDateStart->Date() != 0)
        SetMonthStart(false);
}

void TEditRefGoodsPlanForm::BtnOkClick()
{
    GoodsPlanHeader &h = *FHeader;
    h.DateStart = EditDateStart->Date();
    h.MonthsCount = EditMonthsCount->value();
    h.OrgID = OrgID();
    bool saved = false;
    try {
        saved = h.Save();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The start as the save left it (moved to the first of its month).
    if (h.DateStart != 0)
        EditDateStart->SetDate(h.DateStart);
    if (!saved)
        return;
    showHeader();
    accept();
}
