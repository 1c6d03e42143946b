#pragma once

// Reading the app's own sources as text, for the tests that check what the code names (the
// string table keys it looks up, the service routes it calls).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The source text without its comments; string and character literals stay as written.
std::string withoutComments(const std::string& text);
// `text` without the blanks around it.
std::string trimmedSource(const std::string& text);
// The text a C++ string literal's body stands for (the escapes the sources use).
std::string unescaped(const std::string& body);
// Every .cpp and .h file under `root`, without comments, by path.
std::map<std::filesystem::path, std::string> sourcesUnder(const std::filesystem::path& root);
// The texts of the string literals of a source (comments taken out first), in order.
std::vector<std::string> stringLiterals(const std::string& source);

}  // namespace testing_support
