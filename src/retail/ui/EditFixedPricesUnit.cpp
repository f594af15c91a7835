/*
 * Builds the dialog for one fixed price and moves its values between the widgets and
 * TFixedPriceValues. SetValues() puts a record into the fields, Values() reads them back. The
 * storage field and the check tree are tied together by Storages, which the constructor creates
 * last and which SetValues() and done() use without a null test.
 */
#include "EditFixedPricesUnit.h"

#include "CheckTreeView.h"
#include "DiscountBookForms.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TEditFixedPricesForm::TEditFixedPricesForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Фиксированные цены - редактирование"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    // The storage callback tests Storages because the link is created only at the end of the
    // constructor, once the tree and its restore button exist.
    EditStorage = AddBookRef(this, f, "EditStorage", QStringLiteral("- склад"), RefElementClass<tp2RefElementOrgs>(),
                             QStringLiteral("FilterIsStorage"), [this](QObject *) {
                                 if (Storages)
                                     Storages->EditChanged();
                             });
    EditGoods = AddBookRef(this, f, "EditGoods", QStringLiteral("- товар"), RefElementClass<Tp2RefElementGoods>());
    EditGroup = AddBookRef(this, f, "EditGroup", QStringLiteral("- группа"), RefElementClass<Tp2RefElementGoodsGroups>());
    ListStorages = AddStorageTree(this, main, QStringLiteral("Список складов:"), &BtnRestoreStorages);
    auto *pf = new QFormLayout;
    main->addLayout(pf);
    EditPrice = AddBookNumber(this, pf, "EditPrice", QStringLiteral("Фиксированная цена:"), 2);
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, main);
    // Either reference alone is enough: goods 0 with group 7 is accepted, both at 0 gives the hint
    // and keeps the dialog open. Storage is not checked here.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (BookRefID(EditGoods) == 0 && BookRefID(EditGroup) == 0) {
            CreateHintW(QStringLiteral("необходимо выбрать товар или группу"));
            return;
        }
        accept();
    });
    Storages = new TStorageTreeLink(this, EditStorage, ListStorages, BtnRestoreStorages, new TTreeViewHelperStorages(ListStorages));
    resize(520, 480);
}

void TEditFixedPricesForm::SetValues(const TFixedPriceValues &Values)
{
    SetBookRefID(EditStorage, Values.Storage);
    SetBookRefID(EditGoods, Values.Goods);
    SetBookRefID(EditGroup, Values.Group);
    EditPrice->setValue(Values.Price.toDouble());
    // The tree link is enabled only for a new record, one whose ID is 0.
    Storages->SetEnabled(Values.ID == 0);
}

// ID is not filled in, so the caller has to keep the record's identity itself.
TFixedPriceValues TEditFixedPricesForm::Values() const
{
    TFixedPriceValues v;
    v.Storage = BookRefID(EditStorage);
    v.Goods = BookRefID(EditGoods);
    v.Group = BookRefID(EditGroup);
    v.Price = Currency::fromDouble(EditPrice->value());
    v.StorageText = EditStorage->text();
    v.GoodsText = EditGoods->text();
    v.GroupText = EditGroup->text();
    return v;
}

// QDialog routes both accept() and reject() through done(), so the checks are saved on acceptance
// and left unsaved on cancel.
void TEditFixedPricesForm::done(int r)
{
    if (r == QDialog::Accepted)
        Storages->SaveChecked();
    QDialog::done(r);
}
