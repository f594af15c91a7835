#pragma once
// The windows side of the reference dialogs: the books register their edit and list forms
// here by class name, and the dialog host installed at start-up creates them from this
// registry. Edit forms get the element's owner widget as parent; list forms get the element
// as their owner (a picker). A form is shown modally (a QDialog by exec(), any other widget
// inside a modal dialog of its own, which the widget closes by its window's accept or reject).
#include "zvRefElementUnit.h"

#include <QStringList>
#include <QWidget>
#include <functional>

using TRefEditFormFactory = std::function<QWidget *(QWidget *Parent)>;
using TRefListFormFactory = std::function<QWidget *(TzvRefElement *Owner)>;

void RegisterRefEditForm(const QString &ClassName, TRefEditFormFactory Factory);
void RegisterRefListForm(const QString &ClassName, TRefListFormFactory Factory);
// Registers the edit form class TForm (a widget made with its parent) under its class name.
template <class TForm>
void RegisterRefEditFormClass()
{
    RegisterRefEditForm(QString::fromLatin1(TForm::staticMetaObject.className()), [](QWidget *Parent) -> QWidget * { return new TForm(Parent); });
}
// Whether an edit form of that class is registered (a book without one is read-only).
bool RefEditFormRegistered(const QString &ClassName);
// The registered class names, sorted.
QStringList RefEditFormNames();
QStringList RefListFormNames();

class TRefDialogHostQt : public IRefDialogHost
{
public:
    QObject *CreateEditForm(const QString &ClassName, QObject *Owner) override;
    TRefListForm CreateListForm(const QString &ClassName, TzvRefElement *Owner) override;
    void SetCaption(QObject *Form, const QString &Caption) override;
    bool ShowModal(QObject *Form) override;
    void FreeForm(QObject *Form) override;
    void UpdateAllForms() override;
    void ProcessMessages() override;
};
