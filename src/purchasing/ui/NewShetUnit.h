#pragma once
// The window "Счет к оплате": a bill's header bands and its rows with goods, unit, quantity,
// price, VAT and the balance of the lot each row takes its goods from. It shows a bill read-only:
// making, saving, reserving and invoicing bills have no working core, so those commands stay
// visible and disabled, and the state "Изменение" cannot be chosen.
// What works: opening the bill (SetActiveID, "Открыть", the state "Просмотр"), closing it (the
// state "Закрыта", "Закрыть"), "Отменить" with its question (the bill read again), the row marks
// and their filter, the row orders of "Сортировка.." (kept in the local section TNewShetForm,
// "SORTEDINDEX"), "Перейти на шапку", and the header bands' layout kept per window class.
#include "SaveNakladTypeUnit.h"

#include <QWidget>
#include <memory>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class TzvComboEdit;
class TzvDBGrid;

class TNewShetForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TNewShetForm(QWidget *parent = nullptr);
    ~TNewShetForm() override;

    // Shows the bill (0: none).
    void SetActiveID(qint64 ID);
    qint64 ActiveID() const { return FActiveID; }
    MemDataSet *TaThis() const { return FTaThis.get(); }
    bool IsOpened() const;
    // Reads the bill of ActiveID again; closes the document first.
    void OpenDoc();
    void CloseDoc();
    // "Сортировка..": 0 none, 1 code, 2 lot, 3 name, 4 VAT, 5 the 5 % tax then VAT.
    void SetSortedIndex(int Index);
    int SortedIndex() const { return FSortedIndex; }

    QWidget *ControlBar = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditConsignee = nullptr;
    QLineEdit *DopStrKomu = nullptr, *NomEdit = nullptr, *EditID_DOC = nullptr, *EditShetAccounts = nullptr,
              *EditContracts = nullptr;
    DateEdit *SROKEdit = nullptr, *DateEdit_ = nullptr, *OplatEdit = nullptr, *OtgrusEdit = nullptr;
    QComboBox *StatusNaklad = nullptr;
    TzvDBGrid *Grid = nullptr;
    QAction *ButtonNew = nullptr, *SpButtonSave = nullptr, *SpButtonCancel = nullptr, *SpButtonOpen = nullptr,
            *SpButtonClose = nullptr, *SpButtonSpTovar = nullptr, *NPrintNaklad = nullptr, *SpButtonSetNaklad = nullptr;
    QAction *NDelete = nullptr, *NSelectAll = nullptr, *NSelect = nullptr, *NUnselectAll = nullptr, *NSelectWeight = nullptr,
            *NFilterSelected = nullptr, *NGoHeader = nullptr;
    QMenu *MenuSort = nullptr;

private:
    qint64 FActiveID = 0;
    int FSortedIndex = 0;
    bool FShowing = false;
    std::unique_ptr<MemDataSet> FTaThis;
    DataSource *FSource = nullptr;

    void buildBands();
    void buildRowMenu();
    void readBill();
    void clearHeader();
    void showState();
    void stateChosen(int Index);
};
