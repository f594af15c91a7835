#pragma once
// The source dialog "Выбор типа загрузки реестра": four exclusive choices, the last one kept in
// the workstation's settings ("TImportBadSeriesTypesForm"/"STDTYPE1", -1 for none).
#include <QDialog>

class QRadioButton;

class TImportBadSeriesTypesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportBadSeriesTypesForm(QWidget *parent = nullptr);
    ~TImportBadSeriesTypesForm() override;
    // 0 file, 1 Farmnet, 2 MedZakaz, 3 regulator, -1 none.
    int Selected() const;
    QRadioButton *CheckOther, *CheckFromFarmNet, *CheckFromMedZakaz, *CheckFromRoszdravnadzor;
};
