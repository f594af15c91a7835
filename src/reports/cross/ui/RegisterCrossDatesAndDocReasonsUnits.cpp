/*
 * Registers two cross report windows and then a right for each, its description built from the
 * caption.
 */
#include "RegisterCrossDatesAndDocReasonsUnits.h"

#include "CrossInDatesAndDocReasonsUnit.h"
#include "CrossOutDatesAndDocReasonsUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"

namespace {
void policy(const QString &key, const QString &caption)
{
    RegisterPolicy(key, caption, QStringLiteral("Доступ к отчету \"") + caption + QStringLiteral("\""), true, true, 0);
}
} // namespace

void RegisterCrossDatesAndDocReasonsUnits()
{
    RegisterKnownForm<TCrossOutDatesAndDocReasonsForm>();
    RegisterKnownForm<TCrossInDatesAndDocReasonsForm>();
    // The caption comes from the form class itself, so changing it there changes the right's
    // caption and description too.
    policy(QStringLiteral("REPORTS:CROSSOUTDATESANDDOCREASONS"), TCrossOutDatesAndDocReasonsForm::Caption());
    policy(QStringLiteral("REPORTS:CROSSINDATESANDDOCREASONS"), TCrossInDatesAndDocReasonsForm::Caption());
}
