#pragma once
// "Параметры экспорта файла накладной": the delivery settings of one invoice export over the
// model TExportNaklToPel. The window moves values between its controls and the model (Pull on
// creation and after SetCurrentInvoice, Push before every model call and on destruction, so the
// model writes the settings the user left); the export itself runs in DoExport, after OK or
// without showing the window at all. The 1C window (ExportNaklTo1CUnit) is this window without
// the format list and with the number-as-file-name box.
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDM;
class TExportNaklToPel;

class TExportNaklToPelForm : public QDialog
{
    Q_OBJECT
public:
    // Owns a model of its own.
    explicit TExportNaklToPelForm(TDM *DM, QWidget *parent = nullptr);
    // Works on the caller's model (not owned).
    explicit TExportNaklToPelForm(TExportNaklToPel &Model, QWidget *parent = nullptr);
    ~TExportNaklToPelForm() override;

    TExportNaklToPel &Model() { return *FModel; }
    void SetCurrentInvoice(bool IsInputDoc, qint64 ID);
    QString MakeFiles();
    void SendMail(const QString &pattachfile);
    // Exports and closes the window; refusals pass to the caller.
    void DoExport();
    // Enables the controls by the chosen channel and format.
    void CheckEdits();
    // Controls from the model, and back.
    void Pull();
    void Push();

protected:
    TExportNaklToPelForm(std::unique_ptr<TExportNaklToPel> Owned, TExportNaklToPel *Model, bool OneC, QWidget *parent);

    QRadioButton *CheckInDIR = nullptr;
    QRadioButton *CHECKInMail = nullptr;
    QRadioButton *CheckInMailProcessor = nullptr;
    QLineEdit *EditDir = nullptr;
    QLineEdit *EditAddress = nullptr;
    QLineEdit *EditTheme = nullptr;
    QPlainTextEdit *EditBody = nullptr;
    QLabel *LabelAddress = nullptr, *LabelTheme = nullptr, *LabelBody = nullptr, *LabelFileType = nullptr, *LabelLD = nullptr;
    QComboBox *EditFileType = nullptr;
    QComboBox *EditLD = nullptr;
    QCheckBox *CheckUseZip = nullptr;
    QCheckBox *CheckAddHeader = nullptr;
    QCheckBox *CheckUseNumberAsFilename = nullptr; // the 1C window only
    QToolButton *BtnMailParams = nullptr;

private:
    void build(bool oneC);

    std::unique_ptr<TExportNaklToPel> FOwned;
    TExportNaklToPel *FModel;
};
