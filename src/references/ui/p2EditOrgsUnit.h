#pragma once
// The card "Контрагент" of the organisations book and the account editor "Редактор счетов
// организации". The rules of both cards are the element's (p2RefElementOrgsUnit.h); these
// windows only hold the controls.
#include "RefCardForm.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;
class TzvComboEdit;

class TEditOrgsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOrgsForm(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QCheckBox *CheckIsOutOrgs = nullptr;
    TzvComboEdit *EditCountry = nullptr;
    TzvComboEdit *EditCity = nullptr;

    // A country chosen: a city of another country is cleared.
    void EditCountrySetID();
    // A city chosen: the country becomes the city's country.
    void EditCitySetID();

protected:
    bool AcceptCard() override;
};

class TEditOrg_ACCForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOrg_ACCForm(QWidget *parent = nullptr);

    TzvComboEdit *EditBank = nullptr;
    QLineEdit *EditCOR = nullptr;
    QLineEdit *EditBik = nullptr;

    // A bank chosen: its correspondent account and BIK are shown.
    void EditBankSetID();
};
