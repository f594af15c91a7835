#pragma once
// The frame of the four look-up windows that ask the service about codes and show the answer,
// storing nothing: a top panel with the input, "Открыть", the organisation whose account is
// used (no blank entry) and the record number; the answer below, built by each window.
#include <QWidget>

class DataSet;
class DataSource;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QVBoxLayout;
class TzvDBGrid;

class TMDLPLookupForm : public QWidget
{
    Q_OBJECT
public:
    QToolBar *ToolBar = nullptr;
    QLineEdit *EditCode = nullptr;
    QAction *ActionRefresh = nullptr, *ActionEnter = nullptr;
    QComboBox *EditMainOrg = nullptr;
    QLabel *LabelRecNo = nullptr;

    qint64 OrgID() const;
    // Chooses the organisation when Id is not 0 (an unknown Id leaves none chosen).
    void ChooseOrg(qint64 Id);
    virtual void ActionRefreshExecute() = 0;

protected:
    TMDLPLookupForm(const QString &Caption, const QString &InputLabel, const QString &OrgLabel, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    // A read-only grid over a new data source of the dataset.
    TzvDBGrid *AddGrid(QWidget *Parent, const char *Name, DataSet &Data, DataSource *&Source);
    // A popup item of a grid.
    QAction *AddItem(QMenu *Menu, const char *Name, const QString &Caption);
    // The raw answer as XML-highlighted wrapped text.
    QPlainTextEdit *AddRawText(QWidget *Parent);
    void ShowRecNo(DataSet &Data);
    QVBoxLayout *FLayout = nullptr;
};

// A new window of the class, shown, with the code in its input and the organisation chosen
// (when not 0), then opened.
TMDLPLookupForm *ShowMDLPLookupForm(const QString &ClassName, const QString &Code, qint64 IdOrg);
