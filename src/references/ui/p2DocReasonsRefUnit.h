#pragma once
// The list "Справочник оснований приходных и расходных документов" of the document reasons
// book and its picker: flags as "V", the marking codes with their names (an unknown code as the
// code and ": ?"), and the two colour columns painted as swatches of the stored colour.
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefUnit.h"

#include <QStyledItemDelegate>

class TP2DocReasonsRefForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TP2DocReasonsRefForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementDocReasons>(); }
    void TableAfterOpen() override;

private:
    void setColorDelegates();
};

// A colour cell: the grid's colour, a black frame inset 2 pixels, and inside it (1 pixel more)
// the colour stored in the cell (as a number); a cell that is no number keeps the grid's colour.
class TColorSwatchDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
