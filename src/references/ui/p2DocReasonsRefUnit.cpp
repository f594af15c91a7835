/*
 * Sets the list up in two stages. The constructor lays out the grid columns from the tables below
 * and gives the two colour columns a delegate that paints them. TableAfterOpen then attaches text
 * conversions to the dataset's fields, so flags and codes are converted on the data side while
 * colours are drawn on the view side.
 */
#include "p2DocReasonsRefUnit.h"

#include "DataSet.h"
#include "MDLPCodeTexts.h"
#include "QtColors.h"
#include "RefListColumns.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"

#include <QPainter>

namespace {

const TRefListColumns Columns = {
    {"ID", "Код"},
    {"code", "Симв. код"},
    {"Name", "Наименование"},
    {"Invoice_type_name", "Тип документа"},
    {"is_in", "Приходы"},
    {"is_out", "Расходы"},
    {"is_pay", "Форма оплаты"},
    {"is_auto_money", "Автооплата"},
    {"is_money_client", "Включить во взаиморасчеты|С клиентами"},
    {"is_money_supplier", "Включить во взаиморасчеты|С поставщиками"},
    {"IS_INVOICE_CL_N_AG", "Расходы - требуется контрагент"},
    {"is_cash_reason", "Чеки ТЗ"},
    {"in_invoices_color", "Приходы - выделение цветом фона"},
    {"in_invoices_color_font", "Приходы - выделение цветом шрифта"},
    {"name_user", "Пользователь"},
    {"regdt", "Время создания/изменения"},
    {"MDLP_RR", "МДЛП|Регистратор выбытия"},
    {"MDLP_WITHDRAWAL_TYPE", "МДЛП|Тип вывода из оборота"},
    {"MDLP_WITHDRAWAL_REASON", "МДЛП|Причина вывода из оборота"},
    {"MDLP_OUT_DISABLED", "МДЛП|Расходные накладные|Запрещены маркируемые товары"},
    {"MDLP_OUT_MIX_DISABLED", "МДЛП|Расходные накладные|Запрещены маркируемые товары вперемежку с обычными"},
    {"MDLP_WITHDRAWAL_WO_KKT", "МДЛП|Продажа мимо ККМ"},
    {"MDLP_DESTRUCTION_TYPE", "МДЛП|Причина (тип) передачи на уничтожение"},
    {"MDLP_DESTRUCTION_REASON", "МДЛП|Причина (основание) передачи на уничтожение"},
};

// Flags that do not start with IS_ are also named one by one in TableAfterOpen, so a new one has
// to be added in both places.
const QStringList FlagColumns = {QStringLiteral("is_in"), QStringLiteral("is_out"), QStringLiteral("is_pay"), QStringLiteral("is_auto_money"),
                                 QStringLiteral("is_money_client"), QStringLiteral("is_money_supplier"), QStringLiteral("IS_INVOICE_CL_N_AG"),
                                 QStringLiteral("is_cash_reason"), QStringLiteral("MDLP_RR"), QStringLiteral("MDLP_OUT_DISABLED"),
                                 QStringLiteral("MDLP_OUT_MIX_DISABLED"), QStringLiteral("MDLP_WITHDRAWAL_WO_KKT")};

} // namespace

// Draws the whole cell without calling the base class, so neither the cell's text nor a selection
// highlight appears. The background falls back to the palette's base colour when the parent is not
// a TzvDBGrid.
void TColorSwatchDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    QColor gridColor = option.palette.color(QPalette::Base);
    if (auto *grid = qobject_cast<TzvDBGrid *>(parent()))
        gridColor = ColorToQColor(grid->Color());
    painter->save();
    painter->fillRect(cell, gridColor);
    // In a 100 by 20 cell the frame takes 96 by 16. A one pixel pen draws a rectangle one pixel
    // wider and higher than asked, so drawRect gets 95 by 15; the swatch inside is 94 by 14.
    const QRect frame = cell.adjusted(2, 2, -2, -2);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    bool ok = false;
    // Empty text fails to parse and leaves the grid's colour, while a stored 0 parses and is
    // painted as a colour.
    const int value = index.data(Qt::DisplayRole).toString().trimmed().toInt(&ok);
    painter->fillRect(frame.adjusted(1, 1, -1, -1), ok ? ColorToQColor(TColor(value)) : gridColor);
    painter->restore();
}

TP2DocReasonsRefForm::TP2DocReasonsRefForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник оснований приходных и расходных документов"));
    // Has to come before setColorDelegates, which searches the grid's columns by field name.
    SetRefListColumns(Grid, Columns, FlagColumns);
    setColorDelegates();
}

void TP2DocReasonsRefForm::setColorDelegates()
{
    // One delegate serves both columns. The view does not take ownership of it, so the grid is its
    // parent, and paint() also reads the background colour from that parent.
    auto *swatch = new TColorSwatchDelegate(Grid);
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        const QString field = Grid->Columns()[i]->FieldName().toUpper();
        if (field == QStringLiteral("IN_INVOICES_COLOR") || field == QStringLiteral("IN_INVOICES_COLOR_FONT"))
            Grid->setItemDelegateForColumn(i, swatch);
    }
}

void TP2DocReasonsRefForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    // The IS_ flags are collected from the open dataset, so a new field with this prefix is picked
    // up without a change here.
    QStringList flags;
    for (int i = 0; i < Table->FieldCount(); ++i)
        if (Table->Fields(i)->FieldName().toUpper().startsWith(QStringLiteral("IS_")))
            flags << Table->Fields(i)->FieldName();
    ShowFlagsAsV(Table, flags);
    ShowTrimmed(Table, {QStringLiteral("INVOICE_TYPE_NAME")});
    ShowFlagsAsV(Table, {QStringLiteral("MDLP_RR"), QStringLiteral("MDLP_OUT_DISABLED"), QStringLiteral("MDLP_OUT_MIX_DISABLED"),
                         QStringLiteral("MDLP_WITHDRAWAL_WO_KKT")});
    const struct { const char *field; QString (*text)(const QString &, bool); } codes[] = {
        {"MDLP_WITHDRAWAL_TYPE", MDLPWithdrawalTypeText},
        {"MDLP_WITHDRAWAL_REASON", MDLPWithdrawalReasonText},
        {"MDLP_DESTRUCTION_TYPE", MDLPDestructionTypeText},
        {"MDLP_DESTRUCTION_REASON", MDLPDestructionReasonText},
    };
    // A code field that the query does not return is skipped.
    for (const auto &c : codes)
        if (Field *f = Table->FindField(QString::fromLatin1(c.field))) {
            // The function pointer is copied into the handler because the handler outlives this
            // loop and the local array. NULL gives an empty text and never reaches the code table.
            auto text = c.text;
            f->OnGetText = [text](const Field &v, bool) { return v.IsNull() ? QString() : text(v.AsString(), true); };
        }
}
