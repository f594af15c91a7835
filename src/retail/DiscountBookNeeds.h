#pragma once
// What a discount rule book needs set elsewhere before its rules act, as one line the book's
// window shows: the switch or setting by its caption and the settings page that holds it. Each
// answer is empty when nothing is missing.
class TMyDBIniFile;
class TAppIniFile;
#include <QString>

// Fixed discounts act only with "Активизировать фиксированные скидки…" on the discounts page
// (and on the weekdays ticked there, when some are).
QString FixedDiscountsNeeds(TMyDBIniFile &Ini);
// Coupons are issued only when the coupon-printing script is named on the periphery page.
QString CouponTypesNeeds(TAppIniFile &App);
// The receipt's club buttons "Ди" and "Ди1" show only where a receipt reason is set for them on
// the page of reasons by operation type.
QString ClubButtonsNeeds(TMyDBIniFile &Ini);
