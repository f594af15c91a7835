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

// Registers the edits of tp2RefElementOrgs and tp2RefElementDocReasons.
void RegisterParamsRefEdits();
