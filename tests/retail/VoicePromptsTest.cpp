// Voice prompts: the phrase of a moment chosen by the time of day from "AudioFiles.cds", missing
// files, and the minimum sum of the save phrase.
#include "RetailFixture.h"

#include "AppIniFile.h"
#include "MemDataSet.h"
#include "VoicePrompts.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Checks which sound file PlaySpeak picks for a moment and when SaveSpeakApplies allows the save
// phrase. Phrases writes the table file that PlaySpeak reads, and a hook set in SetUp records file
// names in "played" instead of making sound. A "+" after a name means that the hook got its show
// flag as true. The hook refers to the fixture, so TearDown removes it before the object goes
// away.
class retail_voice : public retail
{
protected:
    void SetUp() override
    {
        retail::SetUp();
        // One test needs the table to be absent at first, so a file left behind is deleted.
        QFile::remove(AudioFilesFileName());
        SetPlayWavFileHook([this](const QString &file, bool show, bool, bool) { played << file + (show ? u"+"_s : u""_s); });
        ASSERT_TRUE(dir.isValid());
        // PlaySpeak reports files that do not exist, so these must be on disk. Their content is
        // never played.
        for (const char *n : {"a.wav", "b.wav", "c.wav"}) {
            QFile f(dir.filePath(QString::fromLatin1(n)));
            f.open(QIODevice::WriteOnly);
            f.write("RIFF");
        }
    }
    void TearDown() override
    {
        SetPlayWavFileHook({});
        QFile::remove(AudioFilesFileName());
        retail::TearDown();
    }
    QString File(const char *n) const { return dir.filePath(QString::fromLatin1(n)); }
    // Rows of (type, file, min, max); times "hh:mm" or empty.
    void Phrases(std::initializer_list<std::tuple<const char *, QString, const char *, const char *>> rows)
    {
        MemDataSet t;
        CreateAudioFilesTable(t);
        // A time is stored as a fraction of the day: "09:00" becomes 0.375.
        auto time = [](const char *s) {
            const QTime q = QTime::fromString(QString::fromLatin1(s), u"hh:mm"_s);
            return Variant::fromDateTime((q.msecsSinceStartOfDay()) / dt::MSecsPerDay);
        };
        for (const auto &[type, file, mn, mx] : rows) {
            t.Append();
            t.FieldByName(u"Type"_s)->SetAsString(QString::fromLatin1(type));
            t.FieldByName(u"FileName"_s)->SetAsString(file);
            // An empty text leaves the field null, which means no limit on that side.
            if (*mn)
                t.FieldByName(u"MinTime"_s)->SetValue(time(mn));
            if (*mx)
                t.FieldByName(u"MaxTime"_s)->SetValue(time(mx));
            t.Post();
        }
        t.SaveToFile(AudioFilesFileName());
    }
    QStringList played;
    QTemporaryDir dir;
};

TEST_F(retail_voice, PhraseByMomentAndTimeOfDay)
{
    Phrases({{"PagePeriod", File("c.wav"), "", ""},
             {"PageNew", File("a.wav"), "09:00", "13:00"},
             {"pagenew", File("b.wav"), "", ""}});
    // Both PageNew rows fit at 10:00, and a.wav, the row with limits that stands first, wins. The
    // upper limit is inclusive: 13:00:00 still gives a.wav, one second later b.wav. The type is
    // matched without regard to case, as "pagenew" shows. PageSave has no row and plays nothing.
    const struct
    {
        int H, M, S;
        const char *Type;
        QString File;
    } cases[] = {
        {10, 0, 0, "PageNew", File("a.wav")},
        {14, 0, 0, "PageNew", File("b.wav")},
        {13, 0, 0, "PageNew", File("a.wav")},
        {13, 0, 1, "PageNew", File("b.wav")},
        {8, 59, 59, "PageNew", File("b.wav")},
        {10, 0, 0, "PagePeriod", File("c.wav")},
        {10, 0, 0, "PageSave", QString()},
    };
    for (const auto &c : cases) {
        // The clock counts in days, so seconds are divided by 86400.
        dt::SetNowForTests(Today() + (c.H * 3600 + c.M * 60 + c.S) / 86400.0);
        played.clear();
        PlaySpeak(QString::fromLatin1(c.Type), true);
        EXPECT_EQ(played, c.File.isEmpty() ? QStringList() : QStringList{c.File + u"+"_s})
            << c.H << ':' << c.M << ':' << c.S << ' ' << c.Type;
    }
}

TEST_F(retail_voice, MissingTableOrFileAndTheSaveMinimum)
{
    // No table: nothing, and no alert.
    ui().Clear();
    PlaySpeak(QString::fromLatin1(SpeakPageNew), false);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(ui().Records(UiRecord::PrepareHint).isEmpty());

    // This file is never created, unlike the three made in SetUp, so a hint naming its path is
    // expected instead of sound.
    const QString gone = dir.filePath(u"gone.wav"_s);
    Phrases({{"PageNew", gone, "", ""}});
    PlaySpeak(QString::fromLatin1(SpeakPageNew), false);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_EQ(Hints(), QStringList{u"Не найден файл: "_s + gone});

    TAppIniFile *app = GetAppIniFile();
    app->SetCheckSaveSpeak(true);
    app->SetMinSummaSpeak(1000);
    // The minimum itself is enough: 999.99 is silent and 1000 plays. With the receipt's own flag
    // off, even 5000 stays silent.
    const struct
    {
        bool CheckSpeak;
        double Sum;
        bool Plays;
    } cases[] = {{true, 999.99, false}, {true, 1000, true}, {false, 5000, false}};
    for (const auto &c : cases)
        EXPECT_EQ(SaveSpeakApplies(c.CheckSpeak, Currency::fromDouble(c.Sum)), c.Plays) << c.Sum;
    app->SetMinSummaSpeak(0);
    // A minimum of 0 lets any positive sum through, but a zero sum still gets no phrase.
    EXPECT_TRUE(SaveSpeakApplies(true, Currency::fromDouble(0.01)));
    EXPECT_FALSE(SaveSpeakApplies(true, Currency()));
    app->SetCheckSaveSpeak(false);
    // The workstation's setting overrides both the flag and the sum.
    EXPECT_FALSE(SaveSpeakApplies(true, Currency::fromInt(5000)));
}
