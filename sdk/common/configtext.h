// The reading half of both stand-ins' configuration files: the file named by an
// environment variable (read by the library alone, never by the program), lines with
// '#' comments, words and "key=value" pairs, and numbers checked against their range.
// Each library gives the statements their meaning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace standin {

constexpr size_t kMaxConfigBytes = size_t(1) << 20;

// The text of the file the variable names. False when the variable is unset or empty
// (no file: the library's defaults); a file that cannot be read, or is larger than
// kMaxConfigBytes, leaves `error` set and `text` empty.
bool readConfigFile(const char* variable, std::string& text, std::string& error);

// Calls `statement` with the number (from 1) and the text of every line that holds more
// than a comment, trimmed of blanks.
void forEachStatement(const std::string& text, const std::function<void(int, const std::string&)>& statement);

std::string trim(const std::string& text);
// Words split at blanks; double quotes keep blanks inside a word. False for an unclosed
// quote.
bool splitWords(const std::string& line, std::vector<std::string>& words);
// "key=value" (or "key = value" given whole): false without '=' or without a key.
bool splitKey(const std::string& text, std::string& key, std::string& value);
// Items split at commas and blanks, empty ones dropped.
std::vector<std::string> splitList(const std::string& text);

// Numbers read whole (blanks around them allowed): decimal or 0x... for integers.
bool readLong(const std::string& text, long long& value);
bool readInt(const std::string& text, long long minimum, long long maximum, int& value);
bool readDouble(const std::string& text, double& value); // finite only
// A status: 0x80004005 and -2147467259 alike.
bool readStatus(const std::string& text, int32_t& status);

} // namespace standin
