/*
 * Builds the division card from the base class helpers, except for the storage row, which is put
 * together by hand.
 */
#include "p2EditDivisionsUnit.h"

#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "p2RefElementDivisionsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TEditDivisionsForm::TEditDivisionsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Отдел/Зал"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    // Made by hand because the row's label must be a widget of its own, kept in LabStorage, with a
    // caption that comes from DivisionsStorageCaption(). The picker is bound to the organisations
    // book with the FilterIsStorage filter.
    auto *parentEdit = new TzvComboEdit(this);
    parentEdit->setObjectName(QStringLiteral("EditParent"));
    BindComboEditToElement(parentEdit, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    LabStorage = new QLabel(DivisionsStorageCaption(), this);
    LabStorage->setObjectName(QStringLiteral("LabStorage"));
    f->addRow(LabStorage, parentEdit);
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Активен"));
    AddDate(f, "EditDateDisabled", QString())->setToolTip(QStringLiteral("Дата активации/дезактивации"));
    AddEdit(f, "EditID", QStringLiteral("Код"), true);
    AddButtons(main);
}
