/*
 * Puts two reference fields, goods and producer, above the grid of a list form and narrows the
 * list by them. Each field yields either the ID of a chosen element or the typed text; Filter
 * gathers both, ApplyFilters adds them to the list query, and the filter string methods carry them
 * to and from one string. User input only starts SearchTimer.
 */
#include "p2RefProducerBarcodesUnit.h"

#include "ComboeditClassHelper.h"
#include "RefListColumns.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvComboEdit.h"
#include "zvDB.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

tp2RefProducerBarcodesForm::tp2RefProducerBarcodesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Штрихкоды от производителей"));
    // The base constructor must already have set a QVBoxLayout and created SearchTimer, since both
    // are used from here on.
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelFilters"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(2, 0, 2, 0);
    auto edit = [&](const char *name, const QString &caption, const TzvRefElementClass &cls) {
        bl->addWidget(new QLabel(caption, bar));
        auto *e = new TzvComboEdit(bar);
        e->setObjectName(QString::fromLatin1(name));
        bl->addWidget(e, 1);
        // Choosing or typing refreshes the list as typing a search text does.
        BindComboEditToElement(e, cls, QString(), [this](QObject *) { SearchTimer->start(); });
        // textEdited fires for the user's typing but not for setText, so filling a field from code
        // does not start the timer through this connection.
        connect(e, &QLineEdit::textEdited, SearchTimer, qOverload<>(&QTimer::start));
        return e;
    };
    EditNameGoods = edit("EditNameGoods", QStringLiteral("-товар"), RefElementClass<Tp2RefElementGoods>());
    EditProducer = edit("EditProducer", QStringLiteral("-производитель"), RefElementClass<tp2RefElementProducers>());
    root->insertWidget(1, bar);
    SetRefListColumns(Grid, {
                                {"barcode", "Штрихкод"},
                                {"name", "Наименование"},
                                {"name_producer", "Производитель"},
                                {"name_country", "Страна"},
                                {"ID", "Код"},
                                {"NDS", "НДС %"},
                                {"AutoRegDisabled", "Отключить авторегистрацию товаров на этом штрихкоде"},
                            });
}

TProducerBarcodesFilter tp2RefProducerBarcodesForm::Filter() const
{
    TProducerBarcodesFilter f;
    // A chosen element wins over the text: with ID 15 Text stays empty, while a typed "asp" with
    // no element gives ID 0 and Text "asp".
    auto ref = [](TzvComboEdit *e) {
        TProducerBarcodesRef r;
        r.ID = GetElement(e, true)->IDInt();
        if (r.ID == 0)
            r.Text = e->text();
        return r;
    };
    f.Goods = ref(EditNameGoods);
    f.Producer = ref(EditProducer);
    return f;
}

void tp2RefProducerBarcodesForm::ApplyFilters()
{
    Tp2RefForm::ApplyFilters();
    ApplyProducerBarcodesFilters(Table->ListQuery(), Filter());
}

QString tp2RefProducerBarcodesForm::GetFilterString() { return ProducerBarcodesFilterString(Tp2RefForm::GetFilterString(), Filter()); }

void tp2RefProducerBarcodesForm::SetFilterString(const QString &Value)
{
    QString search;
    const TProducerBarcodesFilter f = ProducerBarcodesFilterFromString(Value, &search);
    EditSubText->setText(search);
    // With ID 0 the element is cleared first and the text written after it, so SetID cannot
    // overwrite the text.
    auto set = [](TzvComboEdit *e, const TProducerBarcodesRef &r) {
        GetElement(e, true)->SetID(r.ID ? QString::number(r.ID) : QString());
        if (!r.ID)
            e->setText(r.Text);
    };
    set(EditNameGoods, f.Goods);
    set(EditProducer, f.Producer);
    // Before the table is open the fields are only filled in; an open list is refreshed through
    // the timer.
    if (Table && Table->Active())
        SearchTimer->start();
}

void tp2RefProducerBarcodesForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    SetFieldsDisplayFormat(Table, QStringLiteral("V; ; ;"), QStringLiteral("AutoRegDisabled"));
}
