#include "ZVCurrencyLabel.h"

#include "FormatSettings.h"
#include "Formatting.h"

TZVCurrencyLabel::TZVCurrencyLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(GetCaption());
}

void TZVCurrencyLabel::SetValue(double v)
{
    const double old = FValue;
    FValue = v;
    CashValue = v;
    if (v != old && OnChangeValue)
        OnChangeValue(this);
    setText(GetCaption());
}

void TZVCurrencyLabel::SetCurrency(bool v)
{
    FCurrency = v;
    setText(GetCaption());
}

void TZVCurrencyLabel::SetDisplayFormat(const QString &v)
{
    FDisplayFormat = v;
    setText(GetCaption());
}

void TZVCurrencyLabel::SetEnabled(bool v)
{
    setEnabled(v);
    setText(GetCaption());
    if (OnChangeEnabled)
        OnChangeEnabled(this);
}

QString TZVCurrencyLabel::GetCaption() const
{
    const FormatSettings &fs = GetFormatSettings();
    if (!isEnabled())
        return QStringLiteral("-") + fs.DecimalSeparator + QStringLiteral("--");
    if (!FDisplayFormat.isEmpty())
        return FormatFloat(FDisplayFormat, FValue, fs);
    if (FCurrency)
        return FormatFloat(QStringLiteral(",0.00##;;;"), FValue, fs);
    return FloatToStr(FValue, fs);
}

namespace {
template <class F>
void forOwned(QObject *owner, F f)
{
    if (owner)
        for (auto *l : owner->findChildren<TZVCurrencyLabel *>())
            f(l);
}
template <class F>
void forControls(QWidget *container, F f)
{
    if (container)
        for (auto *l : container->findChildren<TZVCurrencyLabel *>(QString(), Qt::FindDirectChildrenOnly))
            f(l);
}
} // namespace

void ClearCurrencyLabels(QObject *Form) { forOwned(Form, [](TZVCurrencyLabel *l) { l->SetValue(0); }); }
void ClearCashCurrencyLabels(QObject *Owner) { forOwned(Owner, [](TZVCurrencyLabel *l) { l->ClearCashValue(); }); }
void FlushCashCurrencyLabels(QObject *Owner) { forOwned(Owner, [](TZVCurrencyLabel *l) { l->FlushCashValue(); }); }
void ClearCurrencyLabelsOfControls(QWidget *Container)
{
    forControls(Container, [](TZVCurrencyLabel *l) { l->SetValue(0); });
}
void ClearCashCurrencyLabelsOfControls(QWidget *Container)
{
    forControls(Container, [](TZVCurrencyLabel *l) { l->ClearCashValue(); });
}
void FlushCashCurrencyLabelsOfControls(QWidget *Container)
{
    forControls(Container, [](TZVCurrencyLabel *l) { l->FlushCashValue(); });
}
void AddCashValueToCurrencyLabels(QWidget *Container, double pValue, qint64 ID)
{
    forControls(Container, [&](TZVCurrencyLabel *l) {
        if (l->ID == ID)
            l->AddCashValue(pValue);
    });
}
void AddValueToCurrencyLabels(QWidget *Container, double pValue, qint64 ID)
{
    forControls(Container, [&](TZVCurrencyLabel *l) {
        if (l->ID == ID)
            l->AddVAlue(pValue);
    });
}
