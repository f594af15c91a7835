/*
 * Builds a small card with a name and a code, and attaches a form saver to it.
 */
#include "p2EditAssortGroupsUnit.h"

#include "zvFormSaver.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TP2EditAssortGroupsForm::TP2EditAssortGroupsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор асс.планов"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование"));
    // Focus comes by mouse click only, so the Tab key passes over the code.
    AddEdit(f, "EditID", QStringLiteral("Код"), true)->setFocusPolicy(Qt::ClickFocus);
    AddButtons(main);
    // The dialog comes back where it was last left.
    new TzvFormSaver(this);
}
