#pragma once
// The window "Забракованные серии": the rejected-series register with its letters, repeal
// letters, our repeal confirmations and registrations; filters and sort, edit/add/delete of a
// series (its element and editor), delete of a letter, confirmation of repeals, the import,
// the automatic registration, the search window and printing. The list loads in a background
// query; the counters under it use the letter-date and letter filters only.
#include "BadSeriesListQuery.h"
#include "MemDataSet.h"
#include "p2RefElementBadSeriesUnit.h"
#include "zvRefElementUnit.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TDBThread;
class TRepoManager;
class TzvDBGrid;

class TbadseriesForm : public QWidget, public IzvRefControlInterface
{
    Q_OBJECT
public:
    explicit TbadseriesForm(QWidget *parent = nullptr);
    ~TbadseriesForm() override;

    // ---- reference-control interface
    QString GetID() override { return Element->ID(); }
    void SetID(const QString &Value) override { Element->SetID(Value); }
    qint64 GetIDInt() override { return Element->IDInt(); }
    void SetIDInt(qint64 Value) override { Element->SetIDInt(Value); }
    void Open() override;
    bool FindRec(const QString &ID) override;
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override { return QStringLiteral("Tp2RefElementBadSeries"); }
    qint64 GetMultiSelectIDCount() override { return 1; }
    QString GetMultiSelectID(qint64 Index) override { return Index == 0 ? CurrentID() : QString(); }
    QString GetFilterString() override { return QString(); }
    void SetFilterString(const QString &) override {}

    // The filter as the controls give it.
    TBadSeriesListFilter Filter() const;
    QString CurrentID() const;
    bool Loading() const { return !FThread.isNull(); }
    // Chosen letters (0: none); the fields show their names.
    void SetLetter(qint64 ID);
    void SetLetterRepeal(qint64 ID);

    void Edit();
    void Append();
    void Delete();
    void DeleteLetter();
    void CheckRepeal();
    void AutoRegister(bool ReReg);

    MemDataSet Table;
    Tp2RefElementBadSeries *Element;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *Pages = nullptr;
    QAction *ActionOpen, *ActionFind, *ActionPrint, *ActionImport, *ActionAutoReg, *ActionReReg, *ActionEdit,
        *ActionAppend, *Actiondel, *ActionDelLetter, *ActionCheckRepeal;
    QComboBox *ComboSort, *ComboRegStatus;
    DateEdit *EditLetterFrom, *EditLetterTo, *EditEntryFrom, *EditEntryTo;
    QLineEdit *EditLetter, *EditLetterRepeal, *EditGoods, *EditProducer, *EditSeria, *EditBarcode;
    QCheckBox *CheckSeriaLike, *CheckBarcodeLike;
    QLabel *LabTotal, *LabUnreg, *LabPercent, *LabNoGoods, *LabNoProducers;
    TRepoManager *RepoManager = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void EndLoad(TDBThread *t);
    void ShowCounters();
    void UpdateActions();
    void FollowGlossary();
    qint64 FLetter = 0, FLetterRepeal = 0;
    qint64 FGoods = 0, FProducer = 0;
    QString FRememberedID;
    QPointer<TDBThread> FThread;
};

// The import window's reload of every visible rejected-series window.
void ReloadBadSeriesWindows();
