#include "GetBranchUnit.h"

#include "DM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGetBranchForm::TGetBranchForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetBranchForm"));
    setWindowTitle(QStringLiteral("Выбор из списка филиалов:"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Укажите склад/филиал, в котором будет размещаться автозаявка:"), this));
    EditBranch = new QComboBox(this);
    EditBranch->setObjectName(QStringLiteral("EditBranch"));
    layout->addWidget(EditBranch);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TGetBranchForm::AddBranches(const std::vector<qint64> &branches)
{
    EditBranch->clear();
    for (qint64 id : branches)
        EditBranch->addItem(id == 0 ? QStringLiteral("Не указано")
                                    : DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(id)}).toString(),
                            id);
    if (EditBranch->count() > 0)
        EditBranch->setCurrentIndex(0);
}

int ChooseAutoPreqBranch(const std::vector<qint64> &branches, QWidget *parent)
{
    TGetBranchForm f(parent);
    f.AddBranches(branches);
    if (f.exec() != QDialog::Accepted)
        return -1;
    return f.EditBranch->currentIndex();
}
