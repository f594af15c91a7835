#pragma once
// "Проверка поставщиков": the suppliers of the current report beside their first row of the
// service's supplier list by INN; one correction (F2) or all of the unlinked in turn, each
// through the search dialog. "СТОП" in the dialog ends a run over all.
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class QAction;
class TzvDBGrid;

class TLiveNeedCheckOrgsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLiveNeedCheckOrgsForm(QWidget *parent = nullptr);
    ~TLiveNeedCheckOrgsForm() override;
    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QAction *ActionRefresh = nullptr, *ActionCorrect = nullptr, *ActionCorrectAll = nullptr;

    void Refresh();
    // Raises EAbort on "СТОП".
    void Correct();
    void CorrectAll();

private:
    DataSource *FDS = nullptr;
};

// The report window's "Регистрация поставщиков ": the counts alert, then a new check window.
TLiveNeedCheckOrgsForm *OpenLiveNeedCheckOrgs();
