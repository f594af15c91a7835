#include "FieldTreePage.h"

#include "CheckTreeView.h"
#include "zvComboEdit.h"

#include <QBoxLayout>

CheckTreeView *AddFieldAndTree(QWidget *Page, const char *TreeName, TzvComboEdit **Edit, const char *EditName,
                               const QString &Hint)
{
    auto *layout = qobject_cast<QBoxLayout *>(Page->layout());
    if (Edit) {
        *Edit = new TzvComboEdit(Page);
        (*Edit)->setObjectName(QLatin1String(EditName));
        (*Edit)->setToolTip(Hint);
        layout->addWidget(*Edit);
    }
    auto *tree = new CheckTreeView(Page);
    tree->setObjectName(QLatin1String(TreeName));
    layout->addWidget(tree, 1);
    return tree;
}
