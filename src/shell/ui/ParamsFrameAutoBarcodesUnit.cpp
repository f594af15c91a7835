/*
 * Gathers the barcode settings in two groups: prefixes that tell what a scanned code refers to,
 * and the rules for weighed goods, followed by options for the program's own and the producers'
 * barcodes. The constructor creates each editor, adds a hint where the caption is not enough, and
 * binds it through PARAMS_DB. There is no other logic here: recognising and generating barcodes
 * happens elsewhere, and this page only edits the values.
 */
#include "ParamsFrameAutoBarcodesUnit.h"

TParamsFrameAUTOBarcodes::TParamsFrameAUTOBarcodes(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOBarcodes"));
    AddGroup(QStringLiteral("Генераторы штрихкодов:"));
    // Shared by the two counterparty prefixes, which are separate settings under the same caption;
    // only the first of them carries the hint.
    const QString orgCaption = QStringLiteral("Префикс штрихкода \r\nдля распознавания\r\nконтрагентов");
    QLineEdit *org = AddDigitsEdit(QStringLiteral("EditPrefixBarcodeOrg"), orgCaption);
    SetHint(org, QStringLiteral("Префикс 12-тизначных штрихкодов для распознавания контрагентов.\r\nЕсли указать префикс, "
                                "то при получении штрихкодов с первыми символами, указанными в нем,\r\nпрограмма будет "
                                "пытаться найти контрагента с соответствующим кодом."));
    // Prefixes are typed as digits but bound as text, because they are compared with the first
    // characters of a code: 02 must not turn into 2.
    BindText(org, PARAMS_DB(PrefixBarCodeOrg));
    BindText(AddDigitsEdit(QStringLiteral("EditPrefixBarcodeOrg1"), orgCaption), PARAMS_DB(PrefixBarCodeOrg1));
    BindText(AddDigitsEdit(QStringLiteral("EditPrefixBarcodeWayBills"),
                           QStringLiteral("Префикс штрихкода для распознавания документов \"путевые листы\"")),
             PARAMS_DB(PrefixBarCodeWayBills));
    // The incoming and outgoing prefixes lead to different registers. With 31 entered here, a
    // 12-digit code starting with 31 is looked up by document number among the incoming invoices.
    QLineEdit *in = AddDigitsEdit(QStringLiteral("EditPrefixBarcodeInInvoices"),
                                  QStringLiteral("Префикс штрихкода для распознавания приходных накладных"));
    SetHint(in, QStringLiteral("Префикс 12-тизначных штрихкодов для распознавания документа из реестра приходных "
                               "накладных.\r\nЕсли указать префикс, то при получении штрихкодов с первыми символами, "
                               "указанными в нем,\r\nпрограмма будет пытаться найти документ с соответствующим номером."));
    BindText(in, PARAMS_DB(PrefixBarCodeInInvoices));
    QLineEdit *out = AddDigitsEdit(QStringLiteral("EditPrefixBarcodeOutInvoices"),
                                   QStringLiteral("Префикс штрихкода для распознавания расходных накладных"));
    SetHint(out, QStringLiteral("Префикс 12-тизначных штрихкодов для распознавания документа из реестра расходных "
                                "накладных.\r\nЕсли указать префикс, то при получении штрихкодов с первыми символами, "
                                "указанными в нем,\r\nпрограмма будет пытаться найти документ с соответствующим номером."));
    BindText(out, PARAMS_DB(PrefixBarCodeOutInvoices));
    BindText(AddDigitsEdit(QStringLiteral("EditPrefixBarCodeGoods"), QStringLiteral("Префикс внутреннего \r\nштрихкода в товарах")),
             PARAMS_DB(PrefixBarCodeGoods));
    AddGroup(QStringLiteral("Весовые товары:"));
    // Counts the identifier only, without the predicate: a predicate of two characters and a
    // length of 5 take up seven characters of the barcode together.
    QLineEdit *length = AddIntEdit(QStringLiteral("EditFloatBarCodeLength"), QStringLiteral("кол-во символов"), 10);
    SetHint(length, QStringLiteral("Количество символов, которое выделяется в весовом товаре \r\nпод идентификатор в "
                                   "штрихкоде. Сюда НЕ входит предикат \r\nдля весовых товаров."));
    BindIntEdit(length, PARAMS_DB(FloatBarcodeLength));
    // A plain edit, unlike the prefixes above, so the predicate is not entered through the digits
    // editor.
    BindText(AddEdit(QStringLiteral("EditFloatBarCodePredicate"), QStringLiteral("предикат для весового кода")),
             PARAMS_DB(FloatBarcodePredicate));
    // The list position is the setting's value: 0 takes the barcode from the card ID, 1 from the
    // ID of the invoice row. New choices belong at the end, or stored values change their meaning.
    BindIndex(AddCombo(QStringLiteral("CheckBarcodeInternalType"), QStringLiteral("Тип собственного штрихкода:"),
                       {QStringLiteral("Штрихкод берется от ID карточки"),
                        QStringLiteral("Штрихкод берется от ID строки накладной (расщепление при перебросе)")}),
              PARAMS_DB(BarcodeInternalType));
    // This option and the next two all concern the directory of producers' barcodes but are stored
    // independently: this one offers a dialog to add a code that was not found, the second stores
    // codes when an invoice is saved, and the third works the other way and fills the invoice from
    // the directory.
    BindCheck(AddCheck(QStringLiteral("CheckAddBarCodeInProducerIfNotFound"),
                       QStringLiteral("Приходы, при указании штрихкода, если товар еще не указан и не найден в "
                                      "справочнике \"штрихкоды от производителей\": предлагать диалог ввода штрихкода в "
                                      "справочник .")),
              PARAMS_DB(AddBarCodeInProducerIfNotFound));
    BindCheck(AddCheck(QStringLiteral("EditCheckBarcodesInPBAfterSaveInvoice"),
                       QStringLiteral("Приходы: автоматически сохранять штрихкоды в базе \"штрихкоды от "
                                      "производителей\" при сохранении накладной.")),
              PARAMS_DB(CheckBarcodesInPBAfterSaveInvoice));
    BindCheck(AddCheck(QStringLiteral("EditGenBarcodeWithBPList"),
                       QStringLiteral("Приходы: автоматически заполнять штрихкод, используя таблицу \"штрихкоды от "
                                      "производителей\".")),
              PARAMS_DB(GenBarcodeWithBPList));
    // With the warehouse code left out, more digits remain for the card number, but two warehouses
    // with equal card numbers could no longer be told apart. That is why the hint assumes cards
    // are created in one warehouse only.
    QCheckBox *old = AddCheck(QStringLiteral("EditEAN13InternalOld"),
                              QStringLiteral("Внутренний код EAN13: совместимость со старыми базами"));
    SetHint(old, QStringLiteral("Номер карточки кодируется в штрихкоде с удаленным кодом склада. \r\nНеобходимо для "
                                "использования распечатанных в старой версии штрихкодов, а также если карточка не "
                                "помещается в свободные знаки.\r\nПредполагается, что карточки заводятся в предприятии "
                                "только в одном складе с кодом 1."));
    BindCheck(old, PARAMS_DB(EAN13InternalOld));
}
