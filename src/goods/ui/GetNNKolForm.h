#pragma once
// The window of the lot picker of the sale rows, "Карточки товара:": the lots of the picker's
// list in a grid, quantities typed through small dialogs over the current cell (a digit or
// Backspace opens one), the sort choice, the search field, the balance filter and "Принять".
// Every rule is the picker's (TLotPicker); the window moves values in and out and shows
// results. The sort choice is kept in the local settings; the balance filter starts at
// "Ненулевые остатки" each time.
#include "DateTime.h"
#include "zvFormSaver.h"

#include <QPointer>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TLotPicker;
class TzvDBGrid;

class TGetNNKolForm : public TForm
{
    Q_OBJECT
public:
    // picker: the rules and the list (not owned); null = one of the window's own.
    explicit TGetNNKolForm(TLotPicker *picker = nullptr, QWidget *parent = nullptr);
    ~TGetNNKolForm() override;

    TLotPicker &Picker() { return *FPicker; }

    TzvDBGrid *DBGrid1 = nullptr;
    QLabel *LabRecNo = nullptr;
    QLabel *ImageSort = nullptr;
    QComboBox *EditOrder = nullptr;
    QLineEdit *EditSelected = nullptr;
    QComboBox *EditNull = nullptr;
    QPushButton *BtnEnter = nullptr;
    QPushButton *BtnCancel = nullptr;
    QAction *ActionEnter = nullptr;
    QAction *ActionSel = nullptr;
    DataSource *DS = nullptr;

    // Shown modally; true when accepted.
    bool ShowModal();
    bool Accepted() const { return FAccepted; }
    // "today" of the colour rules.
    std::function<DateTime()> Today;
    // Runs a cell dialog (tests answer it); returns QDialog::Accepted or Rejected.
    std::function<int(QDialog &dialog)> ExecDialog;

    // The grid's columns: field name, title; and which are read-only.
    static const QStringList &ColumnFields();

    // A key typed in the grid: a digit or Backspace opens the current column's dialog.
    void GridKey(int key, const QString &text);
    void DoAccept();
    void DoSel();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    TLotPicker *FPicker;
    std::unique_ptr<TLotPicker> FOwnPicker;
    bool FAccepted = false;
    bool FLoading = false;
    void buildColumns();
    void registerColours();
    void attach(bool attached);
    void setDisplayFormats();
    void updateRecNo();
};

// Installs the window as the picker's view (ILotPickerView) of the documents.
void RegisterLotPickerView();
// At start-up: the picker's window and the request quantity dialog of the manual shortage entry.
void RegisterLotPicker();
