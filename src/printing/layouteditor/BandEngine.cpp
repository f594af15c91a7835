#include "BandEngine.h"

#include "DataSet.h"
#include "Field.h"
#include "Formatting.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <map>

namespace {

constexpr double kMMToPt = 72.0 / 25.4;
// Text is measured at ten times 72 dots per inch, so one device pixel is a tenth of a point.
constexpr double kMeasureScale = 10.0;

QPaintDevice *measureDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = int(std::lround(72.0 * kMeasureScale / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

struct TextLine
{
    QString text;
    double width = 0, height = 0, ascent = 0;
};

// Breaks a text into lines: at its line breaks, and at the width when wrapping.
std::vector<TextLine> breakText(const QString &text, const QFont &font, double widthPt, bool wrap)
{
    std::vector<TextLine> out;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        QTextLayout layout(para, font, measureDevice());
        QTextOption opt;
        opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(opt);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            if (wrap && widthPt > 0)
                line.setLineWidth(widthPt * kMeasureScale);
            else
                line.setLineWidth(1e7);
            TextLine tl;
            tl.text = para.mid(line.textStart(), line.textLength());
            while (tl.text.endsWith(QLatin1Char(' ')))
                tl.text.chop(1);
            tl.width = line.naturalTextWidth() / kMeasureScale;
            tl.height = line.height() / kMeasureScale;
            tl.ascent = line.ascent() / kMeasureScale;
            out.push_back(tl);
        }
        layout.endLayout();
        if (!any) {
            QFontMetricsF fm(font, measureDevice());
            out.push_back({QString(), 0, fm.height() / kMeasureScale, fm.ascent() / kMeasureScale});
        }
    }
    return out;
}

Qt::PenStyle penStyle(int s)
{
    switch (s) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

class Engine
{
public:
    explicit Engine(BandEngineInput &in) : In(in), R(*in.Report)
    {
        PxToPt = 72.0 / 96.0 * 100.0 / (R.Zoom > 0 ? R.Zoom : 100);
        PageW = R.PageWidthMM() * kMMToPt;
        PageH = R.PageHeightMM() * kMMToPt;
        MarginL = R.UnitsToMM(R.LeftMargin) * kMMToPt;
        MarginR = R.UnitsToMM(R.RightMargin) * kMMToPt;
        MarginT = R.UnitsToMM(R.TopMargin) * kMMToPt;
        MarginB = R.UnitsToMM(R.BottomMargin) * kMMToPt;
        BandW = PageW - MarginL - MarginR;
        Env = In.Constants;
        Env.FieldValue = [this](const QString &name) -> std::optional<Variant> {
            if (!In.Data || !In.Data->Active())
                return std::nullopt;
            Field *f = In.Data->FindField(name);
            if (!f)
                return std::nullopt;
            return f->Value();
        };
        for (TQRBand *b : R.Bands()) {
            if (!b->Enabled)
                continue;
            switch (b->BandType) {
            case rbTitle: if (!Title) Title = b; break;
            case rbPageHeader: if (!PageHeader) PageHeader = b; break;
            case rbDetail: if (!Detail) Detail = b; break;
            case rbPageFooter: if (!PageFooter) PageFooter = b; break;
            case rbSummary: if (!Summary) Summary = b; break;
            case rbColumnHeader: if (!ColumnHeader) ColumnHeader = b; break;
            default: break;
            }
        }
        for (const auto &c : R.Components())
            if (auto *e = dynamic_cast<TQRExpr *>(c.get()))
                Exprs.emplace(e, TQRExpression(e->Expression));
    }

    PreparedReport Run()
    {
        PreparedReport out;
        out.Title = In.Title;
        const bool hasData = In.Data && In.Data->Active();
        int rows = 0;
        if (hasData) {
            In.Data->First();
            rows = In.Data->RecordCount();
        } else {
            rows = 1; // no data set: the detail band prints once
        }
        DetailCount = hasData ? rows : 1;
        if (hasData && In.Data->Eof() && !R.PrintIfEmpty)
            return out;

        newPage();
        if (hasData) {
            while (!In.Data->Eof()) {
                ++DetailNo;
                accumulate();
                if (Detail)
                    placeFlowing(Detail);
                In.Data->Next();
            }
        } else {
            DetailNo = 1;
            accumulate();
            if (Detail)
                placeFlowing(Detail);
        }
        if (Summary)
            placeFlowing(Summary);
        finishPage(true);

        const int copies = In.Copies < 1 ? 1 : In.Copies;
        out.Pages.reserve(Pages.size() * size_t(copies));
        for (int c = 0; c < copies; ++c)
            for (const PreparedPage &p : Pages)
                out.Pages.push_back(p);
        return out;
    }

private:
    struct BandImage
    {
        double height = 0;
        std::vector<PreparedItem> items; // y relative to the band's top
        std::vector<TQRExpr *> printedExprs;
    };

    void accumulate()
    {
        for (auto &[e, x] : Exprs)
            if (x.HasAggregates())
                x.Accumulate(Env);
    }

    double footerHeight()
    {
        if (!PageFooter)
            return 0;
        return PageFooter->Height * PxToPt;
    }

    double bodyBottom() { return PageH - MarginB - footerHeight(); }

    void newPage()
    {
        PreparedPage p;
        p.widthPt = PageW;
        p.heightPt = PageH;
        p.widthMM = R.PageWidthMM();
        p.heightMM = R.PageHeightMM();
        Pages.push_back(std::move(p));
        Y = MarginT;
        const int pageNo = int(Pages.size());
        if (PageHeader && (pageNo > 1 || R.FirstPageHeader))
            placeAt(PageHeader);
        if (pageNo == 1 && Title)
            placeAt(Title);
        if (ColumnHeader)
            placeAt(ColumnHeader);
        BodyTop = Y;
    }

    void finishPage(bool last)
    {
        if (PageFooter && (!last || R.LastPageFooter)) {
            BandImage img = buildBand(PageFooter);
            const double y = PageH - MarginB - img.height;
            emitBand(img, y);
        }
    }

    // A band of the body: on a new page when it does not fit (or FORCENEWPAGE asks for one).
    void placeFlowing(TQRBand *band)
    {
        BandImage img = buildBand(band);
        const bool atTop = Y <= BodyTop + 0.01;
        if ((band->ForceNewPage && !atTop) || (Y + img.height > bodyBottom() + 0.01 && !atTop)) {
            finishPage(false);
            newPage();
            img = buildBand(band); // page numbers may have changed
        }
        emitBand(img, Y);
        Y += img.height;
    }

    void placeAt(TQRBand *band)
    {
        BandImage img = buildBand(band);
        emitBand(img, Y);
        Y += img.height;
    }

    void emitBand(BandImage &img, double y)
    {
        PreparedPage &page = Pages.back();
        for (PreparedItem it : img.items) {
            it.rect.translate(0, y);
            it.baseline += y;
            page.items.push_back(std::move(it));
        }
        for (TQRExpr *e : img.printedExprs)
            if (e->ResetAfterPrint)
                Exprs[e].Reset();
    }

    QString controlText(TQRComponent *c, BandImage &img)
    {
        if (auto *l = dynamic_cast<TQRLabel *>(c))
            return l->Caption;
        if (auto *d = dynamic_cast<TQRDBText *>(c)) {
            if (!In.Data || !In.Data->Active())
                return QString();
            Field *f = In.Data->FindField(d->Field);
            if (!f)
                return QString();
            if (d->Mask.isEmpty())
                return f->DisplayText();
            const Variant v = f->Value();
            if (v.isNullOrEmpty())
                return QString();
            return ResultToText(ResultFromVariant(v), d->Mask);
        }
        if (auto *x = dynamic_cast<TQRExpr *>(c)) {
            img.printedExprs.push_back(x);
            return ResultToText(Exprs[x].Value(Env), x->Mask);
        }
        if (auto *s = dynamic_cast<TQRSysData *>(c)) {
            const DateTime now = dt::Now();
            QString v;
            switch (s->Data) {
            case qrsTime: v = TimeToStr(now); break;
            case qrsDate: v = DateToStr(now); break;
            case qrsDateTime: v = DateTimeToStr(now); break;
            case qrsPageNumber: v = QString::number(Pages.size()); break;
            case qrsReportTitle: v = In.Title; break;
            case qrsDetailCount: v = QString::number(DetailCount); break;
            case qrsDetailNo: v = QString::number(DetailNo); break;
            default: break;
            }
            // A layout cannot keep a trailing blank of "TEXT" (values are trimmed on reading),
            // so the text and the value are parted by one blank.
            if (!s->Text.isEmpty() && !s->Text.endsWith(QLatin1Char(' ')) && !v.isEmpty())
                return s->Text + QLatin1Char(' ') + v;
            return s->Text + v;
        }
        if (auto *m = dynamic_cast<TQRMemo *>(c))
            return m->Lines.join(QStringLiteral("\n"));
        return QString();
    }

    QRectF controlRect(const TQRComponent *c) const
    {
        return QRectF(MarginL + c->Left * PxToPt, c->Top * PxToPt, c->Width * PxToPt, c->Height * PxToPt);
    }

    void addFrame(const TQRFrame &fr, const QRectF &r, std::vector<PreparedItem> &items)
    {
        if (!(fr.DrawTop || fr.DrawBottom || fr.DrawLeft || fr.DrawRight) || fr.Style == 5)
            return;
        PreparedItem base;
        base.kind = PreparedItem::Line;
        base.color = LayoutColor(fr.Color);
        base.penWidth = std::max(0.25, fr.Width * PxToPt);
        base.penStyle = penStyle(fr.Style);
        auto line = [&](QPointF a, QPointF b) {
            PreparedItem it = base;
            it.rect = QRectF(a, b);
            items.push_back(it);
        };
        if (fr.DrawTop)
            line(r.topLeft(), r.topRight());
        if (fr.DrawBottom)
            line(r.bottomLeft(), r.bottomRight());
        if (fr.DrawLeft)
            line(r.topLeft(), r.bottomLeft());
        if (fr.DrawRight)
            line(r.topRight(), r.bottomRight());
    }

    void addBackground(int color, const QRectF &r, std::vector<PreparedItem> &items)
    {
        if (color == clWhite || color == clNone || color == clDefault)
            return;
        PreparedItem it;
        it.kind = PreparedItem::Rect;
        it.rect = r;
        it.fill = LayoutColor(color, Qt::white);
        it.penStyle = Qt::NoPen;
        items.push_back(it);
    }

    void addShape(TQRShape *s, const QRectF &r, std::vector<PreparedItem> &items)
    {
        PreparedItem it;
        it.color = LayoutColor(s->PenColor);
        it.penWidth = std::max(0.25, s->PenWidth * PxToPt);
        it.penStyle = penStyle(s->PenStyle);
        if (s->BrushStyle != 1)
            it.fill = LayoutColor(s->BrushColor, Qt::white);
        auto line = [&](QPointF a, QPointF b) {
            PreparedItem l = it;
            l.kind = PreparedItem::Line;
            l.fill = QColor();
            l.rect = QRectF(a, b);
            items.push_back(l);
        };
        switch (s->Shape) {
        case 1:
            it.kind = PreparedItem::Ellipse;
            it.rect = r;
            items.push_back(it);
            break;
        case 2:
            line(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            break;
        case 3:
            line(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            break;
        case 4:
            line(r.topLeft(), r.topRight());
            line(r.bottomLeft(), r.bottomRight());
            break;
        case 5:
            line(r.topLeft(), r.bottomLeft());
            line(r.topRight(), r.bottomRight());
            break;
        case 6:
            it.kind = PreparedItem::RoundRect;
            it.rect = r;
            it.radius = std::min(r.width(), r.height()) * std::clamp(s->RoundFactor, 0.0, 1.0) / 2;
            items.push_back(it);
            break;
        default:
            it.kind = PreparedItem::Rect;
            it.rect = r;
            items.push_back(it);
            break;
        }
    }

    void addImage(TQRImage *im, const QRectF &r, std::vector<PreparedItem> &items)
    {
        if (im->Picture.isNull())
            return;
        PreparedItem it;
        it.kind = PreparedItem::Image;
        it.image = im->Picture;
        QRectF target = r;
        if (!im->Stretch) {
            const QSizeF natural(im->Picture.width() * PxToPt, im->Picture.height() * PxToPt);
            target.setSize(natural);
            if (im->Center)
                target.moveCenter(r.center());
        }
        it.rect = target;
        items.push_back(it);
    }

    BandImage buildBand(TQRBand *band)
    {
        BandImage img;
        const double baseH = band->Height * PxToPt;
        struct TextCtl
        {
            TQRCustomLabel *ctl;
            QRectF rect;
            std::vector<TextLine> lines;
            QFont font;
        };
        std::vector<TextCtl> texts;
        std::vector<TQRComponent *> others;
        double bandH = baseH;
        for (TQRComponent *c : R.ChildrenOf(band)) {
            if (!c->Enabled || !c->IsPrintable())
                continue;
            if (auto *l = dynamic_cast<TQRCustomLabel *>(c)) {
                TextCtl t{l, controlRect(c), {}, LayoutFont(l->Font)};
                const QString text = controlText(c, img);
                const double pads = ((l->Frame.DrawLeft ? 2 : 0) + (l->Frame.DrawRight ? 2 : 0)) * PxToPt;
                t.lines = breakText(text, t.font, t.rect.width() - pads, l->WordWrap);
                if (l->Stretch && l->WordWrap) {
                    double need = 0;
                    for (const TextLine &tl : t.lines)
                        need += tl.height;
                    if (need > t.rect.height())
                        bandH = std::max(bandH, t.rect.top() + need);
                }
                texts.push_back(std::move(t));
            } else {
                others.push_back(c);
            }
        }
        const double grow = bandH - baseH;
        // Controls whose bottom edge lies on the band's bottom grow with it.
        auto grown = [&](const TQRComponent *c, QRectF r) {
            if (grow > 0 && std::abs(r.bottom() - baseH) <= PxToPt * 1.01)
                r.setBottom(r.bottom() + grow);
            return r;
        };
        const QRectF bandRect(MarginL, 0, BandW, bandH);
        addBackground(band->Color, bandRect, img.items);
        addFrame(band->Frame, bandRect, img.items);
        for (TQRComponent *c : others) {
            const QRectF r = grown(c, controlRect(c));
            if (auto *s = dynamic_cast<TQRShape *>(c))
                addShape(s, r, img.items);
            else if (auto *im = dynamic_cast<TQRImage *>(c))
                addImage(im, r, img.items);
            addFrame(c->Frame, r, img.items);
        }
        for (TextCtl &t : texts) {
            QRectF r = grown(t.ctl, t.rect);
            double need = 0;
            for (const TextLine &tl : t.lines)
                need += tl.height;
            if (t.ctl->Stretch && t.ctl->WordWrap && need > r.height())
                r.setHeight(need);
            if (!t.ctl->Transparent)
                addBackground(t.ctl->Color, r, img.items);
            double y = r.top();
            for (const TextLine &tl : t.lines) {
                if (!tl.text.isEmpty()) {
                    PreparedItem it;
                    it.kind = PreparedItem::Text;
                    it.text = tl.text;
                    it.font = t.font;
                    it.color = LayoutColor(t.ctl->Font.Color);
                    // Text keeps two pixels off a ruled side.
                    const double padL = t.ctl->Frame.DrawLeft ? 2 * PxToPt : 0;
                    const double padR = t.ctl->Frame.DrawRight ? 2 * PxToPt : 0;
                    double x = r.left() + padL;
                    if (t.ctl->Alignment == 1)
                        x = r.right() - padR - tl.width;
                    else if (t.ctl->Alignment == 2)
                        x = r.left() + (r.width() - tl.width) / 2;
                    it.rect = QRectF(x, y, tl.width, tl.height);
                    it.baseline = y + tl.ascent;
                    img.items.push_back(std::move(it));
                }
                y += tl.height;
            }
            addFrame(t.ctl->Frame, r, img.items);
        }
        img.height = bandH;
        return img;
    }

    BandEngineInput &In;
    TQuickRep &R;
    TQREvEnvironment Env;
    std::map<TQRExpr *, TQRExpression> Exprs;
    TQRBand *Title = nullptr, *PageHeader = nullptr, *Detail = nullptr, *PageFooter = nullptr,
            *Summary = nullptr, *ColumnHeader = nullptr;
    double PxToPt = 0.75, PageW = 0, PageH = 0, MarginL = 0, MarginR = 0, MarginT = 0, MarginB = 0, BandW = 0;
    double Y = 0, BodyTop = 0;
    int DetailNo = 0, DetailCount = 0;
    std::vector<PreparedPage> Pages;
};

} // namespace

QString PreparedReport::PageText(int page) const
{
    QStringList parts;
    if (page < 0 || page >= int(Pages.size()))
        return QString();
    for (const PreparedItem &it : Pages[size_t(page)].items)
        if (it.kind == PreparedItem::Text)
            parts << it.text;
    return parts.join(QLatin1Char('\n'));
}

PreparedReport PrepareReport(BandEngineInput &input)
{
    Engine e(input);
    return e.Run();
}

QColor LayoutColor(int color, const QColor &def)
{
    if (color == clNone)
        return QColor();
    if (color == clDefault)
        return def;
    if (IsSystemColor(color)) {
        switch (SystemColorIndex(color)) {
        case 5:  // window
        case 14: // highlight text
        case 20: // button highlight
            return Qt::white;
        case 13: // highlight
            return QColor(0x00, 0x78, 0xD7);
        case 15: // button face
        case 4:  // menu
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
        case 17: // grey text
            return QColor(0xA0, 0xA0, 0xA0);
        case 24: // info background
            return QColor(0xFF, 0xFF, 0xE1);
        default:
            return Qt::black;
        }
    }
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

QFont LayoutFont(const TQRFont &f)
{
    QFont font(f.Name.isEmpty() ? QStringLiteral("Arial") : f.Name);
    font.setPointSizeF(f.Size > 0 ? f.Size : 10);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    font.setKerning(false);
    return font;
}
