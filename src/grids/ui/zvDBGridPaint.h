#pragma once
// The painted parts of TzvDBGrid: the title row, the indicator column and the data cells
// (drawn in zvDBGridPaint.cpp).
#include <QHeaderView>
#include <QStyledItemDelegate>

class TzvDBGrid;

// Title row: the caption levels of every column with bands across columns.
class TzvTitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TzvTitleHeader(TzvDBGrid *grid);
    QSize sizeHint() const override;
    void SetTitleHeight(int h);
    int TitleHeight() const { return FHeight; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TzvDBGrid *FGrid;
    int FHeight = 20;
    int FHot = -1;
    int FPressed = -1;
};

// The indicator column: a picture on the current and the selected rows.
class TzvIndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TzvIndicatorHeader(TzvDBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TzvDBGrid *FGrid;
};

// Paints the data cells; the editor of a column with a pick list is a drop-down box.
class TzvDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TzvDBGridDelegate(TzvDBGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TzvDBGrid *FGrid;
};
