/*
 * Builds the page for importing incoming invoices: a script grid, a set of checks, a pricing combo
 * and two document reasons, all database-wide. Part of the checks use raw keys in the section
 * shared with the import window, and a local lambda creates and binds those in one step. The rest
 * go through ready accessors. Once the constructor ends, the base class loads and saves through
 * the bindings, so no pointer is kept.
 */
#include "ParamsFrameDocsInvoicesInImportUnit.h"

#include <QLabel>

namespace {
// The section the invoice import window reads too.
const QString kImport = QStringLiteral("TImportNakladForm");
} // namespace

TParamsFrameDocsInvoicesInImport::TParamsFrameDocsInvoicesInImport(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesInImport"));
    // The hint is the list of variables a script author relies on, so it has to change together
    // with what the import passes to the scripts.
    AddScriptGrid(QStringLiteral("GridImportInvoices"), QStringLiteral("Скрипты импорта накладных"),
                  QStringLiteral("import_invoice_scripts"),
                  QStringLiteral("Можно использовать скрипты для импорта накладных. Все скрипты будут прописаны в "
                                 "дополнительном\r\nменю к кнопке \"Импорт накладной\" в накладной.\r\n\r\nИспользуются "
                                 "переменные:\r\nDataset :TDataset - Таблица, куда импортируются данные. Список полей "
                                 "соответствует списку полей в заявке.\r\ndatedoc :TDateTime - дата документа\r\nnumberdoc "
                                 ":string - номер документа\r\ndatefactura :tdatetime - дата счет-фактуры\r\nnumberfactura "
                                 ":string - номер счет-фактуры\r\nid_org :integer - код организации в нашем справочнике "));
    // Takes the object name, caption, key, default and optional hint, so that a raw-key check is
    // described in one call. Name and key are plain char pointers read as Latin-1 and must stay
    // ASCII; Cyrillic text belongs in the QString arguments.
    auto check = [this](const char *name, const QString &caption, const char *key, bool def, const QString &hint = {}) {
        QCheckBox *c = AddCheck(QLatin1String(name), caption);
        // Leaving out the hint gives an empty string, and the box then gets no hint at all instead
        // of a blank one.
        if (!hint.isEmpty())
            SetHint(c, hint);
        // The default passed here is what the box shows while the key is absent from the store, so
        // it should agree with the default the import window assumes for the same key.
        BindCheck(c, ParamsDBKey<bool>(kImport, QLatin1String(key), def));
        // Returned so that a caller can go on to change the box; most calls ignore it.
        return c;
    };
    // Default true: with no key stored, a producer price of 0 is replaced by the purchase price,
    // so 0 and 50 become 50 and 50.
    check("CheckFirstCena", QStringLiteral("Если цена произв.=0, то =цене закупки"), "FirstCena", true,
          QStringLiteral("Если цена производителя равна нулю, \r\nто выставить ее равной цене закупки"));
    // Made without the lambda because the value comes from a ready accessor, not from a raw key of
    // the import section.
    QCheckBox *nds = AddCheck(QStringLiteral("CheckEqualNDS"), QStringLiteral("НДС для продажи установить =  НДС закупки"));
    SetHint(nds, QStringLiteral("Поле НДС Прод (НДС для продажи) в приходной накладной можно заполнять\r\nравным полю "
                                "НДС, которое дает поставщик. \r\nВ противном случае установить равным полю \"НДС "
                                "прод\" в данной таблице. "));
    BindCheck(nds, PARAMS_DB(EqualNDS));
    // Also on by default. By the hint, a missing field is taken from the previous row when that
    // row has the same code.
    check("CheckDublicateStr", QStringLiteral("Пропущенные параметры брать из предыщущей строки"), "DUBLICATESTR", true,
          QStringLiteral("Если пропущено поле, а предыдущая строка - того же кода,\r\nто при включенной опции программа  "
                         "будет предполагать,\r\nчто  параметр дублируется, что и сделает."));
    // A lone "!" whose tooltip carries the warning; it is placed just before the checks that add
    // reference entries by themselves.
    QLabel *warn = AddText(QStringLiteral("!"));
    warn->setToolTip(QStringLiteral("Внимание! Меняйте эти опции с осторожностью!\r\nЧитайте подксказку и обращайтесь в "
                                    "техподдержку!"));
    // Off by default, as the hint recommends, because it lets an import add entries to the
    // reference books.
    check("CheckAddNAMESAuto",
          QStringLiteral("Если НЕ указан код: автоматически добавлять элементы справочников, если они не найдены при "
                         "регистрации"),
          "ADDNAMESAUTO", false,
          QStringLiteral("Обращайтесь в техподдержку за консультациями.\r\nРекомендуется держать опцию выключенной!"));
    // Hidden and disabled, yet loaded and saved like the others.
    QCheckBox *codes = check("CheckAddCodesAuto",
                             QStringLiteral("Если указан код и он не найден в справочнике,\r\nто добавить в справочник "
                                            "автоматически."),
                             "ADDCODESAUTO", false);
    // Done after the box is bound; neither call touches the binding, so a stored value survives a
    // save of the page.
    codes->setEnabled(false);
    codes->setVisible(false);
    // The key is spelled in lower case, unlike its neighbours. Keep each key as written, since a
    // changed name would no longer find the stored value.
    check("CheckAutoCheckNumDocAfterImport", QStringLiteral("После импорта накладной проверить ее номер на повторы"),
          "autochecknumdocafterimport", false,
          QStringLiteral("Если указан поставщик, то после импорта будет проведена процедура \r\nпроверки номера "
                         "накладной (поле \"код документа\") на повторы"));
    check("CheckImportInvoiceCheckMNN",
          QStringLiteral("Если заполнено поле МНН, и оно пусто в нашем справочнике, то выставить в справочнике"),
          "ImportInvoiceCheckMNN", false);
    check("CheckImportInvoiceUseDefaultStorage",
          QStringLiteral("При импорте накладной всегда использовать склад по-умолчанию, если он не выбран"),
          "ImportInvoiceUseDefaultStorage", false);
    // By the hint, the check for goods to divide is made on the generated invoice, after the
    // import itself.
    check("CheckImportInvoiceAutoGoodsDivide",
          QStringLiteral("Автоматически делить товар после импорта накладной согласно справочнику деления товаров в "
                         "приходах"),
          "ImportInvoiceAutoGoodsDivide", false,
          QStringLiteral("При установке данного флага сгенерированная накладная будет автоматически проверяться на "
                         "предмет присутствия в ней записей \r\nиз справочника деления товаров в приходных "
                         "накладных."));
    // By the caption, the supplier's invoice date and number fill the factura fields when those
    // are not given, so explicit values stay.
    BindCheck(AddCheck(QStringLiteral("CheckImportInvoiceCheckFacturaNumber"),
                       QStringLiteral("Автоматически заполнять поля \"дата счет-фактуры\" и \"номер счет-фактуры\" "
                                      "равными дате и номеру накладной поставщика, если они не указаны явно")),
              PARAMS_DB(ImportInvoiceCheckFacturaNumber));
    // Stored by position: 0 is no pricing and 1 the first variant, so further variants must be
    // added after these.
    BindIndex(AddCombo(QStringLiteral("EditAutoPricesAfterImportInvoice"), QStringLiteral("Расценка после импорта накладной:"),
                       {QStringLiteral("Не выбрано"), QStringLiteral("Предложить расценить по альт.группам (вариант 1)")}),
              PARAMS_DB(AutoPricesAfterImportInvoice));
    // No filter name is passed, unlike the reason edits of the inventory page, so the default
    // empty filter applies here and in the next edit.
    BindReason(AddReasonEdit(QStringLiteral("EditInfoPreqInDocReason"),
                          QStringLiteral("Основание для интернет-заказов в приходах:")),
               PARAMS_DB(InfoPreqInDocReason));
    BindReason(AddReasonEdit(QStringLiteral("EditAutoGenInDocReason"),
                          QStringLiteral("Основание для генератора приходов (обычные накладные):")),
               PARAMS_DB(AutoGenInDocReason));
}
