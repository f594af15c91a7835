#include "zvProfilerUNit.h"

#include "Formatting.h"
#include "ScriptRegistry.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

const QString TzvProfiler::OtherGroups = QStringLiteral("Other groups");

namespace {
TzvProfiler *gProfilerRaw = nullptr; // cleared by the destructor of that very object
TProfilerWindowFactory gWindowFactory;

// The clock's time of day, to the millisecond, in days.
DateTime timeOfDay()
{
    const double t = dt::TimeOf(dt::Now());
    return std::round(t * 86400000.0) / 86400000.0;
}

double percentOf(double part, double whole) { return whole == 0 ? 0 : part * 100 / whole; }

const QString kTimeFormat = QStringLiteral("hh:nn:ss.zzz");
QString timeText(DateTime t) { return FormatDateTime(kTimeFormat, t); }
QString percentText(double v) { return FormatFloat(QStringLiteral("#.#"), v); }
DateTime timePerCount(const PointRec &r) { return r.pCount < 1 ? 0 : r.pTime / r.pCount; }
} // namespace

TzvProfiler::TzvProfiler(QObject *aOwner) : QObject(aOwner) {}

TzvProfiler::~TzvProfiler()
{
    Pointers.clear();
    GrPointers.clear();
    if (gProfilerRaw == this)
        gProfilerRaw = nullptr;
}

void TzvProfiler::Start(const QString &PointName, const QString &GroupName)
{
    const QString name = PointName.toUpper();
    const QString group = GroupName.toUpper();
    const DateTime now = timeOfDay();
    for (PointRec &p : Pointers)
        if (p.pName == name) {
            p.pStartTime = now;
            ++p.pCount;
            return;
        }
    PointRec p;
    p.pStartTime = now;
    p.pName = name;
    p.pGroupName = group;
    p.pCount = 1;
    Pointers.push_back(p);
}

void TzvProfiler::Stop(const QString &PointName)
{
    const DateTime now = timeOfDay();
    const QString name = PointName.toUpper();
    for (auto it = Pointers.rbegin(); it != Pointers.rend(); ++it)
        if (it->pName == name) {
            // a point that is not running keeps its time
            if (it->pStartTime == 0)
                return;
            it->pTime += now - it->pStartTime;
            it->pStartTime = 0;
            return;
        }
}

void TzvProfiler::Init()
{
    Pointers.clear();
    GrPointers.clear();
}

void TzvProfiler::CalcResults()
{
    GrPointers.clear();
    FullTime = 0;
    FullCount = 0;
    for (const PointRec &p : Pointers)
        if (p.pInSummary) {
            FullTime += p.pTime;
            FullCount += p.pCount;
        }
    for (PointRec &p : Pointers) {
        if (!p.pInSummary)
            continue;
        p.pTimePercents = percentOf(p.pTime, FullTime);
        p.pCountPercents = percentOf(p.pCount, FullCount);
        const QString group = p.pGroupName.isEmpty() ? OtherGroups : p.pGroupName;
        auto g = std::find_if(GrPointers.begin(), GrPointers.end(),
                              [&](const PointRec &r) { return r.pGroupName == group; });
        if (g != GrPointers.end()) {
            g->pTime += p.pTime;
            g->pCount += p.pCount;
            g->pTimePercents = percentOf(g->pTime, FullTime);
            g->pCountPercents = percentOf(g->pCount, FullCount);
            continue;
        }
        PointRec r;
        r.pTime = p.pTime;
        r.pCount = p.pCount;
        r.pInSummary = p.pInSummary;
        r.pGroupName = group;
        r.pTimePercents = percentOf(r.pTime, FullTime);
        r.pCountPercents = percentOf(r.pCount, FullCount);
        GrPointers.push_back(r);
    }
}

QObject *TzvProfiler::ShowResults(bool Modal)
{
    if (!gWindowFactory) {
        CalcResults();
        return nullptr;
    }
    return gWindowFactory(*this, Modal);
}

TzvProfiler *zvProfiler()
{
    if (!gProfilerRaw) {
        gProfilerRaw = new TzvProfiler(QCoreApplication::instance());
    }
    return gProfilerRaw;
}

void SetProfilerWindowFactory(TProfilerWindowFactory factory) { gWindowFactory = std::move(factory); }

// ------------------------------------------------------------------------------- result lists

std::vector<TProfilerRow> ProfilerPointRows(const TzvProfiler &p)
{
    std::vector<TProfilerRow> rows;
    for (size_t i = 0; i < p.Pointers.size(); ++i) {
        const PointRec &r = p.Pointers[i];
        TProfilerRow row;
        row.Caption = FormatFloat(QStringLiteral("0000"), double(i));
        row.Texts << r.pName << r.pGroupName << timeText(r.pTime)
                  << (r.pInSummary ? percentText(r.pTimePercents) : QString()) << QString::number(r.pCount)
                  << (r.pInSummary ? percentText(r.pCountPercents) : QString())
                  << (r.pCount < 1 ? QString() : timeText(timePerCount(r)));
        row.Rec = r;
        rows.push_back(row);
    }
    return rows;
}

std::vector<TProfilerRow> ProfilerGroupRows(const TzvProfiler &p)
{
    std::vector<TProfilerRow> rows;
    for (size_t i = 0; i < p.GrPointers.size(); ++i) {
        const PointRec &r = p.GrPointers[i];
        TProfilerRow row;
        row.Caption = QString::number(i);
        row.Texts << r.pGroupName + (r.pInSummary ? QString() : QStringLiteral("(not summ)")) << timeText(r.pTime)
                  << percentText(r.pTimePercents) << QString::number(r.pCount) << percentText(r.pCountPercents)
                  << (r.pCount < 1 ? QString() : timeText(timePerCount(r)));
        row.Rec = r;
        rows.push_back(row);
    }
    return rows;
}

QString ProfilerTotalText(const TzvProfiler &p)
{
    return QStringLiteral(" summ of time = ") + timeText(p.FullTime) + QStringLiteral("  count = ")
           + QString::number(p.FullCount) + QStringLiteral(" ");
}

void SortProfilerRows(std::vector<TProfilerRow> &rows, int Column, bool Groups)
{
    enum Key { Caption, Name, Group, Count, PerCount, Time };
    Key key = Time;
    if (Column == 0)
        key = Caption;
    else if (Column == 1)
        key = Name;
    else if (!Groups && Column == 2)
        key = Group;
    else if (Column == (Groups ? 4 : 5) || Column == (Groups ? 5 : 6))
        key = Count;
    else if (Column == (Groups ? 6 : 7))
        key = PerCount;
    auto text = [](const TProfilerRow &r, int col) { return col - 1 < r.Texts.size() ? r.Texts[col - 1] : QString(); };
    std::stable_sort(rows.begin(), rows.end(), [&](const TProfilerRow &a, const TProfilerRow &b) {
        switch (key) {
        case Caption:
            return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
        case Name:
            return text(a, 1).compare(text(b, 1), Qt::CaseInsensitive) < 0;
        case Group:
            return text(a, 2).compare(text(b, 2), Qt::CaseInsensitive) < 0;
        case Count:
            return a.Rec.pCount > b.Rec.pCount;
        case PerCount:
            return timePerCount(a.Rec) > timePerCount(b.Rec);
        case Time:
            break;
        }
        return a.Rec.pTime > b.Rec.pTime;
    });
}

// ------------------------------------------------------------------------------- script module

namespace {
// Every call of the class goes here; each returns 1.
Variant profilerCall(QObject *instance, ClassEntry *, const QString &name, CallContext &ctx)
{
    TzvProfiler *p = CallContext::Cast<TzvProfiler>(instance);
    if (!p)
        p = zvProfiler();
    if (name == QLatin1String("INIT"))
        p->Init();
    else if (name == QLatin1String("CALCRESULTS"))
        p->CalcResults();
    else if (name == QLatin1String("SHOWRESULTS"))
        p->ShowResults(ctx.ArgBoolean(0));
    else if (name == QLatin1String("START"))
        p->Start(ctx.ArgString(0), ctx.ArgString(1));
    else if (name == QLatin1String("STOP"))
        p->Stop(ctx.ArgString(0));
    return Variant(1);
}
} // namespace

void RegisterProfilerScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Library, QStringLiteral("TFRCallMethodClass"), [](ScriptScope &s) {
        ClassEntry *c = s.AddClassIfNew(QStringLiteral("TzvProfiler"), QStringLiteral("TComponent"));
        for (const char *d : {"procedure Init", "procedure CalcResults", "procedure ShowResults(Modal :boolean = false)",
                              "procedure Start(PointName: string; GroupName: string = '')",
                              "procedure Stop(PointName: string)"})
            c->AddMethod(QString::fromLatin1(d), profilerCall);
        s.AddVariable(QStringLiteral("zvProfiler"), QStringLiteral("TzvProfiler"),
                      ScriptResult::Object(zvProfiler(), QStringLiteral("TzvProfiler")));
    });
}
