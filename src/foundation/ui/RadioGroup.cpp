/*
 * Uses each item's index as its button's id in the group, so the checked id is the item index and
 * no second copy can drift from it.
 */
#include "RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), FGroup(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    // Moving from item 0 to 2 toggles two buttons; reporting just the one switched on gives
    // listeners a single signal.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

void RadioGroup::SetItems(const QStringList &items)
{
    for (QAbstractButton *b : FGroup->buttons()) {
        FGroup->removeButton(b);
        delete b;
    }
    FItems = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        FGroup->addButton(b, i);
        FLayout->addWidget(b);
    }
}

int RadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void RadioGroup::SetItemIndex(int index)
{
    if (index == ItemIndex())
        return;
    if (QAbstractButton *b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button. The handler above ignores
    // unchecking, hence the explicit -1.
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
    emit itemIndexChanged(-1);
}
