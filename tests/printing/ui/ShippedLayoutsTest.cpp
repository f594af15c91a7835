// The program's shipped layouts against the print groups its windows ask for: every group named
// in the source has a variant "Основной" in src/printing/layouts, and each shipped variant prints
// through the report manager to PDF with the rows of a data set made of the fields it reads, the
// sums of its money columns and the report variables of its header.
#include "ShippedLayoutPrinting.h"

#include "DbFilesStore.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "TestDirs.h"
#include "UiPort.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kVariant = QStringLiteral("[Основной]");

QString layoutsDir() { return vex::test::SourceDir(u"/src/printing/layouts/"); }

// The groups a window names through a variable, a title, a table or its base class's constructor
// rather than on the line that sets the manager's group.
const char *const kIndirectGroups[] = {
    // TInvoicePrintingBase, by the invoice kind, and the other-forms dialog's table
    "Расходная накладная", "Приходная накладная", "Протокол согласования цен", "Реестр цен", "Лист регистрации",
    "Приложение", "Счет", "Товарный чек",
    // TInvoicesListForm and TPaymentJournalForm, their titles
    "Реестр приходных накладных", "Реестр расходных накладных", "Реестр приходных платежных документов",
    "Реестр расходных платежных документов",
    // TWayBillForm, TOutSummaryFamilyForm and the two club summaries, their constants
    "Путевой лист", "СуммарнаяВедомостьРеализацииТоваровПоПокупателям", "Ведомость реализации услуг",
    "Ведомость реализации по исходящим договорам",
    // the price-tag buffer's three prints
    "Ценники", "Стеллажные карты", "Штрихкоды",
    // the cross reports, through their base classes
    "КроссОтчетКонтрагентыИДатыВПриходныхДокументах", "КроссОтчетКонтрагентыИДатыВРасходныхДокументах",
    "КроссОтчетСкладыИДатыВПриходныхДокументах", "КроссОтчетСкладыИДатыВРасходныхДокументах",
    "КроссОтчетСкладыИОснованияВПриходныхДокументах", "КроссОтчетСкладыИОснованияВРасходныхДокументах",
    "Отчет_по_планам_закупок_поштучно", "Отчет_по_планам_выручек_поштучно", "Кроссотчет_асспланы_товары-склады",
    "Кроссотчет_асспланы_склады-асс-гр",
};

// The print groups the source names, with the file that names each: the text literals on the
// lines that set a manager's group (GroupName =, SetGroupName(, PrintGroup =) outside the printing
// and script layers that only pass a caller's group on, the indirect groups where a file spells
// them, and the reference books' list classes.
std::map<QString, QString> groupsInSource()
{
    static const QRegularExpression setter(QStringLiteral(R"(GroupName\s*=|SetGroupName\(|PrintGroup\s*=)"));
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"]+)"\))re"));
    std::map<QString, QString> groups;
    const QString src = vex::test::SourceDir(u"/src/");
    QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(src.size());
        if (rel.startsWith(u"printing/") || rel.startsWith(u"scripting/") || rel.startsWith(u"data/"))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (const char *g : kIndirectGroups)
            if (text.contains(QLatin1Char('"') + QString::fromUtf8(g) + QLatin1Char('"')))
                groups.emplace(QString::fromUtf8(g), rel);
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (!setter.match(line).hasMatch())
                continue;
            for (auto m = literal.globalMatch(line); m.hasNext();)
                groups.emplace(m.next().captured(1), rel);
        }
    }
    // A reference book's list prints under its window's class name: every class derived from
    // Tp2RefForm.
    static const QRegularExpression derived(QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))"));
    std::map<QString, QString> baseOf, fileOf;
    QDirIterator headers(src, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
        QFile f(headers.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (auto m = derived.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
            const auto d = m.next();
            baseOf[d.captured(1)] = d.captured(2);
            fileOf[d.captured(1)] = f.fileName().mid(src.size());
        }
    }
    for (const auto &[cls, base] : baseOf) {
        QString b = base;
        for (int depth = 0; depth < 10 && b != u"Tp2RefForm" && baseOf.count(b); ++depth)
            b = baseOf[b];
        if (b == u"Tp2RefForm")
            groups.emplace(cls, fileOf[cls]);
    }
    return groups;
}

QSet<QString> shippedGroups()
{
    QSet<QString> groups;
    // (the variant's brackets would read as a character class in a name filter)
    const QString tail = kVariant + QStringLiteral(".ini");
    for (const QString &f : QDir(layoutsDir()).entryList({QStringLiteral("*.ini")}, QDir::Files))
        if (f.endsWith(tail))
            groups.insert(f.left(f.size() - tail.size()));
    return groups;
}

// What one layout reads: the fields of its data bands, which of them it prints as money, and the
// report variables of its expressions.
struct LayoutReads
{
    QStringList Fields;
    QSet<QString> Money;
    QSet<QString> Summed;
    QSet<QString> Pictures; // drawn, not printed as text
    QStringList Variables; // those that always print (not chosen by an IF)
    QStringList Chosen;    // those an IF chooses between
};

LayoutReads readsOf(const QString &text)
{
    LayoutReads r;
    QString mask, type;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            mask.clear();
            type.clear();
        } else if (line.startsWith(u"MASK="))
            mask = line.mid(5);
        else if (line.startsWith(u"TYPE="))
            type = line.mid(5);
        else if (line.startsWith(u"Field=", Qt::CaseInsensitive)) {
            const QString field = line.mid(6);
            if (type == u"TQRDBIMAGE") {
                r.Pictures.insert(field);
                continue;
            }
            if (!r.Fields.contains(field))
                r.Fields << field;
            if (!mask.isEmpty())
                r.Money.insert(field);
        } else if (line.startsWith(u"EXPRESSION=")) {
            static const QRegularExpression var(QStringLiteral(R"(\b(VAR\w+))"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression sum(QStringLiteral(R"(^SUM\((\w+)\)$)"));
            QString expr = line.mid(11);
            if (const auto m = sum.match(expr); m.hasMatch())
                r.Summed.insert(m.captured(1));
            expr.remove(QRegularExpression(QStringLiteral("'[^']*'")));
            QStringList &into = expr.contains(u"IF(") ? r.Chosen : r.Variables;
            for (auto m = var.globalMatch(expr); m.hasNext();) {
                const QString v = m.next().captured(1).toUpper();
                if (!r.Variables.contains(v) && !r.Chosen.contains(v))
                    into << v;
            }
        }
    }
    return r;
}

// The text printed for a field of a row: short, so that it fits the narrowest column whole.
QString sample(int field, int row) { return QStringLiteral("ф%1р%2").arg(field).arg(row); }

// A fresh database whose file store the report manager lists variants from (as the program
// does), Russian number formats and a user interface that records what it is shown.
class printing_ShippedLayouts : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        Store = DbFilesStore::Register(db());
        OldPort = SetUiPort(std::make_shared<TRecordingUiPort>());
    }
    void TearDown() override
    {
        SetUiPort(OldPort);
        ServiceRegistry::instance().Register<IDBFilesInterface>(nullptr);
        DbTest::TearDown();
    }
    std::shared_ptr<DbFilesStore> Store;
    std::shared_ptr<IUiPort> OldPort;
};

} // namespace

// Every group a window asks for has its variant "Основной" shipped.
TEST_F(printing_ShippedLayouts, EveryPrintGroupOfTheSourceHasOne)
{
    const std::map<QString, QString> named = groupsInSource();
    const QSet<QString> shipped = shippedGroups();
    ASSERT_GT(named.size(), 100u) << "the scan of the source found the print groups";
    for (const char *g : kIndirectGroups)
        EXPECT_TRUE(named.count(QString::fromUtf8(g))) << g << " is no longer spelled in the source";
    for (const auto &[group, file] : named) {
        SCOPED_TRACE(group.toStdString() + " in " + file.toStdString());
        EXPECT_TRUE(shipped.contains(group)) << "no shipped layout " << (group + kVariant).toStdString();
    }
}

// Each shipped layout, offered by the report manager for its group on a fresh database (its file
// store empty, the variant from the program's layout folder) and printed to PDF: every
// field it reads shows the rows' values, every money column its total over the rows, and every
// header variable its value.
TEST_F(printing_ShippedLayouts, EachPrintsTheRowsTotalsAndHeaderOfItsGroup)
{
    const QStringList groups = [] {
        QStringList g = shippedGroups().values();
        g.sort();
        return g;
    }();
    ASSERT_GT(groups.size(), 60);
    for (const QString &group : groups) {
        SCOPED_TRACE(group.toStdString());
        QFile f(layoutsDir() + group + kVariant + QStringLiteral(".ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const LayoutReads reads = readsOf(QString::fromUtf8(f.readAll()));

        MemDataSet rows;
        for (const QString &field : reads.Fields) {
            Field *fd = rows.CreateField(field, reads.Money.contains(field) ? ftCurrency : ftString, 40);
            fd->Currency = reads.Money.contains(field);
        }
        for (const QString &picture : reads.Pictures)
            rows.CreateField(picture, ftBlob, 0);
        if (rows.FieldCount() == 0) // a form of header lines only (a receipt order) over its caller's rows
            rows.CreateField(QStringLiteral("ID"), ftLargeint, 0);
        rows.CreateDataSet();
        for (int row = 1; row <= 2; ++row) {
            rows.Append();
            for (int i = 0; i < reads.Fields.size(); ++i) {
                Field *fd = rows.FieldByName(reads.Fields[i]);
                if (fd->Currency)
                    fd->SetValue(Variant(double(i) + row * 0.25));
                else
                    fd->SetAsString(sample(i, row));
            }
            rows.Post();
        }

        ShippedLayoutPrinting printing({group + kVariant});
        ASSERT_TRUE(printing.Ready);
        TRepoManager manager;
        manager.GroupName = group;
        manager.SetDataSet(&rows);
        for (int i = 0; i < reads.Variables.size(); ++i)
            manager.SetVariable(reads.Variables[i], Variant(QStringLiteral("п%1к").arg(i)));
        for (const QString &v : reads.Chosen)
            manager.SetVariable(v, Variant(QStringLiteral("в") + v));
        manager.SetVariable(QStringLiteral("IsOutInvoice"), Variant(true));
        const TRepoExecuteResult result = manager.Execute(0);
        ASSERT_EQ(result.status, TRepoExecuteResult::Done) << result.Text.toStdString();
        EXPECT_EQ(printing.Group, group);
        EXPECT_EQ(printing.Offered, QStringList{QStringLiteral("Основной")});

        const QString text = printing.Text();
        if (reads.Fields.isEmpty() && reads.Variables.isEmpty())
            continue; // pictures only
        ASSERT_FALSE(text.isEmpty());
        for (int i = 0; i < reads.Fields.size(); ++i) {
            const QString &field = reads.Fields[i];
            if (reads.Money.contains(field)) {
                EXPECT_TRUE(text.contains(QString::number(i) + QStringLiteral(",25"))) << field.toStdString() << " in: " << text.toStdString();
                // a layout that totals its money totals every sum among its columns
                if (!reads.Summed.isEmpty() && field.contains(u"SUMM", Qt::CaseInsensitive))
                    EXPECT_TRUE(reads.Summed.contains(field)) << field.toStdString() << " is not totalled";
                if (reads.Summed.contains(field)) {
                    EXPECT_TRUE(text.contains(QString::number(2 * i) + QStringLiteral(",75"))) << "the total of " << field.toStdString();
                }
            } else {
                for (int row = 1; row <= 2; ++row)
                    EXPECT_TRUE(text.contains(sample(i, row))) << field.toStdString() << " in: " << text.toStdString();
            }
        }
        for (int i = 0; i < reads.Variables.size(); ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("п%1к").arg(i))) << reads.Variables[i].toStdString() << " in: " << text.toStdString();
        if (!reads.Chosen.isEmpty()) { // an outgoing document: the IF takes its first branch
            EXPECT_TRUE(text.contains(QStringLiteral("вVARNAME_STORAGE")) || text.contains(QStringLiteral("вVARNUMBER_FACT"))) << text.toStdString();
        }
    }
}
