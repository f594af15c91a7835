#include "ReserveJournalAnalysis.h"
#include "ReserveJournal.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unordered_set>

const char *const ReserveStoredRowSQL =
    "select r.quantity, r.quantity_dnmr, r.price from out_invoices_rows r "
    "join out_invoices o on o.id = r.id_out_invoices where r.id = :id";
const char *const ReserveStoredRowUserSQL =
    "select r.quantity, r.quantity_dnmr, r.price from out_invoices_rows r "
    "join out_invoices o on o.id = r.id_out_invoices where r.id = :id and o.id_db_users_create = :id_user";
const char *const ReserveDayRowsSQL =
    "select o.id, o.id_storage, o.time_doc, o.number_doc, o.discount_percent, r.id as id_row, r.quantity, "
    "r.quantity_dnmr, r.price, r.id_goods, g.name, r.id_in_invoices_rows, ir.id_cards, c.seria "
    "from out_invoices o join out_invoices_rows r on r.id_out_invoices = o.id "
    "left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows left join cards c on c.id = ir.id_cards "
    "left join goods g on g.id = r.id_goods left join doc_reasons d on d.id = o.id_doc_reasons "
    "where o.date_doc = :date_doc and o.id_storage = :id_storage and (:cash_only = 0 or d.is_cash_reason = 1) "
    "and (:id_user = 0 or o.id_db_users = :id_user) order by o.id, r.id";

namespace {

std::optional<qint64> int64Of(const QString &s)
{
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<int> intOf(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> floatOf(const QString &s)
{
    bool ok = false;
    const double v = QString(s.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<Currency> moneyOf(const QString &s)
{
    const std::optional<double> v = floatOf(s);
    if (!v || std::abs(*v) > 9e14)
        return std::nullopt;
    return Currency::fromDouble(*v);
}

QString fractionText(const std::optional<qint64> &n, const std::optional<int> &d)
{
    if (!n)
        return QString();
    TRational r{*n, d.value_or(1)};
    return RationalToString(r, false);
}

// price × n/d at four decimals, half away from zero.
Currency rowSum(const std::optional<Currency> &price, const std::optional<qint64> &n, const std::optional<int> &d)
{
    if (!price || !n)
        return Currency();
    const __int128 den = d && *d != 0 ? *d : 1;
    const __int128 num = __int128(price->raw()) * *n;
    __int128 q = num / den;
    const __int128 rest = num % den;
    if (rest != 0 && (rest < 0 ? -rest : rest) * 2 >= (den < 0 ? -den : den))
        q += (num < 0) != (den < 0) ? -1 : 1;
    return Currency::fromRaw(qint64(q));
}

bool trueWord(const QString &s)
{
    const QString t = s.trimmed();
    if (t == QLatin1String("1"))
        return true;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("-1");
}

void fillLine(TReserveAnalysisRow &r, const QStringList &f)
{
    auto at = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
    const int n = f.size();
    r.RegDt = at(0);
    if (n > 1) r.IdStorage = int64Of(at(1));
    if (n > 2) r.IdInvoice = int64Of(at(2));
    if (n > 3) r.NumDoc = intOf(at(3));
    if (n > 4) r.DiscountPercInv = floatOf(at(4));
    if (n > 5) r.Id = int64Of(at(5));
    if (n > 6) r.Code = at(6).left(20);
    if (n > 7) r.Amount = int64Of(at(7));
    if (n > 8) r.AmountDnmr = intOf(at(8));
    if (n > 9) r.Price = moneyOf(at(9));
    if (n > 10) r.Name = at(10).left(200);
    if (n > 11) r.DiscountPerc = floatOf(at(11));
    if (n > 12) r.Card = int64Of(at(12));
    if (n > 13) r.Seria = at(13).left(50);
    if (n > 14) r.IdInoutRows = int64Of(at(14));
    if (n > 15) r.InvoiceType = trueWord(at(15)) ? QStringLiteral("+") : QStringLiteral("-");
    if (n > 16) r.Mark = at(16).left(200);
}

qint64 int64Or(const Variant &v, qint64 def) { return v.isNullOrEmpty() ? def : v.toInt64(); }
Currency moneyOr0(const Variant &v) { return v.isNullOrEmpty() ? Currency() : v.toCurrency(); }

} // namespace

QString TReserveAnalysisRow::AmountString() const { return fractionText(Amount, AmountDnmr); }
QString TReserveAnalysisRow::Amount1String() const { return fractionText(Amount1, Amount1Dnmr); }

bool TReserveAnalysisRow::Differs() const
{
    if (Price.value_or(Currency()) != Price1.value_or(Currency()))
        return true;
    const TRational a{Amount.value_or(0), AmountDnmr.value_or(1) ? AmountDnmr.value_or(1) : 1};
    const TRational b{Amount1.value_or(0), Amount1Dnmr.value_or(1) ? Amount1Dnmr.value_or(1) : 1};
    // as fractions: a/b = c/d when a·d = c·b
    return __int128(a.Numerator) * b.Denominator != __int128(b.Numerator) * a.Denominator;
}

QString ReserveJournalFolder() { return QFileInfo(ReserveJournalFileName()).absolutePath(); }

QStringList ReserveJournalDays()
{
    QStringList days;
    const QFileInfoList files = QDir(ReserveJournalFolder()).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files)
        days.prepend(f.completeBaseName());
    return days;
}

DateTime ReserveJournalDayDate(const QString &Day)
{
    DateTime d = 0;
    if (Day.size() < 10 || !dt::TryEncodeDate(Day.mid(0, 4).toInt(), Day.mid(5, 2).toInt(), Day.mid(8, 2).toInt(), d))
        return 0;
    return d;
}

void TReserveJournalAnalysis::ReadFile(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + QDir::toNativeSeparators(Path) + QStringLiteral(": ")
                        + file.errorString());
    const QString text = Codepage::fromAnsi(file.readAll());
    Rows.clear();
    bool header = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (header) {
            header = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        TReserveAnalysisRow r;
        fillLine(r, line.toString().split(QLatin1Char('\t')));
        Rows.push_back(std::move(r));
    }
}

void TReserveJournalAnalysis::Compare(DateTime Date, const TReserveAnalysisOptions &Options, fb::Database *Db)
{
    fb::WorkScope scope(Db, false);
    fb::Statement one(nullptr, scope.transaction());
    one.SetSQL(QString::fromLatin1(Options.UserID ? ReserveStoredRowUserSQL : ReserveStoredRowSQL));
    std::unordered_set<qint64> ids;
    int n = 0;
    for (TReserveAnalysisRow &r : Rows) {
        if (Stopped && ++n % 256 == 0 && Stopped())
            throw EAbort(QString());
        if (!r.Id || *r.Id == 0)
            continue;
        ids.insert(*r.Id);
        one.SetParam(QStringLiteral("ID"), Variant(*r.Id));
        if (Options.UserID)
            one.SetParam(QStringLiteral("ID_USER"), Variant(Options.UserID));
        one.Execute();
        if (!one.Eof()) {
            r.Amount1 = int64Or(one.Value(0), 0);
            r.Amount1Dnmr = int(int64Or(one.Value(1), 1));
            r.Price1 = moneyOr0(one.Value(2));
        }
        one.Close();
    }
    fb::Statement day(nullptr, scope.transaction());
    day.SetSQL(QString::fromLatin1(ReserveDayRowsSQL));
    day.SetParam(QStringLiteral("DATE_DOC"), Variant::fromDateTime(std::floor(Date)));
    day.SetParam(QStringLiteral("ID_STORAGE"), Variant(Options.Storage));
    day.SetParam(QStringLiteral("CASH_ONLY"), Variant(Options.CashReasonsOnly ? 1 : 0));
    day.SetParam(QStringLiteral("ID_USER"), Variant(Options.UserID));
    auto opt64 = [](const Variant &v) { return v.isNullOrEmpty() ? std::nullopt : std::optional<qint64>(v.toInt64()); };
    for (day.Execute(); !day.Eof(); day.Next()) {
        const qint64 id = int64Or(day.Value(5), 0);
        if (!ids.insert(id).second)
            continue;
        TReserveAnalysisRow r;
        const Variant time = day.Value(2);
        r.RegDt = time.isNullOrEmpty() ? QString() : dt::ToQDateTime(time.toDouble()).toString(QStringLiteral("hh:mm:ss"));
        r.IdInvoice = opt64(day.Value(0));
        r.IdStorage = opt64(day.Value(1));
        if (!day.Value(3).isNullOrEmpty())
            r.NumDoc = int(day.Value(3).toInt64());
        if (!day.Value(4).isNullOrEmpty())
            r.DiscountPercInv = day.Value(4).toDouble();
        r.Id = id;
        r.Amount1 = int64Or(day.Value(6), 0);
        r.Amount1Dnmr = int(int64Or(day.Value(7), 1));
        r.Price1 = moneyOr0(day.Value(8));
        r.Code = day.Value(9).isNullOrEmpty() ? QString() : QString::number(day.Value(9).toInt64());
        r.Name = day.Value(10).isNullOrEmpty() ? QString() : day.Value(10).toString();
        r.IdInoutRows = opt64(day.Value(11));
        r.Card = opt64(day.Value(12));
        r.Seria = day.Value(13).isNullOrEmpty() ? QString() : day.Value(13).toString();
        Rows.push_back(std::move(r));
    }
    day.Close();
    Compared = true;
}

void TReserveJournalAnalysis::ComputeTotals()
{
    InJournal = InBase = Difference = Currency();
    for (const TReserveAnalysisRow &r : Rows) {
        InJournal += rowSum(r.Price, r.Amount, r.AmountDnmr);
        InBase += rowSum(r.Price1, r.Amount1, r.Amount1Dnmr);
    }
    Difference = Compared ? InJournal - InBase : Currency();
}

bool TReserveJournalAnalysis::Load(const QString &Day, const TReserveAnalysisOptions &Options, fb::Database *Db)
{
    Rows.clear();
    Compared = false;
    static const QRegularExpression dayName(QStringLiteral("^[^/\\\\]+$"));
    const QString path = ReserveJournalFolder() + QLatin1Char('/') + Day + QStringLiteral(".txt");
    if (!dayName.match(Day).hasMatch() || Day.contains(QLatin1String("..")) || !QFileInfo(path).isFile()) {
        CreateHintW(QStringLiteral("Не могу найти файл ") + QDir::toNativeSeparators(path));
        ComputeTotals();
        return false;
    }
    ReadFile(path);
    if (Options.Compare)
        Compare(ReserveJournalDayDate(Day), Options, Db);
    ComputeTotals();
    return true;
}
