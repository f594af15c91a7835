/*
 * Edits the PreviewWindowStyle switch through two radio buttons. EditVarFormStyle loads the switch
 * into a form, runs it modally and writes the choice back on result 1; any other result leaves the
 * switch alone.
 */
#include "VarFormStyleUnit.h"

#include "RepoEdit.h"
#include "RepoManagerFormStyleUnit.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TVarFormStyleForm::TVarFormStyleForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VarFormStyleForm"));
    setWindowTitle(QStringLiteral("Стиль окна просмотра"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("EditStyle"));
    auto *g = new QVBoxLayout(group);
    EditStyle0 = new QRadioButton(QStringLiteral("Обычное окно"), group);
    EditStyle0->setObjectName(QStringLiteral("EditStyle0"));
    EditStyle1 = new QRadioButton(QStringLiteral("Внутри главного окна"), group);
    EditStyle1->setObjectName(QStringLiteral("EditStyle1"));
    g->addWidget(EditStyle0);
    g->addWidget(EditStyle1);
    layout->addWidget(group);
    AddStyleDialogButtons(this, layout, QStringLiteral("OK"));
}

// Gives -1 while neither button is checked, as in a form not yet given an index.
int TVarFormStyleForm::ItemIndex() const { return EditStyle1->isChecked() ? 1 : EditStyle0->isChecked() ? 0 : -1; }

void TVarFormStyleForm::SetItemIndex(int i)
{
    // Radio buttons of one parent exclude each other, so checking one clears the other.
    EditStyle0->setChecked(i == 0);
    EditStyle1->setChecked(i == 1);
}

void EditVarFormStyle(QWidget *parent)
{
    TVarFormStyleForm f(parent);
    f.SetItemIndex(PreviewWindowStyle ? 1 : 0);
    if (f.exec() == 1)
        PreviewWindowStyle = f.ItemIndex() == 1;
}

