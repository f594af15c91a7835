#pragma once
// The list-with-rows shape of a reference list whose records have rows of their own (the
// element's detail table): below a vertical splitter, the grid GridDetail of the current
// record's rows, optionally under a caption panel PanelDetail. While GridDetail has the focus
// the list's "Добавить", "Изменить" and "Удалить" act on the rows:
// - Add: with a current record, its ID goes to the element, the row values are cleared and the
//   detail insert dialog runs (the new row points at the record); the rows are reloaded;
// - Update: with a current record; without rows it adds; else the detail update dialog of the
//   current row runs and the rows are reloaded, staying on the row;
// - Delete: with a current record and row, the row is deleted at once (no question) and the
//   list is refreshed.
// The height of the lower part is kept in the local settings (section = the form's class, the
// given key), never below 20; it is restored on creation and written on destruction.
#include "zvRefElementUnit.h"

#include <QObject>
#include <QString>

class QLabel;
class QSplitter;
class QWidget;
class Tp2RefForm;
class TzvDBGrid;

class TRefDetailRows : public QObject
{
    Q_OBJECT
public:
    // Above: a widget shown above the list's grid in the upper part (null: none). Caption: the
    // caption of PanelDetail (empty: the grid without a panel).
    TRefDetailRows(Tp2RefForm *Form, const QString &SplitterKey, const QString &Caption, int DefaultHeight, QWidget *Above = nullptr);
    ~TRefDetailRows() override;

    // The rows of the current record opened after the list's first open (TableAfterOpen).
    void OpenRows();
    bool Focused() const;
    QString CurrentID() const;
    bool Find(const QString &ID);
    void Add();
    void Update();
    void Delete();
    // The whole list again.
    void Refresh();

    QSplitter *Splitter = nullptr;
    QWidget *PanelDetail = nullptr;
    QLabel *LabelDetail = nullptr;
    TzvDBGrid *GridDetail = nullptr;

private:
    Tp2RefForm *FForm;
    QString FSection; // the form's class, taken while the form is whole
    QString FKey;
    bool hasRecord() const;
    void reloadRows(const QString &ID);
};

// The rows side of such a list as its element sees it (IzvRefControlInterfaceDetail). The form
// still names its element class itself (GetElementClassName of both of its interfaces).
class TRefDetailRowsControl : public IzvRefControlInterfaceDetail
{
public:
    QString GetIDdetail() override { return Rows->CurrentID(); }
    void SetIDdetail(const QString &Value) override { Rows->Find(Value); }
    qint64 GetIDIntDetail() override { return Rows->CurrentID().toLongLong(); }
    void SetIDIntDetail(qint64 Value) override { Rows->Find(QString::number(Value)); }
    void OpenDetail() override { Rows->Refresh(); }
    bool FindRecdetail(const QString &ID) override { return Rows->Find(ID); }
    void CheckSetIDEventDetail() override {}

    TRefDetailRows *Rows = nullptr;
};
