/*
 * Carries one field definition into a set of editors and back. The caller fills the dialog with
 * SetDefinition, runs it, and after acceptance reads a fresh definition from Definition(). No copy
 * of the original is held in between: the widgets are the only storage, including the read-only
 * code field, which brings the ID back. The two methods must therefore mirror each other, and a
 * new attribute needs a line in both.
 */
#include "EditAddInfoPreqTypeUnit.h"

#include "ColorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ColorBox *newColorBox(QWidget *parent, const char *name)
{
    auto *c = new ColorBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->AddSettingsItems();
    // Starting from clNone means that a dialog used without SetDefinition reports "none" for its
    // four colours.
    c->SetSelected(clNone);
    return c;
}

QLineEdit *newEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TEditPreqAddInfoTypeForm::TEditPreqAddInfoTypeForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактирование параметров"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    EditName = newEdit(this, "EditName");
    f->addRow(QStringLiteral("Наименование:"), EditName);
    EditID = newEdit(this, "EditID");
    EditID->setReadOnly(true);
    f->addRow(QStringLiteral("Код"), EditID);
    EditTypeID = new QComboBox(this);
    EditTypeID->setObjectName(QStringLiteral("EditTypeID"));
    // The position in this list serves as the TypeID in both directions: SetDefinition selects by
    // it and Definition() returns it. The entries must therefore follow the type codes in order,
    // without gaps and with the first at 0. Sorting the list or inserting a caption entry would
    // change the stored types.
    for (int t = aitString; t <= aitDate; ++t)
        EditTypeID->addItem(AdvInfoTypeName(t));
    f->addRow(QStringLiteral("Тип:"), EditTypeID);
    EditFormat = newEdit(this, "EditFormat");
    f->addRow(QStringLiteral("Формат отображения в таблице:"), EditFormat);
    EditDocReasons = newEdit(this, "EditDocReasons");
    f->addRow(QStringLiteral("Активен в документах с основаниями:"), EditDocReasons);
    EditIsEnabled = new QCheckBox(QStringLiteral("Активен"), this);
    EditIsEnabled->setObjectName(QStringLiteral("EditIsEnabled"));
    main->addWidget(EditIsEnabled);

    auto *colours = new QGroupBox(QStringLiteral("Цвет:"), this);
    auto *cf = new QFormLayout(colours);
    EditColor1 = newColorBox(colours, "EditColor1");
    EditColor1Bg = newColorBox(colours, "EditColor1Bg");
    EditColor2 = newColorBox(colours, "EditColor2");
    EditColor2BG = newColorBox(colours, "EditColor2BG");
    // Puts a font box and its background box on one row. The row layout has no parent here; the
    // addRow that receives it takes ownership, while the labels already belong to the group box.
    auto pair = [colours](ColorBox *font, ColorBox *back) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("шрифт"), colours));
        row->addWidget(font);
        row->addWidget(new QLabel(QStringLiteral("на фоне"), colours));
        row->addWidget(back);
        return row;
    };
    cf->addRow(QStringLiteral("Непустые"), pair(EditColor1, EditColor1Bg));
    cf->addRow(QStringLiteral("Пустые"), pair(EditColor2, EditColor2BG));
    main->addWidget(colours);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // As the default button, it also reacts to Enter pressed in one of the line edits.
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    main->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditPreqAddInfoTypeForm::SetDefinition(const TAdvInfoDefinition &Def)
{
    EditName->setText(Def.Name);
    // A definition without a code shows an empty field rather than "0". Definition() turns that
    // back into 0, because toLongLong yields 0 for text that is not a number; code 15 travels as
    // "15" and returns as 15.
    EditID->setText(Def.ID ? QString::number(Def.ID) : QString());
    // A type outside the list falls back to the first entry. TypeID -1, for example, selects index
    // 0, and Definition() then returns 0, so the unknown value does not survive an accepted edit.
    EditTypeID->setCurrentIndex(Def.TypeID >= 0 && Def.TypeID < EditTypeID->count() ? Def.TypeID : 0);
    EditIsEnabled->setChecked(Def.IsEnabled);
    EditFormat->setText(Def.Format);
    EditDocReasons->setText(Def.DocReasons);
    EditColor1->SetSelected(TColor(Def.Color1));
    EditColor1Bg->SetSelected(TColor(Def.Color1Bg));
    EditColor2->SetSelected(TColor(Def.Color2));
    EditColor2BG->SetSelected(TColor(Def.Color2Bg));
}

TAdvInfoDefinition TEditPreqAddInfoTypeForm::Definition() const
{
    TAdvInfoDefinition d;
    d.ID = EditID->text().trimmed().toLongLong();
    d.Name = EditName->text();
    d.TypeID = EditTypeID->currentIndex();
    d.IsEnabled = EditIsEnabled->isChecked();
    d.Format = EditFormat->text();
    d.DocReasons = EditDocReasons->text();
    // The colours are stored as plain integers, so they are cast to TColor on the way in and back
    // to int here.
    d.Color1 = int(EditColor1->Selected());
    d.Color1Bg = int(EditColor1Bg->Selected());
    d.Color2 = int(EditColor2->Selected());
    d.Color2Bg = int(EditColor2BG->Selected());
    return d;
}
