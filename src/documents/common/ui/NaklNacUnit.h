#pragma once
// The mark-up dialog both invoice windows share ("Наценка на товар" for the incoming invoice,
// "Надбавка(+) или скидка(-) на товар" for the outgoing one). SetParams fills it from the
// document's pricing state, GetParams reads every choice back (TNaklNacParams). Its own
// choices live in the local settings section "TNaklNacForm": read when created, written when
// destroyed; the base of the calculation is remembered per invoice ("EditCenaIndex0" incoming,
// "EditCenaIndex1" outgoing) and written only on "Принять".
#include "InvoicePricing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class TzvComboEdit;
class TzvRefElement;

class TNaklNacForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNaklNacForm(QWidget *parent = nullptr);
    ~TNaklNacForm() override;

    void SetIsPrihod(bool Value);
    bool IsPrihod() const { return FIsPrihod; }
    void SetOnlyMinus(bool Value);

    // CenaIndex -1: the remembered base (default 1 incoming, 0 outgoing). Rovn and
    // RovnIsLiveneed are applied when below the number of variants (-1 selects none).
    void SetParams(bool Partial, int Rovn, qint64 NacGroup, int CenaIndex, bool RovnUpIsLiveneed, int RovnIsLiveneed,
                   bool RovnUp, double Nacen);
    void SetParams(const TNaklNacParams &p)
    {
        SetParams(p.Partial, p.Rovn, p.NacGroup, p.CenaIndex, p.RovnUpIsLiveneed, p.RovnIsLiveneed, p.RovnUp, p.Nacen);
    }
    TNaklNacParams GetParams() const;

    QLabel *LabelNac = nullptr;
    QDoubleSpinBox *EditNacen = nullptr;
    QCheckBox *CheckmaxCena = nullptr, *CheckMaxCenaIsLiveneed = nullptr, *EditRovnUp = nullptr,
              *EditRovnUpIsLiveneed = nullptr, *CheckPartialDiscount = nullptr, *CheckForNullCens = nullptr;
    QComboBox *EditRovn = nullptr, *EditRovnIsLiveneed = nullptr, *EditCenaIndex = nullptr, *EditAltGr = nullptr;
    TzvComboEdit *EditGroup = nullptr;

    void accept() override;

private:
    bool FIsPrihod = true;
    bool FOnlyMinus = false;
    TzvRefElement *FGroup = nullptr;
    QString cenaIndexKey() const;
};
