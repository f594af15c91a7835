#pragma once
// Reference edits on settings pages: the reference books register, per element class, how to
// make an edit bound to their book; a page asks for one by the element class's name.
#include <QString>
#include <QWidget>

#include <functional>

// An edit showing one record of a reference book.
class TParamsRefEdit : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The chosen record's ID as text; empty when none is chosen.
    virtual QString IDText() const = 0;
    // Chooses the record whose field has the value (the field "ID": by ID); an empty value
    // chooses none.
    virtual void LocateByField(const QString &FieldName, const QString &Value) = 0;
};

// Parent, the book's default filter action ("FilterIsStorage", may be empty).
using TParamsRefEditFactory = std::function<TParamsRefEdit *(QWidget *Parent, const QString &DefaultFilter)>;

void RegisterParamsRefEditClass(const QString &ElementClass, TParamsRefEditFactory Factory);
void UnregisterParamsRefEditClass(const QString &ElementClass);
bool IsParamsRefEditClassRegistered(const QString &ElementClass);
// A new edit of the class; raises when the class has no edit registered.
TParamsRefEdit *CreateParamsRefEdit(const QString &ElementClass, QWidget *Parent, const QString &DefaultFilter = {});
