#include "EditPricesHeadersForm.h"

#include "GetVarListUnit.h"

#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvMessageUnit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditPricesHeadersForm::TEditPricesHeadersForm(QWidget *parent) : TRefCardForm(parent)
{
    setObjectName(QStringLiteral("EditPricesHeadersForm"));
    setWindowTitle(QStringLiteral("Атрибуты прайс-листа"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    // The picker of a price list's supplier lists the suppliers ("Поставщики"), not the storages
    // and clients.
    EditOrg = AddRef(form, "EditOrg", QStringLiteral("Поставщик:"), RefElementClass<tp2RefElementOrgs>(), {},
                     QStringLiteral("FilterIsInOrgs"));
    EditID = AddEdit(form, "EditID", QStringLiteral("ID:"));
    EditID->setReadOnly(true);
    EditDiscount = new QDoubleSpinBox(this);
    EditDiscount->setObjectName(QStringLiteral("EditDiscount"));
    EditDiscount->setDecimals(2);
    EditDiscount->setRange(-100, 1000);
    form->addRow(QStringLiteral("скидка/надбавка относительно общего прайса"), EditDiscount);
    EditCode = AddEdit(form, "EditCode", QStringLiteral("код прайс-листа"));
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    EditComments->setFixedHeight(60);
    form->addRow(QStringLiteral("Комментарии:"), EditComments);

    EditImportFilename = new QLineEdit(this);
    EditImportFilename->setObjectName(QStringLiteral("EditImportFilename"));
    BtnIni = new QPushButton(QStringLiteral(".ini"), this);
    BtnIni->setObjectName(QStringLiteral("BtnIni"));
    connect(BtnIni, &QPushButton::clicked, this,
            [this] { EditImportFilename->setText(ChooseImportVariant(this, EditImportFilename->text())); });
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(EditImportFilename);
    importRow->addWidget(BtnIni);
    form->addRow(QStringLiteral("Скрипт либо имя варианта импорта:"), importRow);
    EditImportFilePattern = AddEdit(form, "EditImportFilePattern", QStringLiteral("Шаблон имени файла прайс-листов для распознавания:"));
    EditExport_Out_Preq_email =
        AddEdit(form, "EditExport_Out_Preq_email", QStringLiteral("Электронная почта (либо другой ключ) для отправки заявок:"));
    EditExport_out_preq_filename = AddEdit(form, "EditExport_out_preq_filename", QStringLiteral("Скрипт экспорта заявки:"));
    EditExport_OUT_PREQ_REPORTNAME = AddEdit(form, "EditExport_OUT_PREQ_REPORTNAME",
                                             QStringLiteral("Вариант печатной формы для вложения в экспортируемую заявку:"));
    EditCanUse = AddCheck(main, "EditCanUse", QStringLiteral("Прайс готов к использованию"));
    AddButtons(main);
    resize(620, sizeHint().height());
}

void TEditPricesHeadersForm::ShowHeader(const TPricesHeaderValues &v)
{
    Showing = true;
    SetBoundID(EditOrg, v.ID_ORGS);
    EditID->setText(v.ID);
    EditDiscount->setValue(v.DISCOUNT);
    EditCode->setText(v.CODE);
    EditComments->setPlainText(v.COMMENTS);
    EditImportFilename->setText(v.import_filename);
    EditImportFilePattern->setText(v.import_filepattern);
    EditExport_Out_Preq_email->setText(v.export_out_preq_email);
    EditExport_out_preq_filename->setText(v.export_out_preq_filename);
    EditExport_OUT_PREQ_REPORTNAME->setText(v.export_out_preq_reportname);
    EditCanUse->setChecked(v.CAN_USE);
    Showing = false;
}

TPricesHeaderValues TEditPricesHeadersForm::ReadHeader()
{
    TPricesHeaderValues v;
    v.ID = EditID->text();
    v.ID_ORGS = BoundID(EditOrg);
    v.CAN_USE = EditCanUse->isChecked();
    v.DISCOUNT = EditDiscount->value();
    v.CODE = EditCode->text();
    v.COMMENTS = EditComments->toPlainText();
    v.import_filename = EditImportFilename->text();
    v.import_filepattern = EditImportFilePattern->text();
    v.export_out_preq_filename = EditExport_out_preq_filename->text();
    v.export_out_preq_reportname = EditExport_OUT_PREQ_REPORTNAME->text();
    v.export_out_preq_email = EditExport_Out_Preq_email->text();
    return v;
}

bool TEditPricesHeadersForm::AcceptCard()
{
    if (BoundID(EditOrg) == 0) {
        zvMessageWarning(QStringLiteral("Необходимо выбрать поставщика прайс-листов из списка контрагентов"));
        return false;
    }
    return true;
}
