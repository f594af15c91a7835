#pragma once
// The lot picker of the outgoing invoice's lot redistribution: the lots of one goods item
// (TJoinKartList) in a grid, the balance filter, the choice of quantity its caller reads,
// "Связать" (Enter) and Esc. The two drop-down choices live in the local section
// "TGetJoinKartForm".
#include "JoinKartList.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QAction;
class DataSource;
class TzvDBGrid;

class TGetJoinKartForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetJoinKartForm(QWidget *parent = nullptr);
    ~TGetJoinKartForm() override;

    TJoinKartList &List() { return *FList; }
    // Loads the lots of the goods (the caption follows).
    void SetThID_GOODS(qint64 ID);
    qint64 ThID_GOODS() const { return FList->ThID_GOODS(); }
    void SetThIDStorage(qint64 ID) { FList->ThIDStorage = ID; }
    void SetthPRICE(Currency price) { FList->thPRICE = price; }

    QComboBox *EditFilterOstat = nullptr, *EditFilterChoiceOstat = nullptr;
    QLabel *LabKol = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QAction *ActionJoin = nullptr, *ActionCancel = nullptr;
    TzvDBGrid *DBGrid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TJoinKartList> FList;
    DataSource *FSource = nullptr;
    void refresh();
};
