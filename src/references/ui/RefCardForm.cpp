/*
 * Carries card values to and from child widgets, matching them by object name, and builds those
 * widgets for derived forms. The name given to an Add method must equal the key used in the card,
 * since ShowCard and ReadCard find the control by nothing else. Both choose the conversion by the
 * widget's class through the same chain of casts, so a new kind of control has to be added to
 * both. The accept button closes the dialog only when AcceptCard agrees.
 */
#include "RefCardForm.h"

#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DialogParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

qint64 BoundID(TzvComboEdit *Edit)
{
    TzvRefElement *e = GetElement(Edit, false);
    return e ? e->IDInt() : 0;
}

// No reference is set as an empty string, not as "0"; ID 42 becomes "42". A field without an
// element is left alone.
void SetBoundID(TzvComboEdit *Edit, qint64 ID)
{
    if (TzvRefElement *e = GetElement(Edit, false))
        e->SetID(ID ? QString::number(ID) : QString());
}

TRefCardForm::TRefCardForm(QWidget *parent) : QDialog(parent) {}

void TRefCardForm::AddButtons(QBoxLayout *Layout)
{
    // This call fills BtnOk and BtnCancel, which are null until then, so the connections must come
    // after it.
    Layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        // AcceptCard is virtual and asked at each click; on false the dialog stays open with its
        // input.
        if (AcceptCard())
            accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit *TRefCardForm::AddEdit(QFormLayout *Form, const char *Name, const QString &Caption, bool Digits)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(Name));
    // The pattern also accepts an empty text and leading zeros, so a digits field may still be
    // blank when read. The validator belongs to the edit and goes with it.
    if (Digits)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    Form->addRow(Caption, e);
    return e;
}

QCheckBox *TRefCardForm::AddCheck(QBoxLayout *Layout, const char *Name, const QString &Caption)
{
    auto *c = new QCheckBox(Caption, this);
    c->setObjectName(QString::fromLatin1(Name));
    Layout->addWidget(c);
    return c;
}

QComboBox *TRefCardForm::AddList(QFormLayout *Form, const char *Name, const QString &Caption, const QStringList &Items)
{
    auto *c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(Name));
    c->addItems(Items);
    Form->addRow(Caption, c);
    return c;
}

TzvComboEdit *TRefCardForm::AddRef(QFormLayout *Form, const char *Name, const QString &Caption, const TzvRefElementClass &Class,
                                   TNotifyEvent OnSetID, const QString &Filter)
{
    auto *e = new TzvComboEdit(this);
    e->setObjectName(QString::fromLatin1(Name));
    BindComboEditToElement(e, Class, Filter, std::move(OnSetID));
    Form->addRow(Caption, e);
    return e;
}

DateEdit *TRefCardForm::AddDate(QFormLayout *Form, const char *Name, const QString &Caption)
{
    auto *d = new DateEdit(this);
    d->setObjectName(QString::fromLatin1(Name));
    d->setSpecialValueText(QStringLiteral(" ")); // the first date (0) is "no date"
    Form->addRow(Caption, d);
    return d;
}

// Controls the card does not name keep their content, and names without a control are skipped. A
// null value resets its control to empty, 0 or unchecked, so nothing remains from a card shown
// before.
void TRefCardForm::ShowCard(const TRefCard &Card)
{
    Showing = true;
    for (auto it = Card.Values.begin(); it != Card.Values.end(); ++it) {
        QWidget *w = findChild<QWidget *>(it.key());
        if (!w)
            continue;
        const Variant &v = it.value();
        // The first cast that fits wins, so a class derived from another one in this chain must be
        // tested before its base. ReadCard needs the same order.
        if (auto *ce = qobject_cast<TzvComboEdit *>(w))
            SetBoundID(ce, v.isNullOrEmpty() ? 0 : v.toInt64());
        else if (auto *le = qobject_cast<QLineEdit *>(w))
            le->setText(v.isNullOrEmpty() ? QString() : v.toString());
        else if (auto *te = qobject_cast<QPlainTextEdit *>(w))
            te->setPlainText(v.isNullOrEmpty() ? QString() : v.toString());
        else if (auto *cb = qobject_cast<QCheckBox *>(w))
            cb->setChecked(!v.isNullOrEmpty() && v.toBool());
        else if (auto *cl = qobject_cast<ColorBox *>(w))
            cl->SetSelected(TColor(v.isNullOrEmpty() ? 0 : v.toInt()));
        else if (auto *co = qobject_cast<QComboBox *>(w))
            co->setCurrentIndex(v.isNullOrEmpty() ? 0 : v.toInt());
        else if (auto *de = qobject_cast<DateEdit *>(w))
            de->SetDate(v.isNullOrEmpty() ? 0 : v.toDateTime());
        else if (auto *sb = qobject_cast<QDoubleSpinBox *>(w))
            sb->setValue(v.isNullOrEmpty() ? 0.0 : v.toDouble());
    }
    // Limits come after the texts, and Qt cuts a text that is already too long: 12 characters
    // under a limit of 10 become the first 10, and ReadCard then returns those.
    for (auto it = Card.MaxLength.begin(); it != Card.MaxLength.end(); ++it)
        if (auto *le = findChild<QLineEdit *>(it.key()))
            le->setMaxLength(it.value());
    for (auto it = Card.Enabled.begin(); it != Card.Enabled.end(); ++it)
        if (QWidget *w = findChild<QWidget *>(it.key()))
            w->setEnabled(it.value());
    Showing = false;
}

// Returns only the requested fields. A field without a control gets no entry, while a control of a
// class not handled here gets an empty Variant.
TCardValues TRefCardForm::ReadCard(const TCardFields &Fields)
{
    TCardValues values;
    for (const TCardField &f : Fields) {
        QWidget *w = findChild<QWidget *>(f.Control);
        if (!w)
            continue;
        Variant v;
        // Nulls do not survive the round trip: a null reference is shown as none and read as 0, a
        // null number comes back as 0.0 and a null text as an empty string.
        if (auto *ce = qobject_cast<TzvComboEdit *>(w))
            v = Variant(BoundID(ce));
        else if (auto *le = qobject_cast<QLineEdit *>(w))
            v = Variant(le->text());
        else if (auto *te = qobject_cast<QPlainTextEdit *>(w))
            v = Variant(te->toPlainText());
        else if (auto *cb = qobject_cast<QCheckBox *>(w))
            v = Variant(cb->isChecked());
        else if (auto *cl = qobject_cast<ColorBox *>(w))
            v = Variant(int(cl->Selected()));
        else if (auto *co = qobject_cast<QComboBox *>(w))
            v = Variant(co->currentIndex());
        else if (auto *de = qobject_cast<DateEdit *>(w))
            v = Variant::fromDateTime(de->Date());
        else if (auto *sb = qobject_cast<QDoubleSpinBox *>(w))
            v = Variant(sb->value());
        values.insert(f.Control, v);
    }
    return values;
}
