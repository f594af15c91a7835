#pragma once
// "Редактор свойств отчета": page, printer and report options of the edited report. Margins,
// column space, length and width show rounded to whole units of the report and are written
// back as shown; the paper bin and duplex are written as soon as they change (also when the
// dialog is then cancelled). "OK" writes the rest in a fixed order and calls OnSaved;
// "По умолчанию" calls OnDefault (the panel's "clear the variant") and closes.
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TLayoutEditSession;

class TEditReportPropertiesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditReportPropertiesForm(QWidget *parent = nullptr);

    TLayoutEditSession *ThRepEdit = nullptr;
    std::function<void()> OnSaved;
    // Returns true when the panel's own window is hidden (the dialog then closes).
    std::function<bool()> OnDefault;

    QComboBox *EditOutputBin, *EditPaperSize, *EditOrientation, *EditUnits;
    QCheckBox *EditDuplex, *EditPrintIfEmpty, *EditRuler, *EditFirstPageHeader, *EditLastPageFooter;
    QSpinBox *EditColumns, *EditColumnSpace, *EditLength, *EditWidth, *EditTop, *EditLeft, *EditRight, *EditBottom;
    QPushButton *BitBtnOk, *BitBtnCancel, *BitBtnDefault;

    // Fills the controls from the report; false (after the error box) without editor or report.
    bool FillControls();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool checkEditor();
    void save();
    bool FFilling = false;
};
