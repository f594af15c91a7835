#pragma once
// The window "Анализ глоссариев": for every record of the chosen reference book the number of
// supplier price rows registered to it and of its glossary entries; for the current record its
// glossary entries and price rows; the glossary window of a record; and the server-side check
// of the normalised names, run in a background query with its log shown at the end. The
// statements are TAnalizeGlossaries' (AnalizeGlossaries.h).
#include "AnalizeGlossaries.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class MemDataSet;
class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTabWidget;
class TDBThread;
class TzvDBGrid;

class TAnalizeGlossariesForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAnalizeGlossariesForm(QWidget *parent = nullptr);
    ~TAnalizeGlossariesForm() override;

    TGlossaryTypes SpravType() const;
    void ActionOpenExecute();
    void ActionGlossariesExecute();
    // Starts the check; the thread (null when it could not start).
    TDBThread *ActionCheckExecute();

    QComboBox *EditS2SpravType = nullptr, *EditSort = nullptr;
    QAction *ActionOpen = nullptr, *ActionGlossaries = nullptr, *ActionCheck = nullptr;
    MemDataSet *DSSprav = nullptr, *DSGlossary = nullptr, *DSCodes = nullptr;
    TzvDBGrid *GridSprav = nullptr, *GridGlossary = nullptr, *GridCodes = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QLabel *LabGlossaryCount = nullptr, *LabGlossaryTotal = nullptr;

private:
    DataSource *FSprav = nullptr, *FGlossary = nullptr, *FCodes = nullptr;
    void spravScrolled();
    void closeAll();
};

void RegisterAnalizeGlossariesForm();
