// The captions of the producer and city cards as a person reads them (the program shows them
// without their leading marks): Russian words in Russian letters, no bare "eng".
#include "ReadableCaptions.h"
#include "p2EditCitiesUnit.h"
#include "p2EditProducersUnit.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

TEST(references_CardCaptions, ProducerAndCityCardsReadInRussian)
{
    InstallReadableCaptions();
    const struct
    {
        const char *card;
        std::function<QWidget *()> make;
    } cards[] = {
        {"producer", [] { return new TEditProducersForm; }},
        {"city", [] { return new TEditCitiesForm; }},
    };
    // A word with Latin and Cyrillic letters at once, or the English field's caption left English.
    const QRegularExpression mixed(QStringLiteral("[A-Za-z][А-Яа-яЁё]|[А-Яа-яЁё][A-Za-z]"));
    for (const auto &c : cards) {
        SCOPED_TRACE(c.card);
        std::unique_ptr<QWidget> form(c.make());
        form->show();
        QApplication::processEvents();
        QStringList captions;
        for (QLabel *l : form->findChildren<QLabel *>())
            if (l->isVisible())
                captions << l->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("англ. название"))) << captions.join(u'|').toStdString();
        for (const QString &t : captions) {
            SCOPED_TRACE(t.toStdString());
            EXPECT_FALSE(mixed.match(t).hasMatch());
            EXPECT_NE(t, QStringLiteral("eng"));
        }
    }
}
