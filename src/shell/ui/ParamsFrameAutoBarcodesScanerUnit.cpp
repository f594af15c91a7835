/*
 * Lets the user set up a barcode scanner and try it out. The constructor creates the editors and
 * binds them to local settings, so loading and saving run through the bindings. Save() stores the
 * bound values and then has the device service check the scanner parameters. The test button calls
 * the same Save(), goes on only if the scanner is active, and opens a modal test form whose one
 * display option is remembered in the same local settings.
 */
#include "ParamsFrameAutoBarcodesScanerUnit.h"

#include "DM.h"
#include "DeviceService.h"
#include "Encodings.h"
#include "RightsGate.h"
#include "ScanerTestUnit.h"
#include "zvBarCodeScaner.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {
// What a keyboard-wedge scanner needs to reach the program's windows.
const QString kKeyboardWedgeNote = QStringLiteral(
    "Клавиатурный сканер (USB или PS/2, режим эмуляции клавиатуры): тип \"Клавиатурный\", окончание 13: 0D: CR "
    "(Enter, как сканер настроен с завода), таймаут 100 мс или больше. Раскладка клавиатуры при сканировании - "
    "английская, иначе отметьте \"Корректировать RUS/ENG\". Для кодов маркировки сканер должен передавать "
    "разделитель GS (символ 29, Ctrl+]).");
// The prefix settings: what they are for.
const QString kPrefixHint = QStringLiteral(
    "Заголовок - символы, которыми сканер начинает каждый код (например, префикс символики \"]d2\" у DataMatrix, "
    "\"]C1\" у GS1-128); заданный заголовок удаляется из кода перед его обработкой.");
const QString kScriptFilter = QStringLiteral("PAS files (*.pas)|*.pas|All files (*.*)|*.*");

// Item 0 is empty (no code), item n + 1 is code n: "65: 41: A".
QStringList codeItems()
{
    // The empty first item shifts the list by one: code 13 sits at index 14, and index 0 stands
    // for code -1. The bindings below add and subtract that 1, so another item put in front would
    // make the boxes show and save wrong codes. toUpper() runs before the name is inserted, so it
    // raises the hex digits (code 10 gives 0A) and leaves the name in its own case.
    QStringList items{QString()};
    for (int n = 0; n < 256; ++n)
        items << QStringLiteral("%1: %2: %3")
                     .arg(n)
                     .arg(n, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(CharCodeName(n));
    return items;
}
} // namespace

TParamsFrameAUTOBarcodesScaner::TParamsFrameAUTOBarcodesScaner(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOBarcodesScaner"));
    // The position in the list is the scanner type number, so the names must stay in the order 0,
    // 1, 2.
    const QStringList types{ScanerTypeName(0), ScanerTypeName(1), ScanerTypeName(2)};
    BindIndex(AddCombo(QStringLiteral("CheckBarcodeScanerType"), QStringLiteral("Тип сканера:"), types),
              PARAMS_APP(BarCodeScanerType));
    QLabel *wedge = AddText(kKeyboardWedgeNote);
    wedge->setObjectName(QStringLiteral("LabelKeyboardWedge"));
    wedge->setWordWrap(true);
    BindIntEdit(AddIntEdit(QStringLiteral("EditBarcodeScanerComport"), QStringLiteral("COM-порт:")),
                PARAMS_APP(BarcodeScanerComport));
    BindIntEdit(AddIntEdit(QStringLiteral("EditBarcodeScanerComBaudrate"), QStringLiteral("Скорость:")),
                PARAMS_APP(BarcodeScanerComBAudrate));
    BindIntEdit(AddIntEdit(QStringLiteral("EditBarcodeScanerTimeout"), QStringLiteral("Таймаут (мс):")),
                PARAMS_APP(BarcodeScanerTimeout), true);

    // Prefix and suffix codes: the three of each are saved together, set codes first.
    const QStringList items = codeItems();
    // Builds and binds one set of three boxes; the caption goes to the first box only, so they
    // read as one setting. The inner lambdas run after the constructor has returned, so they copy
    // what they use instead of referring to its locals.
    auto codes = [this, &items](const QString &stem, const QString &caption, bool header) {
        std::array<QComboBox *, 3> boxes{};
        for (int i = 0; i < 3; ++i) {
            boxes[i] = AddCombo(stem + QString::number(i + 1), i == 0 ? caption : QString(), items);
            boxes[i]->setMaxVisibleItems(20);
        }
        // A second loop is needed because the save lambda copies the whole array: if bound in the
        // first loop, box 1 would carry null pointers for boxes 2 and 3.
        for (int i = 0; i < 3; ++i) {
            QComboBox *box = boxes[i];
            // Each box loads its own code but saves all three, because the setters take them
            // together; the same three codes are simply written again for each box.
            Bind(
                box, TParamsStorage::Local, (header ? QStringLiteral("BarCodeHeader") : QStringLiteral("BarCodeTrailer")) + QString::number(i + 1),
                [box, i, header] {
                    TAppIniFile &ini = ParamsAppIni();
                    // Code to index: a stored 13 selects item 14, a stored -1 the empty item 0.
                    box->setCurrentIndex((header ? ini.BarCodeHeader(i + 1) : ini.BarCodeTrailer(i + 1)) + 1);
                },
                [boxes, header] {
                    // Index back to code: 14 gives 13 and 0 gives -1. A box without a selection
                    // reports -1, which qMax lifts to 0, so it is saved as -1 (no code) and not as
                    // -2.
                    auto code = [](QComboBox *b) { return qint16(qMax(b->currentIndex(), 0) - 1); };
                    if (header)
                        ParamsAppIni().SetBarCodeHeader(code(boxes[0]), code(boxes[1]), code(boxes[2]));
                    else
                        ParamsAppIni().SetBarCodeTrailer(code(boxes[0]), code(boxes[1]), code(boxes[2]));
                });
        }
    };
    codes(QStringLiteral("EditBarCodeHeader"), QStringLiteral("Заголовок:"), true);
    codes(QStringLiteral("EditBarCodeTrailer"), QStringLiteral("Окончание:"), false);
    // The boxes are local to the lambda above, so they are found again by object name. If the stem
    // changes there but not here, the hint is silently left out.
    for (int i = 1; i <= 3; ++i)
        if (auto *box = findChild<QComboBox *>(QStringLiteral("EditBarCodeHeader") + QString::number(i)))
            SetHint(box, kPrefixHint);
    QLabel *prefix = AddText(kPrefixHint);
    prefix->setObjectName(QStringLiteral("LabelBarCodeHeader"));
    prefix->setWordWrap(true);

    BindCheck(AddCheck(QStringLiteral("CheckBarcodeScanerShowHint"),
                       QStringLiteral("Отражать во всплывающем окне события сканера")),
              PARAMS_APP(BarcodeScanerShowhint));
    BindCheck(AddCheck(QStringLiteral("CheckBarcodeScanerConvertRu2En"), QStringLiteral("Корректировать RUS/ENG")),
              PARAMS_APP(BarcodeScanerConvertRu2En));
    BindCheck(AddCheck(QStringLiteral("CheckBarcodeScanerConvertCapsLock"), QStringLiteral("Корректировать CapsLock")),
              PARAMS_APP(BarcodeScanerConvertCapsLock));
    QCheckBox *zero = AddCheck(QStringLiteral("CheckBarcodeAddLeadedZeroIf12Symbols"),
                               QStringLiteral("Восстановить потерянный 0, если поступил 12-значный штрихкод"));
    BindCheck(zero, PARAMS_APP(BarcodeAddLeadedZeroIf12Symbols));
    MarkUnderlined(zero);

    QLineEdit *main = AddFileEdit(QStringLiteral("EditMainScancodeReceiveEvent"), QStringLiteral("Общий обработчик штрихкодов:"),
                                  kScriptFilter);
    SetHint(main, QStringLiteral("На входе имеет переменную SCANCODE.\r\nЕсли не требуется дальнейшая обработка "
                                 "штрихкодов, то ScanCode должно быть\r\nизменено на ''."));
    BindText(main, PARAMS_APP(MainScancodeReceiverEvent));
    QLineEdit *rosn = AddFileEdit(QStringLiteral("EditRosnScanCodeReceiverEvent"),
                                  QStringLiteral("Обработчик штрихкодов в чеке розницы:"), kScriptFilter);
    SetHint(rosn, QStringLiteral("На входе имеет переменные SCANCODE, Dataset, EqualPercentFormula, ReestrDop60, "
                                 "FirstPercentType, IsOutput, CurrentDocPercent, CurrentOsnov.\r\nЕсли не требуется "
                                 "дальнейшая обработка штрихкодов, то ScanCode должно быть\r\nизменено на ''."));
    BindText(rosn, PARAMS_APP(RosnScancodeReceiverEvent));
    QPushButton *free = AddButton(QStringLiteral("Button7"), QStringLiteral("#"));
    free->setToolTip(QStringLiteral("Выгрузить скрипт из памяти сейчас, если загружен"));
    // Shown only if the unloading action is already registered when the page is built.
    free->setVisible(IsActionHandlerRegistered(QStringLiteral("FreeRosnScancodeReceiverEventScript")));
    // The handler is looked up again on each click, so nothing happens if the action is gone by
    // then.
    connect(free, &QPushButton::clicked, this, [] {
        if (TActionHandler h = FindActionHandler(QStringLiteral("FreeRosnScancodeReceiverEventScript")))
            h();
    });
    QPushButton *test = AddButton(QStringLiteral("BtnScanerTest"), QStringLiteral("Тестирование работы сканера"));
    connect(test, &QPushButton::clicked, this, &TParamsFrameAUTOBarcodesScaner::BtnScanerTestClick);
}

void TParamsFrameAUTOBarcodesScaner::Save()
{
    // The base must save first, so that the device service checks the new values and not the old
    // ones. If DM() is null, the settings are still saved.
    TParamsFrameBase::Save();
    if (TDM *dm = DM())
        dm->Devices().Checkscanerparams();
}

void TParamsFrameAUTOBarcodesScaner::BtnScanerTestClick()
{
    if (GetConfirm(QStringLiteral("Этот тест начнет работать только после того,\rкак данные параметры для сканера "
                                  "будут сохранены.\r\r Сохранить параметры и начать тест?")) != 1)
        return;
    // Saving comes before the activity check, since Save() is what makes the device service look
    // at the parameters just entered.
    Save();
    if (!DM() || !DM()->Devices().BarCodeScaner()->Active()) {
        CreateHintW(QStringLiteral("Сканер неактивен, тестирование невозможно"));
        return;
    }
    TScanerTestForm form(this);
    TAppIniFile &ini = ParamsAppIni();
    // A missing key gives item 0, and a failed read keeps what the form already shows; the test
    // opens either way.
    try {
        form.EditNonPrintable->setCurrentIndex(ini.ReadInteger(QStringLiteral("scanertest"), QStringLiteral("editnonprintable"), 0));
    } catch (...) {
    }
    QCoreApplication::processEvents();
    form.exec();
    // Written however the form was closed, as the result of exec() is not used.
    ini.WriteInteger(QStringLiteral("scanertest"), QStringLiteral("editnonprintable"), form.EditNonPrintable->currentIndex());
}
