#pragma once
// "Список марок к данной позиции:": the marks of one row of an inventory sheet, owned by the
// inventory window. Scanned codes (or "Добавить", Ins) count or add marks; a digit or
// Backspace in "Остаток (часть)|по факту" types the counted part (right
// "OPER:INVENTAR:EDITMARKS"); "Изменить фактическое количество марок" clears the parts or sets
// them to the book parts; "Удалить" (Del) deletes the selected or the current mark. F11 and
// Esc close it; closing frees it and the inventory window's totals follow when automatic.
#include <QWidget>
#include <memory>

class DataSource;
class QAction;
class ScannerReceiver;
class TInventarForm;
class TInventoryRowMarks;
class TSelectionRowsHelper;
class TzvDBGrid;

class TInventarMarksForm : public QWidget
{
    Q_OBJECT
public:
    TInventarMarksForm(TInventarForm *owner, qint64 rowId);
    ~TInventarMarksForm() override;

    qint64 RowID() const;
    TInventoryRowMarks &Marks() { return *FMarks; }
    void Refresh(bool RefreshParent, qint64 markId);
    // A scanned code (the receiver's, "Добавить" or a test's).
    void ScanCode(QString &code);
    // The typed part of the current mark; the dialog reopens while the text is no quantity.
    void TypePart(const QString &firstChar);

    TzvDBGrid *Grid = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;
    QAction *ActionAdd = nullptr, *ActionChangeReal = nullptr, *ActionDelete = nullptr, *ActionUsers = nullptr;
    QAction *ActionClose = nullptr, *ActionSelect = nullptr, *ActionSelectAll = nullptr, *ActionUnselect = nullptr,
            *ActionInvert = nullptr;
    TSelectionRowsHelper *Selection = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    TInventarForm *FOwner;
    std::unique_ptr<TInventoryRowMarks> FMarks;
    DataSource *FDS;
    void changeReal();
    void deleteMarks();
};

// Shows the marks window of a row of the inventory window: the open one for that row, else a
// new one (one for another row is closed). An error is an error alert.
TInventarMarksForm *ShowInventoryRowMarks(TInventarForm *owner, qint64 rowId);
