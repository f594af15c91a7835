#pragma once
// A right-aligned label that shows an amount and keeps it as a number, with a cache for
// summing many rows before one repaint; total panels find theirs by ID.
#include <QLabel>
#include <functional>

class TZVCurrencyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TZVCurrencyLabel(QWidget *parent = nullptr);

    double Value() const { return FValue; }
    // Stores the value (and resets the cache to it), fires OnChangeValue when it changed,
    // and rebuilds the caption.
    void SetValue(double v);
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool v);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v);
    bool Enabled() const { return isEnabled(); }
    // The standard write, the caption rebuilt, then OnChangeEnabled.
    void SetEnabled(bool v);
    double EnabledValue() const { return isEnabled() ? FValue : 0; }

    // "-" + decimal separator + "--" when disabled; else the value by DisplayFormat, or by
    // ",0.00##;;;" with Currency, or the plain float text.
    QString GetCaption() const;
    void AddVAlue(double pValue) { SetValue(FValue + pValue); }
    void Clear() { SetValue(0); }

    double CashValue = 0;
    void ClearCashValue() { CashValue = 0; }
    void AddCashValue(double pValue) { CashValue += pValue; }
    void FlushCashValue() { SetValue(CashValue); }

    std::function<void(QObject *Sender)> OnChangeValue;
    std::function<void(QObject *Sender)> OnChangeEnabled;
    qint64 ID = 0;
    QString StringTag;

private:
    double FValue = 0;
    bool FCurrency = true;
    QString FDisplayFormat;
};

// Over the labels owned by a form (all its descendants) …
void ClearCurrencyLabels(QObject *Form);
void ClearCashCurrencyLabels(QObject *Owner);
void FlushCashCurrencyLabels(QObject *Owner);
// … and over the direct child controls of a container.
void ClearCurrencyLabelsOfControls(QWidget *Container);
void ClearCashCurrencyLabelsOfControls(QWidget *Container);
void FlushCashCurrencyLabelsOfControls(QWidget *Container);
void AddCashValueToCurrencyLabels(QWidget *Container, double pValue, qint64 ID);
void AddValueToCurrencyLabels(QWidget *Container, double pValue, qint64 ID);
