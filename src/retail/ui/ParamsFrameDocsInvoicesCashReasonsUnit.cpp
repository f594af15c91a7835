/*
 * Turns a constant table into rows of label, reference edit and optional flag, and keeps their
 * creation apart from their placement. The constructor makes the widgets, has arrange() lay them
 * out in one column to measure the width, and then binds the edits and after them the flags. Later
 * resizeEvent() compares the page's width with that measured threshold and lets arrange() regroup
 * the same widgets into one or two columns. FRows holds the rows in table order, and arrange()
 * derives each grid cell from the row's index alone.
 */
#include "ParamsFrameDocsInvoicesCashReasonsUnit.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Caption, key parts A and B; the field is "Edit" + A + "Osnov" + B (the first spelled
// "EditDEfaultOsnov", VIP as "Vip"), its flag "CheckDisableFixOsnFor" + A + "Osnov" + B.
struct TReasonRow
{
    // Caption is decoded as UTF-8, but A and B go through QLatin1String, so the key parts have to
    // stay plain Latin text. An absent B is an empty string, not a null pointer.
    const char *Caption, *A, *B;
};
// The order here is both the order on the page and the order of binding. The first row has to stay
// first: the constructor recognises it by index 0, for its differently spelled field name and for
// having no flag.
const TReasonRow kReasons[] = {
    {"Основание для наличного расчета:", "Default", ""},
    {"Основание для безналичных чеков:", "BN", ""},
    {"Основание для банковских карт:", "BN1", ""},
    {"Основание для сертификатов:", "Sert", ""},
    {"Основание для дисконтных карт (нал):", "Diskont", ""},
    {"Дисконтные карты (безнал):", "Diskont", "BN"},
    {"Дисконтные карты (банк. карта):", "Diskont", "BN1"},
    {"Дисконтные карты (сертификаты):", "Diskont", "Sert"},
    {"Пенсионные удостоверения (нал):", "Pension", ""},
    {"Пенсионные удостоверения (безнал):", "Pension", "BN"},
    {"Пенсионные удостоверения (банк.карта):", "Pension", "BN1"},
    {"Пенсионные удостоверения (серт):", "Pension", "Sert"},
    {"Основание для VIP (нал):", "VIP", ""},
    {"VIP (безнал):", "VIP", "BN"},
    {"VIP (банк.карта):", "VIP", "BN1"},
    {"VIP (сертификат):", "VIP", "Sert"},
    {"Страховые полисы (нал):", "Insurance", ""},
    {"Страховые полисы (безнал):", "Insurance", "BN"},
    {"Страховые полисы (банк.карта):", "Insurance", "BN1"},
    {"Страховые полисы (сертификаты):", "Insurance", "Sert"},
    {"Накопительный дисконт (нал):", "Diskont1", ""},
    {"Накопительный дисконт (безнал):", "Diskont1", "BN"},
    {"Накопительный дисконт (банк.карта):", "Diskont1", "BN1"},
    {"Накопительный дисконт (сертифик):", "Diskont1", "Sert"},
    {"Заказы (нал):", "Preq", ""},
    {"Заказы (безнал):", "Preq", "BN"},
    {"Заказы (банк.карта):", "Preq", "BN1"},
    {"Заказы (сертификаты):", "Preq", "Sert"},
};
const QString kFlagHint = QStringLiteral(
    "Отключить фиксированные основания: \r\nОтключение оснований, указываемых\r\nв фиксированных скидках для данного "
    "типа чеков.\r\nЕсли установить флаг, то к товару будет применено основание, \r\nвыбранное здесь. Если снять флаг, то "
    "к товару будет применено\r\nфиксированное основание.");
} // namespace

TParamsFrameDocsInvoicesCashReasons::TParamsFrameDocsInvoicesCashReasons(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashReasons"));
    auto *box = new QWidget(this);
    FGridReasons = new QGridLayout(box);
    FGridReasons->setContentsMargins(0, 0, 0, 0);
    AddWidget(box);
    // Each row "caption, field, flag"; the header over each flag column.
    for (int c = 0; c < 2; ++c)
        FHeaders << new QLabel(QStringLiteral("Отключить \nфиксиров.\nоснования:"), box);
    // Binding waits until all widgets exist, which is what puts every edit before the first flag.
    // The row pointers stay valid because kReasons is a static table.
    QList<QPair<TParamsRefEdit *, const TReasonRow *>> fields;
    QList<QPair<QCheckBox *, const TReasonRow *>> flags;
    for (int i = 0; i < int(std::size(kReasons)); ++i) {
        const TReasonRow &r = kReasons[i];
        const QString A = QLatin1String(r.A), B = QLatin1String(r.B);
        // The VIP respelling concerns only the edit's object name: for the row "VIP", "BN" the
        // edit is EditVipOsnovBN, while its flag is CheckDisableFixOsnForVIPOsnovBN and its key
        // VIPosnovBN.
        const QString field = i == 0 ? QStringLiteral("EditDEfaultOsnov")
                                     : QStringLiteral("Edit") + (A == QLatin1String("VIP") ? QStringLiteral("Vip") : A) +
                                           QStringLiteral("Osnov") + B;
        auto *label = new QLabel(QString::fromUtf8(r.Caption), box);
        TParamsRefEdit *edit =
            CreateParamsRefEdit(QStringLiteral("tp2RefElementDocReasons"), box, QStringLiteral("FilterIsCashReason"));
        edit->setObjectName(field);
        edit->setMinimumWidth(180);
        SetCaption(edit, label);
        fields << qMakePair(edit, &r);
        // Stays null for the first row, so whoever walks FRows has to test Flag before using it.
        QCheckBox *flag = nullptr;
        if (i > 0) {
            flag = new QCheckBox(box);
            flag->setObjectName(QStringLiteral("CheckDisableFixOsnFor") + A + QStringLiteral("Osnov") + B);
            flag->setToolTip(kFlagHint);
            flags << qMakePair(flag, &r);
        }
        FRows << TRow{label, edit, flag};
    }
    // Has to run before the width is measured, since the grid holds nothing until then. FColumns
    // starts at 0, so this first call is not skipped as a repeat.
    arrange(1);
    // Room for two copies of the single column, the gap between them and 16 pixels to spare: a
    // column of 500 with a spacing of 6 gives 1000 + 6 + 16 = 1022.
    FTwoColumnsWidth = 2 * box->minimumSizeHint().width() + FGridReasons->horizontalSpacing() + 16;
    for (const auto &[edit, r] : std::as_const(fields)) {
        const QString A = QLatin1String(r->A), B = QLatin1String(r->B);
        BindRef(edit, ParamsDBKeyed<qint64>(QStringLiteral("common"), A + QStringLiteral("osnov") + B,
                                            [A, B](TMyDBIniFile &i) { return i.DefaultOsnov(A, B); },
                                            [A, B](TMyDBIniFile &i, const qint64 &v) { i.SetDefaultOsnov(A, B, v); }));
    }
    // The flag's key repeats its object name without the leading "Check", for example
    // DisableFixOsnForPensionOsnovBN1.
    for (const auto &[flag, r] : std::as_const(flags)) {
        const QString A = QLatin1String(r->A), B = QLatin1String(r->B);
        BindCheck(flag, ParamsDBKeyed<bool>(QStringLiteral("common"),
                                            QStringLiteral("DisableFixOsnFor") + A + QStringLiteral("Osnov") + B,
                                            [A, B](TMyDBIniFile &i) { return i.DisableFixOsn(A, B); },
                                            [A, B](TMyDBIniFile &i, const bool &v) { i.SetDisableFixOsn(A, B, v); }));
    }
    AddStretch();
}

void TParamsFrameDocsInvoicesCashReasons::arrange(int Columns)
{
    // Resizing calls this over and over; the grid is rebuilt only when the number of columns
    // really changes.
    if (Columns == FColumns)
        return;
    // Everything leaves the grid before anything is added again, so that no widget keeps its old
    // cell. removeWidget() takes a widget out of the layout only; it remains a child of the box.
    FColumns = Columns;
    for (QWidget *h : std::as_const(FHeaders))
        FGridReasons->removeWidget(h);
    for (const TRow &r : std::as_const(FRows))
        for (QWidget *w : {r.Label, r.Edit, r.Flag})
            if (w)
                FGridReasons->removeWidget(w);
    // Rounds up so that an odd row goes to the left column: 28 rows in two columns give (28 + 1) /
    // 2 = 14, and 29 would give 15.
    const int perColumn = (int(FRows.size()) + Columns - 1) / Columns;
    for (int c = 0; c < 2; ++c) {
        // With one column the second header gets no cell, so it has to be hidden or it would lie
        // loose over the box.
        FHeaders[c]->setVisible(c < Columns);
        if (c < Columns)
            FGridReasons->addWidget(FHeaders[c], 0, c * 3 + 2, Qt::AlignCenter);
    }
    for (int i = 0; i < int(FRows.size()); ++i) {
        // Grid row 0 belongs to the headers and each column takes three cells. With 14 rows per
        // column, index 15 lands in row 1 + 1 = 2 and col 3: label in 3, edit in 4, flag in 5.
        const int row = 1 + i % perColumn, col = (i / perColumn) * 3;
        FGridReasons->addWidget(FRows[i].Label, row, col);
        FGridReasons->addWidget(FRows[i].Edit, row, col + 1);
        if (FRows[i].Flag)
            FGridReasons->addWidget(FRows[i].Flag, row, col + 2, Qt::AlignCenter);
    }
}

void TParamsFrameDocsInvoicesCashReasons::resizeEvent(QResizeEvent *Event)
{
    TParamsFrameBase::resizeEvent(Event);
    // A width equal to the threshold already gives two columns.
    arrange(width() >= FTwoColumnsWidth ? 2 : 1);
}
