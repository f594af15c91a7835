#include "ParamsRefEditsUnit.h"

#include "ComboeditClassHelper.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsGroupCatUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "Variant.h"

#include <QHBoxLayout>

TParamsRefComboEdit::TParamsRefComboEdit(QWidget *Parent, const TzvRefElementClass &ElementClass,
                                         const QString &DefaultFilter)
    : TParamsRefEdit(Parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FEdit = new TzvComboEdit(this);
    l->addWidget(FEdit);
    setFocusProxy(FEdit);
    FElement = BindComboEditToElement(FEdit, ElementClass, DefaultFilter);
}

QString TParamsRefComboEdit::IDText() const { return FElement->ID(); }

void TParamsRefComboEdit::LocateByField(const QString &FieldName, const QString &Value)
{
    if (FieldName.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 || Value.isEmpty())
        FElement->SetID(FieldName.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 ? Value : QString());
    else
        FElement->Locate(FieldName, Variant(Value)); // no such record: none is chosen
    RefreshComboEditText(FEdit);
}

void RegisterParamsRefComboEdit(const TzvRefElementClass &ElementClass)
{
    RegisterParamsRefEditClass(ElementClass.ClassName(), [cls = ElementClass](QWidget *parent, const QString &filter) -> TParamsRefEdit * {
        return new TParamsRefComboEdit(parent, cls, filter);
    });
}

void RegisterParamsRefEdits()
{
    RegisterParamsRefComboEdit(RefElementClass<tp2RefElementOrgs>());
    RegisterParamsRefComboEdit(RefElementClass<tp2RefElementDocReasons>());
    RegisterParamsRefComboEdit(RefElementClass<Tp2RefElementGoodsGroupCat>());
}
