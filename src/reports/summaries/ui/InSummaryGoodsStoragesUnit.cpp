/*
 * Fixes the kind and caption; the supplier form does the rest.
 */
#include "InSummaryGoodsStoragesUnit.h"

TInSummaryGoodsStoragesForm::TInSummaryGoodsStoragesForm(QWidget *parent)
    : TInSummaryGoodsOrgsForm(parent, TInSummaryKind::Storages, QStringLiteral("Суммарная ведомость поступлений товаров по складам"))
{
}
