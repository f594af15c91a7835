#pragma once
// "Наценки по товарным группам": storages on the left, the stored mark-ups of goods groups for
// the current storage on the right (NacAdvGrQuery), reloaded when the current storage or one of
// the two boxes changes. The groups' own percentages ("[Вся группа]") are drawn grey.
//
// Kept in the window class's section: "splitter" (the detail grid's width, at least 20),
// "filterallstorages", "filterallgroups".
#include <QWidget>
#include <memory>

class DataSource;
class MemDataSet;
class QAction;
class QCheckBox;
class QLabel;
class QSplitter;
class TRepoManager;
class TzvDBGrid;

class TNacAdvGrForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TNacAdvGrForm(QWidget *parent = nullptr);
    ~TNacAdvGrForm() override;

    // Loads the storages; the first one's detail follows.
    void OpenFile();
    // Loads the detail of the current storage.
    void TaAgentsAfterScroll();
    void BtnPrintClick();

    std::unique_ptr<MemDataSet> TaAgents, CDSDetail;
    DataSource *DataSource1 = nullptr, *SrcQueryDetail = nullptr;
    TzvDBGrid *GridMain = nullptr, *GridAdv = nullptr;
    QSplitter *Splitter = nullptr;
    QCheckBox *CheckFilterAllStorages = nullptr, *CheckFilterAllGroups = nullptr;
    QAction *BtnPrint = nullptr;
    QLabel *DBStatusLabel = nullptr, *JvDBStatusLabel1 = nullptr;
    TRepoManager *RepoManager = nullptr;
    bool NotSave = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateStatus();
    bool FHeld = false;
};

// Registers the window and its right.
void RegisterNacAdvGrUnit();
