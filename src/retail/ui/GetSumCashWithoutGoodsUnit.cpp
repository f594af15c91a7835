/*
 * Collects what is needed to ring up a receipt for a sum without goods: amount, department,
 * payment and tax type, a goods name and the buyer. Ask shows the dialog and hands the fields over
 * through Values. The suggested goods names live in FList and, like the last name typed, are read
 * from the settings in the constructor and written back in the destructor, so they are kept after
 * a cancel as well.
 */
#include "GetSumCashWithoutGoodsUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "EditTextUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TGetSumCashWithoutGoodsForm");
// Joins the names into a single settings value: "A" and "B" are kept as "A<ENTERSEPARATOR>B". A
// name containing this text would be read back as two.
const QString kSeparator = QStringLiteral("<ENTERSEPARATOR>");

} // namespace

TGetSumCashWithoutGoodsForm::TGetSumCashWithoutGoodsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetSumCashWithoutGoodsForm"));
    setWindowTitle(QStringLiteral("Пробить чек на сумму..."));
    LabAdvText = new QLabel(this);
    LabAdvText->setObjectName(QStringLiteral("LabAdvText"));
    LabAdvText->clear();
    EditSum = new QDoubleSpinBox(this);
    EditSum->setObjectName(QStringLiteral("EditSum"));
    EditSum->setDecimals(2);
    // Negative sums are allowed here.
    EditSum->setRange(-1e12, 1e12);
    EditSection = new QSpinBox(this);
    EditSection->setObjectName(QStringLiteral("EditSection"));
    EditSection->setRange(1, 100);
    EditSection->setValue(1);
    EditCheckType = new QComboBox(this);
    EditCheckType->setObjectName(QStringLiteral("EditCheckType"));
    // Values passes on the position of the item, not its text, so the order matters: "Наличные" is
    // 0 and "Сертификат" 3. The same holds for the tax types below, where 0 is "По-умолчанию".
    EditCheckType->addItems({QStringLiteral("Наличные"), QStringLiteral("Безнал"), QStringLiteral("Банковская карта"),
                             QStringLiteral("Сертификат")});
    EditTaxTypeNum = new QComboBox(this);
    EditTaxTypeNum->setObjectName(QStringLiteral("EditTaxTypeNum"));
    EditTaxTypeNum->addItems({QStringLiteral("По-умолчанию"), QStringLiteral("Основной"), QStringLiteral("Дополнительный")});
    EditGoodsName = new QComboBox(this);
    EditGoodsName->setObjectName(QStringLiteral("EditGoodsName"));
    EditGoodsName->setEditable(true);
    ButtonEditList = new QPushButton(QStringLiteral("..."), this);
    ButtonEditList->setObjectName(QStringLiteral("ButtonEditList"));
    ButtonEditList->setMaximumWidth(30);
    connect(ButtonEditList, &QPushButton::clicked, this, [this] { EditList(); });
    EditAgent = new TzvComboEdit(this);
    EditAgent->setObjectName(QStringLiteral("EditAgent"));
    // The binding is kept because Values reads the buyer's ID through it, not from the text of the
    // field.
    FAgent = BindComboEditToElement(EditAgent, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("-сумма"), EditSum);
    form->addRow(QStringLiteral("-отдел"), EditSection);
    form->addRow(QStringLiteral("-тип продажи"), EditCheckType);
    form->addRow(QStringLiteral("-тип налога"), EditTaxTypeNum);
    auto *name = new QHBoxLayout;
    name->addWidget(EditGoodsName, 1);
    name->addWidget(ButtonEditList);
    form->addRow(QStringLiteral("-наименование товара"), name);
    form->addRow(QStringLiteral("-покупатель"), EditAgent);
    QDialogButtonBox *buttons = AcceptCancelButtons(this);
    auto *main = new QVBoxLayout(this);
    main->addWidget(LabAdvText);
    main->addLayout(form);
    main->addWidget(buttons);

    if (TAppIniFile *app = GetAppIniFile()) {
        const QString list = app->ReadString(kSection, QStringLiteral("memolist"), QString());
        // Splitting an empty string gives one empty item, which would put a blank line into the
        // list.
        if (!list.isEmpty())
            FList = list.split(kSeparator);
        EditGoodsName->addItems(FList);
        // Comes after the items: adding them to an empty box selects the first one and puts its
        // text into the edit field.
        EditGoodsName->setEditText(app->ReadString(kSection, QStringLiteral("memovar"), QString()));
    }
}

TGetSumCashWithoutGoodsForm::~TGetSumCashWithoutGoodsForm()
{
    if (TAppIniFile *app = GetAppIniFile()) {
        app->WriteString(kSection, QStringLiteral("memolist"), FList.join(kSeparator));
        app->WriteString(kSection, QStringLiteral("memovar"), EditGoodsName->currentText());
    }
}

TCashRegister::TSumWithoutGoods TGetSumCashWithoutGoodsForm::Values() const
{
    TCashRegister::TSumWithoutGoods v;
    v.Sum = Currency::fromDouble(EditSum->value());
    v.Section = EditSection->value();
    v.CheckType = EditCheckType->currentIndex();
    v.TaxTypeNum = EditTaxTypeNum->currentIndex();
    v.GoodsName = EditGoodsName->currentText();
    // Without a bound element the buyer's ID is 0.
    v.Agent = FAgent ? FAgent->IDInt() : 0;
    return v;
}

void TGetSumCashWithoutGoodsForm::EditList()
{
    // The editor works on a copy, so a cancel leaves FList and the box as they were.
    QStringList lines = FList;
    if (!TEditTextForm::EditLines(QStringLiteral("Укажите варианты для выбора товаров:"), lines, this))
        return;
    // Clearing and refilling the box replaces the text in its edit field, so the name typed so far
    // is saved here and put back at the end. It need not be one of the new lines.
    const QString current = EditGoodsName->currentText();
    FList = lines;
    EditGoodsName->clear();
    EditGoodsName->addItems(FList);
    EditGoodsName->setEditText(current);
}

bool TGetSumCashWithoutGoodsForm::Ask(TCashRegister::TSumWithoutGoods &Entry, QWidget *parent)
{
    TGetSumCashWithoutGoodsForm f(parent);
    // Of the caller's entry only a nonzero sum is shown; the other fields start from the dialog's
    // own values. After acceptance the whole entry is overwritten, and after a cancel it is left
    // untouched.
    if (Entry.Sum != Currency())
        f.EditSum->setValue(Entry.Sum.toDouble());
    if (f.exec() != QDialog::Accepted)
        return false;
    Entry = f.Values();
    return true;
}
