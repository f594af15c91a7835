#pragma once
// The marks editor of one invoice row ("Список марок к данной позиции:"): the row's marks in a
// read-only grid with their stored states, the scanner and manual entry, deletion of the current
// or the selected marks, "Сохранить" into the invoice, and the two counters (units, marks)
// drawn red while they differ. Each invoice window owns at most one editor; the rules are
// TMarksListEditor's.
#include "MarksListEditor.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QLabel;
class QPushButton;
class ScannerReceiver;
class TSelectionRowsHelper;
class TzvDBGrid;

// What the invoice window gives the editor.
struct TMarksEditorHost
{
    TInvoiceProfile Profile = TInvoiceProfile::Incoming;
    TDM *DM = nullptr;
    MemDataSet *Rows = nullptr, *Marks = nullptr;
    std::function<qint64()> DocReason;
    std::function<bool()> CheckMode;
    std::function<void()> InvoiceChanged;
};

class TEditMarksListForm : public QWidget
{
    Q_OBJECT
public:
    TEditMarksListForm(QWidget *Owner, const TMarksEditorHost &Host);
    ~TEditMarksListForm() override;

    TMarksListEditor &Editor() { return *FEditor; }
    qint64 IDPrimary() const { return FEditor->Row().IDPrimary; }
    void Open(const TMarksEditorRow &Row);
    bool CheckSaveAndClose();
    // The scanner's handler, also the end of manual entry.
    void ScannerEvent(QString &ScanCode);
    QStringList SelectedKeys() const;
    void SetSelected(const QString &Key, bool Value);

    TzvDBGrid *Grid1 = nullptr;
    QPushButton *BtnSave = nullptr;
    QLabel *LabCNT = nullptr, *LabCNT1 = nullptr, *LabRecNo = nullptr;
    QLabel *LabNameGoods = nullptr, *LabDoc = nullptr, *LabBarcode = nullptr, *LabIsMarking = nullptr, *LabOurGroups = nullptr;
    QAction *ActionRefresh = nullptr, *ActionInsert = nullptr, *ActionDelete = nullptr, *ActionF11Close = nullptr,
            *ActionESCClose = nullptr, *ActionSelectSameSSCC = nullptr, *NSelOnepos = nullptr, *NSelAllpos = nullptr,
            *NSelNonePos = nullptr, *NSelInvertPos = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void counters();
    void saveClick();
    std::unique_ptr<TMarksListEditor> FEditor;
    DataSource *FSource = nullptr;
    TSelectionRowsHelper *FSelection = nullptr;
    ScannerReceiver *FScanner = nullptr;
    bool FClosing = false;
};

// Opens the editor of the row for the invoice window (raises unless the owner is an invoice
// window). An editor of the same row is brought to the front; an editor of another row is
// closed first, asking about its changes ("СТОП" keeps it and opens nothing: null returned).
TEditMarksListForm *ShowMarksForInvoice(QWidget *pOwnerForm, const TMarksEditorHost &Host, const TMarksEditorRow &Row);
