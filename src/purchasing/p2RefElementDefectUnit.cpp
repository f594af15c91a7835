/*
 * Connects a shortage card's record to its edit form. One field table pairs record columns with
 * form controls, and the write path reads the form through that table, so the values arrive keyed
 * by control name, not by column. A form without the card interface is left to the base class.
 */
#include "p2RefElementDefectUnit.h"

#include <QVariant>

tp2RefElementDefect::tp2RefElementDefect(QObject *AOwner) : TRefCardElement(AOwner), Today([] { return dt::Date(); }) {}

QString tp2RefElementDefect::SQLText() const
{
    // The left join keeps records whose id_GOODS is Null, which StoreDefectCard writes when no
    // goods are chosen.
    return QStringLiteral("select defect.*,GOODS.name as name from defect left join GOODS on defect.id_GOODS=GOODS.id");
}

const TCardFields &tp2RefElementDefect::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("ID_GOODS"), QStringLiteral("EditTovar"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTrim, 0, nullptr, false},
        TCardField{QStringLiteral("QUANTITY"), QStringLiteral("EditQuantity"), TCardKind::Float, 0, nullptr, false},
        TCardField{QStringLiteral("PRICE"), QStringLiteral("EditPrice"), TCardKind::Float, 0, nullptr, false},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}

void tp2RefElementDefect::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f) {
        TRefCardElement::OnSetValues(Form);
        return;
    }
    // The text is fetched apart from ReadCard because the card's value for this control is used as
    // the goods' ID.
    QObject *goods = Form->findChild<QObject *>(QStringLiteral("EditTovar"));
    StoreDefectCard(f->ReadCard(CardFields()), goods ? goods->property("text").toString() : QString());
}

void tp2RefElementDefect::StoreDefectCard(const TCardValues &Values, const QString &goodsText)
{
    const qint64 goods = Values.value(QStringLiteral("EditTovar")).toInt64();
    SetValue(QStringLiteral("ID_GOODS"), goods == 0 ? Variant::null() : Variant(goods));
    // An empty ID or 0 marks a new record; a stored one keeps its DATE_DOC.
    if (ID().isEmpty() || IDInt() == 0)
        SetValue(QStringLiteral("DATE_DOC"), Variant::fromDateTime(dt::DateOf(Today())));
    QString name = Values.value(QStringLiteral("EditName")).toString().trimmed();
    // A typed "  " trims to nothing, so goods text " Aspirin " is stored as "Aspirin".
    if (name.isEmpty())
        name = goodsText.trimmed();
    SetValue(QStringLiteral("NAME"), name.isEmpty() ? Variant::null() : Variant(name));
    SetValue(QStringLiteral("QUANTITY"), Variant(Values.value(QStringLiteral("EditQuantity")).toDouble()));
    SetValue(QStringLiteral("PRICE"), Variant(Values.value(QStringLiteral("EditPrice")).toDouble()));
}
