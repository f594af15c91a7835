#pragma once
// "Редактор параметров импорта накладных": an organisation's import settings (script, saved copy
// variant, exchange packets, automatic import, file name pattern). The variant list holds an empty
// first entry and the saved copy variants once their list exists; typed text is stored as typed.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TDM;

class TFormParamsImportInvoices : public QDialog
{
    Q_OBJECT
public:
    TFormParamsImportInvoices(TDM *DM, qint64 IDOrg, QWidget *parent = nullptr);
    void Save();

private:
    TDM *FDM;
    qint64 FIDOrg;
    QLineEdit *EditScript = nullptr;
    QComboBox *EditVariant = nullptr;
    QCheckBox *EditPeloriaPeloria = nullptr;
    QCheckBox *CheckAutoImport = nullptr;
    QLineEdit *EditFilePattern = nullptr;
};

bool ShowParamsImportInvoices(qint64 IDOrg);
