#pragma once
// "  Наценки/скидки": the receipt's discount percent (always taken as a discount: a negative
// number typed becomes its absolute value) and the price rounding of ordinary goods and vital
// drugs. The two maximum-price boxes are shown and remembered per workstation but change nothing
// in the receipt. The six choices are kept in the local settings (section "TNaklNacRosnForm").
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

class TNaklNacRosnForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNaklNacRosnForm(QWidget *parent = nullptr);
    ~TNaklNacRosnForm() override;

    void SetParams(double Nacen, int Rovn, bool RovnUp, int RovnIsLIveneed, bool RovnUpIsLIveneed, bool CheckMaxCena,
                   bool CheckMaxCenaIsLiveneed);
    void GetParams(double &Nacen, int &Rovn, bool &RovnUp, int &RovnIsLIveneed, bool &RovnUpIsLIveneed, bool &CheckMaxCena,
                   bool &CheckMaxCenaIsLiveneed) const;

    QDoubleSpinBox *EditNacen = nullptr;
    QComboBox *EditRovn = nullptr, *EditRovnIsLiveneed = nullptr;
    QCheckBox *EditRovnUp = nullptr, *EditRovnUpIsLIveneed = nullptr, *CheckmaxCena = nullptr, *CheckMaxCenaIsLiveneed = nullptr;
    QPushButton *BitBtnOk = nullptr, *BitBtnCancel = nullptr;
};

// The receipt's mark-up dialog for TCashDesk::DoNacenka.
void RegisterNaklNacRosnDialog();
