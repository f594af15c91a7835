#include "MultiPrice.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "DocNumbering.h"
#include "LogFileUnit.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "DBThread.h"
#include "zvWaitUnit1.h"
#include "p2RefElementPReqUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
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
    d.Add(QStringLiteral("ID_PRODUCERS"), ftLargeint);
    d.Add(QStringLiteral("PRICE"), ftCurrency);
    return d;
}

} // namespace

TMultiPrice::TMultiPrice(fb::Database *db, qint64 userId) : FDB(db), FUserId(userId)
{
    BranchesList = {0};
    DataFolder = GetAppLocalDataFolder();
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        fb::ReadQuery(&CDSGoodsGroupsCats, tr, QStringLiteral("select id,name from goods_groups_cat"), {});
    });
    Field *id = CDSGoodsGroupsCats.FieldByName(QStringLiteral("ID"));
    for (CDSGoodsGroupsCats.First(); !CDSGoodsGroupsCats.Eof(); CDSGoodsGroupsCats.Next())
        FCatIDs.push_back(id->AsLargeInt());
    CDSGoodsGroupsCats.First();
}

TMultiPrice::~TMultiPrice()
{
    if (TDBThread *t = FThread.data()) {
        // The thread fills MainDS: it stops and lets go of it before the model goes.
        t->OnTerminate = nullptr;
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
    }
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
    QFile::remove(OrderBufferFile());
}

void TMultiPrice::SaveOrderBuffer()
{
    if (FCheckPreqDTDisabled)
        return;
    QDir().mkpath(DataFolder);
    cdsMultiPricePreq.SaveToFile(OrderBufferFile());
}

bool TMultiPrice::LoadSavedOrderBuffer(bool Confirm)
{
    const QString file = OrderBufferFile();
    if (!QFile::exists(file))
        return false;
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
        return true;
    }
    if (Confirm && GetConfirm(QStringLiteral("В мультипрайсе есть набранный заказ, не отправленный как заявка. Продолжить его редактирование?")) != 1)
        ResetOrderBuffer();
    return true;
}

bool TMultiPrice::CreateNew()
{
    if (GetConfirm(QStringLiteral("Очистить текущий заказ?")) != 1)
        return false;
    ResetOrderBuffer();
    OpenMultiPrice(false, true);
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

void TMultiPrice::FillPrintSet(MemDataSet &Print)
{
    ControlsDisabler off(&MainDS);
    Print.Close();
    Print.SetIndexFieldNames(QString());
    FieldDefs defs;
    std::vector<const Field *> copied;
    const bool buffer = cdsMultiPricePreq.Active();
    if (buffer) {
        const FieldDefs &from = cdsMultiPricePreq.GetFieldDefs();
        for (int i = 0; i < from.Count(); ++i)
            if (!from[i].Name.contains(kPreqField, Qt::CaseInsensitive)) {
                defs.Add(from[i]);
                copied.push_back(cdsMultiPricePreq.FieldByName(from[i].Name));
            }
    }
    defs.Add(QStringLiteral("ID_BRANCH"), ftLargeint);
    defs.Add(kPreqField, ftInteger);
    std::vector<std::vector<Variant>> rows;
    if (buffer) {
        ControlsDisabler still(&cdsMultiPricePreq);
        const int at = cdsMultiPricePreq.RecNo();
        for (cdsMultiPricePreq.First(); !cdsMultiPricePreq.Eof(); cdsMultiPricePreq.Next())
            for (qint64 b : BranchesList) {
                const Field *q = cdsMultiPricePreq.FindField(GetPreqFieldName(b));
                if (!q || q->IsNull() || q->AsInteger() <= 0)
                    continue;
                std::vector<Variant> row;
                row.reserve(copied.size() + 2);
                for (const Field *f : copied)
                    row.push_back(f->Value());
                row.push_back(Variant(b));
                row.push_back(Variant(q->AsInteger()));
                rows.push_back(std::move(row));
            }
        if (at > 0)
            cdsMultiPricePreq.SetRecNo(at);
    }
    Print.AssignData(defs, std::move(rows));
    Print.SetLogChanges(false);
    Print.SetIndexFieldNames(QStringLiteral("id_branch;name_org"));
}

void TMultiPrice::CopyRowToBuffer()
{
    for (const char *name : {"ID", "ID_PRICES_HEADERS", "NAME_ORG", "SHELF_LIFE", "ID_GOODS", "ID_PRODUCERS"})
        cdsMultiPricePreq.FieldByName(QLatin1String(name))->SetValue(MainDS.FieldByName(QLatin1String(name))->Value());
    cdsMultiPricePreq.FieldByName(QStringLiteral("ID_ORGS"))->SetValue(MainDS.FieldByName(QStringLiteral("ID_ORG"))->Value());
    // The request goes to the supplier: its lines carry the names as the supplier's list has them.
    cdsMultiPricePreq.FieldByName(QStringLiteral("NAME"))->SetValue(MainDS.FieldByName(QStringLiteral("NAME_ORIGINAL"))->Value());
    cdsMultiPricePreq.FieldByName(QStringLiteral("NAME_PRODUCER"))
        ->SetValue(MainDS.FieldByName(QStringLiteral("NAME_PRODUCER_ORIGINAL"))->Value());
    cdsMultiPricePreq.FieldByName(QStringLiteral("NAME_COUNTRY"))->SetValue(MainDS.FieldByName(QStringLiteral("NAME_COUNTRY_ORIGINAL"))->Value());
    cdsMultiPricePreq.FieldByName(QStringLiteral("PRICE"))->SetValue(MainDS.FieldByName(QStringLiteral("PRICE_DISCOUNT"))->Value());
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
        // The caller usually stands on the row already: no search through the merged list then.
        const bool onRow = MainDS.Active() && !MainDS.IsEmpty() && !MainDS.Eof()
                           && MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt() == rowId;
        if (!onRow && (!MainDS.Active() || !MainDS.Locate(QStringLiteral("ID"), Variant(rowId))))
            throw Exception(QStringLiteral("Строка прайс-листа %1 не найдена в сводном прайс-листе").arg(rowId));
        cdsMultiPricePreq.Append();
        CopyRowToBuffer();
    }
    cdsMultiPricePreq.FieldByName(fieldName)->SetAsInteger(add ? before + qty : qty);
    cdsMultiPricePreq.Post();
    SaveOrderBuffer();
    FillRowOrderColumns(rowId);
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
    if (Collecting())
        return;
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        th = new TDBThread(true, enFibPlus);
        SummCDS.clear();
        FFilterMNN.clear();
        // The filter parts keep their values; they are applied again at the next change.
        MainDS.Close();
        MainDS.SetFiltered(false);
        MainDS.OnFilterRecord = nullptr;

        LastSQL = BuildMultiPriceSQL(Settings, GoodsGroupsCatIDs(), &th->IDArr());
        LastFilterName = MultiPriceFilterActive(Settings) ? MultiPriceFilterValue(Settings.FilterName) : QString();
        th->SQLText = LastSQL;
        th->SetParam(QStringLiteral("CheckPrevious"), Variant(CheckPrevious));
        th->SetParam(QStringLiteral("Confirm"), Variant(Confirm));
        if (!LastFilterName.isEmpty())
            th->SetParam(QStringLiteral("filter_name"), Variant(LastFilterName));
        th->AddField(QStringLiteral("BADSERIES"), ftWideString, 500, fkData);
        th->AddField(QStringLiteral("SUMM"), ftCurrency, 0, fkData);
        th->AddField(QStringLiteral("SUMM_DISCOUNT"), ftCurrency, 0, fkData);
        for (qint64 b : BranchesList)
            th->AddField(GetPreqFieldName(b), ftInteger, 0, fkData);
        th->SetReturnData(&MainDS);
        if (!DebugSQLName.isEmpty() && FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(DebugSQLName);
        wait = new TMyWait(QStringLiteral("Сбор данных.."), WaitParent, WaitParent, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->OnTerminate = [this](TDBThread *t) { FinishCollection(t); };
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        delete th;
        delete wait.data();
        FThread = nullptr;
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по сводному прайс-листу"));
    }
}

void TMultiPrice::ReOpenMultiPrice()
{
    if (MainDS.Active())
        OpenMultiPrice(true, false);
}

bool TMultiPrice::WaitCollected(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (Collecting()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // The completion step has run; let the thread's own end finish too.
    QCoreApplication::processEvents();
    return true;
}

void TMultiPrice::FinishCollection(TDBThread *t)
{
    FThread = nullptr;
    const bool applyFilter = FApplyFilterAfterCollect;
    FApplyFilterAfterCollect = false;
    bool ok = false;
    try {
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            MainDS.Close();
        ok = t->ExceptionMessage().isEmpty() && !t->Terminated() && MainDS.Active();
        if (ok) {
            // The order buffer: the saved order loaded (asked about with Confirm) or a new one.
            const bool loaded = t->GetParam(QStringLiteral("CheckPrevious")).toBool()
                                && LoadSavedOrderBuffer(t->GetParam(QStringLiteral("Confirm")).toBool());
            if (!loaded)
                ResetOrderBuffer();
            EnsureBufferFields();
            ApplyDisplayFormats();
            FillOrderColumns();
            if (applyFilter)
                ApplyClientFilter();
            MainDS.First();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по сводному прайс-листу"));
    }
    if (OnCollected)
        OnCollected(ok);
}

void TMultiPrice::ApplyDisplayFormats()
{
    for (int i = 0; i < MainDS.FieldCount(); ++i) {
        Field *f = MainDS.Fields(i);
        const QString n = f->FieldName().toUpper();
        // Order fields: empty below 1.
        if (n.startsWith(kPreqField)) {
            if (n == kPreqField)
                f->DisplayFormat = QStringLiteral("0.###;; ;");
            f->OnGetText = [](const Field &x, bool) { return x.IsNull() || x.AsInteger() < 1 ? QString() : QString::number(x.AsInteger()); };
            continue;
        }
        if (n == QStringLiteral("ISLIVENEED") || n == QStringLiteral("ISLIVENEED_ORIGINAL")) {
            f->DisplayFormat = QStringLiteral("ЖВ; ; ; ;");
            continue;
        }
        if (n == QStringLiteral("ISMARKING")) {
            f->DisplayFormat = QStringLiteral("М; ; ; ;");
            continue;
        }
        if (n.contains(QStringLiteral("AMOUNT"))) {
            f->DisplayFormat = QStringLiteral("#;; ;");
            continue;
        }
        // IDs (ID_PRICES_HEADERS, ID_ONE_PRICE) and whole numbers (PRICE_NDS) keep their plain text.
        const bool fraction = (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD
                               || f->DataType() == ftFMTBcd)
                              && n != QStringLiteral("ID") && !n.startsWith(QStringLiteral("ID_"));
        if (!fraction)
            continue;
        else if (n == QStringLiteral("PERCENT_PRICE_GROUP"))
            f->DisplayFormat = QStringLiteral("0.#;; ;");
        else if (n.contains(QStringLiteral("PRICE")))
            f->DisplayFormat = QStringLiteral(",0.00;; ;");
        else if (n.contains(QStringLiteral("PERCENT")))
            f->DisplayFormat = QStringLiteral("0.#");
        else if (n.contains(QStringLiteral("EX_RATE")))
            f->DisplayFormat = QStringLiteral("#.#####");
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
        OpenMultiPrice(true, false);
        return;
    }
    FFilterName = text.trimmed();
    // The list mode never keeps the server's condition: the list is collected again without it
    // and filtered when that collection completes.
    Settings.FilterName.clear();
    if (!LastFilterName.isEmpty() && MainDS.Active()) {
        FApplyFilterAfterCollect = true;
        OpenMultiPrice(true, false);
        return;
    }
    ApplyClientFilter();
}

void TMultiPrice::FillRowOrderColumns(qint64 rowId)
{
    if (!MainDS.Active())
        return;
    const bool onRow = !MainDS.IsEmpty() && !MainDS.Eof() && MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt() == rowId;
    const Bookmark bm = MainDS.GetBookmark();
    if (!onRow && !MainDS.Locate(QStringLiteral("ID"), Variant(rowId)))
        return;
    const bool inBuffer = cdsMultiPricePreq.Locate(QStringLiteral("ID"), Variant(rowId));
    MainDS.Edit();
    qint64 total = 0;
    for (qint64 b : BranchesList) {
        Field *buf = inBuffer ? cdsMultiPricePreq.FindField(GetPreqFieldName(b)) : nullptr;
        const int q = buf ? buf->AsInteger() : 0;
        Field *f = MainDS.FieldByName(GetPreqFieldName(b));
        if (q != 0)
            f->SetAsInteger(q);
        else
            f->Clear();
        total += q;
    }
    Field *fSumm = MainDS.FieldByName(QStringLiteral("SUMM"));
    Field *fSummDisc = MainDS.FieldByName(QStringLiteral("SUMM_DISCOUNT"));
    if (total != 0) {
        fSumm->SetAsCurrency(MainDS.FieldByName(QStringLiteral("PRICE"))->AsCurrency() * total);
        fSummDisc->SetAsCurrency(MainDS.FieldByName(QStringLiteral("PRICE_DISCOUNT"))->AsCurrency() * total);
    } else {
        fSumm->Clear();
        fSummDisc->Clear();
    }
    MainDS.Post();
    if (!onRow && MainDS.BookmarkValid(bm))
        MainDS.GotoBookmark(bm);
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
    // A window follows each row it scrolls to (pictures, the shortage list, which can move the
    // cursor in turn); this walk is no scrolling of the user's.
    ControlsDisabler off(&MainDS);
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
    if (text.isEmpty() && FFilterMNN.isEmpty() && !FFilterPreq && !FFilterBadseries) {
        MainDS.OnFilterRecord = nullptr;
        MainDS.SetFiltered(false);
        MainDS.First();
        return;
    }
    std::vector<QString> orderFields;
    for (qint64 b : BranchesList)
        orderFields.push_back(GetPreqFieldName(b));
    MainDS.OnFilterRecord = [text, mnn = FFilterMNN, orderFields, preq = FFilterPreq,
                             badseries = FFilterBadseries](const DataSet &ds, const DataRow &row) {
        if (badseries && ds.RowValue(row, QStringLiteral("BADSERIES")).isNull())
            return false;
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
    TMyWait wait(QStringLiteral("Идет фильтрация списка"), WaitParent, WaitParent);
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
    struct Line { TPReqLineValues values; Bookmark at; };
    std::vector<Line> lines;
    MemDataSet &buf = cdsMultiPricePreq;
    Field *fOrgs = buf.FieldByName(QStringLiteral("ID_ORGS")), *fHeader = buf.FieldByName(QStringLiteral("ID_PRICES_HEADERS")),
          *fQty = buf.FieldByName(GetPreqFieldName(total.IdBranch)), *fId = buf.FieldByName(QStringLiteral("ID")),
          *fName = buf.FieldByName(QStringLiteral("NAME")), *fProducer = buf.FieldByName(QStringLiteral("NAME_PRODUCER")),
          *fCountry = buf.FieldByName(QStringLiteral("NAME_COUNTRY")), *fShelf = buf.FieldByName(QStringLiteral("SHELF_LIFE")),
          *fGoods = buf.FieldByName(QStringLiteral("ID_GOODS")), *fProducers = buf.FieldByName(QStringLiteral("ID_PRODUCERS")),
          *fPrice = buf.FieldByName(QStringLiteral("PRICE"));
    for (buf.First(); !buf.Eof(); buf.Next()) {
        if (fOrgs->AsLargeInt() != total.IdOrgs || fHeader->AsLargeInt() != total.IdPricesHeaders)
            continue;
        const int q = fQty->AsInteger();
        if (q <= 0)
            continue;
        Line l;
        l.values.ID_PRICES_ROWS = fId->AsLargeInt();
        l.values.ID_GOODS = fGoods->AsLargeInt();
        l.values.ID_PRODUCERS = fProducers->AsLargeInt();
        l.values.QUANTITY = q;
        l.values.PRICE = fPrice->AsCurrency();
        l.values.NAME = fName->AsString();
        l.values.NAME_PRODUCER = fProducer->AsString();
        l.values.NAME_COUNTRY = fCountry->AsString();
        l.values.SHELF_LIFE = fShelf->IsNull() ? 0 : dt::DateOf(fShelf->AsDateTime());
        l.at = buf.GetBookmark();
        lines.push_back(std::move(l));
    }
    if (lines.empty())
        return 0;

    if (!FPreqElement)
        FPreqElement = std::make_unique<tp2RefElementPReq>();
    tp2RefElementPReq &e = *FPreqElement;
    // The request is written whole or not at all: the element's writes join this unit of work.
    fb::WorkScope work(e.WriteTransaction());
    bool extended = false;
    qint64 preq = 0;
    const qint64 storage = total.IdBranch != 0 ? total.IdBranch : CurrentStorage;
    try {
        if (AddToEditablePreq && !total.CanUse && e.FindOpenPreq(total.IdOrgs, total.IdPricesHeaders, storage, when)) {
            // Another workstation extending the same request fails here at once.
            e.LockPreq();
            extended = true;
            preq = e.IDInt();
        } else {
            TPReqHeaderValues h;
            h.ID_ORGS = total.IdOrgs;
            h.ID_STORAGE = storage;
            h.ID_PRICES_HEADERS = total.IdPricesHeaders;
            h.ID_DB_USERS = FUserId;
            h.DATE_DOC = when;
            h.TIME_DOC = when;
            h.CAN_USE = total.CanUse;
            h.INFO = total.Comment;
            h.NUMBER_DOC = TDocNumbering(FDB).DrawDocNumber(e.WriteTransaction(), dtPreq, storage, when, 0);
            preq = e.InsertPreq(h);
        }
        for (const Line &l : lines)
            e.AddPreqLine(l.values);
        work.Commit();
    } catch (...) {
        work.Rollback();
        // The rolled back header must not stay the element's current request.
        e.SetID(QString());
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
    // The merged list's controls stay off while the requests are written.
    TMyWait wait(QStringLiteral("Оформляем заявки"), WaitParent, WaitParent, false, true);
    wait.SetProgressBounds(0, int(totals.size()));
    wait.ShowProgress();
    int written = 0;
    for (const TPreqTotal &t : totals) {
        wait.IncProgress();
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
