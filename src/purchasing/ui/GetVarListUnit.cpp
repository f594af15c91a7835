#include "GetVarListUnit.h"

#include "Exceptions.h"
#include "Tab2TabVariants.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TGetVarListForm::TGetVarListForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор варианта:"));
    auto *root = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Укажите вариант ручного набора параметров импорта:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    root->addWidget(Label1);
    ListVars = new QListWidget(this);
    ListVars->setObjectName(QStringLiteral("ListVars"));
    ListVars->setSortingEnabled(true);
    root->addWidget(ListVars, 1);
    root->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListVars, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    try {
        ListVars->addItems(ListTab2TabVariants());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    resize(380, 320);
}

void TGetVarListForm::SelectVariant(const QString &Name)
{
    const auto found = ListVars->findItems(Name, Qt::MatchExactly);
    if (!found.isEmpty())
        ListVars->setCurrentItem(found.first());
}

QString TGetVarListForm::SelectedVariant() const
{
    const QListWidgetItem *i = ListVars->currentItem();
    return i && i->isSelected() ? i->text() : QString();
}

QString ChooseImportVariant(QWidget *parent, const QString &Current)
{
    TGetVarListForm f(parent);
    if (QFileInfo(Current).suffix().isEmpty())
        f.SelectVariant(Current);
    if (f.exec() != QDialog::Accepted)
        return Current;
    return f.SelectedVariant();
}
