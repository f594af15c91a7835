/*
 * Builds an empty list window with one OK button that stands for result 1; the rows come from
 * outside.
 */
#include "reFieldsListUnit.h"

#include "DesignerDialogParts.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TreFieldsListForm::TreFieldsListForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reFieldsListForm"));
    setWindowTitle(QStringLiteral("Список полей"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(5, 5, 5, 5);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setViewMode(QListView::ListMode);
    v->addWidget(List, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BitBtnOk = ResultButton(this, "BitBtnOk", QStringLiteral("OK"), 1);
    BitBtnOk->setDefault(true);
    row->addWidget(BitBtnOk);
    v->addLayout(row);
    // The double click presses the button itself, so both ways of choosing close the form through
    // the same code.
    connect(List, &QListWidget::itemDoubleClicked, BitBtnOk, &QPushButton::click);
    resize(300, 400);
}
