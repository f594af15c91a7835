/*
 * Takes scanned medicine marks apart and turns the service's codes into Russian texts.
 * MDLPDecodeMarkMed walks a mark field by field; the SGTIN, GTIN and barcode functions reach it
 * through gtinAndSerial, which accepts what was read even when the decoder reports failure. The
 * rest are constant tables with lookups over them, plus two builders that put such names into an
 * SQL decode expression. The lookups differ in their answer to an unknown code: some return the
 * code, some an empty string, one adds a question mark. Nothing here changes shared state.
 */
#include "MDLPMarkCodes.h"

#include "Identifiers.h"
#include "MoneyText.h"
#include "zvStringUtils.h"

namespace {

// Found by the Code member and not by position, so rows may be added in any order.
const TMDLPCodeName emissionTypes[] = {
    {1, "Собственное производство"},
    {2, "Контрактное производство"},
    {3, "Иностранное производство"},
};

// The position is the code, 0 to 3. A new entry also needs the upper bound in MDLPSentTypeText and
// the literal list in MDLPSentTypeDecodeSQL changed.
const char *const sentTypes[] = {"Прямой акцепт", "Обратный акцепт", "Вывод через ККМ", "Вывод через РВ"};

// Codes start at 1, so code k is at index k - 1: 1 is "Запрос получен" and 8 is "Извлечено из
// SSCC". The bound 8 is written out in MDLPIOStatusText and MDLPIOStatusDecodeSQL.
const char *const ioStatuses[] = {"Запрос получен",         "Запрос отправлен",  "Отказ получен",
                                  "Отказ отправлен",        "Подтверждение получено", "Подтверждено нами",
                                  "Разукомплектовано",      "Извлечено из SSCC"};

// Codes 1 to 5, again stored one position lower; MDLPSGTINWithdrawalTypeText holds the bound.
const char *const sgtinWithdrawalTypes[] = {"Выбыл по документу", "Продан в розницу", "Выбыл через РВ",
                                            "Выбыл для оказания мед.помощи", "Выбыл по льготному рецепту"};

// The character that ends a field of variable length in a mark. After a field of fixed length it
// may or may not be there.
const QChar GS(MDLPGroupSeparator);

// A GTIN-14: exactly fourteen ASCII digits (no sign, blank or other numeral).
bool isGtin(const QString &s)
{
    // Only length and digits are tested; the check digit is not calculated.
    if (s.size() != 14)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Removes one group separator at the start of s.
void dropSeparator(QString &s)
{
    if (s.startsWith(GS))
        s.remove(0, 1);
}

// Removes everything up to and including the next group separator; false when none follows.
bool dropThroughSeparator(QString &s)
{
    const int p = s.indexOf(GS);
    // Without a separator s is left as it was, and the caller decides whether that means the end
    // of the mark or an error.
    if (p < 0)
        return false;
    s.remove(0, p + 1);
    return true;
}

} // namespace

const TMDLPCodeTable MDLPEmissionTypeNames{emissionTypes, int(std::size(emissionTypes))};

// Codes are compared letter for letter, so the spelling "transfered_to_owner" is part of the key
// and must stay. Names are not unique: "emission" and "emitted" share one text, so a name cannot
// be turned back into its code. The fixed size has to match the rows, because a shortfall would
// leave rows with a null Code.
const TMDLPStatusName MDLPSGTINStatusNames[54] = {
    {"marked", "Ожидает выпуска"},
    {"lp_sampled", "Отобран образец"},
    {"moved_for_disposal", "Передан на уничтожение"},
    {"disposed", "Уничтожен"},
    {"out_of_circulation", "Выведен из оборота"},
    {"transfered_to_owner", "Ожидает подтверждения получения собственником"},
    {"shipped", "Отгружен в Российскую Федерацию"},
    {"arrived", "Ввезен в Российскую Федерацию"},
    {"declared", "Задекларирован"},
    {"in_circulation", "В обороте"},
    {"in_realization", "Отгружен"},
    {"paused_circulation", "Оборот приостановлен"},
    {"in_sale", "Продан в розницу"},
    {"in_discount_prescription_sale", "Отпущен по льготному рецепту"},
    {"in_medical_use", "Выдан для медицинского применения"},
    {"relabeled", "Перемаркирован"},
    {"reexported", "Реэкспортирован"},
    {"released_contract", "Выпущен контрактным производителем"},
    {"released_foreign", "Выпущен иностранным производителем"},
    {"moved_to_unregistered", "Отгружен незарегистрированному участнику"},
    {"expired", "Срок годности истек"},
    {"change_owner", "Ожидает подтверждения смены собственника"},
    {"change_owner_state_gov", "Ожидает подтверждения смены собственника по госконтракту"},
    {"confirm_return_paused", "Ожидает подтверждения возврата приостановленного"},
    {"experiment_outbound", "Выбыл в рамках эксперимента"},
    {"in_partial_medical_use", "Частично выдан для медицинского применения"},
    {"in_partial_sale", "Частично продан в розницу"},
    {"in_partial_discount_prescription_sale", "Частично отпущен по льготному рецепту"},
    {"moved_to_eeu", "Отгружен в страну ЕАЭС"},
    {"moved_to_warehouse", "Перемещен на таможенный склад"},
    {"emission", "Эмитирован"},
    {"ofd_retail_error", "Ошибка розничной продажи через ОФД"},
    {"ofd_discount_prescription_error", "Ошибка отпуска по льготному рецепту через ОФД"},
    {"transferred_for_release", "Передан для выпуска"},
    {"waiting_for_release", "Ожидает ввода в оборот"},
    {"emitted", "Эмитирован"},
    {"marked_not_paid", "Ожидает выпуска, не оплачен"},
    {"released_foreign_not_paid", "Выпущен иностранным производителем, не оплачен"},
    {"expired_not_paid", "Срок годности истек, не оплачен"},
    {"emitted_paid", "Эмитирован, оплачен"},
    {"discount_prescription_error", "Ошибка отпуска по льготному рецепту"},
    {"med_care_error", "Ошибка выдачи для медицинского применения"},
    {"declared_warehouse", "Задекларирован на таможенном складе"},
    {"transferred_to_customs", "Передан на таможню"},
    {"transferred_to_importer", "Передан импортеру"},
    {"in_arbitration", "Спор в арбитраже"},
    {"waiting_confirmation", "Ожидает подтверждения"},
    {"transfer_to_production", "Передан в производство"},
    {"waiting_change_property", "Ожидает смены свойств"},
    {"eliminated", "Выбыл"},
    {"transferred_to_agent", "Передан агенту"},
    {"awaiting_return_confirmation", "Ожидает подтверждения возврата"},
    {"dispensing_by_document", "Выдан по документам"},
    {"in_partial_dispensing_by_document", "Частично выдан по документам"},
};

// Returns true only when the mark was read to its end and had at least one field after the GTIN.
// On false, the fields read before the failure stay in the output arguments, and gtinAndSerial
// depends on that.
bool MDLPDecodeMarkMed(const QString &Mark, QString &GTIN01, QString &SERIAL21, QString &BATCH10, QString &EXPDATE17)
{
    // Cleared first, so an early return cannot leave values from an earlier mark in the caller's
    // variables.
    GTIN01.clear();
    SERIAL21.clear();
    BATCH10.clear();
    EXPDATE17.clear();
    if (Mark.isEmpty())
        return false;
    QString s = Mark;
    dropSeparator(s);
    // 16 characters are the identifier "01" plus the 14 digits of the GTIN. A separator some
    // scanners send in front has just been removed.
    if (s.size() < 16 || !s.startsWith(QLatin1String("01")))
        return false;
    const QString gtin = s.mid(2, 14);
    if (!isGtin(gtin))
        return false;
    GTIN01 = gtin;
    s.remove(0, 16);
    // Each pass either shortens s or returns, so the loop ends. At the top of a pass s has to
    // begin with a two-character identifier.
    while (!s.isEmpty()) {
        if (s.size() < 2)
            return false;
        const QString ai = s.left(2);
        // A serial is taken as exactly 13 characters, 15 with its identifier. A separator within
        // those 13 means that the serial was shorter.
        if (ai == QLatin1String("21")) {
            // A whole serial only: a truncated scan is not a mark.
            if (s.size() < 15 || s.mid(2, 13).contains(GS))
                return false;
            // For a mark of "01", 14 digits, "21" and 13 characters, 31 in all, s is empty after
            // the next removal and the mark is accepted.
            SERIAL21 = s.mid(2, 13);
            s.remove(0, 15);
            dropSeparator(s);
        } else if (ai == QLatin1String("17")) {
            if (s.size() < 8)
                return false;
            // Six characters after the identifier, passed on as they are: neither digits nor a
            // valid date are checked.
            EXPDATE17 = s.mid(2, 6);
            s.remove(0, 8);
            dropSeparator(s);
        } else if (ai == QLatin1String("11") || ai == QLatin1String("12") || ai == QLatin1String("14")
                   || ai == QLatin1String("15") || ai == QLatin1String("16")) {
            // Other fields with a six-character value. They are stepped over only to reach what
            // follows, but a cut-off one still rejects the mark.
            if (s.size() < 8)
                return false;
            s.remove(0, 8);
            dropSeparator(s);
        } else if (ai == QLatin1String("10")) {
            // The batch has no fixed length and runs to the next separator or to the end. In
            // "10AB12" followed by a separator, p is 6 and the batch is the 4 characters "AB12".
            // Without a separator the whole rest becomes the batch, including any field behind it.
            const int p = s.indexOf(GS, 2);
            BATCH10 = p < 0 ? s.mid(2) : s.mid(2, p - 2);
            s = p < 0 ? QString() : s.mid(p + 1);
        } else if (ai == QLatin1String("91")) {
            // Six characters with the identifier. QString::remove stops at the end of the string,
            // so a shorter rest simply ends the mark.
            s.remove(0, 6);
            dropSeparator(s);
        } else if (ai == QLatin1String("92")) {
            // Length not fixed here: the field reaches to the next separator, and without one it
            // is the last field of the mark.
            if (!dropThroughSeparator(s))
                s.clear();
        } else if (ai == QLatin1String("24")) {
            // Skipped as seven characters counted from the start of the identifier.
            s.remove(0, 7);
            dropSeparator(s);
        } else if (!dropThroughSeparator(s)) {
            // The length of an unknown field can be told only from a separator. Without one the
            // rest cannot be split, so the mark is refused.
            return false;
        }
        if (s.isEmpty())
            return true;
    }
    // Reached only when nothing follows the GTIN. A bare "01" with 14 digits therefore gives
    // false, although GTIN01 has been filled.
    return false;
}

// Accepts three forms by length and prefix: the bare 18 characters, "00" plus 18, and "]C1" (the
// scanner's prefix for GS1-128) with "00" plus 18, which makes 23. The 18 characters themselves
// are not checked for digits, so any string of that length is returned unchanged.
QString MDLPExtractSSCC(const QString &Mark)
{
    if (Mark.size() == 18)
        return Mark;
    if (Mark.size() == 20 && Mark.startsWith(QLatin1String("00")))
        return Mark.right(18);
    if (Mark.size() == 23 && Mark.startsWith(QLatin1String("]C100")))
        return Mark.right(18);
    return QString();
}

namespace {
// GTIN and serial of the code, whatever the decoder's result; false unless both were read.
bool gtinAndSerial(const QString &Mark, QString &gtin, QString &serial)
{
    QString batch, expiry;
    MDLPDecodeMarkMed(Mark, gtin, serial, batch, expiry);
    // The decoder's own result is ignored on purpose: a mark with a damaged tail still identifies
    // the package once GTIN and serial are there. Batch and expiry date are dropped.
    return !gtin.isEmpty() && !serial.isEmpty();
}
} // namespace

QString MDLPMarkToSGTIN(const QString &Mark)
{
    QString gtin, serial;
    // 14 digits of GTIN followed by 13 characters of serial, 27 in all. An empty string means that
    // one of the two could not be read.
    return gtinAndSerial(Mark, gtin, serial) ? gtin + serial : QString();
}

QString MDLPMarkToGTIN(const QString &Mark)
{
    QString gtin, serial;
    // The serial is required here as well, so a code holding only a GTIN yields an empty string.
    return gtinAndSerial(Mark, gtin, serial) ? gtin : QString();
}

QString MDLPMarkToBarcode(const QString &Mark)
{
    QString gtin, serial;
    if (!gtinAndSerial(Mark, gtin, serial))
        return QString();
    // Leaves out the first of the 14 digits, so 04601234567893 goes on as 4601234567893, the 13
    // digits of a retail barcode.
    return CorrectBarCode(gtin.mid(1, 13), false, false, false, false);
}

QString MDLPEmissionTypeText(const QString &Code, bool WithCode)
{
    bool ok = false;
    // Blanks are trimmed for the search only; the returned text repeats Code as it came in.
    const int n = Code.trimmed().toInt(&ok);
    if (ok)
        for (const TMDLPCodeName &row : MDLPEmissionTypeNames)
            if (row.Code == n) {
                // With WithCode, "2" gives "2: Контрактное производство", otherwise the name
                // alone.
                const QString name = QString::fromUtf8(row.Name);
                return WithCode ? Code + QStringLiteral(": ") + name : name;
            }
    // An unknown or non-numeric code gives, for example, "7: ?", whatever WithCode says.
    return Code + QStringLiteral(": ?");
}

QString MDLPSGTINStatusText(const QString &Code)
{
    for (const TMDLPStatusName &row : MDLPSGTINStatusNames)
        if (Code == QLatin1String(row.Code))
            return QString::fromUtf8(row.Name);
    // An unknown status is shown as its code, so a status new to this table remains visible to the
    // user.
    return Code;
}

QString MDLPSGTINWithdrawalTypeText(int Value)
{
    if (Value >= 1 && Value <= 5)
        return QString::fromUtf8(sgtinWithdrawalTypes[Value - 1]);
    // A value outside 1 to 5 is shown as its number, so 0 gives "0".
    return QString::number(Value);
}

QString MDLPSentTypeText(int Value)
{
    // -1 stands for no value and is shown as blank; other values outside the table appear as
    // numbers.
    if (Value == -1)
        return QString();
    if (Value >= 0 && Value <= 3)
        return QString::fromUtf8(sentTypes[Value]);
    return QString::number(Value);
}

QString MDLPIOStatusText(int Value)
{
    if (Value >= 1 && Value <= 8)
        return QString::fromUtf8(ioStatuses[Value - 1]);
    // Unlike the two functions above, a value outside 1 to 8 gives an empty string and not the
    // number.
    return QString();
}

QString MDLPSentTypeDecodeSQL(const QString &Field)
{
    // Field goes in as SQL text, both as the tested expression and as the default, so it has to be
    // a column or expression. The names repeat sentTypes and must be kept equal to it. Here -1
    // comes out as -1, while MDLPSentTypeText makes it blank.
    return QStringLiteral(" decode(") + Field
           + QStringLiteral(",0,'Прямой акцепт',1,'Обратный акцепт',2,'Вывод через ККМ',3,'Вывод через РВ',") + Field
           + QStringLiteral(")");
}

QString MDLPIOStatusDecodeSQL(const QString &Field)
{
    QString s = QStringLiteral(" decode(") + Field;
    // The names come from MDLPIOStatusText, so query and program show the same texts. The
    // expression begins with the pair for 1 and ends with Field itself, which lets an unlisted
    // status through unchanged.
    for (int k = 1; k <= 8; ++k)
        s += QLatin1Char(',') + QString::number(k) + QLatin1Char(',') + QuoteString(MDLPIOStatusText(k));
    return s + QLatin1Char(',') + Field + QLatin1Char(')');
}

// Incoming notice types (601 to 629) and document types (210 to 20521) of the service.
const TMDLPStatusName MDLPNoticeTypeNames[22] = {
    {"601", "Уведомление об отгрузке"},
    {"602", "Уведомление о приёмке"},
    {"603", "Уведомление о передаче собственнику"},
    {"604", "Уведомление о приёмке собственником"},
    {"605", "Уведомление об отзыве товара"},
    {"606", "Уведомление от отказе от приемки товара"},
    {"607", "Уведомление о подтверджении"},
    {"608", "Уведомление о розничной продаже ЛП"},
    {"609", "Уведомление о смене собственника ЛП"},
    {"610", "Уведомление о возврате приостановленных лекарственных препаратов"},
    {"611", "Уведомление о приёмке ЛП на склад от незарегистрированного участника"},
    {"612", "Уведомление о передаче новому владельцу"},
    {"613", "Уведомление об отгрузке ЛП в РФ"},
    {"614", "Уведомление о ввозе ЛП в РФ"},
    {"615", "Уведомление об отгрузке ЛП в РФ из ЕАЭС"},
    {"616", "Уведомление о ввозе ЛП в РФ из ЕАЭС"},
    {"617", "Уведомление об ошибках при приёмке"},
    {"618", "Уведомление собственника об отгрузке ЛП для выпуска готовой продукции"},
    {"619", "Уведомление Получателя об отгрузке лекарственных препаратов со склада отправителя в рамках агентского договора"},
    {"627", "Уведомление о приемке (уведомительный режим)"},
    {"628", "Уведомление о приемке (уведомительный режим - импорт)"},
    {"629", "Уведомление о перемещении между адресами"},
};

// Keys are whole strings, so "210" and "2101" are separate entries and no prefix matching takes
// place. 411 and 415 share a name, so the text alone does not tell the type. The size 75 has to
// follow the number of rows.
const TMDLPStatusName MDLPDocTypeNames[75] = {
    {"210", "Запрос сведений по SGTIN/SSCC"},
    {"2101", "Запрос информации о SGTIN"},
    {"2102", "Запрос информации о вложенности SSCC"},
    {"2103", "Запрос информации о содержании SSCC"},
    {"212", "Изменение списка доверенных контрагентов"},
    {"21201", "Добавление доверенных контрагентов"},
    {"213", "Бронирование (отмена бронирования) SSCC"},
    {"21301", "Бронирование SSCC"},
    {"21302", "Отмена бронирования SSCC"},
    {"250", "Отмена операции"},
    {"251", "Отзыв части товара Отправителем"},
    {"252", "Отказ от приемки части товара Покупателем"},
    {"253", "Корректировка ранее направленных реквизитов"},
    {"311", "Завершение упаковки"},
    {"312", "Отбор образцов"},
    {"313", "Выпуск ЛП"},
    {"314", "Отгрузка ЛП собственнику для выпуска готовой продукции"},
    {"321", "Выпуск ЛП (иностранный держатель РУ)"},
    {"331", "Отгрузка ЛП в РФ"},
    {"332", "Ввоз ЛП в РФ"},
    {"333", "Ввоз ЛП в РФ по консигнации"},
    {"334", "Перемещение в зоне таможенного контроля"},
    {"335", "Таможенное оформление"},
    {"33510", "Оформление экспорта"},
    {"33531", "Оформление реекспорта"},
    {"33540", "Выпуск для внутреннего потребления"},
    {"33593", "Передача на уничтожение из ЗТК"},
    {"33594", "Отказ в пользу государства в ЗТК"},
    {"341", "Приемка на склад из ЗТК"},
    {"342", "Ввод ЛП в оборот на территории РФ"},
    {"351", "Смена собственника ЛП"},
    {"360", "Ввоз собственных ЛП из ЕАЭС"},
    {"361", "Отгрузка ЛП в РФ из ЕАЭС"},
    {"362", "Ввоз ЛП в РФ из ЕАЭС"},
    {"363", "Ввод ЛП из ЕАЭС в оборот на территории РФ"},
    {"381", "Отгрузка ЛП собственнику"},
    {"382", "Приемка ЛП собственником (382)"},
    {"391", "Повторный ввод в оборот"},
    {"410", "Отгрузка ЛП со склада (обратный порядок)"},
    {"411", "Отгрузка ЛП со склада"},
    {"413", "Приемка ЛП на склад (413)"},
    {"415", "Отгрузка ЛП со склада"},
    {"416", "Приемка ЛП на склад"},
    {"417", "Возврат приостановленных лекарственных препаратов"},
    {"431", "Перемещение"},
    {"441", "Отгрузка ЛП на незарегистрированное место деятельности"},
    {"442", "Приемка на склад ЛП, ранее отгруженных на незарегистрированное место деятельности"},
    {"461", "Отгрузка ЛП в ЕАЭС"},
    {"470", "Перемещение ЛП в рамках государственного лекарственного обеспечения"},
    {"471", "Передача новому владельцу"},
    {"472", "Отгрузка Лп по агентскому договору"},
    {"511", "Розничная продажа"},
    {"521", "Отпуск по льготному рецепту"},
    {"531", "Выдача для оказания мед.помощи"},
    {"541", "Передача на уничтожение"},
    {"542", "Уничтожение"},
    {"551", "Оформление реэкспорта"},
    {"552", "Вывод из оборота"},
    {"701", "Подтверждение отгрузки/приемки"},
    {"702", "Уведомление о приемке"},
    {"811", "Переупаковка и перемаркировка"},
    {"911", "Агрегирование"},
    {"912", "Расформирование групповой упаковки"},
    {"913", "Изъятие из групповой упаковки"},
    {"914", "Включение в групповую упаковку"},
    {"915", "Групповой агрегирование"},
    {"10300", "Эмиссия кодов маркировки"},
    {"10311", "Завершение упаковки (регистратор эмиссии)"},
    {"10319", "Выпуск ЛП за пределами РФ (Регистратор эмиссии)"},
    {"10511", "Розничная продажа с использованием ККТ"},
    {"10521", "Отпуск по льготному рецепту (регистратор выбытия)"},
    {"10522", "Отпуск по льготному рецепту с использованием ККТ"},
    {"10531", "Выдача для оказания мед.помощи (регистратор выбытия)"},
    {"10552", "Вывод из оборота (регистратор эмиссии)"},
    {"20521", "Подключение регистратора выбытия"},
};

// Searches notices first and then documents; the two tables have no code in common, so the order
// does not affect the result. An unknown code gives an empty string, where MDLPDocTypeText would
// return the code.
QString MDLPLastDocTypeName(const QString &Code)
{
    if (Code.isEmpty())
        return QString();
    const QByteArray code = Code.toUtf8();
    for (const TMDLPStatusName &row : MDLPNoticeTypeNames)
        if (code == row.Code)
            return QString::fromUtf8(row.Name);
    for (const TMDLPStatusName &row : MDLPDocTypeNames)
        if (code == row.Code)
            return QString::fromUtf8(row.Name);
    return QString();
}

// Each row has a code, a short name and a longer explanation. The lookup in this part of the code
// returns the short name.
const TMDLPStatusText MDLPDocStatusNames[8] = {
    {"UPLOADING_DOCUMENT", "Загрузка документа", "Документ загружается"},
    {"IN_BULK", "Документ включен в пачку", "Документ включен в пачку и ожидает начала обработки на трансформаторе"},
    {"PROCESSING_DOCUMENT", "Первичная обработка", "Документ принят и обрабатывается трансформатором"},
    {"CORE_PROCESSING_DOCUMENT", "Обработка документа системой",
     "Документ обработан трансформатором и принят на обработку системой"},
    {"CORE_PROCESSED_DOCUMENT", "Подготовка ответа", "Документ обработан системой и трансформатор подготавливает ответ"},
    {"PROCESSED_DOCUMENT", "Документ обработан, ответ подготовлен", "Документ обработан трансформатором и готов для загрузки"},
    {"FAILED", "Ошибка обработки", "Произошла ошибка во время обработки документа"},
    {"FAILED_RESULT_READY", "Ошибка обработки, ответ подготовлен",
     "Произошла ошибка во время обработки документа. Квитанция для документа с информацией о причине сбоя "
     "сформирована и может быть получена по request_id"},
};

const TMDLPStatusText MDLPProcessingStatusNames[5] = {
    {"PROCESSING", "В процессе обработки", "Документ в процессе обработки"},
    {"ACCEPTED", "Обработан", "Документ принят"},
    {"PARTIAL", "Обработан частично", "Документ принят частично"},
    {"REJECTED", "Отклонен", "Документ отклонен"},
    {"TECH_ERROR", "Техническая ошибка", "Техническая ошибка"},
};

// The position is the service's number, 0 to 4. MDLPUploadTypeIndex guards the access and holds
// the upper bound.
const char *const MDLPUploadTypeNames[5] = {"УСО", "Личный кабинет", "API", "ОФД", "СКЗКМ/ИС МП"};

namespace {
// The array size is deduced, so the loop follows a table when it grows. Any row type with Code and
// Name members fits, which lets two-text and three-text rows share the function. An unknown code
// is returned unchanged.
template <typename Row, size_t N>
QString nameOrCode(const Row (&table)[N], const QString &Code)
{
    const QByteArray code = Code.toUtf8();
    for (const Row &row : table)
        if (code == row.Code)
            return QString::fromUtf8(row.Name);
    return Code;
}
} // namespace

// Looks only among the notices: "601" is named, while a document type such as "210" comes back as
// "210".
QString MDLPNoticeTypeText(const QString &Code) { return nameOrCode(MDLPNoticeTypeNames, Code); }
QString MDLPDocTypeText(const QString &Code) { return nameOrCode(MDLPDocTypeNames, Code); }
QString MDLPDocStatusText(const QString &Code) { return nameOrCode(MDLPDocStatusNames, Code); }
QString MDLPProcessingStatusText(const QString &Code) { return nameOrCode(MDLPProcessingStatusNames, Code); }

int MDLPUploadTypeIndex(const QString &Value)
{
    bool ok = false;
    const int n = Value.toInt(&ok);
    // -1 covers an empty string, text that is no number and numbers outside the table, such as
    // "5". Both functions below then show the value as it came.
    return ok && n >= 0 && n <= 4 ? n : -1;
}
QString MDLPUploadTypeText(const QString &Value)
{
    const int n = MDLPUploadTypeIndex(Value);
    return n < 0 ? Value : QString::fromUtf8(MDLPUploadTypeNames[n]);
}
QString MDLPUploadTypeCodeText(const QString &Value)
{
    const int n = MDLPUploadTypeIndex(Value);
    // "2" becomes "2 - API", and an unknown "9" stays "9".
    return n < 0 ? Value : Value + QStringLiteral(" - ") + QString::fromUtf8(MDLPUploadTypeNames[n]);
}
