/*
 * Lays out the shortage card and does nothing else; the class keeps no pointers to its fields, so
 * the names given here are what identifies them.
 */
#include "p2EditDefectUnit.h"

#include "p2RefElementGoodsUnit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditDefectForm::TEditDefectForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Дефектура"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddRef(f, "EditTovar", QStringLiteral("Товар:"), RefElementClass<Tp2RefElementGoods>());
    AddEdit(f, "EditName", QStringLiteral("по наиме-\nнованию:"));
    auto number = [&](const char *name, const QString &caption, int decimals) {
        auto *e = new QDoubleSpinBox(this);
        e->setObjectName(QLatin1String(name));
        e->setDecimals(decimals);
        // A QDoubleSpinBox starts with the range 0 to 99.99 and clamps the rest: 250 would become
        // 99.99 without this.
        e->setRange(-1e12, 1e12);
        f->addRow(caption, e);
    };
    number("EditQuantity", QStringLiteral("требуется"), 6);
    number("EditPrice", QStringLiteral("ср.цена"), 2);
    AddEdit(f, "EditID", QString(), true)->setReadOnly(true);
    AddButtons(main);
}
