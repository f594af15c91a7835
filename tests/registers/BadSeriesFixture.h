/*
 * Gives each test a connected data module on the database that DbTest prepares, plus helpers to
 * fill and read the register. Set-up puts the process-wide formats and user details in place
 * before the module connects. The builders insert through db() and mostly return the new id, which
 * the next builder takes: a letter's id goes into a series, and the series' id with a goods id
 * into a registration. Rows and Find read through the data module instead, so they need it alive.
 * Expected matches are written with Hit in the same text form that Find returns.
 */
#pragma once
// A data module on a fresh database with a small rejected-series register: builders for
// letters, series, registrations, goods and lots, and the one-line readers the tests compare.
#include "DM.h"

#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

#include "QStringPrinter.h"

class registers_BadSeries : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps below use path() and connect to the
        // database.
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        // The user object is shared by the process, so whatever an earlier test left is cleared
        // before the new values go in. They are all set before the module is created and
        // connected.
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
    }
    void TearDown() override
    {
        // Reverse order of set-up: the data module goes before the base class tears down the
        // database it is connected to. After ResetDM the pointer is already null and this reset
        // does nothing.
        FDM.reset();
        UserProgram()->Clear();
        DbTest::TearDown();
    }
    // Borrowed pointer; the fixture keeps ownership. It is null after ResetDM, and Rows and Find
    // must not be called from then on.
    TDM *dm() { return FDM.get(); }
    // Detaches the data module (before reading the file with isql-fb).
    void ResetDM() { FDM.reset(); }

    // Short wrappers that let one parameter list mix null, integer and text values.
    static Variant N() { return Variant::null(); }
    static Variant V(qint64 v) { return Variant(v); }
    static Variant S(const QString &s) { return Variant(s); }

    Variant Exec(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, db()); }
    // For statements that yield one number, such as "insert ... returning id".
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    // Every row of a select, its columns joined by "|" (Null as "null").
    QStringList Rows(const QString &sql, const fb::VarArr &params = {})
    {
        MemDataSet ds;
        FDM->ReadQuery(&ds, sql, params);
        QStringList out;
        // A select without rows gives an empty list. A row holding 1, Null and an empty text
        // becomes "1|null|", so Null and empty stay distinct.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cols;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cols << (ds.Fields(i)->IsNull() ? QStringLiteral("null") : ds.Fields(i)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // The one date, in yyyy-mm-dd form, fills both date_doc and date_reg, because :d is used twice
    // in the statement and bound once.
    qint64 Letter(const QString &date, const QString &name = QStringLiteral("Письмо"))
    {
        return Id(QStringLiteral("insert into bad_s_letters (name, date_doc, date_reg) values (:n, cast(:d as date), "
                                 "cast(:d as date)) returning id"),
                  {S(name), S(date)});
    }
    // The letter argument is an id from Letter(). The param text is the same for every series
    // built here.
    qint64 Series(qint64 letter, const QString &name, const QString &seria, const Variant &barcode = Variant::null())
    {
        return Id(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria, barcode, param) "
                                 "values (:l, :n, :s, :b, 'Несоответствие') returning id"),
                  {V(letter), S(name), S(seria), barcode});
    }
    void Reg(qint64 series, qint64 goods, const Variant &producer = Variant::null())
    {
        Exec(QStringLiteral("insert into bad_series_reg (id_bad_series, id_goods, id_producers) values (:s, :g, :p)"),
             {V(series), V(goods), producer});
    }
    qint64 Producer(const QString &name, const Variant &country = Variant::null())
    {
        return Id(QStringLiteral("insert into producers (name, id_countries) values (:n, :c) returning id"),
                  {S(name), country});
    }
    // Group and producer are Variants rather than numbers so that a test can leave either one
    // Null.
    qint64 Goods(const QString &name, const Variant &group = Variant::null(), const Variant &producer = Variant::null())
    {
        return Id(QStringLiteral("insert into goods (name, id_group_bad_series, id_producers) values (:n, :g, :p) "
                                 "returning id"),
                  {S(name), group, producer});
    }
    qint64 Card(qint64 goods, const QString &seria)
    {
        return Id(QStringLiteral("insert into cards (id_goods, seria) values (:g, :s) returning id"), {V(goods), S(seria)});
    }
    void SetDbVar(const QString &column, const Variant &value)
    {
        // A column name cannot be a bound parameter, so it is put into the text while the value is
        // bound. There is no where clause: every row of db_vars is updated.
        Exec(QStringLiteral("update db_vars set %1 = :v").arg(column), {value});
    }
    // The match as "type|series ID|type name" (Null as "null").
    QString Find(const Variant &goods, const Variant &producer, const Variant &seria, const Variant &name = Variant::null(),
                 const Variant &barcode = Variant::null(), const Variant &gtin = Variant::null())
    {
        // The order of these three columns must stay the same as in Hit, or no expected match
        // would compare equal.
        const QStringList rows = Rows(QStringLiteral("select result_isbadseria, result_id_bad_series, result_typename "
                                                     "from find_in_bad_series(:id_goods,:id_producer,:seria,:name,"
                                                     ":barcode,:gtin)"),
                                      {goods, producer, seria, name, barcode, gtin});
        // Any row count other than one becomes a text such as "rows: 0", which no Hit result
        // equals, so the failed comparison shows the count.
        return rows.size() == 1 ? rows.front() : QStringLiteral("rows: %1").arg(rows.size());
    }
    // Builds the expected side for Find: type 7, series 12 and name "X" give "7|12|X".
    static QString Hit(int type, qint64 series, const QString &typeName)
    {
        return QStringLiteral("%1|%2|%3").arg(type).arg(series).arg(typeName);
    }

private:
    std::unique_ptr<TDM> FDM;
};
