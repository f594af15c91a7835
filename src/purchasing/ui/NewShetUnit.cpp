#include "NewShetUnit.h"

#include "BillsList.h"
#include "CommercialOfferWidgets.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Field.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "RefCardForm.h"
#include "UibHelpers.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QStringList kBillRowColumns = {
    QStringLiteral("NN=Код"),          QStringLiteral("NAME=Наименование"), QStringLiteral("ED=Ед.Изм."),
    QStringLiteral("QUANTITY_STRING=Кол-во"), QStringLiteral("PRICE=Цена"), QStringLiteral("BALANCE_STRING=Имеем"),
    QStringLiteral("NDS=НДС"),         QStringLiteral("SUMMA=На сумму"),
};

DateEdit *billDate(QWidget *parent, const char *name, const QString &hint)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    d->setToolTip(hint);
    return d;
}
QLineEdit *billLine(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    e->setReadOnly(true);
    return e;
}
} // namespace

TNewShetForm::TNewShetForm(QWidget *parent) : QWidget(parent), FTaThis(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("NewShetForm"));
    setWindowTitle(QStringLiteral("Счет к оплате"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    root->addWidget(bar);
    ButtonNew = OfferAction(this, "ButtonNew", QStringLiteral("Новый счет   (Alt+F3)"));
    SpButtonSave = OfferAction(this, "SpButtonSave", QStringLiteral("Сохранить изменения в счете(F3)"));
    SpButtonCancel = OfferAction(this, "SpButtonCancel", QStringLiteral("Отменить изменения!"));
    SpButtonOpen = OfferAction(this, "SpButtonOpen", QStringLiteral("Открыть"));
    SpButtonClose = OfferAction(this, "SpButtonClose", QStringLiteral("Закрыть"));
    SpButtonSpTovar = OfferAction(this, "SpButtonSpTovar", QStringLiteral("Вызвать список товара (F6)"));
    NPrintNaklad = OfferAction(this, "NPrintNaklad", QStringLiteral("Печатать  (F5)"));
    SpButtonSetNaklad = OfferAction(this, "SpButtonSetNaklad", QStringLiteral("Оформить накладную по данному счету"));
    for (QAction *a : {ButtonNew, SpButtonSave, SpButtonCancel, SpButtonOpen, SpButtonClose, SpButtonSpTovar, NPrintNaklad,
                       SpButtonSetNaklad})
        OfferToolButton(bar, a);
    // A bill is only shown: nothing here writes one.
    for (QAction *a : {ButtonNew, SpButtonSave, SpButtonCancel, SpButtonOpen, SpButtonSpTovar, NPrintNaklad, SpButtonSetNaklad})
        a->setEnabled(false);
    connect(SpButtonClose, &QAction::triggered, this, &QWidget::close);

    auto *bands = new QGridLayout;
    int col = 0;
    auto band = [&](const QString &label, QWidget *w) {
        bands->addWidget(new QLabel(label, this), col / 4, (col % 4) * 2);
        bands->addWidget(w, col / 4, (col % 4) * 2 + 1);
        ++col;
    };
    EditOrg = OfferOrgEdit(this, "EditOrg", QStringLiteral("FilterIsOutOrgs"));
    band(QStringLiteral("Кому:"), EditOrg);
    DopStrKomu = billLine(this, "DopStrKomu", QStringLiteral("+/- : Включить=выключить дополнительную строку!"));
    band(QString(), DopStrKomu);
    SROKEdit = billDate(this, "SROKEdit", QStringLiteral("Срок оплаты счета"));
    band(QStringLiteral("Срок:"), SROKEdit);
    NomEdit = billLine(this, "NomEdit", QStringLiteral("Номер счета (или код)"));
    band(QStringLiteral("№: "), NomEdit);
    EditID_DOC = billLine(this, "EditID_DOC", QStringLiteral("Номер счета (или код)"));
    band(QStringLiteral(" Код:"), EditID_DOC);
    DateEdit_ = billDate(this, "DateEdit", QStringLiteral("Дата счета"));
    band(QStringLiteral("Дата:"), DateEdit_);
    StatusNaklad = OfferCombo(this, "StatusNaklad", {QStringLiteral("Закрыта"), QStringLiteral("Просмотр"), QStringLiteral("Изменение")});
    StatusNaklad->setEnabled(false);
    band(QString(), StatusNaklad);
    OplatEdit = billDate(this, "OplatEdit", QStringLiteral("Дата оплаты счета"));
    band(QStringLiteral("Оплата:"), OplatEdit);
    OtgrusEdit = billDate(this, "OtgrusEdit", QStringLiteral("Дата отгрузки по счету"));
    band(QStringLiteral("Отгрузка:"), OtgrusEdit);
    EditShetAccounts = billLine(this, "EditShetAccounts", QStringLiteral("Выбрать счет контрагента"));
    band(QStringLiteral("Счет в банке:"), EditShetAccounts);
    EditContracts = billLine(this, "EditContracts", QStringLiteral("Выбрать договор с контрагентов"));
    band(QStringLiteral("Договор:"), EditContracts);
    EditStorage = OfferOrgEdit(this, "EditStorage", QStringLiteral("FilterIsStorage"));
    band(QStringLiteral("Склад:"), EditStorage);
    EditConsignee = OfferOrgEdit(this, "EditConsignee", QStringLiteral("FilterIsConsign"));
    band(QStringLiteral("Грузополучатель:"), EditConsignee);
    for (QWidget *w : std::initializer_list<QWidget *>{EditOrg, EditStorage, EditConsignee, SROKEdit, DateEdit_, OplatEdit, OtgrusEdit})
        w->setEnabled(false);
    root->addLayout(bands);

    FSource = new DataSource(this, FTaThis.get());
    Grid = OfferGrid(this, "Grid", FSource, kBillRowColumns);
    root->addWidget(Grid, 1);
}

TNewShetForm::~TNewShetForm() = default;

void TNewShetForm::SetActiveID(qint64 ID)
{
    FActiveID = ID;
    FTaThis->Close();
    if (ID == 0)
        return;
    const fb::VarArr h = uib::UIBQueryValuesDB(
        QStringLiteral("select id_orgs, id_storage, id_consignee, number_doc, code, date_doc, shelf_life, date_pay, "
                       "date_shipment from out_reserve where id = :id"),
        {Variant(ID)}, DM()->GetDB());
    if (h.size() < 9 || h[0].isEmpty())
        return;
    auto id = [](const Variant &v) { return v.isNull() || v.isEmpty() ? qint64(0) : v.toInt64(); };
    auto date = [](const Variant &v) { return v.isNull() || v.isEmpty() ? DateTime(0) : v.toDateTime(); };
    SetBoundID(EditOrg, id(h[0]));
    SetBoundID(EditStorage, id(h[1]));
    SetBoundID(EditConsignee, id(h[2]));
    NomEdit->setText(h[3].isNull() ? QString() : h[3].toString());
    EditID_DOC->setText(h[4].isNull() ? QString() : h[4].toString());
    DateEdit_->SetDate(date(h[5]));
    SROKEdit->SetDate(date(h[6]));
    OplatEdit->SetDate(date(h[7]));
    OtgrusEdit->SetDate(date(h[8]));
    StatusNaklad->setCurrentIndex(1);
    MemDataSet rows;
    ReadBillRows(rows, DM()->GetDB(), ID);
    // The quantities and balances as texts beside the fractions.
    FSource->SetDataSet(nullptr);
    FTaThis->GetFieldDefs().Clear();
    for (const FieldDef &d : rows.GetFieldDefs())
        FTaThis->GetFieldDefs().Add(d);
    FTaThis->GetFieldDefs().Add(QStringLiteral("QUANTITY_STRING"), ftString, 50);
    FTaThis->GetFieldDefs().Add(QStringLiteral("BALANCE_STRING"), ftString, 50);
    FTaThis->CreateDataSet();
    auto text = [&rows](const char *n, const char *d) {
        const Field *fn = rows.FieldByName(QLatin1String(n)), *fd = rows.FieldByName(QLatin1String(d));
        TRational r = MakeRational(fn->IsNull() ? 0 : fn->AsLargeInt(), fd->IsNull() ? 1 : fd->AsInteger());
        return RationalToString(r, true);
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        FTaThis->Append();
        for (int i = 0; i < rows.FieldCount(); ++i)
            FTaThis->Fields(i)->SetValue(rows.Fields(i)->Value());
        FTaThis->FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(text("QUANTITY", "QUANTITY_DNMR"));
        FTaThis->FieldByName(QStringLiteral("BALANCE_STRING"))->SetAsString(text("BALANCE", "BALANCE_DNMR"));
        FTaThis->Post();
    }
    FTaThis->First();
    FSource->SetDataSet(FTaThis.get());
}
