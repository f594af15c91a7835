/*
 * Builds the return page from a table of four payment rows; the edit's name, the setting's key and
 * both accessors of a row are all derived from its key part A.
 */
#include "ParamsFrameDocsInvoicesCashReasonsReturnUnit.h"

TParamsFrameDocsInvoicesCashReasonsReturn::TParamsFrameDocsInvoicesCashReasonsReturn(QWidget *Owner)
    : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashReasonsReturn"));
    const struct
    {
        const char *Caption, *A;
    } reasons[] = {{"Основание для наличного расчета:", "Default"},
                   {"Основание для безналичных чеков:", "BN"},
                   {"Основание для кредитных карт:", "BN1"},
                   {"Основание для сертификатов:", "Sert"}};
    for (const auto &r : reasons) {
        const QString A = QLatin1String(r.A);
        TParamsRefEdit *edit = AddRefEdit(QStringLiteral("Edit") + A + QStringLiteral("OsnovReturn"),
                                          QString::fromUtf8(r.Caption), QStringLiteral("tp2RefElementDocReasons"),
                                          QStringLiteral("FilterIsCashReason"));
        // Each lambda keeps its own copy of A, so it does not depend on the loop's string. For
        // "BN1" the edit is EditBN1OsnovReturn and the key is BN1osnovreturn, with the tail in
        // lower case.
        BindRef(edit, ParamsDBKeyed<qint64>(QStringLiteral("common"), A + QStringLiteral("osnovreturn"),
                                            [A](TMyDBIniFile &i) { return i.DefaultOsnovReturn(A); },
                                            [A](TMyDBIniFile &i, const qint64 &v) { i.SetDefaultOsnovReturn(A, v); }));
    }
}
