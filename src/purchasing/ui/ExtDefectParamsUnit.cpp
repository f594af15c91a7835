#include "ExtDefectParamsUnit.h"

#include "GetBranchUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QComboBox *choice(QWidget *parent, const char *name, std::initializer_list<const char *> items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const char *i : items)
        c->addItem(QString::fromUtf8(i));
    return c;
}

} // namespace

TExtDefectParamsForm::TExtDefectParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExtDefectParamsForm"));
    setWindowTitle(QStringLiteral("Настройки просмотра дефектуры и автозаявки:"));
    auto *layout = new QVBoxLayout(this);
    auto *days = new QHBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("Рассчитывать дефектуру на :"), this));
    EditDays = new QSpinBox(this);
    EditDays->setObjectName(QStringLiteral("EditDays"));
    EditDays->setRange(0, 9999);
    days->addWidget(EditDays);
    days->addWidget(new QLabel(QStringLiteral("дней"), this));
    days->addStretch();
    layout->addLayout(days);

    layout->addWidget(new QLabel(QStringLiteral("События во время автозаявки:"), this));
    auto *rules = new QFormLayout;
    EditForDemandLessThanAmount =
        choice(this, "EditForDemandLessThanAmount",
               {"Заказывать, не взирая на остаток", "Заказывать сколько есть", "Пропустить", "Предложить выбор через диалог"});
    EditForDemandLessThanMinQuantity = choice(this, "EditForDemandLessThanMinQuantity",
                                              {"Заказывать все", "Пропустить", "Предложить выбор через диалог"});
    EditForDemandLessThanPlaceCap =
        choice(this, "EditForDemandLessThanPlaceCap", {"Заказывать", "Пропустить", "Предложить выбор через диалог"});
    EditForDemandShortShelfLife =
        choice(this, "EditForDemandShortShelfLife", {"Заказывать", "Пропустить", "Предложить выбор через диалог"});
    EditForDemandManyProducers = choice(this, "EditForDemandManyProducers", {"Заказывать", "Предложить выбор через диалог"});
    rules->addRow(QStringLiteral("Требуемое количество меньше остатка:"), EditForDemandLessThanAmount);
    rules->addRow(QStringLiteral("Требуемое количество меньше минимального заказа:"), EditForDemandLessThanMinQuantity);
    rules->addRow(QStringLiteral("Требуемое количество не соответствует емкости:"), EditForDemandLessThanPlaceCap);
    rules->addRow(QStringLiteral("Позиции с коротким  сроком годности:"), EditForDemandShortShelfLife);
    rules->addRow(QStringLiteral("Данный товар имеет несколько производителей:"), EditForDemandManyProducers);
    layout->addLayout(rules);
    CheckForDemandNeedProducer =
        new QCheckBox(QStringLiteral("Диалог для товаров с пометкой \n\"требуется уточнение производителя\""), this);
    CheckForDemandNeedProducer->setObjectName(QStringLiteral("CheckForDemandNeedProducer"));
    layout->addWidget(CheckForDemandNeedProducer);

    layout->addWidget(new QLabel(QStringLiteral("Диалог выбора товара:"), this));
    auto *enter = new QGroupBox(QStringLiteral("Действия по клавише ENTER:"), this);
    auto *enterLayout = new QVBoxLayout(enter);
    BtnCheckEnter1 = new QRadioButton(QStringLiteral("Отобрать в выбранной строке все требуемое кол-во, продолжить"), enter);
    BtnCheckEnter1->setObjectName(QStringLiteral("BtnCheckEnter1"));
    BtnCheckEnter2 = new QRadioButton(QStringLiteral("Вход в режим редактирования кол-ва"), enter);
    BtnCheckEnter2->setObjectName(QStringLiteral("BtnCheckEnter2"));
    enterLayout->addWidget(BtnCheckEnter1);
    enterLayout->addWidget(BtnCheckEnter2);
    layout->addWidget(enter);

    AddOkCancelButtons(this, layout, QStringLiteral("Ok"));
    SetParams(TAutoPreqSettings());
}

void TExtDefectParamsForm::SetParams(const TAutoPreqSettings &s)
{
    EditDays->setValue(s.DaysCount);
    EditForDemandLessThanAmount->setCurrentIndex(s.ForDemandLessThanAmount);
    EditForDemandLessThanMinQuantity->setCurrentIndex(s.ForDemandLessThanMinQuantity);
    EditForDemandLessThanPlaceCap->setCurrentIndex(s.ForDemandLessThanPlaceCap);
    EditForDemandShortShelfLife->setCurrentIndex(s.ForDemandShortShelfLife);
    EditForDemandManyProducers->setCurrentIndex(s.ForDemandManyProducers);
    CheckForDemandNeedProducer->setChecked(s.ForDemandNeedProducer);
    (s.ForDemandCheckEnter ? BtnCheckEnter1 : BtnCheckEnter2)->setChecked(true);
}

TAutoPreqSettings TExtDefectParamsForm::Params() const
{
    TAutoPreqSettings s;
    s.DaysCount = EditDays->value();
    s.ForDemandLessThanAmount = EditForDemandLessThanAmount->currentIndex();
    s.ForDemandLessThanMinQuantity = EditForDemandLessThanMinQuantity->currentIndex();
    s.ForDemandLessThanPlaceCap = EditForDemandLessThanPlaceCap->currentIndex();
    s.ForDemandShortShelfLife = EditForDemandShortShelfLife->currentIndex();
    s.ForDemandManyProducers = EditForDemandManyProducers->currentIndex();
    s.ForDemandNeedProducer = CheckForDemandNeedProducer->isChecked();
    s.ForDemandCheckEnter = BtnCheckEnter1->isChecked();
    return s;
}
