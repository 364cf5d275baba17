#pragma once

// What the practice menu and its notes say. The screens' Song face is cut to
// the characters of this file too, so these are drawn in it.
namespace practiceText {
inline constexpr const char* readOn = "从这里连读";
inline constexpr const char* repeat = "复读三遍";
inline constexpr const char* slowly = "慢速播放";
inline constexpr const char* sayAfterMe = "跟我读";
inline constexpr const char* readPage = "全页连读";
inline constexpr const char* nothingHeard = "没有听到声音";
inline constexpr const char* noMicrophone = "没有找到麦克风";
} // namespace practiceText
