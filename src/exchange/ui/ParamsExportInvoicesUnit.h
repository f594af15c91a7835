#pragma once
// "Редактор параметров экспорта накладных": an organisation's export settings. Loading shows the
// stored values; a change of the variant applies the enabling rules (ExportParamsEdits) and sets
// the number-as-file-name box; "Принять" writes every value, "Отмена" nothing.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDM;

class TFormParamsExportInvoices : public QDialog
{
    Q_OBJECT
public:
    TFormParamsExportInvoices(TDM *DM, qint64 IDOrg, QWidget *parent = nullptr);
    // Writes the values (what "Принять" does before closing).
    void Save();
    // Applies the enabling rules of the chosen variant.
    void ApplyVariant();

private:
    void load();

    TDM *FDM;
    qint64 FIDOrg;
    QComboBox *EditVariant = nullptr;
    QLineEdit *EditScript = nullptr;
    QLabel *LabelScript = nullptr;
    QRadioButton *CheckInDir = nullptr, *CheckInMail = nullptr, *CheckInMailProcessor = nullptr;
    QLineEdit *EditDir = nullptr, *EditAddress = nullptr, *EditTheme = nullptr;
    QPlainTextEdit *EditBody = nullptr;
    QLabel *LabelAddress = nullptr, *LabelTheme = nullptr, *LabelBody = nullptr, *LabelFileType = nullptr, *LabelLD = nullptr;
    QComboBox *EditFileType = nullptr, *EditLD = nullptr;
    QCheckBox *CheckUseZip = nullptr, *CheckUseNumberAsFilename = nullptr, *CheckAddHeader = nullptr;
    QPushButton *BtnScript = nullptr;
};

// Shows the dialog for the organisation; true when it was accepted.
bool ShowParamsExportInvoices(qint64 IDOrg);
