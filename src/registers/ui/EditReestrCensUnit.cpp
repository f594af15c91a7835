/*
 * Edits one row of the price register through a plain state object. The table ReestrEdits drives
 * the text fields: the constructor creates an edit for each entry and files it in Edits under its
 * column name, and EditState, SetEditState and SetTextLengths then walk that map. Price, pack
 * count, registration date and the primary pack mark have their own widgets and are handled one by
 * one.
 */
#include "EditReestrCensUnit.h"

#include "BadSeriesWidgets.h"
#include "DateEdit.h"
#include "Formatting.h"
#include "MoneyText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

namespace {

// Column, edit name, label; in the dialog's order.
const char *const ReestrEdits[][3] = {
    {"ORDER_NUMBER", "EditOrderNumber", "№ решения:"},
    {"REG_NUMBER", "EditRegNumber", "№ РУ:"},
    {"MNN", "EditMNN", "МНН:"},
    {"BARCODE", "EditBarcode", "Штрих-код:"},
    {"NAME", "EditName", "Торговое наименование лек.средства:"},
    {"FORM", "EditForm", "Форма выпуска:"},
    {"ATX", "EditATX", "АТХ:"},
    {"NAME_PRODUCER", "EditProducer", "Производитель:"},
    {"NAME_PRODUCER_COUNTRY", "EditProducerCountry", "Производитель -страна:"},
    {"NAME_OWNER", "EditOwner", "Владелец РУ:"},
    {"NAME_OWNER_COUNTRY", "EditOwnerCountry", "Владелец РУ -страна:"},
    {"NAME_PACKER", "EditPacker", "Упаковщик:"},
    {"NAME_PACKER_COUNTRY", "EditPackerCountry", "Упаковщик -страна:"},
    {"NAME_ISSUING_CONTROL", "EditIssuingControl", "Выпускающий контроль:"},
    {"NAME_ISSUING_CONTROL_COUNTRY", "EditIssuingControlCountry", "Вып.контроль -страна:"},
    {"NAME_SOURCE", "EditSource", "Источник:"},
    {"CODE", "EditCode", "Код:"},
};

} // namespace

TEditReestrCensForm::TEditReestrCensForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditReestrCensForm"));
    setWindowTitle(QStringLiteral("Редактор строки реестра"));
    auto *form = new QFormLayout(this);
    EditRegDate = MakeEmptyDate(this, "EditRegDate");
    form->addRow(QStringLiteral("Дата регистрации:"), EditRegDate);
    // A new text column needs only a new entry in ReestrEdits, as the loading, saving and length
    // code works from Edits. The column name is the key there, so it must be unique and spelled as
    // in the state's Texts.
    for (const auto &e : ReestrEdits) {
        QLineEdit *edit = MakeNamedEdit(this, e[1]);
        Edits.insert(QString::fromLatin1(e[0]), edit);
        form->addRow(QString::fromUtf8(e[2]), edit);
    }
    EditPlaceCap = MakeNamedEdit(this, "EditPlaceCap");
    // The validator restricts what the user types to whole numbers from 0 to 1000000000; text set
    // by SetEditState is not checked by it. The edit is its parent and deletes it.
    EditPlaceCap->setValidator(new QIntValidator(0, 1000000000, EditPlaceCap));
    form->addRow(QStringLiteral("Потреб. упак."), EditPlaceCap);
    EditPrice = MakeNamedEdit(this, "EditPrice");
    QFont bold = EditPrice->font();
    bold.setBold(true);
    EditPrice->setFont(bold);
    form->addRow(QStringLiteral("Цена (без НДС):"), EditPrice);
    CheckPrimaryPack = new QCheckBox(QStringLiteral("Цена указана в первичной упаковке"), this);
    CheckPrimaryPack->setObjectName(QStringLiteral("CheckPrimaryPack"));
    form->addRow(CheckPrimaryPack);
    form->addRow(MakeDialogButtons(this, QStringLiteral("Принять"), QStringLiteral("Отмена")));
    // Has to come after the last addRow, because sizeHint() counts the rows present at this moment
    // and the size is then frozen.
    setFixedSize(sizeHint());
}

// Builds a fresh state from the widgets. The price goes from text through a double into Currency,
// and the pack count stays text with outer spaces trimmed.
TProducerReestrEditState TEditReestrCensForm::EditState() const
{
    TProducerReestrEditState s;
    s.Price = Currency::fromDouble(StrToFloatProtected(EditPrice->text()));
    s.PlaceCap = EditPlaceCap->text().trimmed();
    s.RegDate = EditRegDate->Date();
    s.IsPrimaryPack = CheckPrimaryPack->isChecked();
    for (auto it = Edits.cbegin(); it != Edits.cend(); ++it)
        s.Texts.insert(it.key(), it.value()->text());
    return s;
}

// A zero price is shown as an empty field, and 12.5 with two decimals. A column absent from Texts
// yields an empty string, so its edit is cleared and keeps nothing of the row shown before.
void TEditReestrCensForm::SetEditState(const TProducerReestrEditState &s)
{
    EditPrice->setText(s.Price.isZero() ? QString() : FormatCurr(QStringLiteral("0.00"), s.Price));
    EditPlaceCap->setText(s.PlaceCap);
    EditRegDate->SetDate(s.RegDate);
    CheckPrimaryPack->setChecked(s.IsPrimaryPack);
    for (auto it = Edits.cbegin(); it != Edits.cend(); ++it)
        it.value()->setText(s.Texts.value(it.key()));
}

// A column that is missing or has length 0 leaves its edit's limit alone. Text already in an edit
// is cut if it exceeds the new limit.
void TEditReestrCensForm::SetTextLengths(const QMap<QString, int> &Lengths)
{
    for (auto it = Edits.cbegin(); it != Edits.cend(); ++it)
        if (Lengths.value(it.key()) > 0)
            it.value()->setMaxLength(Lengths.value(it.key()));
}
