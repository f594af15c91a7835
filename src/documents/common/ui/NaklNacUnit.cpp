/*
 * Builds the modal dialog in which the user sets a mark-up or discount percent, the price it
 * counts from, the rounding and the limits, and returns the choices as one TNaklNacParams. The
 * constructor creates the widgets and then loads eight of the choices from the local settings; the
 * destructor writes the same eight back. FIsPrihod and FOnlyMinus steer the captions, and
 * FIsPrihod also picks the settings key of the price base. SetIsPrihod therefore has to run before
 * SetParams when the base is passed as -1.
 */
#include "NaklNacUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DocFormTools.h"
#include "Rounding.h"
#include "StringList.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "zvComboEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const char *const kSection = "TNaklNacForm";
QString key(const char *k) { return QString::fromLatin1(k); }
} // namespace

TNaklNacForm::TNaklNacForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NaklNacForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    LabelNac = new QLabel(this);
    LabelNac->setObjectName(QStringLiteral("LabelNac"));
    EditNacen = new QDoubleSpinBox(this);
    named(EditNacen, "EditNacen");
    EditNacen->setDecimals(2);
    // The spin box clamps to this range, so a percent of -150 given to SetParams ends up as -100,
    // the whole price taken off.
    EditNacen->setRange(-100, 100000);
    form->addRow(LabelNac, EditNacen);
    EditCenaIndex = new QComboBox(this);
    named(EditCenaIndex, "EditCenaIndex");
    EditCenaIndex->addItems({QStringLiteral("от базовой цены"), QStringLiteral("от закупочной цены"),
                             QStringLiteral("от цены производителя")});
    form->addRow(QString(), EditCenaIndex);
    // One list fills both rounding boxes, so an index means the same rounding in either. The
    // indexes are also what the settings store, so a new order of variants would change the
    // meaning of saved choices.
    StringList variants;
    GetRoundingMoneyVariants(variants);
    auto rounding = [&](QComboBox *&box, const char *name, QCheckBox *&up, const char *upName, const QString &label) {
        box = new QComboBox(this);
        named(box, name);
        for (int i = 0; i < variants.Count(); ++i)
            box->addItem(variants[i]);
        up = new QCheckBox(QStringLiteral("Округлять вверх"), this);
        named(up, upName);
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(up);
        form->addRow(label, row);
    };
    rounding(EditRovn, "EditRovn", EditRovnUp, "EditRovnUp", QStringLiteral("Округлять:"));
    rounding(EditRovnIsLiveneed, "EditRovnIsLiveneed", EditRovnUpIsLiveneed, "EditRovnUpIsLiveneed",
             QStringLiteral("Округлять ЖНВЛС:"));
    auto check = [&](QCheckBox *&c, const char *name, const char *caption) {
        // These captions are Cyrillic and arrive as char pointers, so they need UTF-8 decoding,
        // while the widget names are plain Latin-1.
        c = new QCheckBox(QString::fromUtf8(caption), this);
        named(c, name);
        form->addRow(QString(), c);
    };
    check(CheckmaxCena, "CheckmaxCena", "Ограничить по максимальной цене");
    check(CheckMaxCenaIsLiveneed, "CheckMaxCenaIsLiveneed", "ЖНВЛС - также от цены реестра");
    check(CheckPartialDiscount, "CheckPartialDiscount", "Только для выделенных товаров");
    check(CheckForNullCens, "CheckForNullCens", "Только для цен = 0 (неуказанных)");
    EditGroup = new TzvComboEdit(this);
    named(EditGroup, "EditGroup");
    // FGroup ties the box to a goods group element; SetParams and GetParams exchange the group's
    // ID through it and never touch the box's text.
    FGroup = BindComboEditToElement(EditGroup, RefElementClass<Tp2RefElementGoodsGroups>(), QString());
    form->addRow(QStringLiteral("Только для группы:"), EditGroup);
    EditAltGr = new QComboBox(this);
    named(EditAltGr, "EditAltGr");
    // GetParams returns the index of this box as ForNotBlankAltGr, so the order of the items
    // matters; the blank first item is 0.
    EditAltGr->addItems({QStringLiteral("  "), QStringLiteral("Пропустить"), QStringLiteral("Расценить по собств.правилам"),
                         QStringLiteral("Расценить по собств.правилам (Вар.2)")});
    form->addRow(QStringLiteral("Товары с группами:"), EditAltGr);
    layout->addWidget(docform::AddAcceptButtons(this, QStringLiteral("Отменить")));
    // In discount-only mode a typed -5 turns into 5. setValue emits valueChanged again, but now
    // with 5, so the nested call stops at the test.
    connect(EditNacen, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (FOnlyMinus && v < 0)
            EditNacen->setValue(std::fabs(v));
    });

    TAppIniFile *ini = GetAppIniFile();
    const QString s = key(kSection);
    CheckForNullCens->setChecked(ini->ReadBool(s, key("NullCens"), false));
    CheckPartialDiscount->setChecked(ini->ReadBool(s, key("partialdiscount"), false));
    CheckmaxCena->setChecked(ini->ReadBool(s, key("MaxCena"), false));
    CheckMaxCenaIsLiveneed->setChecked(ini->ReadBool(s, key("MaxCenaIsLiveneed"), false));
    EditRovn->setCurrentIndex(ini->ReadInteger(s, key("rovn"), 0));
    EditRovnIsLiveneed->setCurrentIndex(ini->ReadInteger(s, key("rovnisliveneed"), 0));
    EditRovnUp->setChecked(ini->ReadBool(s, key("rovnup"), false));
    EditRovnUpIsLiveneed->setChecked(ini->ReadBool(s, key("rovnupisliveneed"), false));
    // The field initialisers alone touch no widget, so these calls give the title, the label and
    // the partial box their first state.
    SetIsPrihod(true);
    SetOnlyMinus(false);
}

// The child widgets still exist here, because QWidget deletes them only in its own destructor. The
// choices are saved however the dialog was closed, including values that SetParams put over the
// loaded ones.
TNaklNacForm::~TNaklNacForm()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = key(kSection);
    ini->WriteBool(s, key("NullCens"), CheckForNullCens->isChecked());
    ini->WriteBool(s, key("partialdiscount"), CheckPartialDiscount->isChecked());
    ini->WriteBool(s, key("MaxCena"), CheckmaxCena->isChecked());
    ini->WriteBool(s, key("MaxCenaIsLiveneed"), CheckMaxCenaIsLiveneed->isChecked());
    ini->WriteInteger(s, key("rovn"), EditRovn->currentIndex());
    ini->WriteInteger(s, key("rovnisliveneed"), EditRovnIsLiveneed->currentIndex());
    ini->WriteBool(s, key("rovnup"), EditRovnUp->isChecked());
    ini->WriteBool(s, key("rovnupisliveneed"), EditRovnUpIsLiveneed->isChecked());
}

// SetParams reads and accept writes through this one method, so both use the same key for the
// current direction.
QString TNaklNacForm::cenaIndexKey() const
{
    return FIsPrihod ? QStringLiteral("EditCenaIndex0") : QStringLiteral("EditCenaIndex1");
}

void TNaklNacForm::SetIsPrihod(bool Value)
{
    FIsPrihod = Value;
    setWindowTitle(Value ? QStringLiteral("Наценка на товар") : QStringLiteral("Надбавка(+) или скидка(-) на товар"));
    // In discount-only mode the label keeps the text that SetOnlyMinus gave it.
    if (!FOnlyMinus)
        LabelNac->setText(Value ? QStringLiteral("Наценка (%):") : QStringLiteral("Надбавка, скидка (%):"));
    CheckPartialDiscount->setEnabled(!Value);
}

void TNaklNacForm::SetOnlyMinus(bool Value)
{
    FOnlyMinus = Value;
    if (Value) {
        LabelNac->setText(QStringLiteral("Скидка %"));
        EditNacen->setValue(std::fabs(EditNacen->value()));
    } else {
        // Called with the unchanged flag just to put the normal label back; FOnlyMinus must
        // already be false, or the label would be skipped.
        SetIsPrihod(FIsPrihod);
    }
}

void TNaklNacForm::SetParams(bool Partial, int Rovn, qint64 NacGroup, int CenaIndex, bool RovnUpIsLiveneed,
                             int RovnIsLiveneed, bool RovnUp, double Nacen)
{
    CheckPartialDiscount->setChecked(Partial);
    // With 5 variants, 2 selects index 2, -3 becomes -1 (no choice), and 7 leaves the box as it
    // was.
    if (Rovn < EditRovn->count())
        EditRovn->setCurrentIndex(Rovn < 0 ? -1 : Rovn);
    if (RovnIsLiveneed < EditRovnIsLiveneed->count())
        EditRovnIsLiveneed->setCurrentIndex(RovnIsLiveneed < 0 ? -1 : RovnIsLiveneed);
    EditRovnUp->setChecked(RovnUp);
    EditRovnUpIsLiveneed->setChecked(RovnUpIsLiveneed);
    FGroup->SetIDInt(NacGroup);
    if (CenaIndex == -1)
        CenaIndex = GetAppIniFile()->ReadInteger(key(kSection), cenaIndexKey(), FIsPrihod ? 1 : 0);
    EditCenaIndex->setCurrentIndex(CenaIndex);
    EditNacen->setValue(Nacen);
}

// An index comes back as -1 when its box has no choice. In discount-only mode a 10 percent
// discount comes back as 10, not -10.
TNaklNacParams TNaklNacForm::GetParams() const
{
    TNaklNacParams p;
    p.Nacen = EditNacen->value();
    p.Partial = CheckPartialDiscount->isChecked();
    p.ForNotBlankAltGr = EditAltGr->currentIndex();
    p.ForNullCens = CheckForNullCens->isChecked();
    p.CheckMaxCenaIsLiveneed = CheckMaxCenaIsLiveneed->isChecked();
    p.CheckMaxCena = CheckmaxCena->isChecked();
    p.NacGroup = FGroup->IDInt();
    p.CenaIndex = EditCenaIndex->currentIndex();
    p.RovnUpIsLiveneed = EditRovnUpIsLiveneed->isChecked();
    p.RovnIsLiveneed = EditRovnIsLiveneed->currentIndex();
    p.RovnUp = EditRovnUp->isChecked();
    p.Rovn = EditRovn->currentIndex();
    return p;
}

void TNaklNacForm::accept()
{
    GetAppIniFile()->WriteInteger(key(kSection), cenaIndexKey(), EditCenaIndex->currentIndex());
    QDialog::accept();
}
