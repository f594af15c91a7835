#include "EditPayForm.h"

#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "PaymentFormsCommon.h"
#include "p2RefOrgsUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEditPayForm::TEditPayForm(bool IsPayIn, QWidget *parent) : QDialog(parent), Model(IsPayIn)
{
    setWindowTitle(IsPayIn ? QStringLiteral("Получение средств") : QStringLiteral("Выплата средств"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    auto add = [&](const QString &caption, QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    EditOrg = new TzvComboEdit(this);
    add(QStringLiteral("контрагент"), EditOrg, "EditOrg");
    EditType_Doc = new QComboBox(this);
    add(QStringLiteral("тип оплаты"), EditType_Doc, "EditType_Doc");
    EditDate = new DateEdit(this);
    add(QStringLiteral("дата"), EditDate, "EditDate");
    EditSumma = new QLineEdit(this);
    QFont bold = EditSumma->font();
    bold.setBold(true);
    EditSumma->setFont(bold);
    add(QStringLiteral("сумма"), EditSumma, "EditSumma");
    auto *numberRow = new QWidget(this);
    auto *numberLayout = new QHBoxLayout(numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    EditNumberDoc = new QLineEdit(numberRow);
    EditNumberDoc->setObjectName(QStringLiteral("EditNumberDoc"));
    BtnAddNum = new QPushButton(QStringLiteral("+№"), numberRow);
    BtnAddNum->setObjectName(QStringLiteral("BtnAddNum"));
    BtnAddNum->setToolTip(QStringLiteral("Сгенерировать номер для договора"));
    numberLayout->addWidget(EditNumberDoc, 1);
    numberLayout->addWidget(BtnAddNum);
    add(QStringLiteral("номер документа"), numberRow, "PanelNumber");
    EditStorage = new TzvComboEdit(this);
    add(QStringLiteral("внутр.\r\nпредприятие"), EditStorage, "EditStorage");
    EditComment = new QLineEdit(this);
    add(QStringLiteral("комментарий"), EditComment, "EditComment");
    CheckWithoutTovar = new QCheckBox(IsPayIn ? QStringLiteral("Эта оплата не привязывается к товару или услугам")
                                              : QStringLiteral("Эта оплата не привязывается к товару"),
                                      this);
    CheckWithoutTovar->setObjectName(QStringLiteral("CheckWithoutTovar"));
    CheckWithoutTovar->setToolTip(QStringLiteral("Если выставить данный флажок, то при оплате\r\nсумма не будет сопровождаться оплатой "
                                                 "товаром.\r\nТогда программа при проверках не будет пытаться \r\nпривязать к данной "
                                                 "выплате товар."));
    grid->addWidget(CheckWithoutTovar, row++, 0, 1, 2);
    CheckNotAuto = new QCheckBox(QStringLiteral("Сейчас отключить автооплату"), this);
    CheckNotAuto->setObjectName(QStringLiteral("CheckNotAuto"));
    CheckNotAuto->setToolTip(QStringLiteral("Сейчас авто привязка товара к сумме будет отключена, \r\nоднако в последующем программа "
                                            "покажет, что необходимо\r\nпривязать товар к оплате"));
    grid->addWidget(CheckNotAuto, row++, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    BtnInvoice = new QPushButton(QStringLiteral("Привязка к документам"), this);
    BtnInvoice->setObjectName(QStringLiteral("BtnInvoice"));
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnInvoice);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    grid->addLayout(buttons, row++, 0, 1, 2);
    // The outgoing dialog binds nothing by hand and has no automatic binding to switch off.
    BtnInvoice->setVisible(IsPayIn);
    CheckNotAuto->setVisible(IsPayIn);

    connect(BtnAddNum, &QPushButton::clicked, this, &TEditPayForm::BtnAddNumClick);
    connect(BtnOk, &QPushButton::clicked, this, &TEditPayForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnInvoice, &QPushButton::clicked, this, [this] { BtnInvoiceClick(); });

    // FormCreate: the sum has the focus, the kinds list, the colour and the bound fields.
    EditSumma->setFocus();
    EditSumma->setText(MoneyText(Currency()));
    EditDate->SetDate(dt::Date());
    try {
        QPalette pal = CheckWithoutTovar->palette();
        pal.setColor(QPalette::WindowText, IniColor(QStringLiteral("ColorWithoutTovar"), 0x00800000u));
        CheckWithoutTovar->setPalette(pal);
        Model.LoadKinds();
        EditType_Doc->clear();
        EditType_Doc->addItems(Model.Kinds);
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

TEditPayForm::~TEditPayForm() = default;

void TEditPayForm::ToControls()
{
    EditType_Doc->setCurrentIndex(Model.TypeDoc);
    EditSumma->setText(MoneyText(Model.Summa));
    SetComboID(EditOrg, Model.IdOrg);
    EditOrg->setEnabled(Model.OrgEnabled);
    if (Model.DateDoc != 0)
        EditDate->SetDate(Model.DateDoc);
    BtnOk->setEnabled(Model.OkEnabled);
    EditNumberDoc->setText(Model.NumberDoc);
    SetComboID(EditStorage, Model.IdStorage);
    EditComment->setText(Model.Comment);
    CheckWithoutTovar->setChecked(Model.WithoutJoins);
}

void TEditPayForm::FromControls()
{
    Model.TypeDoc = qMax(0, EditType_Doc->currentIndex());
    Model.Summa = ParseMoney(EditSumma->text());
    Model.IdOrg = ComboID(EditOrg);
    Model.DateDoc = EditDate->Date();
    Model.NumberDoc = EditNumberDoc->text();
    Model.IdStorage = ComboID(EditStorage);
    Model.Comment = EditComment->text();
    Model.WithoutJoins = CheckWithoutTovar->isChecked();
    Model.NotAuto = Model.IsPayIn && CheckNotAuto->isChecked();
}

void TEditPayForm::BtnAddNumClick()
{
    Model.AddNumber();
    EditNumberDoc->setText(Model.NumberDoc);
}

void TEditPayForm::BtnOkClick()
{
    FromControls();
    if (Model.CheckOk())
        accept();
}

qint64 TEditPayForm::RunLoop()
{
    QCoreApplication::processEvents();
    for (;;) {
        if (exec() != QDialog::Accepted)
            return 0;
        FromControls();
        const QString warning = Model.CheckValues();
        if (!warning.isEmpty()) {
            CreateHintW(warning);
            continue;
        }
        BeforeSave();
        QString bindingError;
        const qint64 id = Model.Save(bindingError);
        if (id != 0)
            return id;
        CreateHintE(bindingError, QStringLiteral("Ошибка"));
    }
}
