#pragma once
// The goods card "Товар": a fixed-size dialog of nine pages over one goods item. The rules of
// what it shows and writes are the card model's (GoodsCardValues.h); the window puts the
// model's values into its controls by object name and reads them back, fills its lists when
// created and carries the typing helpers (case, transliteration, copies of the name, the code
// group and next code, the dosage-form mark, the scanner).
#include "GoodsCardValues.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeView;
class ScannerReceiver;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;

class TEditGoodsForm : public QDialog, public IGoodsCardForm
{
    Q_OBJECT
public:
    explicit TEditGoodsForm(QWidget *parent = nullptr);

    void ShowGoodsCard(const TRefCard &Card) override;
    TCardValues ReadGoodsCard() override;

    // The character position in the name where the dosage form begins (the mark).
    int FormPos() const;
    void SetFormPos(int Value);

    QTabWidget *PageControl = nullptr;
    QLineEdit *EditName = nullptr;
    QSlider *EditFormPos = nullptr;
    QLineEdit *EditCODE = nullptr;
    QLineEdit *EditMNN = nullptr;
    QLineEdit *EditName_SMALL = nullptr;
    QLineEdit *EditCountry = nullptr;
    QLineEdit *EditBarcode = nullptr;
    QComboBox *EditED = nullptr;
    QComboBox *EditNNBox_Type = nullptr;
    QComboBox *EditNDS = nullptr;
    QComboBox *EditMaxProcent = nullptr;
    QTreeView *ListGoodsGroups = nullptr; // a check tree
    // The groups by category, one radio choice per category ("[Не указано]" for none).
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    TzvComboEdit *EditProducer = nullptr;
    QLabel *LabNameStorage = nullptr;
    QPushButton *BtnToUpper = nullptr;
    QPushButton *BtnToLower = nullptr;
    QPushButton *SpeedButton11 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *SpeedButton3 = nullptr;
    QPushButton *SpeedButton4 = nullptr;
    QPushButton *SpButtonDoRegister = nullptr;
    QPushButton *BBOk = nullptr;
    QPushButton *BBCancel = nullptr;

    // The helpers, as the buttons run them.
    void BtnToUpperClick(QObject *Sender);
    void SpeedButton11Click();
    void EditMNNDblClick();
    void SpeedButton4Click();
    void EditProducerSetID();
    void SpeedButton3Click();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void fillGroupTree();
    void EditFormPosMoved();
    int textWidth(const QString &Text) const;
    void scannerEvent(QString &Code);

    ScannerReceiver *FScanner = nullptr;
    bool FShowing = false;
};
