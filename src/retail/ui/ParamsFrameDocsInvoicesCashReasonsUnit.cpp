#include "ParamsFrameDocsInvoicesCashReasonsUnit.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Caption, key parts A and B; the field is "Edit" + A + "Osnov" + B (the first spelled
// "EditDEfaultOsnov", VIP as "Vip"), its flag "CheckDisableFixOsnFor" + A + "Osnov" + B.
struct TReasonRow
{
    const char *Caption, *A, *B;
};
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
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    AddWidget(box);
    // Two columns of fields, each "caption, field, flag"; the header over each flag column.
    const int perColumn = (int(std::size(kReasons)) + 1) / 2;
    for (int c = 0; c < 2; ++c) {
        auto *h = new QLabel(QStringLiteral("Отключить \nфиксиров.\nоснования:"), box);
        grid->addWidget(h, 0, c * 3 + 2, Qt::AlignCenter);
    }
    QList<QPair<TParamsRefEdit *, const TReasonRow *>> fields;
    QList<QPair<QCheckBox *, const TReasonRow *>> flags;
    for (int i = 0; i < int(std::size(kReasons)); ++i) {
        const TReasonRow &r = kReasons[i];
        const int row = 1 + i % perColumn, col = (i / perColumn) * 3;
        const QString A = QLatin1String(r.A), B = QLatin1String(r.B);
        const QString field = i == 0 ? QStringLiteral("EditDEfaultOsnov")
                                     : QStringLiteral("Edit") + (A == QLatin1String("VIP") ? QStringLiteral("Vip") : A) +
                                           QStringLiteral("Osnov") + B;
        auto *label = new QLabel(QString::fromUtf8(r.Caption), box);
        TParamsRefEdit *edit =
            CreateParamsRefEdit(QStringLiteral("tp2RefElementDocReasons"), box, QStringLiteral("FilterIsCashReason"));
        edit->setObjectName(field);
        edit->setMinimumWidth(180);
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        SetCaption(edit, label);
        fields << qMakePair(edit, &r);
        if (i > 0) {
            auto *flag = new QCheckBox(box);
            flag->setObjectName(QStringLiteral("CheckDisableFixOsnFor") + A + QStringLiteral("Osnov") + B);
            flag->setToolTip(kFlagHint);
            grid->addWidget(flag, row, col + 2, Qt::AlignCenter);
            flags << qMakePair(flag, &r);
        }
    }
    for (const auto &[edit, r] : std::as_const(fields)) {
        const QString A = QLatin1String(r->A), B = QLatin1String(r->B);
        BindRef(edit, ParamsDBKeyed<qint64>(QStringLiteral("common"), A + QStringLiteral("osnov") + B,
                                            [A, B](TMyDBIniFile &i) { return i.DefaultOsnov(A, B); },
                                            [A, B](TMyDBIniFile &i, const qint64 &v) { i.SetDefaultOsnov(A, B, v); }));
    }
    for (const auto &[flag, r] : std::as_const(flags)) {
        const QString A = QLatin1String(r->A), B = QLatin1String(r->B);
        BindCheck(flag, ParamsDBKeyed<bool>(QStringLiteral("common"),
                                            QStringLiteral("DisableFixOsnFor") + A + QStringLiteral("Osnov") + B,
                                            [A, B](TMyDBIniFile &i) { return i.DisableFixOsn(A, B); },
                                            [A, B](TMyDBIniFile &i, const bool &v) { i.SetDisableFixOsn(A, B, v); }));
    }
    AddStretch();
}
