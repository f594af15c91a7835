#include "MultiPrice.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "LogFileUnit.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

const QString kPreqField = QStringLiteral("PREQ_FLD");

QString IdList(const std::vector<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The buffer's fields before the order columns.
FieldDefs BufferBaseDefs()
{
    FieldDefs d;
    d.Add(QStringLiteral("ID"), ftLargeint);
    d.Add(QStringLiteral("ID_PRICES_HEADERS"), ftLargeint);
    d.Add(QStringLiteral("ID_ORGS"), ftLargeint);
    d.Add(QStringLiteral("NAME_ORG"), ftWideString, 500);
    d.Add(QStringLiteral("NAME"), ftWideString, 1000);
    d.Add(QStringLiteral("NAME_PRODUCER"), ftWideString, 1000);
    d.Add(QStringLiteral("NAME_COUNTRY"), ftWideString, 1000);
    d.Add(QStringLiteral("SHELF_LIFE"), ftDate);
    d.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    d.Add(QStringLiteral("PRICE"), ftCurrency);
    return d;
}

} // namespace

QString MultiPriceFilterValue(const QString &text)
{
    QString t = text.left(200).trimmed().toUpper();
    t.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("%"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QString BuildMultiPriceSQL(const TMultiPriceSettings &s)
{
    QString sql = QStringLiteral(
        "select pr.id, pr.id_prices_headers, ph.id_orgs, o.name as name_org, ph.code as code_header, "
        "pr.name_idx, coalesce(g.name, pr.name_original) as name, pr.name_original, "
        "pr.name_producer_original as name_producer, pr.name_country_original as name_country, "
        "pr.price, pr.price_discount, pr.shelf_life, pr.id_goods, pr.code, "
        "g.mnn as mnn, upper(g.mnn) as mnn_upper, cast(null as varchar(1000)) as mnn_rp, "
        "cast(null as varchar(1000)) as mnn_rp_upper, pr.mnn as mnn_p, upper(pr.mnn) as mnn_p_upper, "
        "coalesce(g.formpos, pr.formpos) as formpos, rr.balance, rr.balance_dnmr, "
        "(select first 1 nullif(gr.price_current, 0) from goods_registries gr "
        "   where gr.id_goods = pr.id_goods and gr.id_storage is null) as price_current "
        "from prices_rows pr "
        "join prices_headers ph on ph.id = pr.id_prices_headers "
        "join orgs o on o.id = ph.id_orgs "
        "left join goods g on g.id = pr.id_goods "
        "left join prices_rows_registries rr on rr.id = pr.id "
        "where ph.can_use = 1");
    if (!s.CheckedHeaders.empty())
        sql += QStringLiteral(" and ph.id in (") + IdList(s.CheckedHeaders) + QLatin1Char(')');
    if (!s.FilterName.trimmed().isEmpty())
        sql += QStringLiteral(" and upper(coalesce(g.name, pr.name_original)) like cast(:FILTER_NAME as varchar(202))");
    switch (s.DefaultSort) {
    case 0: sql += QStringLiteral(" order by pr.name_idx, ph.id_orgs, pr.price"); break;
    case 2: sql += QStringLiteral(" order by pr.name_idx, pr.price_discount"); break;
    case 3: sql += QStringLiteral(" order by pr.code, pr.name_idx, pr.price_discount"); break;
    default: sql += QStringLiteral(" order by pr.name_idx, pr.price"); break;
    }
    return sql;
}

TMultiPrice::TMultiPrice(fb::Database *db, qint64 userId) : FDB(db), FUserId(userId)
{
    BranchesList = {0};
    DataFolder = GetAppLocalDataFolder();
}

std::vector<qint64> TMultiPrice::ParseBranchesList(const QString &text)
{
    std::vector<qint64> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            continue;
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    if (out.empty())
        out.push_back(0);
    return out;
}

QString TMultiPrice::GetPreqFieldName(qint64 idBranch)
{
    return idBranch == 0 ? kPreqField : kPreqField + QLatin1Char('_') + QString::number(idBranch);
}

qint64 TMultiPrice::GetID_BranchFromFieldName(const QString &fieldName)
{
    const QString prefix = kPreqField + QLatin1Char('_');
    if (!fieldName.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const qint64 id = fieldName.mid(prefix.size()).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

void TMultiPrice::SetBranchesList(const QString &text)
{
    BranchesList = ParseBranchesList(text);
    EnsureBufferFields();
}

QString TMultiPrice::OrderBufferFile() const
{
    return QDir(DataFolder).filePath(QStringLiteral("preq3.cds"));
}

void TMultiPrice::RebuildBuffer(const std::vector<qint64> &branches)
{
    FieldDefs defs = BufferBaseDefs();
    for (qint64 b : branches)
        defs.Add(GetPreqFieldName(b), ftInteger);
    // Branches no longer listed keep their quantities.
    if (cdsMultiPricePreq.Active())
        for (const FieldDef &d : cdsMultiPricePreq.GetFieldDefs())
            if (d.Name.startsWith(kPreqField, Qt::CaseInsensitive) && defs.IndexOf(d.Name) < 0)
                defs.Add(d.Name, ftInteger);
    std::vector<std::vector<Variant>> rows;
    if (cdsMultiPricePreq.Active()) {
        for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next()) {
            std::vector<Variant> row;
            for (const FieldDef &d : defs) {
                Field *f = cdsMultiPricePreq.FindField(d.Name);
                row.push_back(f ? f->Value() : Variant::null());
            }
            rows.push_back(std::move(row));
        }
    }
    cdsMultiPricePreq.Close();
    cdsMultiPricePreq.AssignData(defs, std::move(rows));
}

void TMultiPrice::EnsureBufferFields()
{
    if (cdsMultiPricePreq.Active()) {
        bool all = cdsMultiPricePreq.FindField(QStringLiteral("ID")) != nullptr;
        for (qint64 b : BranchesList)
            all = all && cdsMultiPricePreq.FindField(GetPreqFieldName(b)) != nullptr;
        if (all)
            return;
    }
    RebuildBuffer(BranchesList);
}

void TMultiPrice::ResetOrderBuffer()
{
    cdsMultiPricePreq.Close();
    RebuildBuffer(BranchesList);
}

void TMultiPrice::SaveOrderBuffer()
{
    if (FCheckPreqDTDisabled)
        return;
    QDir().mkpath(DataFolder);
    cdsMultiPricePreq.SaveToFile(OrderBufferFile());
}

void TMultiPrice::LoadSavedOrderBuffer(bool Confirm)
{
    const QString file = OrderBufferFile();
    ResetOrderBuffer();
    if (!QFile::exists(file))
        return;
    cdsMultiPricePreq.Close();
    cdsMultiPricePreq.LoadFromFile(file);
    // Order columns of every branch: the file's and the current list's.
    std::vector<qint64> branches = BranchesList;
    for (const FieldDef &d : cdsMultiPricePreq.GetFieldDefs())
        if (d.Name.startsWith(kPreqField, Qt::CaseInsensitive)) {
            const qint64 b = GetID_BranchFromFieldName(d.Name);
            if (std::find(branches.begin(), branches.end(), b) == branches.end())
                branches.push_back(b);
        }
    RebuildBuffer(branches);

    // Prices checked against the rows; vanished rows and empty lines dropped.
    FCheckPreqDTDisabled = true;
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        cdsMultiPricePreq.First();
        while (!cdsMultiPricePreq.Eof()) {
            bool any = false;
            for (qint64 b : branches)
                any = any || cdsMultiPricePreq.FieldByName(GetPreqFieldName(b))->AsInteger() != 0;
            const Variant price = fb::QueryValue(tr, QStringLiteral("select price_discount from prices_rows where id = :id"),
                                                 {cdsMultiPricePreq.FieldByName(QStringLiteral("ID"))->AsLargeInt()});
            if (!any || price.isNull()) {
                cdsMultiPricePreq.Delete();
                continue;
            }
            cdsMultiPricePreq.Edit();
            cdsMultiPricePreq.FieldByName(QStringLiteral("PRICE"))->SetValue(price);
            cdsMultiPricePreq.Post();
            cdsMultiPricePreq.Next();
        }
    });
    FCheckPreqDTDisabled = false;

    if (cdsMultiPricePreq.RecordCount() == 0) {
        QFile::remove(file);
        return;
    }
    if (Confirm && GetConfirm(QStringLiteral("В мультипрайсе есть набранный заказ, не отправленный как заявка. Продолжить его редактирование?")) != 1) {
        ResetOrderBuffer();
        QFile::remove(file);
    }
}

bool TMultiPrice::CreateNew()
{
    if (GetConfirm(QStringLiteral("Очистить текущий заказ?")) != 1)
        return false;
    ResetOrderBuffer();
    QFile::remove(OrderBufferFile());
    OpenMultiPrice(false, false);
    return true;
}

int TMultiPrice::OrderQuantity(qint64 rowId, qint64 idBranch)
{
    EnsureBufferFields();
    if (!cdsMultiPricePreq.Locate(QStringLiteral("ID"), Variant(rowId)))
        return 0;
    Field *f = cdsMultiPricePreq.FindField(GetPreqFieldName(idBranch));
    return f ? f->AsInteger() : 0;
}

int TMultiPrice::AddPReqToCDS(bool add, qint64 rowId, int qty, qint64 idBranch)
{
    EnsureBufferFields();
    const QString fieldName = GetPreqFieldName(idBranch);
    if (!cdsMultiPricePreq.FindField(fieldName))
        throw Exception(QStringLiteral("Филиал %1 не входит в список филиалов заказа").arg(idBranch));
    int before = 0;
    if (cdsMultiPricePreq.Locate(QStringLiteral("ID"), Variant(rowId))) {
        before = cdsMultiPricePreq.FieldByName(fieldName)->AsInteger();
        cdsMultiPricePreq.Edit();
    } else {
        if (qty == 0)
            return 0;
        if (!MainDS.Active() || !MainDS.Locate(QStringLiteral("ID"), Variant(rowId)))
            throw Exception(QStringLiteral("Строка прайс-листа %1 не найдена в сводном прайс-листе").arg(rowId));
        cdsMultiPricePreq.Append();
        for (const char *name : {"ID", "ID_PRICES_HEADERS", "ID_ORGS", "NAME_ORG", "NAME_PRODUCER", "NAME_COUNTRY",
                                 "SHELF_LIFE", "ID_GOODS"})
            cdsMultiPricePreq.FieldByName(QLatin1String(name))->SetValue(MainDS.FieldByName(QLatin1String(name))->Value());
        cdsMultiPricePreq.FieldByName(QStringLiteral("NAME"))->SetValue(MainDS.FieldByName(QStringLiteral("NAME_ORIGINAL"))->Value());
        cdsMultiPricePreq.FieldByName(QStringLiteral("PRICE"))->SetValue(MainDS.FieldByName(QStringLiteral("PRICE_DISCOUNT"))->Value());
    }
    cdsMultiPricePreq.FieldByName(fieldName)->SetAsInteger(add ? before + qty : qty);
    cdsMultiPricePreq.Post();
    SaveOrderBuffer();
    FillOrderColumns();
    return before;
}

Currency TMultiPrice::OrderBufferTotal(qint64 idBranch)
{
    EnsureBufferFields();
    Currency sum;
    for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next()) {
        const Currency price = cdsMultiPricePreq.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
        for (qint64 b : BranchesList)
            if (idBranch < 0 || b == idBranch)
                sum += price * qint64(cdsMultiPricePreq.FieldByName(GetPreqFieldName(b))->AsInteger());
    }
    return sum;
}

void TMultiPrice::OpenMultiPrice(bool CheckPrevious, bool Confirm)
{
    if (CheckPrevious)
        LoadSavedOrderBuffer(Confirm);
    else
        EnsureBufferFields();
    SummCDS.clear();
    FFilterMNN.clear();

    MemDataSet raw;
    fb::VarArr params;
    if (!Settings.FilterName.trimmed().isEmpty())
        params.push_back(MultiPriceFilterValue(Settings.FilterName));
    const QString sql = BuildMultiPriceSQL(Settings);
    if (!DebugSQLName.isEmpty() && FlagFileExists(QStringLiteral("DEBUG"))) {
        const QString path = GetSQLLogFileName(DebugSQLName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(Codepage::toAnsi(sql));
    }
    try {
        fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) { fb::ReadQuery(&raw, tr, sql, params); });
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка при генерации запроса по сводному прайс-листу\n") + e.message());
    }

    FieldDefs defs = raw.GetFieldDefs();
    defs.Add(QStringLiteral("PERCENT_PLUS"), ftFloat);
    defs.Add(QStringLiteral("GOODSCOLORTAG"), ftInteger);
    defs.Add(QStringLiteral("FORM"), ftWideString, 250);
    defs.Add(QStringLiteral("BALANCE_DBL"), ftFloat);
    defs.Add(QStringLiteral("BALANCE_STR"), ftWideString, 50);
    defs.Add(QStringLiteral("BADSERIES"), ftWideString, 500);
    defs.Add(QStringLiteral("SUMM"), ftCurrency);
    defs.Add(QStringLiteral("SUMM_DISCOUNT"), ftCurrency);
    for (qint64 b : BranchesList)
        defs.Add(GetPreqFieldName(b), ftInteger);

    Field *fIdx = raw.FieldByName(QStringLiteral("NAME_IDX"));
    Field *fPrice = raw.FieldByName(QStringLiteral("PRICE"));
    Field *fName = raw.FieldByName(QStringLiteral("NAME")), *fFormPos = raw.FieldByName(QStringLiteral("FORMPOS"));
    Field *fBalance = raw.FieldByName(QStringLiteral("BALANCE")), *fDnmr = raw.FieldByName(QStringLiteral("BALANCE_DNMR"));
    std::vector<std::vector<Variant>> rows;
    QString group;
    bool first = true;
    double firstPrice = 0;
    int colorTag = 1;
    for (raw.First(); !raw.Eof(); raw.Next()) {
        const QString idx = fIdx->AsString();
        const double price = fPrice->AsFloat();
        Variant percent = Variant::null();
        if (first || idx != group) {
            group = idx;
            first = false;
            firstPrice = price;
            colorTag = 1 - colorTag;
        } else if (firstPrice != 0) {
            const double p = qRound64((price / firstPrice - 1.0) * 100.0 * 100.0) / 100.0;
            if (Settings.MaxPercent > 0 && p > Settings.MaxPercent)
                continue;
            percent = Variant(p);
        }
        std::vector<Variant> row;
        row.reserve(defs.Count());
        for (int i = 0; i < raw.FieldCount(); ++i)
            row.push_back(raw.Fields(i)->Value());
        row.push_back(percent);
        row.push_back(Variant(colorTag));
        // The release form: the name from FORMPOS on.
        const int formPos = fFormPos->AsInteger();
        row.push_back(Variant(formPos > 1 ? fName->AsString().mid(formPos - 1, 250) : QString()));
        // The supplier's stock as a fraction: numerator / denominator when the latter is above 1.
        if (fBalance->IsNull()) {
            row.push_back(Variant::null());
            row.push_back(Variant::null());
        } else {
            const qint64 balance = fBalance->AsLargeInt();
            const int dnmr = fDnmr->AsInteger();
            const bool plain = dnmr == 0 || dnmr == 1;
            row.push_back(Variant(plain ? double(balance) : double(balance) / dnmr));
            row.push_back(Variant(plain ? QString::number(balance) : QString::number(balance) + QLatin1Char('/') + QString::number(dnmr)));
        }
        row.push_back(Variant::null());
        row.push_back(Variant::null());
        row.push_back(Variant::null());
        for (size_t i = 0; i < BranchesList.size(); ++i)
            row.push_back(Variant::null());
        rows.push_back(std::move(row));
    }
    MainDS.Close();
    MainDS.AssignData(defs, std::move(rows));
    ApplyDisplayFormats();
    try {
        FillOrderColumns();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка при завершении запроса по сводному прайс-листу\n") + e.message());
    }
    MainDS.First();
}

void TMultiPrice::ApplyDisplayFormats()
{
    for (int i = 0; i < MainDS.FieldCount(); ++i) {
        Field *f = MainDS.Fields(i);
        const QString n = f->FieldName().toUpper();
        // IDs (ID_PRICES_HEADERS) and whole numbers keep their plain text.
        const bool fraction = (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD
                               || f->DataType() == ftFMTBcd)
                              && n != QStringLiteral("ID") && !n.startsWith(QStringLiteral("ID_"));
        if (n == kPreqField)
            f->DisplayFormat = QStringLiteral("0.###;; ;");
        else if (!fraction)
            continue;
        else if (n == QStringLiteral("PERCENT_PRICE_GROUP"))
            f->DisplayFormat = QStringLiteral("0.#;; ;");
        else if (n.contains(QStringLiteral("PRICE")))
            f->DisplayFormat = QStringLiteral(",0.00;; ;");
        else if (n.contains(QStringLiteral("PERCENT")))
            f->DisplayFormat = QStringLiteral("0.#");
        else if (n == QStringLiteral("AMOUNT"))
            f->DisplayFormat = QStringLiteral("#;; ;");
        else if (n == QStringLiteral("SUMM") || n == QStringLiteral("SUMM_DISCOUNT"))
            f->DisplayFormat = QStringLiteral(",0.00");
    }
}

QString TMultiPrice::MNNLabel(const DataSet &ds)
{
    auto value = [&ds](const char *name) {
        const Field *f = ds.FindField(QLatin1String(name));
        const QString v = f ? f->AsString().trimmed() : QString();
        return v == QStringLiteral("~") ? QString() : v;
    };
    const QString mnn = value("MNN"), rp = value("MNN_RP"), p = value("MNN_P");
    QStringList parts;
    if (!mnn.isEmpty())
        parts << mnn;
    if (!rp.isEmpty() && rp.compare(mnn, Qt::CaseInsensitive) != 0)
        parts << rp;
    if (!p.isEmpty() && p.compare(mnn, Qt::CaseInsensitive) != 0 && p.compare(rp, Qt::CaseInsensitive) != 0)
        parts << p;
    return parts.join(QStringLiteral(" | "));
}

bool TMultiPrice::SetFilterMNN(bool on)
{
    FFilterMNN.clear();
    bool ok = true;
    if (on && MainDS.Active() && !MainDS.IsEmpty()) {
        const QStringList items = MNNLabel(MainDS).split(QLatin1Char('|'));
        for (int i = 0; i < items.size() && i < 3; ++i) {
            const QString v = items[i].toUpper().replace(QLatin1Char('\''), QLatin1Char(' ')).trimmed();
            if (!v.isEmpty())
                FFilterMNN << v;
        }
    }
    if (on && FFilterMNN.isEmpty()) {
        CreateHintW(QStringLiteral("Нельзя отфильтровать по пустому МНН"));
        ok = false;
    }
    ApplyClientFilter();
    return ok;
}

void TMultiPrice::ApplyNameFilter(const QString &text)
{
    if (FilterOnServer) {
        Settings.FilterName = text;
        ReOpenMultiPrice();
        return;
    }
    // The list mode never keeps the server's condition.
    if (!Settings.FilterName.trimmed().isEmpty()) {
        Settings.FilterName.clear();
        ReOpenMultiPrice();
    }
    FFilterName = text.trimmed();
    ApplyClientFilter();
}

void TMultiPrice::FillOrderColumns()
{
    if (!MainDS.Active())
        return;
    QHash<qint64, std::vector<int>> orders;
    for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next()) {
        std::vector<int> q;
        for (qint64 b : BranchesList)
            q.push_back(cdsMultiPricePreq.FieldByName(GetPreqFieldName(b))->AsInteger());
        orders.insert(cdsMultiPricePreq.FieldByName(QStringLiteral("ID"))->AsLargeInt(), q);
    }
    const Bookmark bm = MainDS.GetBookmark();
    std::vector<Field *> fields;
    for (qint64 b : BranchesList)
        fields.push_back(MainDS.FieldByName(GetPreqFieldName(b)));
    Field *fId = MainDS.FieldByName(QStringLiteral("ID"));
    Field *fPrice = MainDS.FieldByName(QStringLiteral("PRICE"));
    Field *fDisc = MainDS.FieldByName(QStringLiteral("PRICE_DISCOUNT"));
    for (MainDS.First(); !MainDS.Eof(); MainDS.Next()) {
        const auto it = orders.constFind(fId->AsLargeInt());
        const bool had = !MainDS.FieldByName(QStringLiteral("SUMM"))->IsNull();
        if (it == orders.constEnd() && !had)
            continue;
        MainDS.Edit();
        qint64 total = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const int q = it == orders.constEnd() ? 0 : it->at(i);
            if (q != 0)
                fields[i]->SetAsInteger(q);
            else
                fields[i]->Clear();
            total += q;
        }
        if (total != 0) {
            MainDS.FieldByName(QStringLiteral("SUMM"))->SetAsCurrency(fPrice->AsCurrency() * total);
            MainDS.FieldByName(QStringLiteral("SUMM_DISCOUNT"))->SetAsCurrency(fDisc->AsCurrency() * total);
        } else {
            MainDS.FieldByName(QStringLiteral("SUMM"))->Clear();
            MainDS.FieldByName(QStringLiteral("SUMM_DISCOUNT"))->Clear();
        }
        MainDS.Post();
    }
    if (MainDS.BookmarkValid(bm))
        MainDS.GotoBookmark(bm);
}

void TMultiPrice::ApplyClientFilter()
{
    if (!MainDS.Active())
        return;
    const QString text = FFilterName.trimmed().toUpper();
    if (text.isEmpty() && FFilterMNN.isEmpty() && !FFilterPreq) {
        MainDS.OnFilterRecord = nullptr;
        MainDS.SetFiltered(false);
        MainDS.First();
        return;
    }
    std::vector<QString> orderFields;
    for (qint64 b : BranchesList)
        orderFields.push_back(GetPreqFieldName(b));
    MainDS.OnFilterRecord = [text, mnn = FFilterMNN, orderFields, preq = FFilterPreq](const DataSet &ds, const DataRow &row) {
        if (!text.isEmpty() && !ds.RowValue(row, QStringLiteral("NAME")).toString().toUpper().contains(text)
            && !ds.RowValue(row, QStringLiteral("FORM")).toString().toUpper().contains(text))
            return false;
        if (!mnn.isEmpty()) {
            bool any = false;
            for (const char *f : {"MNN_UPPER", "MNN_RP_UPPER", "MNN_P_UPPER"}) {
                const Variant v = ds.RowValue(row, QLatin1String(f));
                any = any || (!v.isNull() && mnn.contains(v.toString()));
            }
            if (!any)
                return false;
        }
        if (preq) {
            bool any = false;
            for (const QString &f : orderFields) {
                const Variant v = ds.RowValue(row, f);
                any = any || (!v.isNull() && v.toInt() > 0);
            }
            if (!any)
                return false;
        }
        return true;
    };
    MainDS.SetFiltered(true);
    MainDS.RefreshFilter();
    MainDS.First();
}

std::vector<TPreqTotal> TMultiPrice::CalcTotals()
{
    EnsureBufferFields();
    using Key = std::tuple<qint64, qint64, qint64>;
    std::map<Key, TPreqTotal> byKey;
    std::vector<Key> order;
    for (TPreqTotal t : SummCDS) {
        const Key k{t.IdOrgs, t.IdPricesHeaders, t.IdBranch};
        if (byKey.count(k))
            continue;
        t.Summ = Currency();
        t.Lines = 0;
        byKey.emplace(k, t);
        order.push_back(k);
    }
    std::set<Key> carried(order.begin(), order.end());
    Field *fPrice = cdsMultiPricePreq.FieldByName(QStringLiteral("PRICE")), *fOrgs = cdsMultiPricePreq.FieldByName(QStringLiteral("ID_ORGS")),
          *fHeader = cdsMultiPricePreq.FieldByName(QStringLiteral("ID_PRICES_HEADERS")),
          *fName = cdsMultiPricePreq.FieldByName(QStringLiteral("NAME_ORG"));
    for (qint64 b : BranchesList) {
        Field *fQty = cdsMultiPricePreq.FieldByName(GetPreqFieldName(b));
        for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next()) {
            const int q = fQty->AsInteger();
            if (q <= 0)
                continue;
            const Key k{fOrgs->AsLargeInt(), fHeader->AsLargeInt(), b};
            auto it = byKey.find(k);
            if (it == byKey.end()) {
                TPreqTotal t;
                t.IdOrgs = fOrgs->AsLargeInt();
                t.IdPricesHeaders = fHeader->AsLargeInt();
                t.IdBranch = b;
                t.NameOrg = fName->AsString();
                t.CanUse = PreqReady;
                it = byKey.emplace(k, t).first;
                order.push_back(k);
            }
            it->second.Summ += fPrice->AsCurrency() * qint64(q);
            ++it->second.Lines;
        }
    }
    std::vector<TPreqTotal> out;
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        for (const Key &k : order) {
            TPreqTotal &t = byKey.at(k);
            const Variant st = fb::QueryValue(tr, QStringLiteral("select 1-isdisabled from orgs where id = :id"), {t.IdOrgs});
            t.StatusOrg = st.isNull() ? -1 : st.toInt();
            if (!carried.count(k))
                t.Checked = t.StatusOrg == 1;
            t.Checked = t.Checked && t.StatusOrg == 1;
            const Variant org = fb::QueryValue(tr, QStringLiteral("select name from orgs where id = :id"), {t.IdOrgs});
            if (!org.isNull())
                t.NameOrg = org.toString();
            t.NameBranch = t.IdBranch == 0
                               ? QString()
                               : fb::QueryValue(tr, QStringLiteral("select name from orgs where id = :id"), {t.IdBranch}).toString();
            t.CodePricesHeaders =
                fb::QueryValue(tr, QStringLiteral("select code from prices_headers where id = :id"), {t.IdPricesHeaders}).toString();
            out.push_back(t);
        }
    });
    std::stable_sort(out.begin(), out.end(), [](const TPreqTotal &a, const TPreqTotal &b) { return b.Summ < a.Summ; });
    return out;
}

void TMultiPrice::ClearPreqbyORG(qint64 idOrgs, qint64 idBranch)
{
    EnsureBufferFields();
    Field *fOrgs = cdsMultiPricePreq.FieldByName(QStringLiteral("ID_ORGS"));
    Field *fQty = cdsMultiPricePreq.FieldByName(GetPreqFieldName(idBranch));
    for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next())
        if (fOrgs->AsLargeInt() == idOrgs && !fQty->IsNull()) {
            cdsMultiPricePreq.Edit();
            fQty->Clear();
            cdsMultiPricePreq.Post();
        }
    SaveOrderBuffer();
    FillOrderColumns();
}

qint64 TMultiPrice::MakeSupplierPreq(const TPreqTotal &total, DateTime when)
{
    const QString fieldName = GetPreqFieldName(total.IdBranch);
    const Variant storage = total.IdBranch == 0 ? Variant::null() : Variant(total.IdBranch);
    const Variant date = Variant::fromDateTime(dt::DateOf(when));
    struct Line { qint64 id; int qty; Variant name, producer, country, shelf, goods; Currency price; Bookmark at; };
    std::vector<Line> lines;
    MemDataSet &buf = cdsMultiPricePreq;
    Field *fOrgs = buf.FieldByName(QStringLiteral("ID_ORGS")), *fHeader = buf.FieldByName(QStringLiteral("ID_PRICES_HEADERS")),
          *fQty = buf.FieldByName(fieldName), *fId = buf.FieldByName(QStringLiteral("ID")), *fName = buf.FieldByName(QStringLiteral("NAME")),
          *fProducer = buf.FieldByName(QStringLiteral("NAME_PRODUCER")), *fCountry = buf.FieldByName(QStringLiteral("NAME_COUNTRY")),
          *fShelf = buf.FieldByName(QStringLiteral("SHELF_LIFE")), *fGoods = buf.FieldByName(QStringLiteral("ID_GOODS")),
          *fPrice = buf.FieldByName(QStringLiteral("PRICE"));
    for (buf.First(); !buf.Eof(); buf.Next()) {
        if (fOrgs->AsLargeInt() != total.IdOrgs || fHeader->AsLargeInt() != total.IdPricesHeaders)
            continue;
        const int q = fQty->AsInteger();
        if (q <= 0)
            continue;
        lines.push_back({fId->AsLargeInt(), q, fName->Value(), fProducer->Value(), fCountry->Value(), fShelf->Value(), fGoods->Value(),
                         fPrice->AsCurrency(), buf.GetBookmark()});
    }
    if (lines.empty())
        return 0;

    fb::Transaction tr(nullptr, FDB);
    tr.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
    tr.StartTransaction();
    qint64 preq = 0;
    bool extended = false;
    try {
        if (AddToEditablePreq && !total.CanUse) {
            const Variant open = fb::QueryValue(
                &tr,
                QStringLiteral("select first 1 id from out_preq where id_orgs = :o and id_prices_headers = :h "
                               "and date_doc = :d and id_storage is not distinct from :s and coalesce(can_use, 0) <> 1 "
                               "order by id desc"),
                {total.IdOrgs, total.IdPricesHeaders, date, storage});
            if (!open.isNull()) {
                preq = open.toInt64();
                fb::QueryValue(&tr, QStringLiteral("select id from out_preq where id = :id with lock"), {preq});
                extended = true;
            }
        }
        if (preq == 0)
            preq = fb::QueryValue(&tr,
                                  QStringLiteral("insert into out_preq (date_doc, time_doc, id_orgs, id_storage, id_prices_headers, "
                                                 "can_use, info, id_db_users) values (:d, :t, :o, :s, :h, :c, :i, :u) returning id"),
                                  {date, Variant::fromDateTime(dt::TimeOf(when)), total.IdOrgs, storage, total.IdPricesHeaders,
                                   Variant(total.CanUse ? 1 : 0),
                                   total.Comment.isEmpty() ? Variant::null() : Variant(total.Comment), FUserId})
                       .toInt64();
        // A fresh request holds none of the lines yet; an extended one may hold some of them.
        fb::Statement upd(nullptr, &tr), ins(nullptr, &tr);
        upd.SetSQL(QStringLiteral("update out_preq_rows set quantity = quantity + :q where id_out_preq = :r and id_prices_rows = :p returning id"));
        ins.SetSQL(QStringLiteral("insert into out_preq_rows (id_out_preq, id_prices_rows, id_goods, name, name_producer, "
                                  "name_country, quantity, price, shelf_life, id_db_users) "
                                  "values (:r, :p, :g, :n, :np, :nc, :q, :pr, :sl, :u)"));
        for (const Line &l : lines) {
            if (extended) {
                fb::SetParamValues(upd, {l.qty, preq, l.id});
                upd.Execute();
                if (!upd.Value(QStringLiteral("ID")).isNull())
                    continue;
            }
            fb::SetParamValues(ins, {preq, l.id, l.goods, l.name, l.producer, l.country, l.qty, l.price, l.shelf, FUserId});
            ins.Execute();
        }
        tr.Commit();
    } catch (...) {
        if (tr.Active())
            tr.Rollback();
        throw;
    }
    // Exactly the written quantities leave the buffer.
    for (const Line &l : lines)
        if (buf.BookmarkValid(l.at)) {
            buf.GotoBookmark(l.at);
            buf.Edit();
            fQty->Clear();
            buf.Post();
        }
    if (extended)
        CreateHint(QStringLiteral("Заказ по поставщику %1 был добавлен в заявку №%2").arg(total.NameOrg).arg(preq));
    return preq;
}

int TMultiPrice::MakePreqs(std::vector<TPreqTotal> &totals, DateTime when)
{
    EnsureBufferFields();
    // Lines with a negative quantity are cleared without being written.
    for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next())
        for (qint64 b : BranchesList) {
            Field *f = cdsMultiPricePreq.FieldByName(GetPreqFieldName(b));
            if (f->AsInteger() < 0) {
                cdsMultiPricePreq.Edit();
                f->Clear();
                cdsMultiPricePreq.Post();
            }
        }
    int written = 0;
    for (const TPreqTotal &t : totals) {
        if (!t.Checked || t.StatusOrg != 1 || t.Summ == Currency())
            continue;
        try {
            if (MakeSupplierPreq(t, when) != 0)
                ++written;
        } catch (const Exception &e) {
            CreateHintE(e.message(), t.NameOrg);
        }
    }
    // Lines with nothing left in any branch, listed or not, go.
    std::vector<Field *> allOrders;
    for (int i = 0; i < cdsMultiPricePreq.FieldCount(); ++i)
        if (cdsMultiPricePreq.Fields(i)->FieldName().startsWith(kPreqField, Qt::CaseInsensitive))
            allOrders.push_back(cdsMultiPricePreq.Fields(i));
    cdsMultiPricePreq.First();
    while (!cdsMultiPricePreq.Eof()) {
        bool any = false;
        for (Field *f : allOrders)
            any = any || f->AsInteger() != 0;
        if (any)
            cdsMultiPricePreq.Next();
        else
            cdsMultiPricePreq.Delete();
    }
    SaveOrderBuffer();
    FillOrderColumns();
    SendAfterPreqs = false;
    if (!RequestToSendAfterPreq)
        CreateHint(QStringLiteral("Заявки сформированы."));
    else
        SendAfterPreqs = GetConfirm(QStringLiteral("Заявки оформлены. Отправить их немедленно?")) == 1;
    return written;
}
