/*
 * Builds a settings page with a script file field and a matrix of discount cells laid out from the
 * table kRows. The constructor first creates the cells and collects them in lists by kind, then
 * goes through those lists to bind each cell to its setting. Two short strings, the row key A and
 * the payment suffix B, give a cell both its object name and its setting key. Percents, times and
 * barcodes belong to the database settings, departments to the local ones. MatrixControlNames
 * repeats the same walk without creating controls and must stay in step with the constructor.
 */
#include "ParamsFrameDocsInvoicesCashDiscounts1Unit.h"

#include "CashUtilsUnit.h"
#include "ParamsFramesCash.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>

namespace {

// One row of the matrix: the key part A of each column (nullptr: the row has no such cell).
// The main row's percents are properties of their own (MainDiscountPercent…).
struct TMatrixRow
{
    const char *Caption;
    // A non-null key makes a cell in its column, repeated in the payment sub-rows except for Time,
    // which gets one pair in the first line only.
    const char *Percent, *Time, *Otdel, *Barcode;
    bool Payments; // sub-rows "BN", "BN1", "Sert"
};
// The order matters beyond the layout: the binding code takes the first two percents by index, so
// Main and DefaultSK must stay the first rows that have percents.
const TMatrixRow kRows[] = {
    {"Основная постоян-\nная скидка:", "Main", "Main", "Default", "Default", false},
    {"Скидка на кнопке \n\"Жесткая скидка\"", "DefaultSK", "DefaultSK", "DefaultSK", "DefaultSK", false},
    {"Размер скидки \nдля безнал.чеков", "BN", "BN", "BN", "BN", false},
    {"Размер скидки для \nкредитных карт", "BN1", "BN1", "BN1", "BN1", false},
    {"Размер скидки \nдля сертификатов", "Sert", "Sert", "Sert", "Sert", false},
    {"Размер скидки \nдля пенсионеров", "Pension", "Pension", "Pension", "Pension", true},
    {"Размер скидки \nдля VIP", "VIP", "VIP", "VIP", "VIP", true},
    {"Скидки для \nдисконтных карт", "Diskont", "Diskont", "Diskont", "Diskont", true},
    {"Накопительный \nдисконт", nullptr, "Diskont1", "Diskont1", nullptr, true},
    {"Размер скидки \nдля страх.полисов", "Insurance", "Insurance", "Insurance", "Insurance", true},
    {"Размер скидки \nдля заказов", nullptr, nullptr, "Preq", "Preq", true},
};
// Indexed by sub-row together with kPaymentCaptions; entry 0 is the row itself, which has no
// suffix and takes its caption from kRows.
const char *const kPayments[] = {"", "BN", "BN1", "Sert"};
const char *const kPaymentCaptions[] = {"", "- безнал", "- кредитные карты", "- сертификаты"};

// Names the controls have always had where they do not follow the pattern of their column.
const QHash<QString, QString> &spelled()
{
    // The left side is the name built by the pattern, the right side the one the control gets; a
    // name not listed passes unchanged.
    static const QHash<QString, QString> names = {
        {QStringLiteral("EditMainProcent"), QStringLiteral("EditMainDiscountPercent")},
        {QStringLiteral("EditDefaultSKProcent"), QStringLiteral("EditDefaultSkPercent")},
        {QStringLiteral("EditVIPProcent"), QStringLiteral("EDITVIPPROCENT")},
        {QStringLiteral("EditVIPProcentBN"), QStringLiteral("EDITVIPPROCENTBN")},
        {QStringLiteral("EditVIPProcentBN1"), QStringLiteral("EDITVIPPROCENTBN1")},
        {QStringLiteral("EditVIPProcentSert"), QStringLiteral("EDITVIPPROCENTSErt")},
        {QStringLiteral("EDITVIPPROCENTSErtIsLiveneed"), QStringLiteral("EDITVIPPROCENTSertIsLiveneed")},
        {QStringLiteral("EditOtdelDefaultSK"), QStringLiteral("EditOtdelDEfaultSk")},
        {QStringLiteral("EditOtdelBN"), QStringLiteral("EditotdelBN")},
        {QStringLiteral("EditOtdelVIPSert"), QStringLiteral("EditOtdelVIPSErt")},
        {QStringLiteral("EditOtdelDiskontSert"), QStringLiteral("EditOtdelDiskontSErt")},
        {QStringLiteral("EditVIPBarcode"), QStringLiteral("EditVipBarcode")},
        {QStringLiteral("EditVIPBarcodeBN"), QStringLiteral("EditVipBarcodeBN")},
        {QStringLiteral("EditVIPBarcodeBN1"), QStringLiteral("EditVipBarcodeBN1")},
        {QStringLiteral("EditVIPBarcodeSert"), QStringLiteral("EditVipBarcodeSert")},
    };
    return names;
}
QString name(const QString &pattern) { return spelled().value(pattern, pattern); }

// A goes into the middle and B to the end: Pension with BN1 gives EditPensionProcentBN1.
QString percentName(const char *A, const QString &B) { return name(QStringLiteral("Edit%1Procent").arg(QLatin1String(A)) + B); }
// The name is built from the percent's final name and looked up again: VIP with Sert gives
// EDITVIPPROCENTSErt, then EDITVIPPROCENTSErtIsLiveneed, which the table turns into
// EDITVIPPROCENTSertIsLiveneed.
QString twinName(const char *A, const QString &B) { return name(percentName(A, B) + QStringLiteral("IsLiveneed")); }
QString timeName(bool Min, const char *A)
{
    return (Min ? QStringLiteral("EditTimeMin") : QStringLiteral("EditTimeMax")) + QLatin1String(A) + QStringLiteral("Discount");
}
QString otdelName(const char *A, const QString &B) { return name(QStringLiteral("EditOtdel%1").arg(QLatin1String(A)) + B); }
QString barcodeName(const char *A, const QString &B) { return name(QStringLiteral("Edit%1Barcode").arg(QLatin1String(A)) + B); }

const QString kScriptHint = QStringLiteral(
    "Скрипт дополнительной обработки процента скидки \r\nопределяет дополнительные действия при применении "
    "модификаторов\r\n(нал/безнал/кредит и дисконт/дисконт1/пенсионный/VIP/сертификат/страхование)\r\n\r\nСначала "
    "отрабатывается расчет скидки по определенным в программе правилам, \r\nпосле отрабатывается данный скрипт. "
    "\r\n\r\nПеременная Result :Double определяет входящий процент скидки, а после исполнения скрипта\r\nзначение "
    "переменной будет использовано при применении скидки в данной строке.\r\n\r\nДоступны также "
    "переменные:\r\n\r\nVARNAL,VARBeznal,VarKredit :boolean - значения переключателей нал/бн/кр\r\nVarDiskont,"
    "VarDiskont1,VarCertif,VarPension,VarVIP,VarInsurance :boolean \r\n- значения переключателей Ди/Ди1/Се/Пн/Vip/Ст. "
    "соответственно\r\n\r\nVarFieldNN,VarFieldID,VarField...  :Variant - список переменных, хрянящих значения полей "
    "датасета.\r\nVarOrg :int64 - ID организации, выбранной в чеке в поле \"номер дисконта, имя покупателя\"\r\n"
    "VarOrgText :string - текст в поле \"номер дисконта, имя покупателя\"\r\nVarAddInfo :string -  значение поля "
    "\"дополнительная информация\"\r\nVarStorage :int64 - ID склада");

// Columns of the matrix's grid.
enum { colCaption, colPercent, colTwin, colTimeMin, colTimeMax, colOtdel, colBarcode };

} // namespace

// Names come out line by line and from left to right within a line: Main gives six, while the BN
// line under Pension gives four, having no times.
QStringList TParamsFrameDocsInvoicesCashDiscounts1::MatrixControlNames()
{
    QStringList out;
    for (const TMatrixRow &r : kRows) {
        // Four is the length of kPayments and has to change with it, here and in the constructor.
        const int subRows = r.Payments ? 4 : 1;
        for (int p = 0; p < subRows; ++p) {
            const QString B = QLatin1String(kPayments[p]);
            if (r.Percent)
                out << percentName(r.Percent, B) << twinName(r.Percent, B);
            if (r.Time && p == 0)
                out << timeName(true, r.Time) << timeName(false, r.Time);
            if (r.Otdel)
                out << otdelName(r.Otdel, B);
            if (r.Barcode)
                out << barcodeName(r.Barcode, B);
        }
    }
    return out;
}

TParamsFrameDocsInvoicesCashDiscounts1::TParamsFrameDocsInvoicesCashDiscounts1(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashDiscounts1"));
    QLineEdit *script = AddFileEdit(QStringLiteral("EditCashDiscountPercentScript"),
                                    QStringLiteral("- cкрипт дополнительной обработки процента скидки"), CashScriptFileFilter);
    SetHint(script, kScriptHint);
    AddFreeScriptButton(script, QStringLiteral("Button5"), [] { FreeCashDiscountPercentScript(); });
    // Bound ahead of the matrix cells, so the script is loaded and saved before them.
    BindText(script, PARAMS_DB(CashDiscountPercentScript));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(640);
    auto *matrix = new QWidget(scroll);
    auto *grid = new QGridLayout(matrix);
    grid->setContentsMargins(2, 2, 2, 2);
    // The layout has to be on the matrix before this call; set later, it would leave the widget
    // invisible in the scroll area.
    scroll->setWidget(matrix);
    AddWidget(scroll);

    // The label is returned so that four of the headers can serve below as captions of the first
    // cell in their columns.
    auto header = [&](const char *text, int row, int col, int span = 1) {
        auto *l = new QLabel(QString::fromUtf8(text), matrix);
        grid->addWidget(l, row, col, 1, span, Qt::AlignCenter);
        return l;
    };
    QLabel *twinHeader = header("ЖНВЛС:", 1, colTwin);
    QLabel *timeHeader = header("Время действия:", 0, colTimeMin, 2);
    header("с:", 1, colTimeMin);
    header("по:", 1, colTimeMax);
    QLabel *otdelHeader = header("Отделы:", 1, colOtdel);
    QLabel *barcodeHeader = header("Штрихкоды:", 1, colBarcode);

    // The cells of each kind, in the order of the rows, for the bindings below.
    struct TPercentCell
    {
        // A and B are kept as strings so that each binding can capture its own copies and not
        // depend on these local lists.
        QDoubleSpinBox *Percent, *Twin;
        QString A, B;
    };
    struct TTimeCell
    {
        QTimeEdit *Min, *Max;
        QString A;
    };
    struct TTextCell
    {
        // A plain QWidget pointer lets one struct serve combo boxes and line edits; the list that
        // holds the cell tells which of the two it is, and the casts below rely on that.
        QWidget *Control;
        QString A, B;
    };
    QList<TPercentCell> percents;
    QList<TTimeCell> times;
    QList<TTextCell> otdels, barcodes;
    // Fetched once and given to each department box; the boxes are bound by index, so the order of
    // these items decides what a stored number means.
    const QStringList otdelItems = CashDepartmentItems();

    // Rows 0 and 1 hold the headers. The inner loop advances the row, so the five single rows and
    // the six rows of four lines fill 2 to 30.
    int row = 2;
    for (const TMatrixRow &r : kRows) {
        const int subRows = r.Payments ? 4 : 1;
        for (int p = 0; p < subRows; ++p, ++row) {
            const QString B = QLatin1String(kPayments[p]);
            auto *caption = new QLabel(p == 0 ? QString::fromUtf8(r.Caption) : QString::fromUtf8(kPaymentCaptions[p]), matrix);
            grid->addWidget(caption, row, colCaption);
            // Becomes the percent if the line has one, otherwise the barcode; the Diskont1 lines
            // have neither, so their label is shown but not attached to a cell.
            QWidget *captioned = nullptr;
            if (r.Percent) {
                auto *pc = new QDoubleSpinBox(matrix);
                pc->setObjectName(percentName(r.Percent, B));
                pc->setRange(0, 100);
                pc->setDecimals(2);
                auto *tw = new QDoubleSpinBox(matrix);
                tw->setObjectName(twinName(r.Percent, B));
                // The twin stops at 90 while the percent beside it goes to 100; a spin box clamps
                // a number set beyond its limits.
                tw->setRange(0, 90);
                tw->setDecimals(2);
                grid->addWidget(pc, row, colPercent);
                grid->addWidget(tw, row, colTwin);
                percents << TPercentCell{pc, tw, QLatin1String(r.Percent), B};
                captioned = pc;
            }
            // The setting key of a time has no payment part, so a table row can hold only one
            // pair.
            if (r.Time && p == 0) {
                auto *mn = new QTimeEdit(matrix);
                auto *mx = new QTimeEdit(matrix);
                mn->setObjectName(timeName(true, r.Time));
                mx->setObjectName(timeName(false, r.Time));
                for (QTimeEdit *t : {mn, mx})
                    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                grid->addWidget(mn, row, colTimeMin);
                grid->addWidget(mx, row, colTimeMax);
                times << TTimeCell{mn, mx, QLatin1String(r.Time)};
            }
            if (r.Otdel) {
                auto *o = new QComboBox(matrix);
                o->setObjectName(otdelName(r.Otdel, B));
                o->addItems(otdelItems);
                grid->addWidget(o, row, colOtdel);
                otdels << TTextCell{o, QLatin1String(r.Otdel), B};
            }
            if (r.Barcode) {
                auto *b = new QLineEdit(matrix);
                b->setObjectName(barcodeName(r.Barcode, B));
                grid->addWidget(b, row, colBarcode);
                barcodes << TTextCell{b, QLatin1String(r.Barcode), B};
                if (!captioned)
                    captioned = b;
            }
            // The row's label is the caption of its first database-wide cell.
            if (captioned)
                SetCaption(captioned, caption);
        }
    }
    // The first cell of each column belongs to the Main row, whose own label went to its percent,
    // so none of these controls gets two captions.
    SetCaption(percents.first().Twin, twinHeader);
    SetCaption(times.first().Min, timeHeader);
    SetCaption(otdels.first().Control, otdelHeader);
    SetCaption(barcodes.first().Control, barcodeHeader);

    // Bound (so loaded and saved) in this order: the main percents, the hard-discount percents,
    // times from, times to, departments, barcodes, the other rows' percents.
    auto bindPercents = [this](const TPercentCell &c) {
        if (c.A == QLatin1String("Main")) {
            BindFloat(c.Percent, PARAMS_DB(MainDiscountPercent));
            BindFloat(c.Twin, PARAMS_DB(MainDiscountPercentIsLiveneed));
            return;
        }
        const QString A = c.A, B = c.B;
        // The key follows the arguments of the accessors: Pension with BN gives PensionProcentBN,
        // and PensionProcentBNIsLiveneed for the twin.
        BindFloat(c.Percent, ParamsDBKeyed<double>(
                                 QStringLiteral("common"), A + QStringLiteral("Procent") + B,
                                 [A, B](TMyDBIniFile &i) { return i.ProcentByKey(A, B); },
                                 [A, B](TMyDBIniFile &i, const double &v) { i.SetProcentByKey(A, B, v); }));
        BindFloat(c.Twin, ParamsDBKeyed<double>(
                              QStringLiteral("common"), A + QStringLiteral("Procent") + B + QStringLiteral("IsLiveneed"),
                              [A, B](TMyDBIniFile &i) { return i.ProcentByKeyIsLiveneed(A, B); },
                              [A, B](TMyDBIniFile &i, const double &v) { i.SetProcentByKeyIsLiveneed(A, B, v); }));
    };
    // Index 0 is Main and index 1 is DefaultSK; the other 19 of the 21 percents follow in the last
    // loop.
    bindPercents(percents[0]);
    bindPercents(percents[1]);
    for (const TTimeCell &t : std::as_const(times)) {
        const QString A = t.A;
        // The key has a small "discount", unlike the control's name: Pension gives
        // TimeMinPensiondiscount.
        BindTime(t.Min, ParamsDBKeyed<DateTime>(
                            QStringLiteral("common"), QStringLiteral("TimeMin") + A + QStringLiteral("discount"),
                            [A](TMyDBIniFile &i) { return i.DiscountTimeMin(A); },
                            [A](TMyDBIniFile &i, const DateTime &v) { i.SetDiscountTimeMin(A, v); }));
    }
    // A second pass over the same list, because one loop for both would mix the end times in among
    // the starting times and change the binding order.
    for (const TTimeCell &t : std::as_const(times)) {
        const QString A = t.A;
        BindTime(t.Max, ParamsDBKeyed<DateTime>(
                            QStringLiteral("common"), QStringLiteral("TimeMax") + A + QStringLiteral("discount"),
                            [A](TMyDBIniFile &i) { return i.DiscountTimeMax(A); },
                            [A](TMyDBIniFile &i, const DateTime &v) { i.SetDiscountTimeMax(A, v); }));
    }
    for (const TTextCell &o : std::as_const(otdels)) {
        const QString A = o.A, B = o.B;
        // The index goes to the local settings, so workstations may differ; Pension with BN is
        // kept under OtdelPensionBN.
        BindIndex(static_cast<QComboBox *>(o.Control),
                  ParamsAppKeyed<int>(QStringLiteral("common"), QStringLiteral("Otdel") + A + B,
                                      [A, B](TAppIniFile &i) { return i.OtdelValue(A, B); },
                                      [A, B](TAppIniFile &i, const int &v) { i.SetOtdelValue(A, B, v); }));
    }
    for (const TTextCell &b : std::as_const(barcodes)) {
        const QString A = b.A, B = b.B;
        // Here the suffix follows the word "barcode": Diskont with BN1 gives
        // cashDiskontbarcodeBN1.
        BindText(static_cast<QLineEdit *>(b.Control),
                 ParamsDBKeyed<QString>(QStringLiteral("common"), QStringLiteral("cash") + A + QStringLiteral("barcode") + B,
                                        [A, B](TMyDBIniFile &i) { return i.CashBarcode(A, B); },
                                        [A, B](TMyDBIniFile &i, const QString &v) { i.SetCashBarcode(A, B, v); }));
    }
    // Starts at 2 because the first two were bound ahead of the times; a lower start would bind
    // them twice.
    for (int i = 2; i < percents.size(); ++i)
        bindPercents(percents[i]);
}
