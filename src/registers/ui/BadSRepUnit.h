#pragma once
// The window "Отчет по выявленному браку (ручной набор)": the rows of the register of detected
// rejected series for a period, edited in place and stored row by row as they are posted,
// added, deleted (the selected rows or the current one), selected by ID and printed (group
// "BadSRep1").
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QMenu;
class QToolBar;
class TDBThread;
class TRepoManager;
class TSelectionRowsHelper;
class TzvDBGrid;

class TBadSRepForm : public QWidget
{
    Q_OBJECT
public:
    explicit TBadSRepForm(QWidget *parent = nullptr);
    ~TBadSRepForm() override;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QAction *SpButtonRefresh = nullptr, *BtnPrint = nullptr, *BtnPost = nullptr, *ActionAdd = nullptr,
            *ActionDelete = nullptr, *ActionSelect = nullptr, *ActionSelectAll = nullptr,
            *ActionConvertSelectAll = nullptr, *ActionDeSelectAll = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    TRepoManager *RepoManager = nullptr;

    // Whether the background load is running.
    bool Loading() const { return !FThread.isNull(); }

    // What the cell buttons do once a record is chosen: the row goes into editing first.
    void SetGoods(qint64 ID);
    void SetProducer(qint64 ID);
    void SetOrg(const QString &IDField, const QString &NameField, qint64 ID);

private:
    void Refresh();
    void EndLoad(TDBThread *t);
    void StoreRow();
    void DeleteRows();
    void EditButtonClick();
    void SelectAll(int How);
    QString CurrentKey() const;
    void UpdateActions();

    QPointer<TDBThread> FThread;
    bool FSelecting = false;
};
