// Lexical reading of the stand-ins' configuration files.
#include "configtext.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace standin {

// True means only that the variable names a file, so a caller must still look at error before
// using text.
bool readConfigFile(const char* variable, std::string& text, std::string& error)
{
    text.clear();
    error.clear();
    const char* path = variable ? std::getenv(variable) : nullptr;
    if (!path || !*path)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // Streaming an empty buffer would put content in a failed state, so an empty file skips the
    // copy and gives empty text without an error.
    if (file && file.peek() != std::ifstream::traits_type::eof())
        content << file.rdbuf();
    if (!file.is_open() || file.bad() || content.str().size() > kMaxConfigBytes) {
        error = std::string("cannot read ") + path;
        return true;
    }
    text = content.str();
    return true;
}

void forEachStatement(const std::string& text, const std::function<void(int, const std::string&)>& statement)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line.
        const std::string body = trim(line.substr(0, line.find('#')));
        if (!body.empty())
            statement(number, body);
    }
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool splitWords(const std::string& line, std::vector<std::string>& words)
{
    std::string word;
    // any records that a word has begun even if it holds no characters yet, so a "" b gives three
    // words, the middle one empty.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    // Words are appended as they are found, so after an unclosed quote the vector still holds
    // them, including the unfinished last one.
    return !quoted;
}

// The first '=' divides the text, so a=b=c gives the key a and the value b=c. An empty value is
// accepted.
bool splitKey(const std::string& text, std::string& key, std::string& value)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(text.substr(0, eq));
    value = trim(text.substr(eq + 1));
    return !key.empty();
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    // The added comma ends the last item, which would otherwise never be stored.
    for (char c : text + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}

bool readLong(const std::string& text, long long& value)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the base from the prefix: 0x10 reads as 16, and 010 as octal 8.
    const long long v = std::strtoll(t.c_str(), &end, 0);
    // errno catches overflow, which is why it is zeroed first; a remaining character refuses text
    // such as 12ab.
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

bool readInt(const std::string& text, long long minimum, long long maximum, int& value)
{
    long long v;
    // The int limits apply even when the caller's range is wider, so the cast below loses nothing.
    if (!readLong(text, v) || v < minimum || v > maximum || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

bool readDouble(const std::string& text, double& value)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // strtod accepts inf and nan without setting errno, hence the separate finiteness test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool readStatus(const std::string& text, int32_t& status)
{
    long long v;
    if (!readLong(text, v) || v < INT32_MIN || v > int64_t(UINT32_MAX))
        return false;
    // 0x80004005 reads as 2147500037, above INT32_MAX; going through uint32_t wraps it to
    // -2147467259, the same status written as a negative number.
    status = int32_t(uint32_t(v));
    return true;
}

} // namespace standin
