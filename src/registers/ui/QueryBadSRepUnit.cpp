#include "QueryBadSRepUnit.h"

#include "DateEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TQueryBadSRepForm::TQueryBadSRepForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryBadSRepForm"));
    setWindowTitle(QStringLiteral("Укажите параметры вставки данных в отчет"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    EditDate = new DateEdit(this);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    form->addRow(QStringLiteral("Дата отчета:"), EditDate);
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    form->addRow(QStringLiteral("Комментарий:"), EditComment);
    auto radio = [this, layout](const QString &text, const char *name) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        layout->addWidget(r);
        return r;
    };
    rb1rec = radio(QStringLiteral("Выбрать одну запись"), "rb1rec");
    rbselrec = radio(QStringLiteral("Выбрать все выделенные записи"), "rbselrec");
    rballrec = radio(QStringLiteral("Выбрать все записи"), "rballrec");
    CheckUseOutInvoice = new QCheckBox(QStringLiteral("Использовать информацию о расходной накладной"), this);
    CheckUseOutInvoice->setObjectName(QStringLiteral("CheckUseOutInvoice"));
    CheckUseOutInvoice->setVisible(false);
    CheckUseOutInvoice->setEnabled(false);
    layout->addWidget(CheckUseOutInvoice);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int TQueryBadSRepForm::Choice() const
{
    if (rb1rec->isChecked())
        return 1;
    if (rbselrec->isChecked())
        return 2;
    return rballrec->isChecked() ? 3 : 0;
}

void TQueryBadSRepForm::SetChoice(int CheckRec)
{
    (CheckRec == 2 ? rbselrec : CheckRec == 3 ? rballrec : rb1rec)->setChecked(true);
}

bool AskBadSeriesReportParams(DateTime &DateDoc, QString &Comment, int &CheckRec)
{
    TQueryBadSRepForm f;
    f.SetChoice(CheckRec);
    f.EditDate->SetDate(DateDoc);
    f.EditComment->setText(Comment);
    for (;;) {
        if (f.exec() != QDialog::Accepted)
            return false;
        if (f.Choice() != 0)
            break;
        CreateHintW(QStringLiteral("Необходимо указать тип выбора записей"));
    }
    CheckRec = f.Choice();
    DateDoc = f.EditDate->Date();
    Comment = f.EditComment->text();
    return true;
}
