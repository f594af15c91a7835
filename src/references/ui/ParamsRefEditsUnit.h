#pragma once
// The settings pages' reference edits of the books of this folder: an edit bound to the book's
// element by BindComboEditToElement.
#include "ParamsRefEdit.h"

class TzvComboEdit;
class TzvRefElement;

class TParamsRefComboEdit : public TParamsRefEdit
{
    Q_OBJECT
public:
    TParamsRefComboEdit(QWidget *Parent, const class TzvRefElementClass &ElementClass, const QString &DefaultFilter);
    QString IDText() const override;
    void LocateByField(const QString &FieldName, const QString &Value) override;
    TzvComboEdit *Edit() const { return FEdit; }
    TzvRefElement *Element() const { return FElement; }

private:
    TzvComboEdit *FEdit = nullptr;
    TzvRefElement *FElement = nullptr;
};

// Registers a TParamsRefComboEdit for the element class (books of higher folders use it too).
void RegisterParamsRefComboEdit(const class TzvRefElementClass &ElementClass);
// Registers the edits of tp2RefElementOrgs, tp2RefElementDocReasons and Tp2RefElementGoodsGroupCat.
void RegisterParamsRefEdits();
