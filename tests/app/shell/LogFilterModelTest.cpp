#include "app/shell/LogFilterModel.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ShellTestSupport.hpp"
#include "app/model/RecordListModel.hpp"
#include "engine/window/StatusEngine.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// The rows as the app model hands them to the views.
QVariant logRow(const AppLogLine& line)
{
    return QVariantMap{{"id", QString::fromStdString(line.id)},
                       {"t", line.t},
                       {"level", QString::fromStdString(std::string(toString(line.level)))},
                       {"message", QString::fromStdString(line.message)}};
}

struct LogFixture : ::testing::Test {
    RecordListModel<AppLogLine> lines{&logRow};
    LogFilterModel filter;
    void fill()
    {
        lines.append(AppLogLine(1, LogLevel::info, "Tunnel verbunden"));
        lines.append(AppLogLine(2, LogLevel::warning, "Stimme en langsam"));
        lines.append(AppLogLine(3, LogLevel::error, "Tunnelfehler"));
        lines.append(AppLogLine(4, LogLevel::warning, "Tunnel weg"));
        filter.setLines(&lines);
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < filter.rowCount(); ++i)
            out.push_back(filter.index(i, 0)
                              .data(RecordListModel<AppLogLine>::recordRole)
                              .toMap()
                              .value("message")
                              .toString()
                              .toStdString());
        return out;
    }
};

TEST_F(LogFixture, AnEmptyLogCountsZeroLines)
{
    filter.setLines(&lines);
    EXPECT_EQ(filter.count(), 0);
    EXPECT_EQ(filter.countText(), "0 Zeilen");
    EXPECT_EQ(logCountText(1), "1 Zeile");
    EXPECT_EQ(logCountText(2), "2 Zeilen");
}

TEST_F(LogFixture, EachLevelFilterPassesExactlyItsLevel)
{
    fill();
    const std::vector<std::pair<QString, std::vector<std::string>>> cases{
        {"Alle", {"Tunnel verbunden", "Stimme en langsam", "Tunnelfehler", "Tunnel weg"}},
        {"Info", {"Tunnel verbunden"}},
        {"Warnungen", {"Stimme en langsam", "Tunnel weg"}},
        {"Fehler", {"Tunnelfehler"}},
    };
    for (const auto& [level, expected] : cases) {
        filter.setLevel(level);
        EXPECT_EQ(messages(), expected) << level.toStdString();
        EXPECT_EQ(filter.count(), static_cast<int>(expected.size()));
    }
    filter.setLevel("Unsinn");
    EXPECT_EQ(filter.level(), "Fehler");
}

TEST_F(LogFixture, SearchIgnoresCaseButKeepsBlanks)
{
    fill();
    filter.setSearch("tunnel");
    EXPECT_EQ(filter.count(), 3);
    filter.setSearch("tunnel ");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Tunnel verbunden", "Tunnel weg"}));
    filter.setLevel("Warnungen");
    EXPECT_EQ(messages(), std::vector<std::string>{"Tunnel weg"});
    EXPECT_EQ(filter.countText(), "1 Zeile");
}

TEST_F(LogFixture, TheCountChangesOnlyWhenThePassingLinesDo)
{
    fill();
    filter.setLevel("Fehler");
    QSignalSpy counts(&filter, &LogFilterModel::countChanged);
    lines.append(AppLogLine(5, LogLevel::info, "nicht durch den Filter"));
    EXPECT_EQ(counts.count(), 0);
    lines.append(AppLogLine(6, LogLevel::error, "neuer Fehler"));
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(filter.count(), 2);
    // Another filter with the same number of lines sends nothing.
    filter.setLevel("Info");
    EXPECT_EQ(counts.count(), 1);
    filter.setLevel("Alle");
    EXPECT_EQ(counts.count(), 2);
}

TEST(LogFilter, TitlesAndTimesFollowTheInterface)
{
    LogFilterModel filter;
    EXPECT_EQ(filter.levels(), (QStringList{"Alle", "Info", "Warnungen", "Fehler"}));
    EXPECT_EQ(filter.levelTitles(), filter.levels());
    ScopedEnglish english;
    EXPECT_EQ(filter.levelTitles(), (QStringList{"All", "Info", "Warnings", "Errors"}));
    EXPECT_EQ(logCountText(3), "3 lines");
    const QString time = logTimeText(1'800'000'000.5);
    EXPECT_EQ(time.count(':'), 2) << time.toStdString();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
