/*
 * Moves one request line between a value record and the widgets: ShowLine fills the fields and
 * ReadLine collects them after editing. The price row ID travels along unseen and decides which
 * fields may be changed. Goods and producer are carried both as a book ID and as text, because
 * either may stand without a book entry. The Showing flag holds the producer's handler back while
 * the dialog is being filled.
 */
#include "p2EditPReqDetailUnit.h"

#include "DateEdit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvComboEdit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TEditPReqDetailForm::TEditPReqDetailForm(QWidget *parent) : TRefCardForm(parent)
{
    setObjectName(QStringLiteral("EditPReqDetailForm"));
    setWindowTitle(QStringLiteral("Редактор строки заявки"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    EditGoods = AddRef(form, "EditGoods", QStringLiteral("-наименование товара"), RefElementClass<Tp2RefElementGoods>());
    EditGoods->SetDirectInput(true);
    EditProducer = AddRef(form, "EditProducer", QStringLiteral("-производитель"), RefElementClass<tp2RefElementProducers>(),
                          [this](QObject *) { EditProducerSetID(); });
    EditProducer->SetDirectInput(true);
    EditCountry = AddEdit(form, "EditCountry", QStringLiteral("-страна"));
    EditShelfLife = AddDate(form, "EditShelfLife", QStringLiteral("-срок годности"));
    EditShelfLife->SetDate(0);
    EditQuantity = new QSpinBox(this);
    EditQuantity->setObjectName(QStringLiteral("EditQuantity"));
    // A QSpinBox ends at 99 by default and would cut larger quantities down to that.
    EditQuantity->setRange(0, 1000000000);
    form->addRow(QStringLiteral("-количество"), EditQuantity);
    EditPrice = new QDoubleSpinBox(this);
    EditPrice->setObjectName(QStringLiteral("EditPrice"));
    // Values are rounded as they are set: a price of 12.346 becomes 12.35 and is read back so.
    EditPrice->setDecimals(2);
    EditPrice->setRange(0, 1e12);
    form->addRow(QStringLiteral("-цена"), EditPrice);
    EditComment = AddEdit(form, "EditComment", QStringLiteral("-комментарий"));
    AddButtons(main);
    EditGoods->setFocus();
    resize(520, sizeHint().height());
}

void TEditPReqDetailForm::SetID_PRICES_ROWS(qint64 Value)
{
    FID_PRices_Rows = Value;
    // The labels have no pointers here, so each is looked up in the layout by its field.
    auto *form = findChild<QFormLayout *>();
    for (QWidget *w : {static_cast<QWidget *>(EditGoods), static_cast<QWidget *>(EditProducer), static_cast<QWidget *>(EditCountry),
                       static_cast<QWidget *>(EditShelfLife)}) {
        w->setEnabled(Value == 0);
        if (form)
            if (QWidget *label = form->labelForField(w))
                label->setEnabled(Value == 0);
    }
}

void TEditPReqDetailForm::EditProducerSetID()
{
    // While ShowLine runs, the country comes from the line itself, which may differ from the
    // producer's. A typed producer has ID 0 and leaves the country alone.
    if (Showing)
        return;
    const qint64 producer = BoundID(EditProducer);
    if (producer != 0)
        EditCountry->setText(tp2RefElementPReq::ProducerCountry(producer));
}

void TEditPReqDetailForm::ShowLine(const TPReqLineDialog &v)
{
    Showing = true;
    SetID_PRICES_ROWS(v.ID_PRICES_ROWS);
    // Bind first, then look at the result: with no book ID, or one that did not bind, the stored
    // name is shown as plain text.
    SetBoundID(EditGoods, v.ID_GOODS);
    if (BoundID(EditGoods) == 0)
        EditGoods->setText(v.GoodsText);
    SetBoundID(EditProducer, v.ID_PRODUCERS);
    if (BoundID(EditProducer) == 0)
        EditProducer->setText(v.ProducerText);
    EditCountry->setText(v.Country);
    EditPrice->setValue(v.PRICE.toDouble());
    EditQuantity->setValue(v.QUANTITY);
    EditComment->setText(v.COMMENTS);
    EditShelfLife->SetDate(v.SHELF_LIFE);
    Showing = false;
}

TPReqLineDialog TEditPReqDetailForm::ReadLine()
{
    TPReqLineDialog v;
    v.ID_PRICES_ROWS = FID_PRices_Rows;
    v.ID_GOODS = BoundID(EditGoods);
    v.GoodsText = EditGoods->text();
    v.ID_PRODUCERS = BoundID(EditProducer);
    v.ProducerText = EditProducer->text();
    v.Country = EditCountry->text();
    v.PRICE = Currency::fromDouble(EditPrice->value());
    v.QUANTITY = EditQuantity->value();
    v.COMMENTS = EditComment->text();
    v.SHELF_LIFE = EditShelfLife->Date();
    return v;
}
