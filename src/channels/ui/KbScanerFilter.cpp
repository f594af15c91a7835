#include "KbScanerFilter.h"

#include "ScanKeys.h"
#include "TickStamp.h"
#include "zvBarCodeScaner.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Scan-like input: at least this many characters, each at most this long after the one before.
constexpr int kScanLikeLength = 6;
constexpr quint32 kScanLikeGapMs = 60;
const char *const kScannerNotSetText =
    "Сканер не настроен: Администратор → Установки → Автоматизация → Штрихкоды → Оборудование";

// The control a typed character goes to.
QWidget *kbTarget()
{
    if (QWidget *w = QApplication::focusWidget())
        return w;
    return QApplication::activeWindow();
}

Qt::Key kbKeyOf(QChar c)
{
    if (c == QLatin1Char('\r'))
        return Qt::Key_Return;
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return Qt::Key(c.toUpper().unicode());
    return Qt::Key_unknown;
}

void kbReplay(const QString &chars)
{
    for (const QChar c : chars) {
        QWidget *target = kbTarget();
        if (!target)
            break;
        QKeyEvent press(QEvent::KeyPress, kbKeyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, kbKeyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
    QCoreApplication::processEvents();
}

QPointer<TKbScanerFilter> &kbFilter()
{
    static QPointer<TKbScanerFilter> f;
    return f;
}

// The areas watched for scan-like input while no scanner is set, and whether the hint was shown.
struct ScanLikeWatch
{
    QPointer<QWidget> Area;
    std::function<bool()> ScannerMissing;
};
std::vector<ScanLikeWatch> &scanLikeWatches()
{
    static std::vector<ScanLikeWatch> w;
    return w;
}
struct ScanLikeRun
{
    int Count = 0;
    quint32 Last = 0;
    bool Shown = false;
};
ScanLikeRun &scanLikeRun()
{
    static ScanLikeRun r;
    return r;
}

// The check of the watched area the widget lies in, or none.
const std::function<bool()> *scanLikeCheckOf(QWidget *w)
{
    auto &all = scanLikeWatches();
    all.erase(std::remove_if(all.begin(), all.end(), [](const ScanLikeWatch &x) { return x.Area.isNull(); }), all.end());
    for (; w; w = w->parentWidget())
        for (const ScanLikeWatch &x : all)
            if (x.Area == w)
                return &x.ScannerMissing;
    return nullptr;
}

// One key typed without a keyboard recogniser: a run of fast characters ended by Enter in a
// watched area, while its check says no scanner is set, shows the hint once per session.
void watchScanLike(QWidget *target, const QKeyEvent *key)
{
    ScanLikeRun &run = scanLikeRun();
    if (run.Shown)
        return;
    const quint32 now = GetTickCount();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const bool scanLike = run.Count >= kScanLikeLength && TickDiff(now, run.Last) <= kScanLikeGapMs;
        run.Count = 0;
        if (!scanLike)
            return;
        const std::function<bool()> *missing = scanLikeCheckOf(target);
        if (missing && *missing && (*missing)()) {
            run.Shown = true;
            CreateHintW(QString::fromUtf8(kScannerNotSetText));
        }
        return;
    }
    const QString text = key->text();
    if (text.size() != 1 || text.at(0).unicode() < 0x20) {
        run.Count = 0;
        return;
    }
    run.Count = run.Count > 0 && TickDiff(now, run.Last) <= kScanLikeGapMs ? run.Count + 1 : 1;
    run.Last = now;
}

} // namespace

void WatchScanLikeInput(QWidget *area, std::function<bool()> scannerMissing)
{
    if (area)
        scanLikeWatches().push_back({area, std::move(scannerMissing)});
}

void ForgetScanLikeHintShown() { scanLikeRun() = ScanLikeRun(); }

bool TKbScanerFilter::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !obj->isWidgetType())
        return false;
    // a key event travels up to the parents when not taken: examine it once, at its target
    if (obj != kbTarget())
        return false;
    TKbScaner *kb = TKbScaner::Current();
    if (!kb) {
        watchScanLike(static_cast<QWidget *>(obj), static_cast<QKeyEvent *>(event));
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+] is a GS1 code's group separator, whether its text is the character 29 or empty.
    const QString text = ScanKeyText(key->key(), key->modifiers(), key->text());
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    if (c.unicode() < 0x20 && c != QLatin1Char('\r') && c != QLatin1Char('\t') && c.unicode() != ScanGroupSeparator)
        return false;
    return kb->Key(c, GetTickCount()) != TKbScaner::Pass;
}

void InstallKbScanerFilter()
{
    if (kbFilter())
        return;
    kbFilter() = new TKbScanerFilter(qApp);
    qApp->installEventFilter(kbFilter());
    TKbScaner::SetReplayHandler(kbReplay);
}
