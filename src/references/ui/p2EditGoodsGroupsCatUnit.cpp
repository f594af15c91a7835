/*
 * Builds a card of two rows, the name and the code, with the buttons in the outer layout below
 * them.
 */
#include "p2EditGoodsGroupsCatUnit.h"

#include <QFormLayout>
#include <QVBoxLayout>

TEditGoodsGroupsCatForm::TEditGoodsGroupsCatForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Категория групп товаров"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddEdit(f, "EditID", QStringLiteral("Код"), true);
    AddButtons(main);
}
