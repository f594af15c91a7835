#pragma once
// "Спецификации": finished products on the left (GridMain), the composition of the current one
// on the right (GridDetail). The focused grid decides which table edit, add and delete work on;
// the three actions need "REF:SPEC:EDIT". The dialogs come back with a warning until their
// input can be saved (rules in ProductSpecs.h). "Печать" runs the report manager's group
// "Спецификации" with the headers and the current header's rows. The left grid's width is kept
// under "splitter" of the section TSpecForm.
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QDialog;
class QLabel;
class QSplitter;
class QToolButton;
class TzvDBGrid;

class TSpecForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSpecForm(QWidget *parent = nullptr);
    ~TSpecForm() override;

    void OpenHeaders(qint64 ID);
    void OpenRows(qint64 ID);
    void EditExecute(bool Insert);
    void DeleteExecute();
    void Print();

    // Runs a dialog modally; true on "Принять". Tests replace it.
    std::function<bool(QDialog &)> ExecDialog;

    MemDataSet Headers, Rows;
    TzvDBGrid *GridMain = nullptr, *GridDetail = nullptr;
    QSplitter *Splitter = nullptr;
    QLabel *LabelMain = nullptr, *LabelDetail = nullptr;
    QAction *ActionEdit = nullptr, *ActionInsert = nullptr, *ActionDelete = nullptr;
    QToolButton *BtnPrint = nullptr;

private:
    DataSource *FHeadersSource = nullptr, *FRowsSource = nullptr;
    TzvDBGrid *focusedGrid() const;
    void editHeader(bool Insert);
    void editRow(bool Insert);
};
