// The view of a feed and a machine whose names are in scripts of two columns a character (CJK),
// with emoji and with combining marks: every line fits the width the view was given, counted as
// the C library's wcwidth counts it in a UTF-8 locale (as a terminal does), not as the view
// counts itself. A Linux test: the reference is glibc's C.UTF-8 locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <wchar.h>
#include <locale.h>
#include <sstream>
#include <string>
#include <vector>

#include "OrrelinMonitor/MonitorSnapshots.hpp"
#include "OrrelinMonitor/Terminal.hpp"
#include "OrrelinMonitor/TextView.hpp"

namespace orrelin::monitor {
namespace {

// The columns of `line` as wcswidth counts them in C.UTF-8, after the colour sequences (which
// take none) are taken out; -1 when a character in it is not printable.
int terminalColumns(const std::string& line) {
    std::string plain;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
            at = line.find_first_of("ABCDEFGHJKmsu", at + 2);
            if (at == std::string::npos) {
                break;
            }
            continue;
        }
        plain.push_back(line[at]);
    }
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    EXPECT_NE(utf8, nullptr);
    const locale_t previous = uselocale(utf8);
    std::vector<wchar_t> wide(plain.size() + 1);
    const std::size_t count = std::mbstowcs(wide.data(), plain.c_str(), wide.size());
    const int columns = count == static_cast<std::size_t>(-1) ? -2 : wcswidth(wide.data(), count);
    uselocale(previous);
    freelocale(utf8);
    return columns;
}

std::vector<std::string> lines(const std::string& frame) {
    std::vector<std::string> result;
    std::istringstream stream(frame);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(TextViewWidthTests, EveryLineFitsItsWidthWithWideAndCombiningCharacters) {
    constexpr std::uint64_t gigabyte = 1'000'000'000;
    SystemSnapshot snapshot = testing::laptopSnapshot();
    // Volume labels from the machine.
    snapshot.volumes = {
        {"Macintosh HD", "/", 500 * gigabyte, 266 * gigabyte},
        {"写真ライブラリ 2024年 家族の思い出すべて", "/media/photos", 4000 * gigabyte,
         120 * gigabyte},
        {"📸📸📸 Фото 🎞️🎞️ 🏔️ Urlaub", "/media/urlaub", 1000 * gigabyte, 900 * gigabyte},
        {"Cafe\u0301 re\u0301sume\u0301 n\u0303 a\u0308\u0301\u0323 Zu\u0308rich", "/media/cafe",
         16 * gigabyte, 1 * gigabyte},
        {"백업 디스크 외장 하드 드라이브 한국어", "/media/backup", 2000 * gigabyte,
         1500 * gigabyte},
        {"ＦＵＬＬＷＩＤＴＨ　ＮＡＭＥ　ＶＯＬＵＭＥ", "/media/full", 3000 * gigabyte,
         2900 * gigabyte},
    };
    // Keys and the version from a feed.
    snapshot.temperatures = Temperatures({
        {"温度传感器一号", SensorGroup::cpu, 58.5},
        {"T🔥0P", SensorGroup::cpu, 52.25},
        {"Te\u0301\u0301\u03010", SensorGroup::gpu, 47.0},
        {"メモリ温度センサー", SensorGroup::memory, 41.5},
        {"👨‍👩‍👧‍👦", SensorGroup::storage, 38.75},
        {"电池", SensorGroup::battery, 31.5},
    });
    snapshot.sensors = SensorAvailability::helper("版本 1.0 🚀 ве\u0301рсия");
    snapshot.battery->health = "良好 👍";
    SystemInfo machine{"アップル M3 Max プロセッサ 😀 16 コア", "MacBook Pro（１４インチ、２０２３）",
                       "Ubuntu 24.04 LTS Ño\u0303 中文版 🐧", 16};

    for (const std::size_t width : {60U, 67U, 72U, 80U}) {
        for (const bool all : {false, true}) {
            for (const bool colour : {false, true}) {
                SCOPED_TRACE(std::to_string(width) + (all ? " all" : "") +
                             (colour ? " colour" : ""));
                TextViewSettings settings;
                settings.width = width;
                settings.listEverything = all;
                settings.colour = colour;
                settings.helperCommand = "/opt/オレリン/OrrelinSensors &";
                const std::string frame = renderText(snapshot, machine, settings);
                for (const std::string& line : lines(frame)) {
                    const int columns = terminalColumns(line);
                    EXPECT_GE(columns, 0) << line;
                    EXPECT_LE(columns, static_cast<int>(width)) << line;
                    // The view's own count agrees with the terminal's.
                    EXPECT_EQ(static_cast<int>(displayWidth(line)), columns) << line;
                }
                // Without a UTF-8 locale, each character becomes as many ASCII characters as it
                // took columns: the lines keep their widths.
                for (const std::string& line : lines(asciiOnly(frame))) {
                    if (!colour) {
                        EXPECT_LE(line.size(), width) << line;
                    }
                    EXPECT_LE(displayWidth(line), width) << line;
                }
            }
        }
    }
}

// Cutting and padding by columns: a wide character that would overrun the width is left out
// whole, and the combining marks stay with the character they belong to.
TEST(TextViewWidthTests, CutsAndPadsByTheColumnsCharactersTake) {
    struct Row {
        std::string text;
        std::size_t width;
        std::string cut;
    };
    const std::vector<Row> rows{
        {"写真ライブラリ", 6, "写真…"},     // 4 columns and the ellipsis; a third would overrun
        {"写真ライブラリ", 7, "写真ラ…"},
        {"写真", 4, "写真"},
        {"Cafe\u0301s", 5, "Cafe\u0301s"},
        {"Cafe\u0301s and more", 5, "Cafe\u0301…"},
        {"📸📸📸", 4, "📸…"},
        {"a\u200Bb\u200Bc", 3, "a\u200Bb\u200Bc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string cut = truncateToWidth(row.text, row.width);
        EXPECT_EQ(cut, row.cut);
        EXPECT_LE(terminalColumns(cut), static_cast<int>(row.width));
        EXPECT_EQ(terminalColumns(padToWidth(row.text, row.width)), static_cast<int>(row.width));
    }
    EXPECT_EQ(displayWidth("写真 📸 Cafe\u0301"), 12U);
}

}  // namespace
}  // namespace orrelin::monitor
