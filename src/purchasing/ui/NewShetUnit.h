#pragma once
// The window "Счет к оплате": a bill's header bands and its rows with goods, unit, quantity,
// price, VAT and the balance of the lot each row takes its goods from. It shows a bill read-only:
// making, saving, reserving and invoicing bills have no working core, so those commands stay
// visible and disabled.
#include "SaveNakladTypeUnit.h"

#include <QWidget>
#include <memory>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QComboBox;
class QLineEdit;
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

    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditConsignee = nullptr;
    QLineEdit *DopStrKomu = nullptr, *NomEdit = nullptr, *EditID_DOC = nullptr, *EditShetAccounts = nullptr,
              *EditContracts = nullptr;
    DateEdit *SROKEdit = nullptr, *DateEdit_ = nullptr, *OplatEdit = nullptr, *OtgrusEdit = nullptr;
    QComboBox *StatusNaklad = nullptr;
    TzvDBGrid *Grid = nullptr;
    QAction *ButtonNew = nullptr, *SpButtonSave = nullptr, *SpButtonCancel = nullptr, *SpButtonOpen = nullptr,
            *SpButtonClose = nullptr, *SpButtonSpTovar = nullptr, *NPrintNaklad = nullptr, *SpButtonSetNaklad = nullptr;

private:
    qint64 FActiveID = 0;
    std::unique_ptr<MemDataSet> FTaThis;
    DataSource *FSource = nullptr;
};
