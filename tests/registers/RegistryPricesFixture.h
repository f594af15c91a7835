/*
 * Sets up tests of the price register: a database fixture with a recording user interface, a
 * helper that inserts register rows and one that builds an import workbook. Workbook turns
 * RegistrySheetRow values into a Python script, runs it and returns the file's path, and FileBytes
 * reads that file for packing. Alerts raised by the tested code are recorded in Ui and read back
 * by type through AlertTexts. SetUp puts the recording port in place and TearDown gives the former
 * one back.
 */
#pragma once
// The producer price register on a fresh database: rows, registrations and the workbook the
// state site publishes, written by openpyxl (the sheets' first two rows are a title, the third
// the headers).
#include "BadSeriesFixture.h"

#include "AppIniFile.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// One register line as the workbook holds it.
struct RegistrySheetRow
{
    // The tests fill these by position in braces, so the order of the fields matters; the
    // defaulted ones come last and can be left out.
    QString Name, Barcode, Price, RegCell, DateStart;
    QString Owner = QStringLiteral("ВЛ.-Альфа АО, Россия");
    QString MNN = QStringLiteral("мнн");
    QString RegNumber = QStringLiteral("ЛП-1");
};

class registers_RegistryPrices : public registers_BadSeries
{
protected:
    QTemporaryDir Work;
    std::shared_ptr<TRecordingUiPort> Ui = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> OldUi;

    void SetUp() override
    {
        UsePrivateProgramFolder();
        registers_BadSeries::SetUp();
        OldUi = SetUiPort(Ui);
        // The import refuses a file name it has already taken when run without the dialog, so the
        // remembered name is cleared before each test.
        GetAppIniFile()->WriteString(QStringLiteral("loadregistry"), QStringLiteral("lastfilename"), QString());
    }
    void TearDown() override
    {
        SetUiPort(OldUi);
        registers_BadSeries::TearDown();
    }

    // The price text is used twice, as the number and in the order number: "12" gives the price 12
    // and the order "П-12", by which a test can recognise the row.
    qint64 Row(const QString &barcode, const QString &dateStart, const QString &price, const Variant &regDate = Variant::null())
    {
        return Id(QStringLiteral("insert into registry_prices (name, barcode, date_start, price, reg_date, order_number) "
                                 "values ('Лек', :b, cast(:d as date), cast(:p as numeric(15,4)), :r, 'П-' || :p) returning id"),
                  {S(barcode), S(dateStart), S(price), regDate});
    }

    // The workbook with the sheets in order; Headers replaces the header row. Empty on failure.
    QString Workbook(const QString &file, const QList<QPair<QString, QList<RegistrySheetRow>>> &sheets,
                     const QStringList &headers = {})
    {
        static const QStringList standard{"МНН", "Торговое наименование лекарственного препарата",
                                          "Лекарственная форма, дозировка, упаковка (полная)",
                                          "Владелец РУ/производитель/упаковщик/Выпускающий контроль",
                                          "Коли-\nчество в потреб. упаков-\nке", "Предельная цена руб. без НДС", "№ РУ",
                                          "Дата регистрации цены\n(№ решения)", "Штрих-код (EAN13)", "Код АТХ",
                                          "Цена указана для первич. упаковки", "Дата вступления в силу"};
        // A new openpyxl workbook already has one sheet; it is removed so that the file holds just
        // the requested ones.
        QString py = QStringLiteral("import openpyxl,sys\nwb=openpyxl.Workbook(); wb.remove(wb.active)\n");
        auto lit = [](const QString &s) {
            QString t = s;
            // Backslashes are doubled first. Done later, this would also double the ones added for
            // quotes and line breaks and spoil the literal.
            t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
            t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            return QLatin1Char('\'') + t + QLatin1Char('\'');
        };
        auto list = [&](const QStringList &v) {
            QStringList q;
            for (const QString &s : v)
                q << lit(s);
            return QLatin1Char('[') + q.join(QLatin1Char(',')) + QLatin1Char(']');
        };
        for (const auto &sheet : sheets) {
            // The appended empty list still takes up a row, which puts the headers in the third.
            py += QStringLiteral("ws=wb.create_sheet(%1)\nws.append(['Реестр'])\nws.append([])\nws.append(%2)\n")
                      .arg(lit(sheet.first), list(headers.isEmpty() ? standard : headers));
            // The values must stand in the order of the standard headers, twelve in each row.
            for (const RegistrySheetRow &r : sheet.second)
                py += QStringLiteral("ws.append(%1)\n")
                          .arg(list({r.MNN, r.Name, QStringLiteral("таб. 10 мг"), r.Owner, QStringLiteral("10"), r.Price,
                                     r.RegNumber, r.RegCell, r.Barcode, QStringLiteral("N02"), QStringLiteral("Нет"),
                                     r.DateStart}));
        }
        py += QStringLiteral("wb.save(sys.argv[1])\n");
        const QString path = Work.filePath(file);
        // The path goes in as an argument and not as script text, so it needs no quoting there.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py, path}) != 0)
            return QString();
        return path;
    }
    static QByteArray FileBytes(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives empty bytes, which is also the result for the empty
        // path of a failed Workbook.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList AlertTexts(TMsgDlgType type)
    {
        QStringList out;
        for (const UiRecord &r : Ui->Records(UiRecord::PrepareHint))
            if (r.HintType == type)
                out << r.Text;
        return out;
    }
};
