/*
 * Edits one price list row on a card built with the helpers of TRefCardForm. ShowRow puts a row's
 * values into the controls and ReadRow gathers them into a new one. The slider marks a character
 * position inside the goods name: it runs in pixels along the text, and the formpos functions
 * convert between the two with prefixWidth as their measure. The slider therefore depends on the
 * current name, which has to be set first.
 */
#include "EditPriceForm.h"

#include "DM.h"
#include "DateEdit.h"
#include "PricesList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox *moneyBox(QWidget *parent, const char *name, int decimals)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDecimals(decimals);
    b->setRange(0, 1e12);
    return b;
}

// A QSpinBox stops at 99 by default; the billion set here still fits an int.
QSpinBox *countBox(QWidget *parent, const char *name)
{
    auto *b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 1000000000);
    return b;
}

} // namespace

TEditPriceForm::TEditPriceForm(QWidget *parent) : TRefCardForm(parent)
{
    setObjectName(QStringLiteral("EditPriceForm"));
    setWindowTitle(QStringLiteral("Редактор прайс-листов"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    EditNameGoods = AddEdit(form, "EditNameGoods", QStringLiteral("Наименование товара:"));
    EditFormPos = new QSlider(Qt::Horizontal, this);
    EditFormPos->setObjectName(QStringLiteral("EditFormPos"));
    form->addRow(QStringLiteral("- форма"), EditFormPos);
    EditNameProducer = AddEdit(form, "EditNameProducer", QStringLiteral("производитель"));
    EditNameCountry = AddEdit(form, "EditNameCountry", QStringLiteral("страна"));
    EditCodeGoods = AddEdit(form, "EditCodeGoods", QStringLiteral("код товара"));
    EditCodeProducer = AddEdit(form, "EditCodeProducer", QStringLiteral("код производителя"));
    EditCodeCountry = AddEdit(form, "EditCodeCountry", QStringLiteral("код страны"));
    EditCODE = AddEdit(form, "EditCODE", QStringLiteral("код/артикул\r\nстроки прайса"));
    // The limit holds for setText as well as for typing, so ShowRow cannot put a longer code into
    // the field either.
    EditCODE->setMaxLength(20);
    EditPRICE = moneyBox(this, "EditPRICE", 2);
    form->addRow(QStringLiteral("цена"), EditPRICE);
    EditPriceFIRST = moneyBox(this, "EditPriceFIRST", 2);
    form->addRow(QStringLiteral("цена производителя"), EditPriceFIRST);
    EditPrice_RTL = moneyBox(this, "EditPrice_RTL", 2);
    form->addRow(QStringLiteral("рекоменд. розн. цена"), EditPrice_RTL);
    EditPriceRegistry = moneyBox(this, "EditPriceRegistry", 2);
    form->addRow(QStringLiteral("цена реестра"), EditPriceRegistry);
    QStringList nds;
    try {
        // If the list of rates cannot be read, the card still opens with an empty list, and a rate
        // can be typed by hand.
        nds = DM()->GetEnumArr(QStringLiteral("NDS"));
    } catch (...) {
    }
    EditNDS = AddList(form, "EditNDS", QStringLiteral("НДС (%)"), nds);
    // Also needed by ShowRow: setCurrentText on a list that is not editable ignores a rate missing
    // from it.
    EditNDS->setEditable(true);
    EditEx_Rate = moneyBox(this, "EditEx_Rate", 5);
    form->addRow(QStringLiteral("курс"), EditEx_Rate);
    EditMinAmount = countBox(this, "EditMinAmount");
    form->addRow(QStringLiteral("минимум"), EditMinAmount);
    EditUnits = AddEdit(form, "EditUnits", QStringLiteral("ед.изм."));
    EditUnits->setMaxLength(20);
    EditShelfLife = AddDate(form, "EditShelfLife", QStringLiteral("срок годности"));
    EditPlaceCap = countBox(this, "EditPlaceCap");
    form->addRow(QStringLiteral("емкость места"), EditPlaceCap);
    EditBarcode = AddEdit(form, "EditBarcode", QStringLiteral("штрихкод"));
    EditBarcode->setMaxLength(20);
    EditSeria = AddEdit(form, "EditSeria", QStringLiteral("серия"));
    EditSeria->setMaxLength(20);
    auto *flags = new QHBoxLayout;
    main->addLayout(flags);
    EditIsLiveNeed = AddCheck(flags, "EditIsLiveNeed", QStringLiteral("ЖНВЛС"));
    EditIsMarking = AddCheck(flags, "EditIsMarking", QStringLiteral("Маркируется"));
    AddButtons(main);
    // Done last, when the size hint takes in the rows, flags and buttons added above.
    resize(560, sizeHint().height());

    // The slider's end is the wider of the field and the text plus 2 pixels. A 300 pixel field
    // with a 420 pixel name gives 0 to 422, so the end of a long name can be reached. It runs
    // again on each change of the name, including the setText in ShowRow.
    auto span = [this] { EditFormPos->setRange(0, qMax(EditNameGoods->width(), prefixWidth(int(EditNameGoods->text().size())) + 2)); };
    connect(EditNameGoods, &QLineEdit::textChanged, this, span);
    // sliderMoved comes from dragging, so a position set by ShowRow while the handle is not held
    // is not snapped again.
    connect(EditFormPos, &QSlider::sliderMoved, this, [this](int p) { trackMoved(p); });
    span();
}

// The width in pixels of the first n characters in the field's own font. Letters differ in width,
// so a position cannot be found by multiplying. n = 0 gives 0, and n past the end gives the width
// of the whole name.
int TEditPriceForm::prefixWidth(int n) const
{
    return QFontMetrics(EditNameGoods->font()).horizontalAdvance(EditNameGoods->text().left(n));
}

// Turns the slider's pixel into a character position in the name as it reads now. After an edit of
// the name the same pixel may fall on another character.
int TEditPriceForm::FormPos() const
{
    return formpos::FromTrack(EditNameGoods->text(), EditFormPos->value(), [this](int n) { return prefixWidth(n); });
}

// The reverse of FormPos. The slider cuts a value outside its range, so the name and the range
// that follows from it must already be in place.
void TEditPriceForm::SetFormPos(int Value)
{
    EditFormPos->setValue(formpos::ToTrack(Value, [this](int n) { return prefixWidth(n); }));
}

void TEditPriceForm::trackMoved(int position)
{
    // While the handle is held, setValue emits sliderMoved again, and that call would re-enter
    // this method from SetFormPos. The flag ends the inner call at once.
    if (FSnapping)
        return;
    FSnapping = true;
    // The result is a character position and not a pixel, so it goes back through SetFormPos,
    // which moves the handle to where that character starts.
    const int i = formpos::Snap(EditNameGoods->text(), position, [this](int n) { return prefixWidth(n); });
    SetFormPos(i);
    FSnapping = false;
}

void TEditPriceForm::ShowRow(const TPriceRowValues &v)
{
    // Raised for the length of the fill, to tell values set by the program from the user's own
    // input.
    Showing = true;
    EditNameGoods->setText(v.NAME_ORIGINAL);
    EditNameProducer->setText(v.NAME_PRODUCER_ORIGINAL);
    EditNameCountry->setText(v.NAME_COUNTRY_ORIGINAL);
    // Must follow the setText of the name: the slider's range and the pixel for this position are
    // both worked out from that text.
    SetFormPos(v.FormPos);
    EditCodeGoods->setText(v.CODE_GOODS);
    EditCodeProducer->setText(v.CODE_PRODUCER);
    EditCodeCountry->setText(v.CODE_COUNTRY);
    EditCODE->setText(v.CODE);
    EditPRICE->setValue(v.PRICE);
    EditPrice_RTL->setValue(v.PRICE_RTL);
    EditPriceFIRST->setValue(v.PRICE_FIRST);
    EditNDS->setCurrentText(v.NDS);
    EditUnits->setText(v.UNITS);
    EditEx_Rate->setValue(v.EX_RATE);
    EditMinAmount->setValue(v.MIN_AMOUNT);
    EditShelfLife->SetDate(v.SHELF_LIFE);
    EditPlaceCap->setValue(v.PLACE_CAP);
    EditIsLiveNeed->setChecked(v.ISLIVENEED);
    EditIsMarking->setChecked(v.ISMARKING);
    EditPriceRegistry->setValue(v.PRICE_REGISTRY);
    EditBarcode->setText(v.BARCODE);
    EditSeria->setText(v.SERIA);
    Showing = false;
}

// Builds the row from a fresh TPriceRowValues and not from the one last shown, so a field without
// a control here keeps its default. A new field has to be added to both ShowRow and ReadRow.
// Numbers come back as the boxes hold them, within their range and rounded to their decimals.
TPriceRowValues TEditPriceForm::ReadRow()
{
    TPriceRowValues v;
    v.NAME_ORIGINAL = EditNameGoods->text();
    v.NAME_PRODUCER_ORIGINAL = EditNameProducer->text();
    v.NAME_COUNTRY_ORIGINAL = EditNameCountry->text();
    // Worked out at this moment from the slider and the name together, so it belongs to the text
    // returned in NAME_ORIGINAL.
    v.FormPos = FormPos();
    v.CODE_GOODS = EditCodeGoods->text();
    v.CODE_PRODUCER = EditCodeProducer->text();
    v.CODE_COUNTRY = EditCodeCountry->text();
    v.CODE = EditCODE->text();
    v.PRICE = EditPRICE->value();
    v.PRICE_RTL = EditPrice_RTL->value();
    v.PRICE_FIRST = EditPriceFIRST->value();
    v.NDS = EditNDS->currentText();
    v.UNITS = EditUnits->text();
    v.EX_RATE = EditEx_Rate->value();
    v.MIN_AMOUNT = EditMinAmount->value();
    v.SHELF_LIFE = EditShelfLife->Date();
    v.PLACE_CAP = EditPlaceCap->value();
    v.ISLIVENEED = EditIsLiveNeed->isChecked();
    v.ISMARKING = EditIsMarking->isChecked();
    v.PRICE_REGISTRY = EditPriceRegistry->value();
    v.BARCODE = EditBarcode->text();
    v.SERIA = EditSeria->text();
    return v;
}
