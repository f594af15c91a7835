/*
 * Finds the goods record that matches a row being registered and returns its ID in FBrakCODE. The
 * caller sets the search table and the row's name, producer, country and price, then calls Run(),
 * which searches at once if the search field has text. Find() fills Query and remembers the
 * pattern in FParam; Accept() compares that pattern with the present text to decide between taking
 * the current row and searching again. Enter in the search field, the OK button and a double click
 * all go through Accept().
 */
#include "FindCodeInBrakUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "MOLSRegistration.h"
#include "MOLSWidgets.h"
#include "zvDBGridControl.h"
#include "zvStringUtils.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Empty by default, so Run() shows the real dialog; when set, its return value stands as the
// dialog's result.
std::function<int(TFindCodeInBrakForm *)> TFindCodeInBrakForm::ExecHook;

namespace {

const TMolsColumns MolsFindColumns = {
    {"NAME", "Наименование"}, {"FORM", "Форма выпуска"}, {"DOSAGE", "Дозировка"}, {"PLACE_CAP", "Упаковка"},
    {"PACK", "Полная упаковка"}, {"MNN", "МНН"}, {"NAME_PRODUCER", "Производитель"}, {"NAME_COUNTRY", "Страна-производитель"},
    {"PRICE", "Зарег.цена"}, {"NAME_CURRENCY", "Валюта"}, {"ID", "Код"}};

} // namespace

TFindCodeInBrakForm::TFindCodeInBrakForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindCodeInBrakForm"));
    setWindowTitle(QStringLiteral("Поиск:"));
    setMinimumHeight(350);
    auto *l = new QVBoxLayout(this);
    // Makes a read-only box for a value of the source row; a plain text box lets the user select
    // and copy part of it.
    auto memo = [this, l](const char *name) {
        auto *m = new QPlainTextEdit(this);
        m->setObjectName(QLatin1String(name));
        m->setReadOnly(true);
        m->setMaximumHeight(40);
        l->addWidget(m);
        return m;
    };
    stName = memo("stName");
    stProducername = memo("stProducername");
    stCountryName = memo("stCountryName");
    stCena = memo("stCena");
    stCena->setToolTip(QStringLiteral("Цена"));
    auto *row = new QHBoxLayout();
    l->addLayout(row);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setToolTip(QStringLiteral("Шаблон для поиска\nЕсли выделить часть текста и нажать ENTER,\nто будет поиск по "
                                        "выделенному.\nМожно использовать символ % вместо пробелов \nкак шаблон для любого \n"
                                        "вхождения в строку."));
    row->addWidget(EditName, 1);
    BtnCopy = new QPushButton(QStringLiteral("копия"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setToolTip(QStringLiteral("Нажми, чтобы содержимое поля слева\nпопало в содержимое поля ниже"));
    row->addWidget(BtnCopy);
    SpeedButtonFind = new QPushButton(QStringLiteral("поиск"), this);
    SpeedButtonFind->setObjectName(QStringLiteral("SpeedButtonFind"));
    SpeedButtonFind->setToolTip(QStringLiteral("Искать все, что подходит\n(можно нажать также ENTER)"));
    SpeedButtonFind->setAutoDefault(false);
    row->addWidget(SpeedButtonFind);
    Grid = MolsGrid(this, MolsFindColumns, 250, 80, &FDS);
    l->addWidget(Grid, 1);
    auto *buttons = new QHBoxLayout();
    l->addLayout(buttons);
    const QList<QPushButton *> b = MolsButtonRow(
        this, buttons,
        {{"BtnOk", QStringLiteral("Ok (Enter)")}, {"BtnStop", QStringLiteral("СТОП")}, {"BtnSkip", QStringLiteral("Пропуск (ESC)")}});
    BtnOk = b[0];
    BtnStop = b[1];
    BtnSkip = b[2];
    connect(SpeedButtonFind, &QPushButton::clicked, this, &TFindCodeInBrakForm::Find);
    connect(EditName, &QLineEdit::returnPressed, this, &TFindCodeInBrakForm::Accept);
    connect(BtnOk, &QPushButton::clicked, this, &TFindCodeInBrakForm::Accept);
    connect(BtnStop, &QPushButton::clicked, this, [this] { done(2); });
    connect(BtnSkip, &QPushButton::clicked, this, [this] { done(5); });
    // Puts the full goods name in place of the stem and selects it, so typing replaces it at once.
    connect(BtnCopy, &QPushButton::clicked, this, [this] {
        EditName->setText(FTovName);
        EditName->selectAll();
        EditName->setFocus();
    });
    Grid->OnDblClick = [this] { Accept(); };
    resize(800, 450);
}

// Query is a member and is destroyed before the base class deletes the child widgets, so the
// grid's data source must let go of it first.
TFindCodeInBrakForm::~TFindCodeInBrakForm() { FDS->SetDataSet(nullptr); }

// The full name is kept for the copy button, while the search field starts with the shorter stem,
// which can match more records.
void TFindCodeInBrakForm::SetTovName(const QString &v)
{
    FTovName = v;
    stName->setPlainText(v);
    stName->setToolTip(v);
    EditName->setText(FindCodeStem(v));
    EditName->selectAll();
}
void TFindCodeInBrakForm::SetProducerName(const QString &v)
{
    FProducerName = v;
    stProducername->setPlainText(v);
}
void TFindCodeInBrakForm::SetCountryname(const QString &v) { stCountryName->setPlainText(v); }
void TFindCodeInBrakForm::SetTovarCena(const QString &v) { stCena->setPlainText(v); }

// The name is joined into the SQL text, where a parameter cannot stand, so anything but the one
// known table raises an Exception. Call this before the first Find(). The old rows and the cached
// FSQL are dropped, and the next search builds its query anew.
void TFindCodeInBrakForm::SetStatTableName(const QString &v)
{
    if (v.compare(QLatin1String("stat_ext_book"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Недопустимая таблица поиска: ") + v);
    FStatTableName = v;
    FDS->SetDataSet(nullptr);
    Query.Close();
    FSQL.clear();
}

void TFindCodeInBrakForm::Find()
{
    // The grid is detached while the rows are replaced and gets Query back after the read.
    FDS->SetDataSet(nullptr);
    Query.Close();
    if (FSQL.isEmpty())
        FSQL = QStringLiteral("select * from ") + FStatTableName + QStringLiteral(" where upper(name) like :name");
    // Upper case on both sides makes the match ignore case: "Аспирин" becomes "%АСПИРИН%". An
    // empty field gives "%%", which matches any name that is not null.
    FParam = (QLatin1Char('%') + EditName->text() + QLatin1Char('%')).toUpper();
    MolsWithWaitCursor([this] { DMReadQuery(&Query, FSQL + QStringLiteral(" order by name"), {Variant(FParam)}); });
    FDS->SetDataSet(&Query);
    PositionRecord pr;
    // Puts the cursor on the first row whose producer begins with the first word of the source
    // producer: for "Завод Север" it looks for "ЗАВОД". An empty producer skips the scan.
    GetWord(FProducerName, pr, QStringLiteral(" \t\r\n"));
    const QString first = pr.Text.toUpper();
    Query.First();
    if (!first.isEmpty())
        for (; !Query.Eof(); Query.Next())
            if (Query.FieldByName(QStringLiteral("NAME_PRODUCER"))->AsString().toUpper().startsWith(first))
                break;
    // With no such producer the scan has run off the end, so the cursor returns to the first row.
    if (Query.Eof())
        Query.First();
}

// The pattern must be built exactly as in Find(), or the comparison would never succeed and a row
// could not be accepted. After a fresh search the dialog stays open with the focus in the grid, so
// the user sees the new rows before confirming one.
void TFindCodeInBrakForm::Accept()
{
    const QString now = (QLatin1Char('%') + EditName->text() + QLatin1Char('%')).toUpper();
    if (Query.Active() && !Query.IsEmpty() && FParam == now) {
        FBrakCODE = Query.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        done(1);
        return;
    }
    Find();
    Grid->setFocus();
}

int TFindCodeInBrakForm::Run()
{
    // Clears the answer of an earlier run; only Accept() sets it again.
    FBrakCODE = 0;
    if (!EditName->text().isEmpty())
        Find();
    return ExecHook ? ExecHook(this) : exec();
}
