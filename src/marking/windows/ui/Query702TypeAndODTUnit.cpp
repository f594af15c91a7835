#include "Query702TypeAndODTUnit.h"

#include "DateEdit.h"
#include "DialogParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

TQuery702TypeAndODTForm::TQuery702TypeAndODTForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Укажите параметры 702 схемы:"));
    auto *layout = new QVBoxLayout(this);
    LabDate = new QLabel(QStringLiteral("Введите дату и время:"), this);
    LabDate->setObjectName(QStringLiteral("LabDate"));
    layout->addWidget(LabDate);
    auto *row = new QHBoxLayout;
    EditDate = new DateEdit(this);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditTime = new QTimeEdit(this);
    EditTime->setObjectName(QStringLiteral("EditTime"));
    EditTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    BtnNow = new QPushButton(QStringLiteral("Текущие"), this);
    BtnNow->setObjectName(QStringLiteral("BtnNow"));
    row->addWidget(EditDate);
    row->addWidget(EditTime);
    row->addWidget(BtnNow);
    layout->addLayout(row);
    auto *typeRow = new QHBoxLayout;
    EditReceiveType = new QComboBox(this);
    EditReceiveType->setObjectName(QStringLiteral("EditReceiveType"));
    EditReceiveType->addItems({QStringLiteral("1 - Поступление"), QStringLiteral("2 - Возврат от покупателя"), QStringLiteral("3 - Пересорт")});
    typeRow->addWidget(EditReceiveType, 1);
    typeRow->addWidget(new QLabel(QStringLiteral("- вид операции приемки"), this));
    layout->addLayout(typeRow);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnNow, &QPushButton::clicked, this, [this] {
        const DateTime now = dt::Now();
        EditDate->SetDate(dt::DateOf(now));
        EditTime->setTime(dt::ToQDateTime(now).time());
    });
}

bool Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable)
{
    auto dlg = std::make_unique<TQuery702TypeAndODTForm>();
    for (QWidget *w : std::initializer_list<QWidget *>{dlg->LabDate, dlg->EditDate, dlg->EditTime, dlg->BtnNow})
        w->setEnabled(DateEditable);
    dlg->EditDate->SetDate(std::floor(OperDT));
    dlg->EditTime->setTime(dt::ToQDateTime(OperDT).time());
    dlg->EditReceiveType->setCurrentIndex(0);
    if (ReceiveType > 0 && ReceiveType <= dlg->EditReceiveType->count())
        dlg->EditReceiveType->setCurrentIndex(ReceiveType - 1);
    if (DateEditable)
        dlg->EditDate->setFocus();
    else
        dlg->EditReceiveType->setFocus();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    if (DateEditable) {
        const QTime t = dlg->EditTime->time();
        DateTime time = 0;
        dt::TryEncodeTime(t.hour(), t.minute(), t.second(), 0, time);
        OperDT = dlg->EditDate->Date() + time;
    }
    ReceiveType = dlg->EditReceiveType->currentIndex() + 1;
    return true;
}
