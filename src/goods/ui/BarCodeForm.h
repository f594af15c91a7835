#pragma once
// " Генератор штрих-кода" (TBarCodeForm): the picture of one typed or scanned code in one of ten
// symbologies, with its options, size and font, copied to the clipboard, saved as a bitmap or
// printed (group "ГенераторШтрихкода": the print data is one row whose PICTURE holds the current
// picture, which the layout's picture elements show). The rules are BarCodePicture's.
//
// Settings: "barcode_form1.ini" in the user data folder, section = the class name (so a
// descendant keeps its own), read at creation and written (atomically) at destruction.
#include "BarCodePicture.h"
#include "MemDataSet.h"
#include "zvFormSaver.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class ScannerReceiver;
class TRepoManager;

class TBarCodeForm : public TForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBarCodeForm(QWidget *parent = nullptr);
    ~TBarCodeForm() override;

    QComboBox *EditType = nullptr;
    QCheckBox *CheckAddCheckChar = nullptr, *CheckBearerBars = nullptr, *CheckShowCode = nullptr, *CheckShowQuardChars = nullptr,
              *CheckTallQuardBars = nullptr, *CheckFormat = nullptr, *EditFirstNULL = nullptr, *CheckControlCheck = nullptr,
              *CheckFormatEdit = nullptr;
    QRadioButton *ButtonA = nullptr, *ButtonB = nullptr;
    QDoubleSpinBox *EditSpaceRatio = nullptr, *EditWidth = nullptr;
    QLineEdit *EditDopBar = nullptr, *EditBAR = nullptr;
    QWidget *PanelTop = nullptr, *PanelImage = nullptr;
    QLabel *Image = nullptr;
    QSlider *TrackBarHeight = nullptr, *TrackBarWidth = nullptr;
    QPushButton *BtnCopy = nullptr, *BtnSaveFile = nullptr, *BtnPrint = nullptr, *BtnPanel = nullptr, *BtnFont = nullptr,
                *BtnExit = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;
    TRepoManager *RepoManager = nullptr;
    MemDataSet PrintData;

    // The options as the controls hold them; the code drawn last and its picture.
    TBarCodePictureOptions Options() const;
    QString Drawn() const { return FDrawn; }
    QImage Picture() const { return FPicture; }
    QFont PictureFont() const { return FFont; }
    void SetPictureFont(const QFont &f);

    void ApplyOptions();
    void ApplyCode();
    void CopyToClipboard();
    // Asks for the file (the save dialog of the user-interface port) and writes a BMP; false
    // when cancelled or not written.
    bool CopyToFile();
    void Print();
    void FillPrintData();
    // The settings file of this class.
    static QString SettingsFileName();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString FDrawn;
    QImage FPicture;
    QFont FFont;
    bool FApplying = false;
    int FHeightPercent = 60, FWidthPercent = 90;
    void readSettings();
    void writeSettings();
    void render();
    void sliderChanged();
};

void RegisterBarCodeForm();
