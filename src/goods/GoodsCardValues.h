#pragma once
// The goods card "Товар" without its window: what the card shows for a goods element
// (LoadGoodsCard) and what the card's entry writes back into the element (StoreGoodsCard),
// and the arithmetic of the dosage-form mark over the name field.
//
// The card's values are kept by control name (TRefCard, RefCardValues.h):
// - text edits (also the number edits, as typed): String;
// - check boxes: Bool;
// - EditNNBox_Type: Int32, the item position (0 empty, 1 "Открытая", 2 "Закрытая");
// - EditProducer: Int64, the producer's ID (0 none);
// - ListGoodsGroups: String, the checked categorised group IDs joined by commas;
// - LabNameStorage: String, the name of the list's storage (empty without one);
// - FormPos: Int32, the character position where the dosage form begins.
// Numbers read back from text edits follow the program's format settings ("0,75").
//
// Promises:
// - StoreGoodsCard always writes LIST_GOODS_GROUPS and the fourteen GA_ values, so the
//   element's write rewrites links and attributes exactly for card saves.
// - The units and place capacity of the card are written under "ed"/"em" and the columns
//   UNITS/PLACE_CAP alike; LoadGoodsCard shows "ed"/"em" when the element holds them (a caller
//   filled a new card), else UNITS/PLACE_CAP.
// - A VAT rate or mark-up that is no integer refuses with EConvertError; a duplicate article
//   under the unique-article setting refuses with its message. A refusal leaves the database as
//   it is.
// - IDs and the storage reach SQL as bound parameters.
#include "RefCardValues.h"

#include <functional>

class Tp2RefElementGoods;

// The card's window implements this; the goods element talks to it only through it.
class IGoodsCardForm
{
public:
    virtual ~IGoodsCardForm() = default;
    virtual void ShowGoodsCard(const TRefCard &Card) = 0;
    virtual TCardValues ReadGoodsCard() = 0;
};

// "Не могу установить значение для типа выкладки.\rТип выкладки установлен по-умолчанию"
QString GoodsBoxTypeWarning();

// The card of the element's current values (a warning alert when BOX_TYPE cannot be shown).
TRefCard LoadGoodsCard(Tp2RefElementGoods &Element);
// The card's values into the element, in the order of the card's rules.
void StoreGoodsCard(const TCardValues &Card, Tp2RefElementGoods &Element);

// The maximum length of goods_attributes.BOX (0 when unknown).
int GoodsAttributeBoxLength();

// ---- the dosage-form mark: pixel offsets over the name field, measured by TextWidth
using TTextWidth = std::function<int(const QString &)>;
// The character position of the mark: the first i whose prefix of i characters is at least as
// wide as Mark, else one past the end; 1 and 2 (and an empty name) give 0.
int GoodsFormPosOfMark(const QString &Name, int Mark, const TTextWidth &TextWidth);
// The mark of a position: the width of the first Pos - 1 characters plus 2 (0 gives 2).
int GoodsMarkOfFormPos(const QString &Name, int Pos, const TTextWidth &TextWidth);
// The mark after the user moved it to Mark: a position inside the name snaps to the start of
// its word (the first word: 0, the mark at 2); a position past the end of the name is kept.
int GoodsSnapMark(const QString &Name, int Mark, const TTextWidth &TextWidth);
