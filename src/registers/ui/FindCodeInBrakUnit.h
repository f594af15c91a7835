#pragma once
// The search dialog over the service's goods list ("Поиск:"): the goods name, producer, country
// and price of the row being registered, a search field started with the name's stem, the rows
// whose upper NAME is like "%" + field + "%". Its answers: OK (1) with FBrakCODE, Ignore (5)
// from "Пропуск (ESC)", Cancel (2) from "СТОП". Enter accepts the current row only when the
// rows shown belong to the current text; otherwise it searches again.
#include "MemDataSet.h"

#include <QDialog>
#include <functional>

class DataSource;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TzvDBGrid;

class TFindCodeInBrakForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFindCodeInBrakForm(QWidget *parent = nullptr);
    ~TFindCodeInBrakForm() override;

    void SetTovName(const QString &v);
    void SetProducerName(const QString &v);
    void SetCountryname(const QString &v);
    void SetTovarCena(const QString &v);
    // The table searched; only the service's goods list is accepted.
    void SetStatTableName(const QString &v);
    qint64 FBrakCODE = 0;

    MemDataSet Query;
    QPlainTextEdit *stName = nullptr, *stProducername = nullptr, *stCountryName = nullptr, *stCena = nullptr;
    QLineEdit *EditName = nullptr;
    QPushButton *BtnCopy = nullptr, *SpeedButtonFind = nullptr, *BtnOk = nullptr, *BtnStop = nullptr, *BtnSkip = nullptr;
    TzvDBGrid *Grid = nullptr;

    void Find();
    void Accept();
    // How the dialog is shown modally (tests answer here).
    static std::function<int(TFindCodeInBrakForm *)> ExecHook;
    int Run();

private:
    QString FTovName, FProducerName, FStatTableName, FSQL, FParam;
    DataSource *FDS = nullptr;
};
