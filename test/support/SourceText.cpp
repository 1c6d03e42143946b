/*
 * Scans C++ source text one character at a time, without a real parser. The directory walk strips
 * comments from each file it reads, and the literal scan expects text stripped that way, since an
 * apostrophe left in a comment would pass for an opening quote. Both scans step over quoted
 * literals by the same rule, and the bodies found are decoded before they are returned.
 */
#include "support/SourceText.h"

#include "platform/Files.h"

namespace testing_support {

std::string withoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
            out.append(text, i, std::min(j + 1, text.size()) - i);
            i = j + 1;
        } else if (text.compare(i, 2, "//") == 0) {
            // i stays on the newline, which the next pass copies, so the line break survives.
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) break;
            out += ' ';
            i = end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string trimmedSource(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string unescaped(const std::string& body) {
    std::string text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        const char next = body[++i];
        // Any other escaped character stands for itself, as \" gives a quote.
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return text;
}

std::map<std::filesystem::path, std::string> sourcesUnder(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            sources[entry.path()] = withoutComments(platform::readFile(entry.path()).value_or(""));
    }
    return sources;
}

std::vector<std::string> stringLiterals(const std::string& source) {
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c != '"' && c != '\'') continue;
        std::size_t end = i + 1;
        while (end < source.size() && source[end] != c) end += source[end] == '\\' ? 2 : 1;
        // A raw string's body holds quotes of its own: it is skipped whole.
        if (c == '"' && i > 0 && source[i - 1] == 'R' && end < source.size() && source[i + 1] != '"') {
            const std::size_t open = source.find('(', i);
            // For R"x(a"b)x" the delimiter is x and the close is )x"; i lands on its last quote
            // and the loop steps past.
            const std::string close = ")" + source.substr(i + 1, open - i - 1) + "\"";
            const std::size_t last = source.find(close, open);
            i = last == std::string::npos ? source.size() : last + close.size() - 1;
            continue;
        }
        // Character literals are passed over but not collected, so '"' opens no string.
        if (c == '"') literals.push_back(unescaped(source.substr(i + 1, end - i - 1)));
        i = end;
    }
    return literals;
}

}  // namespace testing_support
