#pragma once
// The list "Реестр цен ЖНВЛС" of the producer price register and its picker: barcode, MNN,
// producer and registration-number filters (exact or "Похожее"), "Только последние цены", the
// import, the automatic registration over the listed rows, the hand-over of a row's barcode to
// an open document window that takes register rows, the copy of the barcode and the jump to the
// state drug register search.
#include "p2RefElementProducerReestrUnit.h"
#include "p2RefUnit.h"

class QCheckBox;
class QLineEdit;
class IInterfaceProducerReestrRowDestination;

class tP2RefProducerReestrForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefProducerReestrForm(QObject *aOwner = nullptr);
    ~tP2RefProducerReestrForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementProducerReestr>(); }
    void ApplyFilters() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;
    TProducerReestrFilter Filter() const;

    // The import dialog and the chosen import; true only when the site import finished.
    static bool LoadRegistry(QWidget *Owner = nullptr);
    // The first open window that takes a register row, or null.
    static IInterfaceProducerReestrRowDestination *FindDestination();
    // Shows the hand-over panel and enables its actions exactly when a destination exists.
    void UpdateDestination();
    void SelectRow(bool NewRow);
    void CopyBarcode();
    void AutoRegister(bool ReReg);
    void OpenGRLS();

    QLineEdit *EditBarCode, *EditMNN, *EditProducer, *EditREgNumber;
    QCheckBox *CheckBarcodeLike, *CheckMNNLike, *CheckProducerLike, *CheckRegNumberLike, *CheckOnlyLastBarcodes;
    QWidget *PanelDocSelect;
    QAction *ActionImport, *ActionAutoReg, *ActionReReg, *ActionManualGoods, *ActionManualProducers, *ActionGRLS,
        *ActionEnter, *ActionEnter1, *ActionCopyBarcodes;

protected:
    void TableAfterOpen() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QCheckBox *> checks() const;
};
