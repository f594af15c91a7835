#pragma once
// The window "Поиск в справочнике забракованных серий": one in the program. Callers open it
// with their row's goods, series and producer (SearchInBadSeries) and it follows them; a row
// chosen in it is handed back to the window that asked last (ProxyOwner) through its
// reference-control interface: the goods list gets the registered goods, any other owner the
// series ID. "Точное совпадение" is kept in the workstation's settings.
#include "MemDataSet.h"
#include "SearchInBadSeriesQuery.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QLineEdit;
class TzvDBGrid;

class TSearchInBadSeriesForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSearchInBadSeriesForm(QWidget *parent = nullptr);
    ~TSearchInBadSeriesForm() override;

    // The window (made when there is none) with Owner (null: the application) as ProxyOwner.
    static TSearchInBadSeriesForm *GetSearchInBadSeriesForm(QObject *Owner = nullptr);
    static TSearchInBadSeriesForm *Instance();

    QObject *ProxyOwner() const { return FProxyOwner; }
    void SetProxyOwner(QObject *o) { FProxyOwner = o; }
    qint64 ID_GoodsThis() const { return FGoods; }
    void SetID_GoodsThis(qint64 v);
    qint64 ProducerThis() const { return FProducer; }
    void SetProducerThis(qint64 v);

    void Find();
    // The current row handed to the ProxyOwner (on every move of the user in the result; not
    // while the result is being filled). While the owner takes it, the owner's own following
    // of its current row does not search again.
    void HandBack();
    bool HandingBack() const { return FHandingBack; }
    // Shows the ProxyOwner again.
    void Return();

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLineEdit *EditSeria, *EditGoods, *EditProducer, *EditCountry, *EditPacker, *EditParam;
    QCheckBox *CheckSeriaEqual;
    DateEdit *EditDateFrom, *EditDateTo;
    QLineEdit *EditLetter, *EditLetterRepeal; // chosen from the letters book, no typing
    // The chosen letters (0: none).
    void SetLetter(qint64 ID);
    void SetLetterRepeal(qint64 ID);
    QAction *ActionFind, *ActionReturn, *ActionClose;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // A closed window is on its way out: the module forgets it at once.
    void closeEvent(QCloseEvent *e) override;

private:
    TSearchInBadSeriesCriteria Criteria() const;
    QPointer<QObject> FProxyOwner;
    qint64 FGoods = 0, FProducer = 0, FLetter = 0, FLetterRepeal = 0;
    bool FFinding = false, FHandingBack = false;
};

// The goods list's hook: (CreateIfNone, Overwrite, Series, IDProducer, IDGoods).
void SearchInBadSeriesWindow(bool CreateIfNone, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods);
