#include "WaybillInsBlankRowDialogUnit.h"

#include "ComboeditClassHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(QDialog *)> &TWaybillInsBlankRowDialogForm::ExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

TWaybillInsBlankRowDialogForm::TWaybillInsBlankRowDialogForm(qint64 IDOrg, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WaybillInsBlankRowDialogForm"));
    setWindowTitle(QStringLiteral("Добавить строку в путевой лист"));
    resize(480, 240);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Организация:"), this));
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    layout->addWidget(EditOrg);
    layout->addWidget(new QLabel(QStringLiteral("Содержимое (комментарий):"), this));
    EditContent = new QPlainTextEdit(this);
    EditContent->setObjectName(QStringLiteral("EditContent"));
    layout->addWidget(EditContent, 1);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    SetIDOrg(IDOrg);
    if (IDOrg)
        EditContent->setFocus();
    else
        EditOrg->setFocus();
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (this->IDOrg() == 0) {
            CreateHintW(QStringLiteral("Необходимо выбрать склад"));
            return;
        }
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

qint64 TWaybillInsBlankRowDialogForm::IDOrg() const { return FOrg ? FOrg->IDInt() : 0; }

void TWaybillInsBlankRowDialogForm::SetIDOrg(qint64 id)
{
    if (FOrg)
        FOrg->SetIDInt(id);
}

QString TWaybillInsBlankRowDialogForm::Text() const { return EditContent->toPlainText(); }
