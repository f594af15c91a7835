/*
 * Edits the settings for work with EGAIS: the connection, the import of invoices, retail sales
 * with their product group filters, the receipt script, logging and the hours of operation. The
 * constructor creates and binds everything. The URL and the script path go through PARAMS_APP, the
 * other settings through PARAMS_DB. The one action on the page is a button that unloads the
 * receipt script from memory.
 */
#include "ParamsFrameAutoEGAISUnit.h"

#include "RightsGate.h"

#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

TParamsFrameAUTOEGAIS::TParamsFrameAUTOEGAIS(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOEGAIS"));
    // Shared by both group filters below. In ЛК%,01%;15 the first two entries are code groups
    // because of the %, while 15 is a plain numeric code.
    const QString groupsHint = QStringLiteral("Список групп перечисляется через запятую или точку с запятой\r\nЕсли "
                                              "кодовая группа, то требуется наличие знака % (либо *) "
                                              "(ЛК%,ПВ%,ТТ%,01%)\r\nЧисловые коды указывают простым числом.");
    // The URL is only half of the connection: the EGAIS commands also need the FSRAR entered next.
    BindText(AddEdit(QStringLiteral("EditEGAISURL"), QStringLiteral("URL для доступа к ЕГАИС:")), PARAMS_APP(EgaisUrl));
    BindText(AddEdit(QStringLiteral("EditEgaisFSRAR_ID"), QStringLiteral("FSRAR на данной точке:")),
             PARAMS_DB(EgaisFSRAR_ID));
    AddText(QStringLiteral("- команды ЕГАИС находятся в \"Реестры → Реестр импортируемых накладных\": \r\n\"Импорт ЕГАИС\", "
                           "\"Ответ в ЕГАИС\", \"Док-ты в ЕГАИС\"; они работают после указания URL и FSRAR"));
    // The caption says "do not delete" while the setting is about deleting, so a tick has to mean
    // that the setting is off. This is the only check box here bound with the extra true; caption
    // and argument must be changed together.
    BindCheck(AddCheck(QStringLiteral("CheckEGAISNotDeleteDocs"),
                       QStringLiteral("НЕ удалять автоматически документы из списка в транспортном модуле, удаление "
                                      "вручную (используется при тестировании системы, рекомендуется отключать в "
                                      "рабочем режиме)")),
              PARAMS_DB(EgaisDeleteDocsFromSiteAfterRead), true);
    BindCheck(AddCheck(QStringLiteral("CheckEGAISVolumeAddToName"),
                       QStringLiteral("Импорт накладных из ЕГАИС: включить объем в наименование товара")),
              PARAMS_DB(EgaisVolumeAddToName));
    BindCheck(AddCheck(QStringLiteral("CheckEGAISRTL"),
                       QStringLiteral("Активизировать продажу товаров через ЕГАИС в чеке розницы")),
              PARAMS_DB(EgaisRTL));
    QLineEdit *nn = AddEdit(QStringLiteral("EditEgaisFilterNN"),
                            QStringLiteral("Фильтр кодовых групп, на которых требуется фиксация в ЕГАИС (через "
                                           "запятую или точку с запятой):"));
    SetHint(nn, groupsHint);
    BindText(nn, PARAMS_DB(FilterNNEgais));
    // A separate filter for beer groups, written by the same rules as the one above; the edit
    // after it takes the group codes used by EGAIS itself.
    QLineEdit *beer = AddEdit(QStringLiteral("EditEgaisFilterNNBeer"), QStringLiteral("Пивные кодовые группы :"));
    SetHint(beer, groupsHint);
    BindText(beer, PARAMS_DB(FilterNNEgaisBeer));
    BindText(AddEdit(QStringLiteral("EditEgaisFilterProductCODEBeer"), QStringLiteral("Пивные группы в ЕГАИС:")),
             PARAMS_DB(EgaisFilterProductCodeBeer));
    QLineEdit *qr = AddFileEdit(QStringLiteral("EditEgaisQRPrintScript"), QStringLiteral("Скрипт печати QR-кода чека ЕГАИС:"),
                                QStringLiteral("PAS files (*.pas)|*.pas|All files (*.*)|*.*"));
    SetHint(qr, QStringLiteral("Скрипт срабатывает непосредственно после печати чека, если там были "
                               "ЕГАИС-товары.\r\nПредполагается, что скрипт распечатает QR-код чека, полученный от "
                               "системы ЕГАИС\r\n"));
    BindText(qr, PARAMS_APP(EgaisQRPrintScript));
    QPushButton *free = AddButton(QStringLiteral("Button7"), QStringLiteral("#"));
    free->setToolTip(QStringLiteral("Выгрузить скрипт из памяти сейчас, если загружен"));
    // Without a registered unloading action the button stays hidden. The click looks the handler
    // up again and does nothing if it is gone.
    free->setVisible(IsActionHandlerRegistered(QStringLiteral("FreeEgaisQRPrintScript")));
    connect(free, &QPushButton::clicked, this, [] {
        if (TActionHandler h = FindActionHandler(QStringLiteral("FreeEgaisQRPrintScript")))
            h();
    });
    BindCheck(AddCheck(QStringLiteral("CheckEGAISRTLLogs"),
                       QStringLiteral("Вести логи XML-файлов в локальных каталогах \r\n(для тестирования)")),
              PARAMS_DB(EgaisRTLLogs));
    BindTime(AddTime(QStringLiteral("EditEgaisMinTime"), QStringLiteral("время действия")), PARAMS_DB(EgaisMinTime));
    // Has no caption because it is the end of the period whose start is the edit above, so the two
    // must stay next to each other.
    BindTime(AddTime(QStringLiteral("EditEgaisMaxTime"), QString()), PARAMS_DB(EgaisMaxTime));
}
