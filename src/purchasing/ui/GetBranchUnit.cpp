#include "GetBranchUnit.h"

#include "DMQueries.h"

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
    AddOkCancelButtons(this, layout, QStringLiteral("Ok"));
}

void TGetBranchForm::AddBranches(const std::vector<qint64> &branches)
{
    EditBranch->clear();
    for (qint64 id : branches)
        EditBranch->addItem(id == 0 ? QStringLiteral("Не указано")
                                    : DMQueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(id)}).toString(),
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

void AddOkCancelButtons(QDialog *dialog, QBoxLayout *layout, const QString &okCaption)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(okCaption, QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
