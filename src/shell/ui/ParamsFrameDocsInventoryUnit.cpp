/*
 * Builds the inventory page, whose settings live in two stores: the sound for a surplus is local
 * to the workstation, while the barcode, price and reason settings are database-wide. The
 * constructor creates each control and binds it, and the base class then loads and saves through
 * the bindings. The three radio buttons are kept as fields because they act as one value, used
 * both by their shared binding and by the sound test.
 */
#include "ParamsFrameDocsInventoryUnit.h"

#include "InventarSettings.h"
#include "UiPort.h"
#include "zvShowHintUnit.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
// One section for all the sound keys; the kind, frequency, length and system sound are separate
// keys in it.
const QString kSounds = QStringLiteral("Sounds");
} // namespace

TParamsFrameDocsInventory::TParamsFrameDocsInventory(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInventory"));
    QCheckBox *surplus = AddCheck(QStringLiteral("CheckInventarCanTypeSurplus"), InventarCanTypeSurplusCaption());
    SetHint(surplus, QStringLiteral("Остаток по факту, введенный вручную больше расчетного, сохраняется как излишки.\r\n"
                                    "Когда выключено, такой ввод отклоняется с предупреждением."));
    // Section, key and default come from InventarSettings.h, as does the caption, so this page
    // holds no second copy that could drift apart from it.
    BindCheck(surplus, ParamsDBKey<bool>(InventarSettingsSection(), InventarCanTypeSurplusKey(), kInventarCanTypeSurplusDefault));
    AddText(QStringLiteral("Звуковое событие на остаток \r\nбольше расчетного (излишки):"));
    FSpeaker = new QRadioButton(QStringLiteral("Системный динамик"), this);
    FSpeaker->setObjectName(QStringLiteral("SoundInventarSpeaker"));
    FWindows = new QRadioButton(QStringLiteral("Системный звук"), this);
    FWindows->setObjectName(QStringLiteral("SoundInventarWindows"));
    FNone = new QRadioButton(QStringLiteral("Не определено"), this);
    FNone->setObjectName(QStringLiteral("InventarMinusDenied"));
    // The buttons go into one row together; Qt makes radio buttons exclusive among those with the
    // same parent, and the binding below counts on one being checked.
    AddWidgetsRow({FSpeaker, FWindows, FNone});
    // 0 (and any other value) speaker, 1 a system sound, 2 none.
    const TParamsAccess<int> kind = ParamsAppKey<int>(kSounds, QStringLiteral("InventarIndex"), 0);
    // One binding serves the whole group: it is registered on FSpeaker, but its lambdas read and
    // set all three buttons. The accessor is captured by value because the local is gone by the
    // time they run.
    Bind(
        FSpeaker, kind.Storage, kind.Key,
        [this, kind] {
            // Checking one button is enough, as exclusivity clears the others. A stored 7 checks
            // FSpeaker, so the setter would then write 0; with no button checked the setter writes
            // 2.
            const int v = kind.Get();
            (v == 1 ? FWindows : v == 2 ? FNone : FSpeaker)->setChecked(true);
        },
        [this, kind] { kind.Set(FWindows->isChecked() ? 1 : FSpeaker->isChecked() ? 0 : 2); });
    // The limits are 37 and 32767, and 1000 is used while the key is absent.
    BindSpin(AddSpin(QStringLiteral("SoundInventarSpeakerHz"), QStringLiteral("частота (гц)"), 37, 32767),
             ParamsAppKey<int>(kSounds, QStringLiteral("InventarSpeakerHz"), 1000));
    // Zero is allowed here, unlike for the frequency; the default is 250.
    BindSpin(AddSpin(QStringLiteral("SoundInventarSpeakerMs"), QStringLiteral("длительность (мс)"), 0, 60000),
             ParamsAppKey<int>(kSounds, QStringLiteral("InventarSpeakerMs"), 250));
    // The choice is kept as a position in this list, so "Вопрос" is 3. Inserting or reordering
    // items would change the meaning of values already stored; new ones belong at the end.
    BindIndex(AddCombo(QStringLiteral("SoundInventarWindowsN"), QString(),
                       {QStringLiteral("Простой биип"), QStringLiteral("Ok"), QStringLiteral("Ошибка, предупреждение, стоп"),
                        QStringLiteral("Вопрос"), QStringLiteral("Восклицание, предупреждение"),
                        QStringLiteral("Информация")}),
              ParamsAppKey<int>(kSounds, QStringLiteral("InventarWindowsN"), 0));
    connect(AddButton(QStringLiteral("Button1"), QStringLiteral("тест звука")), &QPushButton::clicked, this,
            &TParamsFrameDocsInventory::TestSound);

    // This check and the next control two steps of one search: the sheet first, then the card
    // index if nothing was found there.
    QCheckBox *find = AddCheck(QStringLiteral("CheckInventarFindInVedom"),
                               QStringLiteral("Штрихкод: осуществлять поиск штрихкода в ведомости"));
    SetHint(find, QStringLiteral("Отключение данной опции требуется, когда инвентарка набирается с нуля, \r\nи поиск "
                                 "позиций в самой инвентарке не требуется."));
    BindCheck(find, PARAMS_DB(InventarFindInVedom));
    BindCheck(AddCheck(QStringLiteral("CheckInventarCanAddBarCode"),
                       QStringLiteral("Штрихкод: если не найдено в ведомости, то произвести поиск в картотеке")),
              PARAMS_DB(InventarCanAddBarcode));
    // The last step of the barcode search, with three positions: 0 does not look, 1 offers to
    // insert, 2 inserts by itself. The order of the items is therefore part of the stored setting.
    BindIndex(AddCombo(QStringLiteral("EditInventarCanAddBarCodeFromRef"),
                       QStringLiteral("Поиск в реестре штрихкодов и вставка в инвентарку, если не найдено в ведомости и в "
                                      "картотеке:"),
                       {QStringLiteral("Не искать"), QStringLiteral("Искать и предлагать вставить"),
                        QStringLiteral("Вставлять автоматом, если найдено")}),
              PARAMS_DB(InventarCanAddBarcodeFromRef));
    BindCheck(AddCheck(QStringLiteral("CheckInventarAutoGetProducer"),
                       QStringLiteral("Прямая вставка товара в инвентарку: предлагать добавить производителя\r\nсразу после "
                                      "вставки кода товара")),
              PARAMS_DB(InventarAutoGetProducer));
    BindCheck(AddCheck(QStringLiteral("CheckInventarZakupInPR"),
                       QStringLiteral("Генерация излишков - использовать в качестве приходной цены цену закупки")),
              PARAMS_DB(InventarZakupINPR));
    // The filter name narrows the choice to reasons for incoming documents; the edit for outgoing
    // invoices below uses its counterpart, so the two must not be swapped.
    BindReason(AddReasonEdit(QStringLiteral("EditInventarPrOsnov"),
                          QStringLiteral("Основание для приходных накладных по результатам инвентаризации:"),
                          QStringLiteral("FilterIsInDocReason")),
               PARAMS_DB(InventarPROsnov));
    BindReason(AddReasonEdit(QStringLiteral("EditInventarRSOsnov"),
                          QStringLiteral("Основание для расходных накладных по результатам инвентаризации:"),
                          QStringLiteral("FilterIsOutDocReason")),
               PARAMS_DB(InventarrsOsnov));
}

// Reads the buttons, not the stored value, so a choice can be tried before it is saved. With FNone
// checked neither condition holds and nothing sounds.
void TParamsFrameDocsInventory::TestSound()
{
    // The system sounds reach the same beep as the speaker, as during the count.
    if (FSpeaker->isChecked() || FWindows->isChecked())
        UiPort().Beep();
}
