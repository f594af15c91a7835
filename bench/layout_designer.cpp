// Opening a layout of 2,000 objects into a designer session and saving it unchanged, against
// the bare parse of the same text plus the writer over a report already built, in one run.
// The designer's path may take at most 1.5 times the bare one.
#include "SidesCheck.h"
#include "LayoutEditSession.h"
#include "BenchSize.h"
#include "LayoutFormat.h"

#include "FormatSettings.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

QString bigLayout()
{
    TQuickRep r;
    for (int b = 0; b < 20; ++b) {
        auto *band = r.Add<TQRBand>(QStringLiteral("Band%1").arg(b));
        band->BandType = b == 0 ? rbTitle : rbDetail;
        band->Height = 200;
        for (int i = 0; i < 100; ++i) {
            const QString name = QStringLiteral("Obj%1_%2").arg(b).arg(i);
            TQRComponent *c;
            switch (i % 4) {
            case 0: c = r.Add<TQRLabel>(name, band); static_cast<TQRLabel *>(c)->Caption = QStringLiteral("Текст %1").arg(i); break;
            case 1: c = r.Add<TQRDBText>(name, band); static_cast<TQRDBText *>(c)->Field = QStringLiteral("NAME"); break;
            case 2: c = r.Add<TQRExpr>(name, band); static_cast<TQRExpr *>(c)->Expression = QStringLiteral("PRICE * 1.2"); break;
            default: c = r.Add<TQRShape>(name, band); static_cast<TQRShape *>(c)->RoundFactor = 0.3; break;
            }
            c->Left = i * 7 % 600;
            c->Top = i % 10 * 18;
            c->Width = 60;
            c->Height = 17;
        }
    }
    return LayoutToText(r);
}

template <class F>
double bestMs(int rounds, F f)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main()
{
    SetProcessFormatSettings(RussianFormatSettings());
    const QString text = bigLayout();
    TQuickRep built;
    ApplyLayoutText(built, text);
    size_t sink = 0;
    bool same = true;
    // The two paths take turns, so a busy machine slows both alike; the best round of each counts.
    double bare = 1e18, designer = 1e18;
    for (int round = 0, rounds = BenchRounds(30); round < rounds; ++round) {
        bare = std::min(bare, bestMs(1, [&] {
            const LayoutText parsed = LayoutText::Parse(text);
            sink += size_t(parsed.Sections.size()) + size_t(LayoutToText(built).size());
        }));
        designer = std::min(designer, bestMs(1, [&] {
            TQuickRep r;
            ApplyLayoutText(r, text);
            TLayoutEditSession session(r);
            const QString saved = LayoutToText(r);
            same = same && saved == BreakBare(text);
            sink += size_t(saved.size());
        }));
    }
    const double parseOnly = bestMs(BenchRounds(15), [&] { sink += size_t(LayoutText::Parse(text).Sections.size()); });
    const double writeOnly = bestMs(BenchRounds(15), [&] { sink += size_t(LayoutToText(built).size()); });
    std::printf("parse %.2f ms, write %.2f ms\n", parseOnly, writeOnly);
    const double ratio = designer / bare;
    std::printf("objects 2000, text %lld chars\n", static_cast<long long>(text.size()));
    std::printf("bare parse + write   %8.2f ms\n", bare);
    std::printf("designer open + save %8.2f ms  (%.2fx, limit 1.5x)\n", designer, ratio);
    std::printf("saved text identical: %s (%zu)\n", same ? "yes" : "NO", sink % 10);
    return same && WithinTarget(ratio <= 1.5) ? 0 : 1;
}
