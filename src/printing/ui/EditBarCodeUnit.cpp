/*
 * Edits a barcode's properties on a live sample, which also serves as the dialog's only data
 * store. CheckButtons copies the sample into the controls, and changed() copies the controls back
 * and repaints whenever one of them is edited. FFilling separates the two directions, so that
 * filling the controls does not write to the sample. The font and the leading-zeros option have
 * their own handlers. The sample paints itself from its barcode fields, with a fixed demonstration
 * code in place of the value being edited.
 */
#include "EditBarCodeUnit.h"

#include "BandEngine.h"
#include "BarcodePainter.h"
#include "Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so a builder can be registered even during the
// start-up of another source file. It starts empty, which tests as false, and is shared by all the
// forms.
TBarcodeExpressionBuilder &builder()
{
    static TBarcodeExpressionBuilder b;
    return b;
}

// The colour box's colours (0x00BBGGRR) and names.
struct NamedColor
{
    int value;
    const char *name;
};
// Red sits in the low byte, so 0x0000FF is red and 0xFF0000 blue, the reverse of the usual web
// notation.
const NamedColor kColors[] = {
    {0x000000, "Black"}, {0x000080, "Maroon"}, {0x008000, "Green"}, {0x008080, "Olive"}, {0x800000, "Navy"},
    {0x800080, "Purple"}, {0x808000, "Teal"}, {0x808080, "Gray"}, {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},
    {0x00FF00, "Lime"}, {0x00FFFF, "Yellow"}, {0xFF0000, "Blue"}, {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},
    {0xFFFFFF, "White"},
};

// The colour travels as the item's data, which is what changed() reads and selectColor() searches.
// The order of the items therefore carries no meaning.
QComboBox *colorBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const NamedColor &c : kColors) {
        QPixmap pm(12, 12);
        pm.fill(LayoutColor(c.value));
        box->addItem(QIcon(pm), QString::fromLatin1(c.name), c.value);
    }
    return box;
}

// Selects a colour and, if the list lacks it, first adds it under its hex number: 0x123456 appears
// as "$00123456". The added item stays, so the same colour is found the next time and not added
// twice.
void selectColor(QComboBox *box, int value)
{
    int i = box->findData(value);
    if (i < 0) {
        QPixmap pm(12, 12);
        pm.fill(LayoutColor(value));
        // The unsigned cast prints a negative value as its 32 bits: -1 becomes "$FFFFFFFF", with
        // no minus sign.
        box->addItem(QIcon(pm), QStringLiteral("$%1").arg(uint(value), 8, 16, QLatin1Char('0')).toUpper(), value);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

} // namespace

// Register before a form is built: the constructor decides then whether its "..." buttons are
// visible. The click handler looks the builder up anew, so a later replacement is used by open
// forms too.
void SetBarcodeExpressionBuilder(TBarcodeExpressionBuilder b) { builder() = std::move(b); }

TREBarcodeSample::TREBarcodeSample(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditBarcode"));
    setMinimumSize(300, 110);
    // The dialog's sample: EAN-13 on white, black bars, digits shown, ratio 1, width 12.
    Barcode.BarcodeType = bcEAN_13;
    Barcode.Color = 0xFFFFFF;
    Barcode.BarColor = 0;
    Barcode.AddCheckChar = true;
    Barcode.ShowCode = true;
    Barcode.BarToSpaceRatio = 1.0;
    Barcode.BarWidth = 12.0;
    Barcode.Code128Subset = 0;
    Barcode.SupplementalValue = QStringLiteral("12");
    Barcode.CheckFormat = true;
}

// Starts from a constant because the barcode's own value is an expression, with no data here to
// evaluate it on. The clamp keeps a stored type outside 0 to 9 from becoming an unknown symbology.
QString TREBarcodeSample::SampleCode() const
{
    const auto type = TBarcodeType(std::clamp(Barcode.BarcodeType, 0, 9));
    return FormatBarcodeData(type, QStringLiteral("123"), true, Barcode.NullsBefore);
}

void TREBarcodeSample::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const auto type = TBarcodeType(std::clamp(Barcode.BarcodeType, 0, 9));
    const TBarcodeOptions o = BarcodeOptionsOf(Barcode);
    // Qt does not support exceptions leaving an event handler, so a refused code must be caught
    // here. The background is already filled by then and the sample just stays blank.
    try {
        const TBarcodeEncoded e = EncodeBarcode(type, SampleCode(), Barcode.SupplementalValue, o);
        // Four pixels are kept free on each side of the widget.
        PaintBarcode(p, QRectF(rect()).adjusted(4, 4, -4, -4), e, o, LayoutFont(Barcode.Font));
    } catch (const Exception &) {
        // a code the symbology refuses shows no sample
    }
}

TEditBarCodeForm::TEditBarCodeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditBarCodeForm"));
    setWindowTitle(QStringLiteral("Редактор штрих-кодов"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    EditBarcode = new TREBarcodeSample(this);
    layout->addWidget(EditBarcode);

    auto *form = new QGridLayout;
    int row = 0;
    // Adds one expression row. The edit and button arguments are references to the form's members,
    // so the call also sets those pointers.
    auto exprRow = [&](const QString &label, QLineEdit *&edit, QToolButton *&button, const char *editName, const char *buttonName) {
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(buttonName));
        button->setText(QStringLiteral("..."));
        button->setVisible(bool(builder()));
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(edit, row, 1);
        form->addWidget(button, row, 2);
        ++row;
        // The click handler outlives this call, so it captures a copy of the pointer and not the
        // reference parameter.
        QLineEdit *e = edit;
        connect(button, &QToolButton::clicked, this, [this, e] {
            QString text = e->text();
            // The builder works on a copy of the text, and the edit changes only when it returns
            // true. setText then reaches the sample through changed().
            if (builder() && builder()(this, QStringLiteral("Введите выражение"), text))
                e->setText(text);
        });
    };
    exprRow(QStringLiteral("Значение:"), EditValue, SpeedButton1, "EditValue", "SpeedButton1");
    exprRow(QStringLiteral("Дополнительный код:"), EditSupplementalvalue, SpeedButton2, "EditSupplementalvalue", "SpeedButton2");
    EditType = new QComboBox(this);
    EditType->setObjectName(QStringLiteral("EditType"));
    // The position in this list is the number stored as BarcodeType: EAN_13 is item 3. Keep the
    // order, and adjust the clamps to 9 if a type is added.
    EditType->addItems({QStringLiteral("UPC_A"), QStringLiteral("UPC_E"), QStringLiteral("EAN_8"), QStringLiteral("EAN_13"),
                        QStringLiteral("Interleaved2of5"), QStringLiteral("Codabar"), QStringLiteral("Code11"),
                        QStringLiteral("Code39"), QStringLiteral("Code93"), QStringLiteral("Code128")});
    form->addWidget(new QLabel(QStringLiteral("Тип кодировки :"), this), row, 0);
    form->addWidget(EditType, row++, 1);
    auto *subset = new QHBoxLayout;
    ButtonA = new QRadioButton(QStringLiteral("Вариант кода (Code 128)     A"), this);
    ButtonA->setObjectName(QStringLiteral("ButtonA"));
    ButtonB = new QRadioButton(QStringLiteral("B"), this);
    ButtonB->setObjectName(QStringLiteral("ButtonB"));
    // The two buttons share a parent, so Qt makes them exclusive: checking one unchecks the other.
    ButtonA->setChecked(true);
    subset->addWidget(ButtonA);
    subset->addWidget(ButtonB);
    form->addLayout(subset, row++, 0, 1, 3);
    EditColor = colorBox(this, "EditColor");
    EditBarColor = colorBox(this, "EditBarColor");
    form->addWidget(new QLabel(QStringLiteral("Цвет:"), this), row, 0);
    form->addWidget(EditColor, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("Цвет штрих-кода:"), this), row, 0);
    form->addWidget(EditBarColor, row++, 1);
    BtnFont = new QPushButton(QStringLiteral("Шрифт"), this);
    BtnFont->setObjectName(QStringLiteral("BtnFont"));
    form->addWidget(BtnFont, row++, 1);
    EditSpaceRatio = new QDoubleSpinBox(this);
    EditSpaceRatio->setObjectName(QStringLiteral("EditSpaceRatio"));
    // The spin box clamps what it is given and by default keeps two decimals, so a ratio of 1.234
    // shows as 1.23. The next changed() stores the number shown.
    EditSpaceRatio->setRange(0.01, 10);
    EditSpaceRatio->setValue(1);
    EditWidth = new QDoubleSpinBox(this);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    EditWidth->setRange(1, 100);
    EditWidth->setValue(12);
    form->addWidget(new QLabel(QStringLiteral("Коэффициент заполнения:"), this), row, 0);
    form->addWidget(EditSpaceRatio, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("Ширина штрихкода:"), this), row, 0);
    form->addWidget(EditWidth, row++, 1);
    layout->addLayout(form);

    // Appends a check box below the grid, so the order of the calls is the order on screen.
    auto check = [&](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        layout->addWidget(c);
        return c;
    };
    CheckFormat = check("CheckFormat", QStringLiteral("Контролировать формат"));
    CheckNullBefore = check("CheckNullBefore", QStringLiteral("Недостающие нули - спереди"));
    CheckShowCode = check("CheckShowCode", QStringLiteral("Выводить символы цифрового кода"));
    CheckShowCode->setChecked(true);
    CheckShowGuardChars = check("CheckShowGuardChars", QStringLiteral("Выводить символы защиты"));
    CheckTallGuardBars = check("CheckTallGuardBars", QStringLiteral("Выделять зоны защиты"));
    CheckBearerBars = check("CheckBearerBars", QStringLiteral("Выводить ограничительные линии"));
    CheckAddCheckChar = check("CheckAddCheckChar", QStringLiteral("Добавлять символьные метки    "));

    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Every control writes its value into the sample at once.
    for (QLineEdit *e : {EditValue, EditSupplementalvalue})
        connect(e, &QLineEdit::textChanged, this, &TEditBarCodeForm::changed);
    for (QComboBox *c : {EditType, EditColor, EditBarColor})
        connect(c, &QComboBox::currentIndexChanged, this, &TEditBarCodeForm::changed);
    for (QDoubleSpinBox *s : {EditSpaceRatio, EditWidth})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TEditBarCodeForm::changed);
    // One button is enough: choosing B unchecks A, which fires this signal as well.
    connect(ButtonA, &QRadioButton::toggled, this, &TEditBarCodeForm::changed);
    // CheckNullBefore is left out because its own handler below has a second field to set.
    for (QCheckBox *c : {CheckFormat, CheckShowCode, CheckShowGuardChars, CheckTallGuardBars, CheckBearerBars, CheckAddCheckChar})
        connect(c, &QCheckBox::toggled, this, &TEditBarCodeForm::changed);
    // "Недостающие нули - спереди" switches format control on with it.
    connect(CheckNullBefore, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling)
            return;
        EditBarcode->Barcode.NullsBefore = on;
        // Switching the zeros off leaves format control as it is; only switching them on forces
        // it.
        if (on)
            EditBarcode->Barcode.CheckFormat = true;
        // The guard keeps the tick set here from running changed() as a side effect.
        FFilling = true;
        CheckFormat->setChecked(EditBarcode->Barcode.CheckFormat);
        FFilling = false;
        EditBarcode->update();
    });
    // No control holds the font, so the handler writes it straight into the sample and changed()
    // does not touch it. Cancelling the font dialog leaves the sample alone.
    connect(BtnFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, LayoutFont(EditBarcode->Barcode.Font), this);
        if (!ok)
            return;
        TQRFont &m = EditBarcode->Barcode.Font;
        m.Name = f.family();
        // The layout font has a whole point size: 8.25 becomes 8 and 10.5 becomes 11.
        m.Size = int(std::lround(f.pointSizeF()));
        m.Bold = f.bold();
        m.Italic = f.italic();
        m.Underline = f.underline();
        m.StrikeOut = f.strikeOut();
        EditBarcode->update();
    });
    // The sample's defaults replace the first values of the controls: the type list moves from
    // item 0 to EAN-13, and format control gets its tick.
    CheckButtons();
}

// Writes all the listed controls, whichever one fired. They must therefore match the sample
// beforehand: after replacing the barcode, call CheckButtons first, or one edit overwrites the new
// barcode with the old control values.
void TEditBarCodeForm::changed()
{
    if (FFilling)
        return;
    TREBarcode &b = EditBarcode->Barcode;
    b.Value = EditValue->text();
    b.SupplementalValue = EditSupplementalvalue->text();
    b.BarcodeType = EditType->currentIndex();
    // Subset 0 is A and 1 is B. Any other stored number shows as B and becomes 1 at the next edit.
    b.Code128Subset = ButtonA->isChecked() ? 0 : 1;
    b.Color = EditColor->currentData().toInt();
    b.BarColor = EditBarColor->currentData().toInt();
    b.BarToSpaceRatio = EditSpaceRatio->value();
    b.BarWidth = EditWidth->value();
    b.CheckFormat = CheckFormat->isChecked();
    b.ShowCode = CheckShowCode->isChecked();
    b.ShowGuardChars = CheckShowGuardChars->isChecked();
    b.TallGuardBars = CheckTallGuardBars->isChecked();
    b.BearerBars = CheckBearerBars->isChecked();
    b.AddCheckChar = CheckAddCheckChar->isChecked();
    EditBarcode->update();
}

// Copies the sample into the controls; call it after each replacement of the barcode.
void TEditBarCodeForm::CheckButtons()
{
    // Without this flag the first setText would run changed(), which would write the controls not
    // yet filled over the sample that is being read here.
    FFilling = true;
    const TREBarcode &b = EditBarcode->Barcode;
    EditValue->setText(b.Value);
    EditSupplementalvalue->setText(b.SupplementalValue);
    // A stored type outside the list shows as the nearest end: 12 selects item 9, Code128.
    EditType->setCurrentIndex(std::clamp(b.BarcodeType, 0, 9));
    ButtonA->setChecked(b.Code128Subset == 0);
    ButtonB->setChecked(b.Code128Subset != 0);
    selectColor(EditColor, b.Color);
    selectColor(EditBarColor, b.BarColor);
    EditSpaceRatio->setValue(b.BarToSpaceRatio);
    EditWidth->setValue(b.BarWidth);
    CheckFormat->setChecked(b.CheckFormat);
    // The handler of this box returns early while filling, so a barcode with leading zeros but no
    // format control is shown as stored.
    CheckNullBefore->setChecked(b.NullsBefore);
    CheckShowCode->setChecked(b.ShowCode);
    CheckShowGuardChars->setChecked(b.ShowGuardChars);
    CheckTallGuardBars->setChecked(b.TallGuardBars);
    CheckBearerBars->setChecked(b.BearerBars);
    CheckAddCheckChar->setChecked(b.AddCheckChar);
    FFilling = false;
    EditBarcode->update();
}
