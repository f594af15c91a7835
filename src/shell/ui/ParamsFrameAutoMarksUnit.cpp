/*
 * Builds the main settings page for drug marking and the exchange with the МДЛП service. Controls
 * are created in display order and each is bound to its parameter as it appears: first the drug
 * group filter, then the service addresses, certificates, engines and timeouts, and last the rules
 * for invoices, receipts and retail. Connection settings go to PARAMS_APP values, and the filters
 * and document rules to PARAMS_DB values. Longer hints are constants at the top, two of them used
 * by more than one control, and a small lambda creates the check boxes that may carry a hint. The
 * page only edits values; it sends no request itself.
 */
#include "ParamsFrameAutoMarksUnit.h"

#include <QLabel>

namespace {
// Shared by the drug group filter and the list of exclusions from the mark-splitting ban, so a
// change of wording shows in both places.
const QString kGroupListHint = QStringLiteral(
    "Список кодовых групп перечисляется через запятую или точку с запятой.\r\nЕсли нужно указать альтернативную "
    "группу, то использовать шаблон: K:XX, где K - тип группы, XX - код группы\r\nнапример: 1:123, 7:222");
// Shared by the two current-time flags, for outgoing and for incoming documents, so the text has
// to stay true for both directions.
const QString kDTNowHint = QStringLiteral(
    "Если выставлен флаг, то запросы в МДЛП будут осуществляться всегда с указанием текущих даты и времени\r\n(если "
    "они не указаны явно). В противном случае запросы делаются, по возможности, от даты и времени накладной, \r\nа "
    "подтверждения - от даты и времени запроса, это необходимо для возможности продавать товар через ККМ или РВ до "
    "того, как он будет оприходован.");
// Names the settings kept outside this page as well, because the exchange needs all of them
// together: the address and certificate folder from here, the thumbprint and client credentials
// from the organisation list, and SYS_ID from the organisation card.
const QString kServiceHelp = QStringLiteral(
    "Для обмена с МДЛП нужны: адрес сервиса (ниже); папка сертификатов с ключом организации (ниже) и отпечаток этого "
    "сертификата вместе с идентификатором и секретом клиента (Маркировка → Организации → Наши организации в МДЛП); "
    "ID организации в МДЛП (SYS_ID) в карточке организации (Справочники → Организации, вкладка \"МДЛП\").");
const QString kHostHint = QStringLiteral(
    "Имя сервера API МДЛП (с портом, если нужен), без \"https://\" и пути: программа обращается к https://<адрес>/api/v1/.\r\n"
    "Тестовый контур используется, когда отмечено \"Работать с тестовым контуром МДЛП\".");
// The text promises a default for an empty field, the certs folder in the user's data folder. It
// must be kept in step with the code that resolves the folder.
const QString kCertStoreHint = QStringLiteral(
    "Папка файлов PKCS#12 (.p12, .pfx) с пустым паролем или PEM-файлов с сертификатом и его ключом.\r\n"
    "Подпись - OpenSSL; ключи ГОСТ Р 34.10-2012 - через движок gost (пакет libengine-gost-openssl).\r\n"
    "Пусто - папка certs в папке данных пользователя.");
} // namespace

TParamsFrameAUTOMarks::TParamsFrameAUTOMarks(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOMarks"));
    QLineEdit *filter = AddEdit(QStringLiteral("EditFilterNNMed"),
                                QStringLiteral("Фильтр групп лекарственных средств, проходящих через МДЛП"));
    SetHint(filter, kGroupListHint);
    BindText(filter, PARAMS_DB(FilterNNMed));
    // What the exchange with the service needs: its address, the certificate and the organisation.
    QLabel *needs = AddText(kServiceHelp);
    needs->setObjectName(QStringLiteral("LabelMDLPHelp"));
    // The help text has no line breaks of its own, so without wrapping the label would ask for the
    // width of the whole text on one line.
    needs->setWordWrap(true);
    // The production and test addresses are kept as two values. The flag below selects between
    // them, so switching circuits does not mean retyping an address.
    QLineEdit *host = AddEdit(QStringLiteral("EditMDLPHost"), QStringLiteral("- адрес сервиса МДЛП, рабочий контур"));
    SetHint(host, kHostHint);
    BindText(host, PARAMS_APP(MDLPHost));
    QLineEdit *sandboxHost = AddEdit(QStringLiteral("EditMDLPSandboxHost"), QStringLiteral("- адрес сервиса МДЛП, тестовый контур"));
    SetHint(sandboxHost, kHostHint);
    BindText(sandboxHost, PARAMS_APP(MDLPSandboxHost));
    BindCheck(AddCheck(QStringLiteral("CheckMDLPSandbox"), QStringLiteral("Работать с тестовым контуром МДЛП")),
              PARAMS_APP(MDLPSandbox));
    QLineEdit *store = AddDirEdit(QStringLiteral("EditMDLPCertStore"), QStringLiteral("- папка сертификатов с ключами"));
    SetHint(store, kCertStoreHint);
    BindText(store, PARAMS_APP(MDLPCertStore));
    // An empty field is a valid choice and, by its hint, means the certificates installed in the
    // system.
    QLineEdit *ca = AddFileEdit(QStringLiteral("EditMDLPCAFile"), QStringLiteral("- корневой сертификат сервиса (PEM)"),
                                QStringLiteral("PEM files (*.pem;*.crt)|*.pem;*.crt|All files (*.*)|*.*"));
    SetHint(ca, QStringLiteral("Сертификат удостоверяющего центра, которым проверяется сервер МДЛП.\r\nПусто - "
                               "сертификаты, установленные в системе."));
    BindText(ca, PARAMS_APP(MDLPCAFile));
    // The list has a single entry, so index 0 is the only value that can be picked here.
    BindIndex(AddCombo(QStringLiteral("EditCHZEngine"), QStringLiteral("- метод доступа к ЧЗ"), {QStringLiteral("HTTPS (libcurl)")}),
              PARAMS_APP(CHZEngine));
    // Bound by index, so the order defines the stored number: 0 is OpenSSL with the gost engine, 1
    // accepts only certificates in force, 2 takes any certificate with the thumbprint, 3 is
    // csptest. New methods belong at the end, or stored settings would switch to another method.
    BindIndex(AddCombo(QStringLiteral("EditSignDataEngine"), QStringLiteral("- метод подписывания данных"),
                       {QStringLiteral("OpenSSL (ГОСТ - через движок gost)"),
                        QStringLiteral("OpenSSL, только действующие сертификаты"),
                        QStringLiteral("OpenSSL, любой сертификат с отпечатком"), QStringLiteral("КриптоПро csptest")}),
              PARAMS_APP(SignDataEngine));
    QCheckBox *https = AddCheck(QStringLiteral("CheckHTTPS"), QStringLiteral("Использовать HTTPS (иначе будет использовано HTTP)"));
    // Shown checked and greyed out, because HTTPS is not optional here. No parameter is bound to
    // the box, and NotStored tells the base page so.
    https->setChecked(true);
    https->setEnabled(false);
    NotStored(https);
    // Both timeouts are in seconds and are separate values: this one is for waiting on a ticket,
    // the next for waiting on data.
    BindIntEdit(AddIntEdit(QStringLiteral("EditMDLPTicketTimeout"), QStringLiteral("- период ожидания тикета (сек)")),
                PARAMS_APP(MDLPTicketTimeout));
    BindIntEdit(AddIntEdit(QStringLiteral("EditMDLPTimeout"), QStringLiteral("- период ожидания данных (сек)")),
                PARAMS_APP(MDLPTimeout));
    // From here to the end of the page the controls are bound to PARAMS_DB values, unlike the
    // connection settings above.
    BindText(AddEdit(QStringLiteral("EditMDLPFilterStorageID"), QStringLiteral("- фильтр информации только по указанному адресу")),
             PARAMS_DB(MDLPFilterStorageID));
    // Like the filter fields, the box is returned unbound and the caller binds it. The name must
    // be ASCII for QLatin1String, while the caption is decoded as UTF-8.
    auto check = [this](const char *name, const char *caption, const QString &hint) {
        QCheckBox *c = AddCheck(QLatin1String(name), QString::fromUtf8(caption));
        // An empty string means that the caption says enough and no hint is attached.
        if (!hint.isEmpty())
            SetHint(c, hint);
        return c;
    };
    // A move between warehouses has two invoices, a receipt and an issue. The flag picks which of
    // them a 431 request starts from: on for the receipt, off for the issue.
    BindCheck(check("CheckMDLP431DefaultIn", "Запросы на внутреннее перемещение в МДЛП: \r\nпо-умолчанию - от прихода",
                    QStringLiteral("Если выставлен флаг, то запросы в МДЛП в 431 схемах (перебросы между складами)\r\n"
                                   "будут осуществляться от приходной накладной по перебросу, иначе - от расходной.")),
              PARAMS_DB(MDLP431DefaultIn));
    BindCheck(check("CheckMDLPImportFromBufferOnlyIsMarking",
                    "Импорт в приходную накладную из буфера:\r\nтолько для товаров, помеченных как маркированные",
                    QStringLiteral("Если выставлен флаг, то при импорте марок из буфера марок в приходную накладную \r\n"
                                   "будут задействованы только строки, помеченные поставщиком как маркируемые.")),
              PARAMS_DB(MDLPImportFromBufferOnlyIsMarking));
    // This flag widens the test for marked goods: a receipt line then counts as marked through its
    // marking flag or through having marks, not through the flag alone.
    BindCheck(check("CheckMDLPIsMarkingIfHasMarks", "Товар с марками в приходе считается маркируемым",
                    QStringLiteral("Если выставлен флаг, то товар считается как маркируемый не только по признаку "
                                   "маркировки в приходной накладной,\r\nно и по наличию марок в приходной накладной.")),
              PARAMS_DB(MDLPIsMarkingIfHasMarks));
    BindCheck(check("CheckMDLP10511Auto",
                    "Чеки ТЗ (схемы 10511 (ККМ) и 10531 (РВ)) - автоматически забирать вместе с другими исходящими "
                    "документами",
                    QString()),
              PARAMS_DB(MDLPLoadOutDocCashAuto));
    // Outgoing and incoming documents have separate flags, so current time can be used for one
    // direction while the other still takes its times from the invoice or the request.
    BindCheck(check("CheckMDLPOperDTNOWOut",
                    "Расходы: Все запросы и подтверждения делают с указанием текущих даты  и времени", kDTNowHint),
              PARAMS_DB(MDLPOperDTNowOut));
    BindCheck(check("CheckMDLPOperDTNOWIn",
                    "Приходы: Все запросы и подтверждения делают с указанием текущих даты  и времени", kDTNowHint),
              PARAMS_DB(MDLPOperDTNowIn));
    // The extra true is passed for no other number field on this page. Here an empty field has its
    // own meaning, no repeat, and must stay distinct from a number of days.
    BindIntEdit(AddIntEdit(QStringLiteral("EditMDLPAutoParse601Days"),
                           QStringLiteral("Количество в днях для повтора автоматической обработки прямых акцептов (601) "
                                          "в случае ошибок (пусто - не повторять):")),
                PARAMS_DB(MDLPAutoParse601Days), true);
    BindCheck(check("CheckNeedCheckMarksOutInvoices", "Расходная накладная: проверять наличие марки в приходе",
                    QStringLiteral("Если выставлен флаг (по-умолчанию), то  в расходной накладной производится "
                                   "проверка наличия марки в приходе")),
              PARAMS_DB(MDLPNeedCheckMarksOutInvoices));
    BindCheck(check("CheckMDLPNoDivide",
                    "Запрет на на дробление марки (с 1.03.22 - и для ранее не  дробившихся товаров)", QString()),
              PARAMS_DB(MDLPNoDivide));
    // Qualifies the ban bound just above: the goods listed here are exempt from it. Codes may be
    // separated by commas or semicolons.
    QLineEdit *excl = AddEdit(QStringLiteral("EditMDLPNoDivideExcl"),
                              QStringLiteral("Исключить из запрета коды товаров (через ',' или ';')"));
    SetHint(excl, kGroupListHint);
    BindText(excl, PARAMS_DB(MDLPNoDivideExcl));
    // The hint lists the three mark statuses that remain sellable with the flag on. It has to
    // follow any change in the retail check.
    BindCheck(check("CheckMDLPCashOnlyOurMarks",
                    "Розница: разрешать торговлю только марками с подвержденным статусом перехода на нашу организацию",
                    QStringLiteral("Разрешена продажа марок со статусами \"подтверждено поставщиком\", \"подтверждено "
                                   "нами\" и \"разукомплектовано\".")),
              PARAMS_DB(MDLPCashOnlyOurMarks));
}
