// Painting of TzvDBGrid: data cells with the colour cascade, the indicator column, the title
// bands and the fixed cells of the three drawing styles.
#include "zvDBGridControl.h"

#include "GridColors.h"
#include "IndicatorImages.h"
#include "QtColors.h"
#include "TitleBands.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {
QColor qc(TColor c) { return ColorToQColor(c); }

// The cell without the line pixels at its right and bottom.
QRect contentRect(const TzvDBGrid *g, const QRect &r)
{
    QRect c = r;
    if (g->HasOption(dgColLines))
        c.setRight(c.right() - g->GridLineWidth());
    if (g->HasOption(dgRowLines))
        c.setBottom(c.bottom() - g->GridLineWidth());
    return c;
}

TColor dataLineColor(const TzvDBGrid *g)
{
    return g->DrawingStyle() == gdsClassic ? g->ColorLine() : TColor(0xF0F0F0);
}

// The lines right of and below a data cell.
void drawDataLines(QPainter &p, const TzvDBGrid *g, const QRect &r)
{
    const int lw = g->GridLineWidth();
    if (lw <= 0)
        return;
    const QColor lc = qc(dataLineColor(g));
    if (g->HasOption(dgColLines))
        p.fillRect(QRect(r.right() - lw + 1, r.top(), lw, r.height()), lc);
    if (g->HasOption(dgRowLines))
        p.fillRect(QRect(r.left(), r.bottom() - lw + 1, r.width(), lw), lc);
}
} // namespace

// ---- fixed cells ----

TColor TzvDBGrid::FixedLineColor() const
{
    switch (FDrawingStyle) {
    case gdsClassic: return FColorFixedLine;
    case gdsThemed: return QColorToColor(palette().color(QPalette::Mid));
    case gdsGradient: return GetShadowColor(0xF0F0F0, -45);
    }
    return FColorFixedLine;
}

void TzvDBGrid::PaintFixedBackground(QPainter &p, const QRect &r, TColor color, bool hot, bool pressed,
                                     bool lastLevel) const
{
    switch (FDrawingStyle) {
    case gdsGradient: {
        QColor a = qc(FGradientStartColor), b = qc(FGradientEndColor);
        if (lastLevel && hot && !pressed) {
            a = qc(GetHighLightColor(FGradientStartColor, 19));
            b = qc(GetHighLightColor(FGradientEndColor, 19));
        }
        if (lastLevel && pressed)
            std::swap(a, b);
        QLinearGradient grad(r.topLeft(), r.bottomLeft());
        grad.setColorAt(0, a);
        grad.setColorAt(1, b);
        p.fillRect(r, grad);
        break;
    }
    case gdsThemed: {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r.adjusted(0, 0, 1, 1);
        opt.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (lastLevel && hot)
            opt.state |= QStyle::State_MouseOver;
        if (lastLevel && pressed)
            opt.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        break;
    }
    case gdsClassic: {
        TColor c = color;
        if (lastLevel && pressed)
            c = GetShadowColor(c, -20);
        else if (lastLevel && hot)
            c = GetHighLightColor(c, 10);
        p.fillRect(r, qc(c));
        p.setPen(qc(clBtnHighlight));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        break;
    }
    }
}

void TzvDBGrid::PaintFixedFrame(QPainter &p, const QRect &r) const
{
    const QColor lc = qc(FixedLineColor());
    const int lw = std::max(1, FGridLineWidth);
    const int vLines = HasOption(dgColLines) ? lw : 1;
    const int hLines = HasOption(dgRowLines) ? lw : 1;
    p.fillRect(QRect(r.right() - vLines + 1, r.top(), vLines, r.height()), lc);
    p.fillRect(QRect(r.left(), r.bottom() - hLines + 1, r.width(), hLines), lc);
}

void TzvDBGrid::paintEvent(QPaintEvent *e)
{
    {
        // What lies right of and below the last cell takes the data area's colour.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), qc(FColor));
    }
    QTableView::paintEvent(e);
}

// ---- data cells ----

TzvDBGridDelegate::TzvDBGridDelegate(TzvDBGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void TzvDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    TzvDBGrid *g = FGrid;
    const int col = index.column();
    const int row = index.row();
    if (col < 0 || col >= g->Columns().Count())
        return;
    TzvColumn *column = g->Columns()[col];
    if (!column->Visible())
        return;
    painter->save();
    const QRect cell = option.rect;
    const QRect inner = contentRect(g, cell);
    const bool fixed = col < g->FixedCols();

    CellFont cf;
    cf.Font = column->Font() ? *column->Font() : g->font();
    cf.Color = clWindowText;
    TColor brush = column->Color() != clNone ? column->Color() : g->Color();

    ::DataSet *ds = g->ActiveDataSet();
    if (!ds) {
        painter->fillRect(cell, qc(brush));
        painter->restore();
        return;
    }
    try {
        ActiveRecordScope scope(ds, row);
        ::Field *field = column->Field();
        const QString text = field ? field->DisplayText() : QString();
        const bool highlight = g->HighlightCell(row, col);
        if (highlight && g->DefaultDrawing()) {
            if (g->DrawingStyle() == gdsClassic)
                brush = g->HighlightColor();
            if (g->HighlightTextColor() != clNone)
                cf.Color = g->HighlightTextColor();
        } else if (g->FullRowSelectionColor() != clNone && field && row == g->DataLink()->ActiveRow()) {
            brush = g->FullRowSelectionColor();
        } else if (g->StrippedRows() >= 2 && g->StrippedColor() != clNone && field && ds->Active()
                   && ds->RecNo() % g->StrippedRows() == 0) {
            brush = g->StrippedColor();
        }
        if (!g->isEnabled())
            cf.Color = clGrayText;
        if (g->OnGetCellParams)
            g->OnGetCellParams(g, field, cf, brush, highlight);

        if (fixed) {
            g->PaintFixedBackground(*painter, inner, g->FixedColor());
            g->PaintFixedFrame(*painter, cell);
        } else {
            painter->fillRect(inner, qc(brush));
            if (highlight && g->DefaultDrawing()) {
                if (g->DrawingStyle() == gdsThemed) {
                    QStyleOptionViewItem opt(option);
                    opt.rect = inner.adjusted(1, 1, -1, -1);
                    if (g->HasOption(dgMultiSelect) || g->HasOption(dgRowSelect)) {
                        const int left = g->CalcLeftColumn() - g->IndicatorOffset();
                        const int last = g->Columns().Count() - 1;
                        if (col > left && col < last)
                            opt.rect.adjust(-4, 0, 4, 0);
                        else if (col == left && col != last)
                            opt.rect.adjust(0, 0, 4, 0);
                        else if (col == last && col != left)
                            opt.rect.adjust(-4, 0, 0, 0);
                    }
                    opt.state |= QStyle::State_Selected;
                    g->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, g);
                } else if (g->DrawingStyle() == gdsGradient) {
                    painter->setPen(qc(clHighlight));
                    painter->drawRect(inner.adjusted(0, 0, -1, -1));
                    QLinearGradient grad(inner.topLeft(), inner.bottomLeft());
                    grad.setColorAt(0, qc(g->GradientHighlightStartColor()));
                    grad.setColorAt(1, qc(g->GradientHighlightEndColor()));
                    painter->fillRect(inner.adjusted(1, 1, -1, -1), grad);
                }
            }
            drawDataLines(*painter, g, cell);
        }
        if (g->DefaultDrawing()) {
            painter->setFont(cf.Font);
            painter->setPen(qc(cf.Color));
            int align = column->Alignment();
            DrawCellText(*painter, inner.adjusted(1, 1, -1, -1), text, align, false, g->CellLayout());
            const bool current = row == g->DataLink()->ActiveRow() && col == g->SelectedIndex();
            if (current && (g->hasFocus() || g->HasOption(dgAlwaysShowSelection)) && !g->HasOption(dgRowSelect)
                && !g->IsEditing()) {
                QStyleOptionFocusRect fr;
                fr.initFrom(g);
                fr.rect = inner;
                fr.backgroundColor = qc(brush);
                g->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, painter, g);
            }
        }
        if (g->OnDrawColumnCell && !fixed)
            g->OnDrawColumnCell(*painter, cell, column);
    } catch (...) {
        painter->fillRect(inner, qc(brush));
    }
    painter->restore();
}

// ---- cell editors ----

namespace {
const QStringList *pickListOf(const TzvDBGrid *g, const QModelIndex &index)
{
    const int col = index.column();
    if (col < 0 || col >= g->Columns().Count() || g->Columns()[col]->PickList().isEmpty())
        return nullptr;
    return &g->Columns()[col]->PickList();
}
} // namespace

QWidget *TzvDBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList *list = pickListOf(FGrid, index);
    if (!list)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("PickListEditor"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: "1" is not completed to "10".
    box->setCompleter(nullptr);
    box->addItems(*list);
    // A value chosen from the list goes into the row at once; the box stays open.
    auto *self = const_cast<TzvDBGridDelegate *>(this);
    connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
    return box;
}

void TzvDBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || !pickListOf(FGrid, index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::EditRole).toString();
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
    // A key typed over the cell replaces the value, as in a plain cell.
    box->lineEdit()->selectAll();
}

void TzvDBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box || !pickListOf(FGrid, index)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, box->currentText(), Qt::EditRole);
}

// ---- indicator ----

TzvIndicatorHeader::TzvIndicatorHeader(TzvDBGrid *grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid)
{
    setMinimumSectionSize(1);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TzvIndicatorHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(TzvDBGrid::IndicatorWidth);
    return s;
}

void TzvIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    TzvDBGrid *g = FGrid;
    painter->save();
    QRect inner = rect;
    if (!g->HasOption(dgRowLines))
        inner.setBottom(inner.bottom() - 1);
    g->PaintFixedBackground(*painter, inner, g->FixedColor());
    g->PaintFixedFrame(*painter, rect);
    ::DataSet *ds = g->ActiveDataSet();
    if (ds) {
        const bool current = logicalIndex == g->DataLink()->ActiveRow();
        const bool selected = g->RowSelected(logicalIndex);
        const int pic = IndicatorIndex(ds->State(), current, selected);
        if (pic >= 0) {
            const QImage &img = IndicatorImage(pic);
            const int x = std::max(1, rect.left() + (rect.width() - img.width()) / 2);
            const int y = rect.top() + (rect.height() - img.height()) / 2;
            painter->drawImage(QPoint(x, y), img);
        }
    }
    painter->restore();
}

// ---- titles ----

TzvTitleHeader::TzvTitleHeader(TzvDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid)
{
    setMouseTracking(true);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QSize TzvTitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(FHeight);
    return s;
}

void TzvTitleHeader::SetTitleHeight(int h)
{
    if (h == FHeight)
        return;
    FHeight = h;
    updateGeometry();
    if (auto *view = qobject_cast<QAbstractItemView *>(parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries");
    viewport()->update();
}

QRect TzvDBGrid::BandRect(int column, int level, const QRect &cell) const
{
    std::vector<TitleColumn> cols(FColumns.Count());
    for (int i = 0; i < FColumns.Count(); ++i)
        cols[i] = TitleColumn{FColumns[i]->Title().Caption, FColumns[i]->Width(), FColumns[i]->Visible()};
    const auto bands = computeTitleBands(cols, HasOption(dgColLines), FGridLineWidth);
    if (column >= int(bands.size()) || level >= int(bands[column].size()))
        return cell;
    const TitleBand &b = bands[column][level];
    int top = cell.top();
    for (int l = 0; l < level; ++l)
        top += TitleLevelHeight(column, l) + (HasOption(dgRowLines) ? FGridLineWidth : 0);
    const int levels = int(bands[column].size());
    const int bottom = level == levels - 1 ? cell.bottom() : top + TitleLevelHeight(column, level) - 1;
    QHeaderView *h = horizontalHeader();
    int left = h->sectionViewportPosition(b.First);
    const int fixedRight = [&] {
        int x = 0;
        for (int i = 0; i < FFixedCols && i < FColumns.Count(); ++i)
            x = std::max(x, h->sectionViewportPosition(i) + h->sectionSize(i));
        return x;
    }();
    if (b.First >= FFixedCols && left < fixedRight)
        left = fixedRight;
    int right;
    const int lastPos = h->sectionViewportPosition(b.Last);
    if (b.First == b.Last || lastPos < 0)
        right = left + b.Width - 1;
    else
        right = lastPos + h->sectionSize(b.Last) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TzvTitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    TzvDBGrid *g = FGrid;
    if (logicalIndex < 0 || logicalIndex >= g->Columns().Count())
        return;
    TzvColumn *column = g->Columns()[logicalIndex];
    painter->save();
    const int levels = g->LevelCount(logicalIndex);
    const int lw = g->GridLineWidth();
    painter->setClipRect(rect.adjusted(0, 0, lw, lw));
    for (int level = 0; level < levels; ++level) {
        QRect band = g->BandRect(logicalIndex, level, rect);
        const bool last = level == levels - 1;
        TColor color = g->FixedColor();
        QFont font = g->TitleFont();
        int align = taCenter;
        if (last) {
            if (column->Title().Color != clNone)
                color = column->Title().Color;
            if (column->Title().Font)
                font = *column->Title().Font;
            align = column->Title().Alignment;
        }
        QRect inner = band;
        if (!g->HasOption(dgRowLines))
            inner.setBottom(inner.bottom() - lw);
        if (!g->HasOption(dgColLines))
            inner.setRight(inner.right() - lw);
        g->PaintFixedBackground(*painter, inner, color, last && FHot == logicalIndex, last && FPressed == logicalIndex,
                                last);
        g->PaintFixedFrame(*painter, band);
        painter->setFont(font);
        painter->setPen(ColorToQColor(clWindowText));
        QRect textRect = inner.adjusted(1, 1, -1, -1);
        if (textRect.right() > viewport()->width())
            textRect.setRight(viewport()->width());
        DrawCellText(*painter, textRect, g->BandText(logicalIndex, level), align, false, g->TitleLayout());
    }
    painter->restore();
}

void TzvTitleHeader::mouseMoveEvent(QMouseEvent *e)
{
    const int hot = FGrid->HasOption(dgTitleHotTrack) ? logicalIndexAt(e->position().toPoint()) : -1;
    if (hot != FHot) {
        FHot = hot;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(e);
}

void TzvTitleHeader::leaveEvent(QEvent *e)
{
    FHot = -1;
    viewport()->update();
    QHeaderView::leaveEvent(e);
}

void TzvTitleHeader::mousePressEvent(QMouseEvent *e)
{
    FGrid->HideCellHint();
    if (FGrid->HasOption(dgTitleClick))
        FPressed = logicalIndexAt(e->position().toPoint());
    viewport()->update();
    QHeaderView::mousePressEvent(e);
}

void TzvTitleHeader::mouseReleaseEvent(QMouseEvent *e)
{
    FPressed = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(e);
}
