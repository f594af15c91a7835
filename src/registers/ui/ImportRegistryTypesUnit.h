#pragma once
// The dialog "Выбор типа загрузки реестра" of the producer price register: a user script, three
// switched-off sources and the state register site. The choice ("STDTYPE1", -1 for none) and
// the script path ("scriptfilename") are kept in the workstation's settings under the
// dialog's class name; typing a script path chooses the script.
#include <QDialog>

class QLineEdit;
class QRadioButton;

class TImportRegistryTypesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportRegistryTypesForm(QWidget *parent = nullptr);
    ~TImportRegistryTypesForm() override;
    // 0 script, 1 outside file, 2 Фармнет, 3 Медзаказ, 4 site, -1 none.
    int Selected() const;
    QRadioButton *CheckScript, *CheckOther, *CheckFromFarmNet, *CheckFromMedZakaz, *CheckFromSite;
    QLineEdit *EditScript;

private:
    QList<QRadioButton *> all() const;
};

// Shows the dialog and runs the chosen import on "Принять"; true only when the site import
// finished.
bool RunImportRegistryTypes(QWidget *Owner);
