/*
 * Builds the dialog for one retail gift promotion and converts between its widgets and TGoodsGift.
 * SetGift() loads a promotion, Gift() assembles one from the current input, and the accept button
 * passes that result to AcceptGoodsGift() before closing. Quantities travel as text through
 * GiftQuantityText() and ParseGiftQuantity(), so Gift() can raise on bad input and its callers
 * must be ready for that. Storages links the storage field with the check tree and exists only
 * once the constructor has finished its layout.
 */
#include "EditGoodsGiftsUnit.h"

#include "CheckTreeView.h"
#include "DateEdit.h"
#include "DiscountBookForms.h"
#include "Exceptions.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditGoodsGiftsForm::TEditGoodsGiftsForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Подарки в рознице - редактирование"));
    auto *main = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    main->addLayout(left, 1);
    auto *f = new QFormLayout;
    left->addLayout(f);
    EditGoods = AddBookRef(this, f, "EditGoods", QStringLiteral("- товар"), RefElementClass<Tp2RefElementGoods>());
    EditGift = AddBookRef(this, f, "EditGift", QStringLiteral("- товар в подарок"), RefElementClass<Tp2RefElementGoods>());
    // The callback may be called before the link exists, as Storages is assigned in the
    // constructor's last statement; until then a change of storage is ignored.
    EditStorage = AddBookRef(this, f, "EditStorage", QStringLiteral("- склад"), RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                             [this](QObject *) {
                                 if (Storages)
                                     Storages->EditChanged();
                             });
    EditPrice = AddBookNumber(this, f, "EditPrice", QStringLiteral("- цена"), 2);
    EditPercent = AddBookNumber(this, f, "EditPercent", QStringLiteral("- % скидки"), 2);
    EditCompensation = AddBookNumber(this, f, "EditCompensation", QStringLiteral("- сумма компенсации"), 2);
    // Quantities use plain line edits instead of AddBookNumber() because they are typed as
    // fractions, which a numeric spin box would not accept.
    auto line = [&](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        f->addRow(caption, e);
        return e;
    };
    EditQuantity = line("EditQuantity", QStringLiteral("- количество единиц товара"));
    EditQuantityGift = line("EditQuantityGift", QStringLiteral("- количество единиц в подарке"));
    CheckMultiple = new QCheckBox(QStringLiteral("Количество подарков кратно количеству товара"), this);
    CheckMultiple->setObjectName(QStringLiteral("CheckMultiple"));
    f->addRow(CheckMultiple);
    auto *period = new QHBoxLayout;
    // Passing no form layout and an empty caption leaves the two dates unplaced, so that they can
    // share one captioned row through the period layout.
    EditDateStart = AddBookDate(this, nullptr, "EditDateStart", QString());
    EditDateEnd = AddBookDate(this, nullptr, "EditDateEnd", QString());
    period->addWidget(EditDateStart);
    period->addWidget(EditDateEnd);
    f->addRow(QStringLiteral("- период действия акции"), period);
    CheckEnabled = new QCheckBox(QStringLiteral("Акция активна"), this);
    CheckEnabled->setObjectName(QStringLiteral("CheckEnabled"));
    // A new promotion starts as active; SetGift() overrides this with the stored flag.
    CheckEnabled->setChecked(true);
    f->addRow(CheckEnabled);
    left->addStretch(1);
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, left);
    auto *right = new QVBoxLayout;
    main->addLayout(right, 1);
    ListStorages = AddStorageTree(this, right, QStringLiteral("Список складов:"), &BtnRestoreStorages);
    // Gift() is evaluated first, so an unreadable quantity raises before AcceptGoodsGift() is
    // reached. The exception is turned into a hint here, since it must not escape into Qt's signal
    // delivery. Both an exception and a false result leave the dialog open with the input intact.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        try {
            if (AcceptGoodsGift(Gift()))
                accept();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    Storages = new TStorageTreeLink(this, EditStorage, ListStorages, BtnRestoreStorages, new TTreeViewHelperStorages(ListStorages));
}

void TEditGoodsGiftsForm::SetGift(const TGoodsGift &Gift, bool Existing)
{
    SetBookRefID(EditGoods, Gift.IDGoods);
    SetBookRefID(EditGift, Gift.IDGoodsGift);
    SetBookRefID(EditStorage, Gift.IDStorage);
    EditPrice->setValue(Gift.Price.toDouble());
    EditPercent->setValue(Gift.Percent);
    EditCompensation->setValue(Gift.SummaryCompensation.toDouble());
    EditQuantity->setText(GiftQuantityText(Gift.Quantity));
    EditQuantityGift->setText(GiftQuantityText(Gift.QuantityGift));
    CheckMultiple->setChecked(Gift.MultipleQnt);
    EditDateStart->SetDate(Gift.DateStart);
    EditDateEnd->SetDate(Gift.DateEnd);
    CheckEnabled->setChecked(Gift.Enabled);
    // The tree link is switched off for an existing promotion and on for a new one; call SetGift()
    // only on a fully constructed form, as Storages is used without a test.
    Storages->SetEnabled(!Existing);
}

// Builds a fresh TGoodsGift on each call and leaves the widgets unchanged. Fields without a widget
// here keep their defaults, so a caller editing a stored promotion must carry its identity
// separately.
TGoodsGift TEditGoodsGiftsForm::Gift() const
{
    TGoodsGift g;
    g.IDGoods = BookRefID(EditGoods);
    g.IDGoodsGift = BookRefID(EditGift);
    g.IDStorage = BookRefID(EditStorage);
    g.Price = Currency::fromDouble(EditPrice->value());
    g.Percent = EditPercent->value();
    g.SummaryCompensation = Currency::fromDouble(EditCompensation->value());
    g.Quantity = ParseGiftQuantity(EditQuantity->text());
    g.QuantityGift = ParseGiftQuantity(EditQuantityGift->text());
    g.MultipleQnt = CheckMultiple->isChecked();
    g.DateStart = EditDateStart->Date();
    g.DateEnd = EditDateEnd->Date();
    g.Enabled = CheckEnabled->isChecked();
    return g;
}

// Saves the storage checks before the base class closes the dialog, and only for an accepted
// result; a cancelled edit leaves the saved checks as they were.
void TEditGoodsGiftsForm::done(int r)
{
    if (r == QDialog::Accepted)
        Storages->SaveChecked();
    QDialog::done(r);
}
