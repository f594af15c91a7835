/*
 * Edits one row of a goods specification, with two reference fields, a barcode, a price and a
 * quantity. SetRow spreads a row over the widgets and Row() collects a new one from them. The
 * row's own ID is not held here, so a caller editing an existing row has to remember it. While the
 * dialog exists, scanned codes arrive through a signal and go straight to the barcode field.
 */
#include "EditOrgsSpecUnit.h"

#include "ComboeditClassHelper.h"
#include "ScannerReceiver.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TEditOrgsSpecForm::TEditOrgsSpecForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditOrgsSpecForm"));
    setWindowTitle(QStringLiteral("Редактирование состава спецификации по товарам"));
    auto *form = new QFormLayout(this);
    // The goods book lives above this library: its element is found by class name.
    auto ref = [&](TzvComboEdit *&edit, TzvRefElement *&element, const char *name, const char *elementClass,
                   const char *caption) {
        edit = new TzvComboEdit(this);
        edit->setObjectName(QLatin1String(name));
        // The class is looked up by its registered name, so the strings passed below must match
        // the registration. If the lookup finds nothing, the field is still shown but stays
        // unbound and its element pointer remains null, which the ID accessors check for.
        const TzvRefElementClass cls = FindRefElementClass(QLatin1String(elementClass));
        if (cls)
            element = BindComboEditToElement(edit, cls);
        form->addRow(QString::fromUtf8(caption), edit);
    };
    ref(EditGoods, FGoods, "EditGoods", "Tp2RefElementGoods", "товар");
    ref(EditProducer, FProducer, "EditProducer", "tp2RefElementProducers", "производитель");
    EditBarcode = new QLineEdit(this);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    form->addRow(QStringLiteral("штрихкод"), EditBarcode);
    EditPrice = new QDoubleSpinBox(this);
    EditPrice->setObjectName(QStringLiteral("EditPrice"));
    EditPrice->setDecimals(2);
    // The spin box clamps to this range, so SetRow with a price of -5 would show 0.
    EditPrice->setRange(0, 1e12);
    form->addRow(QStringLiteral("цена"), EditPrice);
    EditQuantity = new QLineEdit(this);
    EditQuantity->setObjectName(QStringLiteral("EditQuantity"));
    form->addRow(QStringLiteral("количество"), EditQuantity);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    FScanner = new ScannerReceiver(this);
    // The code arrives by reference, so clearing it empties the emitter's own string once the text
    // is copied. This needs a direct connection, with the receiver living in the same thread as
    // the dialog.
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditBarcode->setText(code);
        code.clear();
    });
}

qint64 TEditOrgsSpecForm::ID_GOODS() const { return FGoods ? FGoods->IDInt() : 0; }
void TEditOrgsSpecForm::SetID_GOODS(qint64 Value)
{
    // Without a bound element the value is dropped, and ID_GOODS goes on answering 0.
    if (FGoods)
        FGoods->SetIDInt(Value);
}
qint64 TEditOrgsSpecForm::ID_PRODUCERS() const { return FProducer ? FProducer->IDInt() : 0; }
void TEditOrgsSpecForm::SetID_PRODUCERS(qint64 Value)
{
    if (FProducer)
        FProducer->SetIDInt(Value);
}

TOrgsSpecRow TEditOrgsSpecForm::Row() const
{
    TOrgsSpecRow r;
    r.IDGoods = ID_GOODS();
    r.IDProducer = ID_PRODUCERS();
    r.Barcode = EditBarcode->text().trimmed();
    r.Price = Currency::fromDouble(EditPrice->value());
    // The quantity is passed on exactly as typed, neither trimmed nor parsed, unlike the barcode,
    // which loses surrounding blanks. Interpreting the fraction is left to the caller.
    r.Quantity = EditQuantity->text();
    return r;
}

void TEditOrgsSpecForm::SetRow(const TOrgsSpecRow &Row)
{
    SetID_GOODS(Row.IDGoods);
    SetID_PRODUCERS(Row.IDProducer);
    EditBarcode->setText(Row.Barcode);
    EditPrice->setValue(Row.Price.toDouble());
    EditQuantity->setText(Row.Quantity);
}
